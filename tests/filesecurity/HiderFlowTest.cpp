/*
 * Follows the hider from sources to unpacked files. TMainSource measures chosen files and folders,
 * and Prepare packs them into a temporary ".zp1" zip, enciphered to ".zp1.lxe" when asked. A
 * TBaseContainer hides that payload in a bitmap carrier; a fresh container unhides it and moves
 * through Encrypted, Archive, Unpacked or Failed as DecryptPayload and ExtractArchive succeed or
 * fail. Extraction checks entry names with SafeEntryPath and unpacks through TArchiveUnpacker. The
 * fixture builds raw zips with libzip to feed in names and attributes the hider never writes; the
 * rest covers options, size text, output and temporary names.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zip.h>

#include "Carriers.h"
#include "ZipReader.h"
#include "core/MessageTable.h"
#include "filesecurity/FileHider/ArchiveUnpacker.h"
#include "filesecurity/FileHider/BaseContainer.h"
#include "filesecurity/FileHider/HiderOptions.h"
#include "filesecurity/FileHider/MainSource.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Machine.h"
#include "platform/Shell.h"
#include "platform/Types.h"
#include "support/MachineTest.h"
#include "support/Noise.h"

namespace lumexa::filesecurity::hider {
namespace {

constexpr int kRijndael = 8;
constexpr int kSha256 = 6;

// CarrierHolding always writes C:\Carriers\hidden.bmp, so each call replaces the previous carrier.
class HiderFlowTest : public test::MachineTest
{
protected:
    // A zip archive on the host with these entries as named (no checks of ours on the way).
    struct TRawEntry
    {
        std::string name;
        std::string data;
        bool symlink = false;
    };
    // Creates the file through the test machine first so its host path exists, then lets libzip
    // truncate it. The buffers are added with no freeing and are read only at zip_close, so the
    // entries vector must outlive that call, which it does here.
    void MakeZip(const std::string& windowsPath, const std::vector<TRawEntry>& entries)
    {
        WriteFile(windowsPath, "");
        int code = 0;
        zip_t* zip = zip_open(HostPath(windowsPath).c_str(), ZIP_TRUNCATE, &code);
        ASSERT_NE(zip, nullptr);
        for (const TRawEntry& e : entries) {
            zip_source_t* source = zip_source_buffer(zip, e.data.data(), e.data.size(), 0);
            const zip_int64_t index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_RAW);
            ASSERT_GE(index, 0) << e.name;
            // A link entry carries the Unix mode in the high 16 bits of its external attributes:
            // 0120777 is the symbolic-link file type with full permissions, and the entry's data
            // is the link target.
            if (e.symlink)
                zip_file_set_external_attributes(
                    zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, 0120777u << 16);
        }
        // Entries are written at close, so only a zero result means the archive on disk is
        // complete.
        ASSERT_EQ(zip_close(zip), 0);
    }

    // Hides an archive file in a fresh bitmap carrier and gives the carrier's path.
    std::string CarrierHolding(const std::string& payloadPath, bool encrypt = false)
    {
        // Writes a fresh 200 by 200 bitmap each time as the carrier to hide in.
        WriteFile(R"(C:\Carriers\plain.bmp)", test::MakeBmp(200, 200));
        std::unique_ptr<TBaseContainer> container = CreateContainer(R"(C:\Carriers\plain.bmp)");
        EXPECT_TRUE(container->LoadContainer());
        container->SetQuality(2);
        TParams params;
        // Marks the payload as enciphered; the unhidden container then starts in the Encrypted
        // state instead of Archive.
        params.Hiding.Encrypt = encrypt;
        const platform::Status hidden = container->Hide(payloadPath, R"(C:\Carriers\hidden.bmp)", params, true);
        EXPECT_TRUE(hidden) << hidden.ErrorMessage();
        return R"(C:\Carriers\hidden.bmp)";
    }

    // Opens a carrier in a new container and extracts the hidden payload; callers check State() to
    // see what kind of payload came out.
    std::unique_ptr<TBaseContainer> Unhidden(const std::string& carrier)
    {
        std::unique_ptr<TBaseContainer> container = CreateContainer(carrier);
        EXPECT_TRUE(container->LoadContainer());
        const platform::Status done = container->UnhideData();
        EXPECT_TRUE(done) << done.ErrorMessage();
        return container;
    }

    // Used to check that payloads and extracted archives are deleted when their owner lets them
    // go.
    std::vector<std::string> TempFiles() { return Names(machine().Shell().TempPath()); }
};

// Sizes count every file below a folder, ".lxe" files included, but skip ".git": 100 + 20 + 3 =
// 123 for C:\Docs, plus 7 gives 130, and deleting the folder leaves 7.
TEST_F(HiderFlowTest, SourceItemsAreMeasuredFilesAndFoldersWithEverythingBelow)
{
    WriteFile(R"(C:\Docs\a.txt)", std::string(100, 'a'));
    WriteFile(R"(C:\Docs\sub\b.txt)", std::string(20, 'b'));
    WriteFile(R"(C:\Docs\sub\c.lxe)", std::string(3, 'c')); // counted, not archived
    WriteFile(R"(C:\Docs\.git\d)", std::string(1000, 'd')); // not entered
    WriteFile(R"(C:\One.txt)", std::string(7, 'o'));
    TMainSource source;
    ASSERT_TRUE(source.AddItem(R"(C:\Docs)"));
    ASSERT_TRUE(source.AddItem(R"(C:\One.txt)"));
    // A missing path is refused and not added, so the count stays 2.
    EXPECT_FALSE(source.AddItem(R"(C:\Missing.txt)"));
    ASSERT_EQ(source.Count(), 2u);
    // Folder paths gain a trailing backslash; the name is the last component without it.
    EXPECT_EQ(source.GetPath(0), R"(C:\Docs\)");
    EXPECT_EQ(source.GetName(0), "Docs");
    EXPECT_EQ(source.GetKind(0), TSourceKind::Folder);
    EXPECT_EQ(source.GetItemSize(0), 123u);
    EXPECT_EQ(source.GetPath(1), R"(C:\One.txt)");
    EXPECT_EQ(source.GetKind(1), TSourceKind::File);
    EXPECT_EQ(source.GetTotalSize(), 130u);
    source.DeleteItem(0);
    EXPECT_EQ(source.GetTotalSize(), 7u);
}

// Entries follow the order the items were added, with paths relative to each item's parent,
// forward slashes and deflate for all; the ".lxe" file is left out of the archive.
TEST_F(HiderFlowTest, ThePayloadIsAZipNamedAsTheLockerBackupNamesItsEntries)
{
    WriteFile(R"(C:\Docs\a.txt)", "alpha");
    WriteFile(R"(C:\Docs\sub\b.txt)", "beta");
    WriteFile(R"(C:\Docs\sub\c.lxe)", "locked already");
    WriteFile(R"(C:\One.txt)", "one");
    TMainSource source;
    ASSERT_TRUE(source.AddItem(R"(C:\One.txt)"));
    ASSERT_TRUE(source.AddItem(R"(C:\Docs)"));
    std::vector<int> progress;
    std::vector<std::string> status;
    source.OnProgress = [&](int p) { progress.push_back(p); };
    source.OnStatus = [&](const std::string& s) { status.push_back(s); };
    const platform::Status prepared = source.Prepare({});
    ASSERT_TRUE(prepared) << prepared.ErrorMessage();
    ASSERT_TRUE(source.Ready());
    EXPECT_EQ(source.PayloadSize(), machine().Files().GetFileSize(source.PayloadPath()).value_or(0));
    EXPECT_EQ(source.PayloadPath().substr(source.PayloadPath().size() - 4), ".zp1");
    const auto entries = test::ReadZip(HostPath(source.PayloadPath()));
    ASSERT_TRUE(entries);
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& e : *entries) {
        got.emplace_back(e.name, e.data);
        EXPECT_EQ(e.compression, ZIP_CM_DEFLATE) << e.name;
    }
    const decltype(got) expected{{"One.txt", "one"}, {"Docs/a.txt", "alpha"}, {"Docs/sub/b.txt", "beta"}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(progress.back(), 100);
    // Two status captions, then an empty string that clears the status once packing is done.
    EXPECT_EQ(status, (std::vector<std::string>{core::Msg("strFH_CAPTION026"), core::Msg("strFH_CAPTION524"), ""}));
    const std::string payload = source.PayloadPath();
    // Release deletes the temporary payload and resets Ready, so the path is copied first.
    source.Release();
    EXPECT_FALSE(Exists(payload));
    EXPECT_FALSE(source.Ready());
}

// A file opened with no sharing cannot be read, so the folder yields nothing to pack and Prepare
// fails without leaving a temporary file.
TEST_F(HiderFlowTest, AFolderWhoseFilesAreAllHeldGivesNothingToHide)
{
    WriteFile(R"(C:\Held\a.txt)", "a");
    auto held = machine().Files().CreateFile(R"(C:\Held\a.txt)",
                                             platform::GENERIC_READ | platform::GENERIC_WRITE,
                                             platform::FILE_SHARE_NONE,
                                             platform::Disposition::OpenExisting);
    ASSERT_TRUE(held);
    TMainSource source;
    ASSERT_TRUE(source.AddItem(R"(C:\Held)"));
    EXPECT_EQ(source.GetTotalSize(), 1u); // measured all the same
    const platform::Status prepared = source.Prepare({});
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.ErrorMessage(), core::Msg("strFH_MESSAGE514"));
    EXPECT_FALSE(source.Ready());
    // No half-written payload is left in the temporary folder.
    EXPECT_EQ(TempFiles(), std::vector<std::string>{});
}

TEST_F(HiderFlowTest, EncipheredHideUnhidesOnlyWithTheRightPasswordAndUnpacksIntoTheFolder)
{
    WriteFile(R"(C:\Docs\a.txt)", "alpha");
    WriteFile(R"(C:\Docs\sub\b.txt)", test::Noise(5000));
    TMainSource source;
    ASSERT_TRUE(source.AddItem(R"(C:\Docs)"));
    TParams params;
    params.Hiding.Encrypt = true;
    params.Crypto = {"secret", kRijndael, kSha256};
    ASSERT_TRUE(source.Prepare(params));
    EXPECT_EQ(source.PayloadPath().substr(source.PayloadPath().size() - 8), ".zp1.lxe");
    const std::string carrier = CarrierHolding(source.PayloadPath(), true);
    // The carrier now holds the only copy of the payload.
    source.Release();

    std::unique_ptr<TBaseContainer> container = Unhidden(carrier);
    ASSERT_EQ(container->State(), TUnhideState::Encrypted);
    // The password differs only in case and is still rejected; a failed attempt keeps the
    // Encrypted state, so another attempt can follow.
    const platform::Status wrong = container->DecryptPayload({"Secret", kRijndael, kSha256});
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.ErrorMessage(), core::Msg("strFH_MESSAGE040"));
    EXPECT_EQ(container->State(), TUnhideState::Encrypted);
    const platform::Status otherHash = container->DecryptPayload({"secret", kRijndael, kSha256 + 1});
    EXPECT_FALSE(otherHash);
    EXPECT_EQ(container->State(), TUnhideState::Encrypted);

    ASSERT_TRUE(container->DecryptPayload({"secret", kRijndael, kSha256}));
    ASSERT_EQ(container->State(), TUnhideState::Archive);
    ASSERT_TRUE(machine().Files().CreateDirectory(R"(C:\Out)"));
    const platform::Result<std::size_t> files = container->ExtractArchive(R"(C:\Out)");
    ASSERT_TRUE(files) << files.ErrorMessage();
    // Two files, a.txt and sub\b.txt, unpacked under a Docs folder because the archive names start
    // with "Docs/".
    EXPECT_EQ(*files, 2u);
    EXPECT_EQ(container->State(), TUnhideState::Unpacked);
    EXPECT_EQ(ReadFile(R"(C:\Out\Docs\a.txt)"), "alpha");
    EXPECT_EQ(ReadFile(R"(C:\Out\Docs\sub\b.txt)"), test::Noise(5000));
    // Destroying the container removes its temporary payload files.
    container.reset();
    EXPECT_EQ(TempFiles(), std::vector<std::string>{});
}

// A target folder that does not exist is neither created nor an error: zero files come out, the
// extracted archive is still deleted and the state still moves to Unpacked.
TEST_F(HiderFlowTest, ExtractingIntoAMissingFolderUnpacksNothingAndDropsTheArchive)
{
    MakeZip(R"(C:\Work\a.zp1)", {{"a.txt", "a"}});
    std::unique_ptr<TBaseContainer> container = Unhidden(CarrierHolding(R"(C:\Work\a.zp1)"));
    ASSERT_EQ(container->State(), TUnhideState::Archive);
    const std::string archive = container->PayloadPath();
    const platform::Result<std::size_t> files = container->ExtractArchive(R"(C:\Nowhere)");
    ASSERT_TRUE(files);
    EXPECT_EQ(*files, 0u);
    EXPECT_FALSE(Exists(R"(C:\Nowhere)"));
    EXPECT_FALSE(Exists(archive));
    EXPECT_EQ(container->State(), TUnhideState::Unpacked);
}

// SafeEntryPath turns an archive name into a path relative to the target folder, converting
// slashes to backslashes. It refuses names that are empty, rooted, drive-qualified or UNC, that
// hold a "." or ".." component or an empty one, or that contain a colon or a control character;
// ".." inside a component, as in "a..b.txt", is allowed.
TEST_F(HiderFlowTest, EntryNamesThatLeaveTheFolderAreRecognised)
{
    struct Case
    {
        const char* name;
        const char* relative; // nullptr: refused
    } cases[] = {
        {"a.txt", "a.txt"},
        {"Docs/a.txt", R"(Docs\a.txt)"},
        {"Docs/", R"(Docs\)"},
        {R"(Docs\a.txt)", R"(Docs\a.txt)"},
        {"a..b.txt", "a..b.txt"},
        {"", nullptr},
        {"../evil.txt", nullptr},
        {"Docs/../../evil.txt", nullptr},
        {R"(..\evil.txt)", nullptr},
        {"Docs/..", nullptr},
        {"./a.txt", nullptr},
        {"/etc/passwd", nullptr},
        {R"(\Windows\evil.dll)", nullptr},
        {R"(\\server\share\evil)", nullptr},
        {"//server/share/evil", nullptr},
        {"C:/evil.txt", nullptr},
        {"C:evil.txt", nullptr},
        {"a.txt:stream", nullptr},
        {"Docs//a.txt", nullptr},
        {"a\nb", nullptr},
    };
    for (const Case& c : cases) {
        const platform::Result<std::string> path = SafeEntryPath(c.name);
        if (!c.relative) {
            ASSERT_FALSE(path) << "name: " << c.name;
            // rfind from position 0 checks that the message starts with the refusal text.
            EXPECT_EQ(path.ErrorMessage().rfind(core::Msg("strLX_MESSAGE1102"), 0), 0u) << "name: " << c.name;
        } else {
            ASSERT_TRUE(path) << "name: " << c.name;
            EXPECT_EQ(*path, c.relative) << "name: " << c.name;
        }
    }
}

// Names are checked for every entry before the first file is written, so the good entries listed
// before the bad one do not appear either, and the state becomes Failed.
TEST_F(HiderFlowTest, OneBadEntryNameRefusesTheWholeArchiveBeforeAnythingIsWritten)
{
    for (const char* bad : {"../evil.txt", "/evil.txt", "C:/evil.txt", R"(\\server\evil.txt)"}) {
        MakeZip(R"(C:\Work\a.zp1)", {{"good.txt", "good"}, {"Docs/also-good.txt", "good"}, {bad, "evil"}});
        std::unique_ptr<TBaseContainer> container = Unhidden(CarrierHolding(R"(C:\Work\a.zp1)"));
        // Creates both C:\Out and C:\Out\Target, so the checks below can tell an empty target from
        // a missing one.
        ASSERT_TRUE(machine().Files().ForceDirectories(R"(C:\Out\Target)"));
        const platform::Result<std::size_t> files = container->ExtractArchive(R"(C:\Out\Target)");
        ASSERT_FALSE(files) << bad;
        EXPECT_EQ(files.ErrorMessage().rfind(core::Msg("strLX_MESSAGE1102"), 0), 0u) << bad;
        EXPECT_EQ(Names(R"(C:\Out\Target)"), std::vector<std::string>{}) << bad;
        EXPECT_EQ(Names(R"(C:\Out)"), std::vector<std::string>{"Target"}) << bad;
        EXPECT_FALSE(Exists(R"(C:\evil.txt)")) << bad;
        EXPECT_EQ(container->State(), TUnhideState::Failed) << bad;
    }
}

// A link entry is skipped rather than reported as an error, and it is not counted among the
// extracted files.
TEST_F(HiderFlowTest, EntriesMarkedAsSymbolicLinksAreNotCreated)
{
    MakeZip(R"(C:\Work\a.zp1)", {{"link", "/etc/passwd", true}, {"file.txt", "kept"}});
    std::unique_ptr<TBaseContainer> container = Unhidden(CarrierHolding(R"(C:\Work\a.zp1)"));
    ASSERT_TRUE(machine().Files().CreateDirectory(R"(C:\Out)"));
    const platform::Result<std::size_t> files = container->ExtractArchive(R"(C:\Out)");
    ASSERT_TRUE(files) << files.ErrorMessage();
    EXPECT_EQ(*files, 1u);
    EXPECT_EQ(Names(R"(C:\Out)"), std::vector<std::string>{"file.txt"});
}

TEST_F(HiderFlowTest, UnpackingOverwritesFilesButNeverWritesThroughALink)
{
    MakeZip(R"(C:\Work\a.zp1)", {{"a.txt", "new"}, {"Linked/b.txt", "b"}});
    ASSERT_TRUE(machine().Files().CreateDirectory(R"(C:\Out)"));
    WriteFile(R"(C:\Out\a.txt)", "old");
    TArchiveUnpacker unpacker;
    const platform::Result<TUnpackResult> first = unpacker.Unpack(R"(C:\Work\a.zp1)", R"(C:\Out)");
    ASSERT_TRUE(first) << first.ErrorMessage();
    EXPECT_EQ(first->files, 2u);
    // An existing file in the target is replaced by the archive's version.
    EXPECT_EQ(ReadFile(R"(C:\Out\a.txt)"), "new");

    // A folder of the archive that is a link in the target is not followed.
    ASSERT_TRUE(machine().Files().CreateDirectory(R"(C:\Elsewhere)"));
    ASSERT_TRUE(machine().Files().CreateDirectory(R"(C:\Out2)"));
    // A host symbolic link makes Out2\Linked point at C:\Elsewhere; unpacking "Linked/b.txt" must
    // fail rather than place b.txt there.
    ASSERT_EQ(symlink(HostPath(R"(C:\Elsewhere)").c_str(), (HostPath(R"(C:\Out2)") + "/Linked").c_str()), 0);
    const platform::Result<TUnpackResult> second = unpacker.Unpack(R"(C:\Work\a.zp1)", R"(C:\Out2)");
    EXPECT_FALSE(second);
    EXPECT_EQ(Names(R"(C:\Elsewhere)"), std::vector<std::string>{});
}

// Options live in an upper-cased INI path beside the executable; missing keys give the defaults
// checked here.
TEST_F(HiderFlowTest, OptionsAreReadWithTheirDefaultsAndWrittenBesideTheExecutable)
{
    EXPECT_EQ(HiderOptionsPath(), R"(C:\PROGRAM FILES\LUMEXA\LUMEXA.INI)");
    const TParams defaults = LoadHiderOptions();
    EXPECT_FALSE(defaults.Hiding.Encrypt);
    EXPECT_FALSE(defaults.Hiding.AddPrefix);
    EXPECT_EQ(defaults.Hiding.Prefix, "000");
    EXPECT_EQ(defaults.Crypto.CipherIndex, 0);
    EXPECT_EQ(defaults.Crypto.HashIndex, 0);
    EXPECT_EQ(defaults.UnHiding.ExtractPath, "c:\\");
    EXPECT_TRUE(defaults.UnHiding.AddContainerName);

    TParams params;
    params.Hiding.Encrypt = true;
    params.Crypto = {"never stored", 3, 7};
    params.UnHiding = {R"(C:\Out\)", false};
    // Passing false leaves DO_ENCODING unwritten while the cipher, hash and unhide options are
    // still saved.
    ASSERT_TRUE(SaveHiderOptions(params, false));
    platform::IniFile ini(machine().Files(), HiderOptionsPath());
    EXPECT_FALSE(ini.ValueExists("CRYPTO_OPTIONS", "DO_ENCODING"));
    EXPECT_EQ(ini.ReadInteger("CRYPTO_OPTIONS", "CIP_INDEX", -1), 3);
    EXPECT_EQ(ini.ReadInteger("CRYPTO_OPTIONS", "HASH_INDEX", -1), 7);
    EXPECT_EQ(ini.ReadString("UNHIDE_OPTIONS", "EXTRACT_PATH", ""), R"(C:\Out\)");
    EXPECT_FALSE(ini.ReadBool("UNHIDE_OPTIONS", "ADD_CONTAINER_NAME", true));
    // With true the encrypt flag is stored too; the password is never written, so it loads back
    // empty.
    ASSERT_TRUE(SaveHiderOptions(params, true));
    const TParams back = LoadHiderOptions();
    EXPECT_TRUE(back.Hiding.Encrypt);
    EXPECT_EQ(back.Crypto.CipherIndex, 3);
    EXPECT_EQ(back.Crypto.HashIndex, 7);
    EXPECT_EQ(back.Crypto.Password, "");
    EXPECT_EQ(back.UnHiding.ExtractPath, R"(C:\Out\)");
    EXPECT_FALSE(back.UnHiding.AddContainerName);
    EXPECT_EQ(ReadFile(HiderOptionsPath()).find("never stored"), std::string::npos);
}

// Bytes below 1024 are shown whole; above that the value is divided by 1024 per unit and shown to
// three significant digits. 3745 / 1024 = 3.657 gives 3.66 KB, 10.29 MB gives 10.3 MB, and 1023 KB
// needs an exponent, 1.02E3 KB. kAnySize is shown as text.
TEST_F(HiderFlowTest, SizesAreFormattedAsTheHiderShowsThem)
{
    struct Case
    {
        std::uint64_t size;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1 KB"},
        {1536, "1.5 KB"},
        {3745, "3.66 KB"},
        {1023 * 1024, "1.02E3 KB"},
        {1024 * 1024, "1 MB"},
        {10 * 1024 * 1024 + 300 * 1024, "10.3 MB"},
        {5ull * 1024 * 1024 * 1024, "5 GB"},
        {kAnySize, "Any size"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatHiderSize(c.size), c.text) << "bytes = " << c.size;
}

// Paths on C: are lower-cased whole; Z: paths keep their case. The carrier's extension is added
// when the chosen name has none or another one, compared without case: ".jpeg" against ".jpg"
// gains ".jpg", while "Pic.Wav" for a ".wav" carrier stays as is. A dot in a folder name is not an
// extension.
TEST_F(HiderFlowTest, TheOutputNameIsLowerCasedAndGetsTheCarriersExtensionWhenItsOwnDiffers)
{
    struct Case
    {
        const char* chosen;
        const char* carrier;
        const char* name;
    } cases[] = {
        {R"(C:\Out\Pic)", R"(C:\In\a.BMP)", R"(c:\out\pic.bmp)"},
        {R"(C:\Out\pic.BMP)", R"(C:\In\a.bmp)", R"(c:\out\pic.bmp)"},
        {R"(C:\Out\pic.jpeg)", R"(C:\In\a.jpg)", R"(c:\out\pic.jpeg.jpg)"},
        {R"(C:\Out.d\pic)", R"(C:\In\a.wav)", R"(c:\out.d\pic.wav)"},
        {R"(Z:\home\Ann\Pic)", R"(C:\In\a.BMP)", R"(Z:\home\Ann\Pic.bmp)"}, // case matters on the host
        {R"(z:\home\Ann\Pic.Wav)", R"(C:\In\a.wav)", R"(z:\home\Ann\Pic.Wav)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HideOutputName(c.chosen, c.carrier), c.name) << "chosen: " << c.chosen;
}

// MakeTempName only picks a name: it starts with TempPath plus "arc", ends in ".tmp", and no file
// is created.
TEST_F(HiderFlowTest, TemporaryNamesAreFreeNamesInTheTemporaryFolder)
{
    const platform::Result<std::string> name = MakeTempName();
    ASSERT_TRUE(name) << name.ErrorMessage();
    EXPECT_EQ(name->rfind(machine().Shell().TempPath() + "arc", 0), 0u) << *name;
    EXPECT_EQ(name->substr(name->size() - 4), ".tmp");
    EXPECT_FALSE(Exists(*name));
}

} // namespace
} // namespace lumexa::filesecurity::hider
