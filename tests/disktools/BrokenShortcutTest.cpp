/*
 * Tests the broken-shortcut scan on the simulated machine. It covers the options that pick which
 * special folders to scan and which target kinds to skip, and how those options persist in the
 * registry. Helpers write real shell links, or hand-built link bytes, into those folders. A scan
 * reports full paths through OnFile between Resume and WaitFor. Classify is probed directly to
 * tell damaged, target-less and working links apart.
 */
#include "disktools/BrokenShortcut.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/ShellLink.h"
#include "support/MachineTest.h"

namespace lumexa::disktools {
namespace {

// Builds a link file of a 0x4C-byte header: a 0x4C first byte, a 16-byte field at offset 4, and
// little-endian flags at offset 20 that always include the ID-list flag. A fixed item list
// follows, so the link carries no file path.
std::string ItemOnlyLink(std::uint32_t extraFlags)
{
    std::string link(0x4C, '\0');
    link[0] = 0x4C;
    const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    for (int i = 0; i < 16; ++i)
        link[4 + i] = static_cast<char>(clsid[i]);
    const std::uint32_t flags = platform::SLF_HAS_LINK_TARGET_ID_LIST | extraFlags;
    for (int i = 0; i < 4; ++i)
        link[20 + i] = static_cast<char>((flags >> (8 * i)) & 0xFF);
    link += std::string("\x08\x00\x06\x00\x1F\x50\x00\x00\x00\x00", 10) + std::string(4, '\0');
    return link;
}

class BrokenShortcutTest : public test::MachineTest
{
protected:
    // Dereferences the lookup result, so the special folder must resolve on the simulated machine.
    std::string Folder(platform::Csidl csidl) { return *machine().Shell().SpecialFolder(csidl); }
    // Creates the parent folders first, then writes a link whose only set field is its target.
    void Link(const std::string& path, const std::string& target)
    {
        machine().Files().ForceDirectories(path.substr(0, path.rfind('\\')));
        ASSERT_TRUE(platform::WriteShellLink(machine().Files(), path, {target, "", "", ""}));
    }
    std::vector<std::string> Scan(const TShortcutOption& options)
    {
        std::vector<std::string> found;
        bool done = false;
        TBrokenShortcut scan(options);
        scan.OnFile = [&](TFileInfo info) { found.push_back(info.FullPath()); };
        scan.OnDone = [&] { done = true; };
        scan.Resume();
        scan.WaitFor();
        EXPECT_TRUE(done);
        return found;
    }
};

TEST_F(BrokenShortcutTest, OptionsDefaultOnAndRoundTripThroughTheRegistry)
{
    // Loading with no stored key gives every option on, and as the next check shows, it also
    // creates the key.
    TShortcutOption loaded = TShortcutOption::Load();
    EXPECT_TRUE(loaded.Desktop && loaded.RecDoc && loaded.StartMenu && loaded.Cdrom && loaded.RemDrv && loaded.Net);
    EXPECT_TRUE(machine().Registry().Open(platform::HKEY_LOCAL_MACHINE, ShortcutOptionKey)) << "key created";
    TShortcutOption changed;
    changed.RecDoc = false;
    changed.Cdrom = false;
    ASSERT_TRUE(changed.Save());
    loaded = TShortcutOption::Load();
    EXPECT_FALSE(loaded.RecDoc);
    EXPECT_FALSE(loaded.Cdrom);
    EXPECT_TRUE(loaded.Desktop && loaded.StartMenu && loaded.RemDrv && loaded.Net);

    // When no location is on, AnyLocation is false and there is nothing to scan.
    TShortcutOption none;
    none.Desktop = none.RecDoc = none.StartMenu = false;
    EXPECT_FALSE(none.AnyLocation());
    EXPECT_TRUE(none.ScanFolders().empty());
    // The default folders come in the order desktop, Start Menu, Recent.
    const std::vector<std::string> all = TShortcutOption{}.ScanFolders();
    const std::vector<std::string> expected = {
        Folder(platform::Csidl::DesktopDirectory), Folder(platform::Csidl::StartMenu), Folder(platform::Csidl::Recent)};
    EXPECT_EQ(all, expected);
}

TEST_F(BrokenShortcutTest, ListsLinksToMissingTargetsAndDamagedLinksOnly)
{
    const std::string desktop = Folder(platform::Csidl::DesktopDirectory);
    const std::string start = Folder(platform::Csidl::StartMenu);
    const std::string recent = Folder(platform::Csidl::Recent);
    WriteFile("C:\\Data\\here.txt", "x");
    machine().Files().ForceDirectories("C:\\Data\\Folder");
    Link(desktop + "\\deleted.lnk", "C:\\Data\\gone.txt");
    Link(desktop + "\\file.lnk", "C:\\Data\\here.txt");
    Link(desktop + "\\folder.lnk", "C:\\Data\\Folder");
    Link(desktop + "\\notalink.txt", "C:\\Data\\gone.txt"); // not "*.lnk": never looked at
    Link(start + "\\Programs\\Tools\\Old App.lnk", "C:\\Program Files\\Old\\old.exe");
    Link(start + "\\Programs\\Tools\\Here.lnk", "C:\\Data\\here.txt");
    Link(recent + "\\gone.doc.lnk", "C:\\Data\\gone.doc");
    WriteFile(desktop + "\\damaged.lnk", "not a link at all");
    // Links that hold only an item list, plain or advertised, have no file target to miss, so they
    // are never listed.
    WriteFile(desktop + "\\url.lnk", ItemOnlyLink(0));
    WriteFile(start + "\\Programs\\advertised.lnk", ItemOnlyLink(platform::SLF_HAS_DARWIN_ID));

    // Only links whose target is missing, and files named .lnk that cannot be read as links, are
    // reported. Working links to files and folders are not.
    const std::vector<std::string> expected = {desktop + "\\damaged.lnk",
                                               desktop + "\\deleted.lnk",
                                               start + "\\Programs\\Tools\\Old App.lnk",
                                               recent + "\\gone.doc.lnk"};
    EXPECT_EQ(Scan(TShortcutOption{}), expected);

    TShortcutOption desktopOnly;
    desktopOnly.StartMenu = desktopOnly.RecDoc = false;
    EXPECT_EQ(Scan(desktopOnly), (std::vector<std::string>{desktop + "\\damaged.lnk", desktop + "\\deleted.lnk"}));

    TBrokenShortcut probe(TShortcutOption{});
    EXPECT_EQ(probe.Classify(desktop + "\\url.lnk"), TShortcutState::NoFileTarget);
    EXPECT_EQ(probe.Classify(start + "\\Programs\\advertised.lnk"), TShortcutState::NoFileTarget);
    EXPECT_EQ(probe.Classify(desktop + "\\damaged.lnk"), TShortcutState::Damaged);
    // A .lnk path that does not exist at all classifies as Damaged too.
    EXPECT_EQ(probe.Classify(desktop + "\\missing.lnk"), TShortcutState::Damaged);
    EXPECT_EQ(probe.Classify(desktop + "\\folder.lnk"), TShortcutState::Working);
}

TEST_F(BrokenShortcutTest, NetworkTargetsAreIgnoredWhileNetworkDrivesAreChecked)
{
    const std::string desktop = Folder(platform::Csidl::DesktopDirectory);
    Link(desktop + "\\share.lnk", "\\\\server\\share\\report.doc");
    // The Net option on means network targets are skipped. With it off, the unreachable share
    // makes the link count as broken.
    EXPECT_TRUE(Scan(TShortcutOption{}).empty());
    TShortcutOption withNet;
    withNet.Net = false;
    EXPECT_EQ(Scan(withNet), std::vector<std::string>{desktop + "\\share.lnk"});
}

TEST_F(BrokenShortcutTest, CdRomTargetsAreIgnoredWhileCdRomDrivesAreChecked)
{
    const std::string cd = tempDir().Path() + "/cd";
    std::filesystem::create_directories(cd);
    platform::DriveConfig drive;
    drive.letter = 'E';
    drive.type = platform::DriveType::CdRom;
    drive.hostPath = cd;
    ASSERT_TRUE(machine().AddDrive(drive));
    // The machine is reopened so the new CD-ROM drive takes effect. It is then made current so the
    // scan sees it, and it is cleared again at the end of the test.
    auto reopened = test::OpenMachine(machine().Root());
    ASSERT_TRUE(reopened);
    platform::Machine::SetCurrent(reopened);
    ASSERT_EQ(reopened->Files().GetDriveType("E:\\"), platform::DriveType::CdRom);

    const std::string desktop = *reopened->Shell().SpecialFolder(platform::Csidl::DesktopDirectory);
    reopened->Files().ForceDirectories(desktop);
    ASSERT_TRUE(platform::WriteShellLink(reopened->Files(), desktop + "\\disc.lnk", {"E:\\setup.exe", "", "", ""}));
    EXPECT_TRUE(Scan(TShortcutOption{}).empty());
    TShortcutOption withCd;
    // As with Net, Cdrom off means links onto the disc are checked, and the missing setup.exe is
    // reported.
    withCd.Cdrom = false;
    EXPECT_EQ(Scan(withCd), std::vector<std::string>{desktop + "\\disc.lnk"});
    platform::Machine::SetCurrent(nullptr);
}

TEST_F(BrokenShortcutTest, SymbolicLinksToFoldersAreNotFollowed)
{
    const std::string desktop = Folder(platform::Csidl::DesktopDirectory);
    Link("C:\\Elsewhere\\gone.lnk", "C:\\Data\\gone.txt");
    // A folder symlink and a file symlink both lead to a broken link. The scan reporting nothing
    // shows it follows neither kind.
    std::filesystem::create_directory_symlink(HostPath("C:\\Elsewhere"), HostPath(desktop) + "/Elsewhere");
    std::filesystem::create_symlink(HostPath("C:\\Elsewhere\\gone.lnk"), HostPath(desktop) + "/linked.lnk");
    ASSERT_TRUE(Exists(desktop + "\\Elsewhere\\gone.lnk"));
    EXPECT_TRUE(Scan(TShortcutOption{}).empty());
}

} // namespace
} // namespace lumexa::disktools
