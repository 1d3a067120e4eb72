#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "UiTest.h"
#include "core/ConfirmFlag.h"
#include "core/EraseSummary.h"
#include "core/ui/QtDispatcher.h"
#include "disktools/BrokenShortcut.h"
#include "disktools/ui/FormAbsoluteFilesWizard.h"
#include "disktools/ui/FormBrokenShortcutsWizard.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/ShellIcons.h"
#include "platform/ShellLink.h"

namespace lumexa::disktools::ui {
namespace {

class DiskWizardsTest : public test::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        platform::SetDispatcher(std::make_shared<core::ui::TQtDispatcher>());
    }
    void TearDown() override
    {
        platform::SetDispatcher(nullptr);
        UiTest::TearDown();
    }
    std::string LastBox()
    {
        const auto& shown = dialogs().Shown();
        return shown.empty() ? std::string() : shown.back().text;
    }
    void ConfirmFlag(bool on)
    {
        if (on)
            machine().Registry().Create(platform::HKEY_LOCAL_MACHINE, R"(Software\POptions)")->SetDword("confirm", 1);
        else
            machine().Registry().DeleteKey(platform::HKEY_LOCAL_MACHINE, R"(Software\POptions)");
        core::ReadConfirmFlag();
    }
    std::string Folder(platform::Csidl csidl) { return *platform::Machine::Current().Shell().SpecialFolder(csidl); }
    void Link(const std::string& path, const std::string& target)
    {
        platform::FileSystem& files = platform::Machine::Current().Files();
        files.ForceDirectories(path.substr(0, path.rfind('\\')));
        ASSERT_TRUE(platform::WriteShellLink(files, path, {target, "", "", ""}));
    }
    static std::vector<std::string> Names(const TDiskWizardBase& wizard)
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < wizard.VisibleCount(); ++i)
            names.push_back(wizard.Results()[i].FullPath());
        return names;
    }
    static void SelectRow(QTreeWidget* tree, const QString& name)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            tree->topLevelItem(i)->setSelected(tree->topLevelItem(i)->text(0) == name);
    }
    static QAction* ListAction(QWidget* wizard, const char* name)
    {
        return wizard->findChild<QMenu*>("mnuOptions")->findChild<QAction*>(QString::fromLatin1(name));
    }
};

TEST_F(DiskWizardsTest, DriveTreeShowsEachDriveTypeWithItsOwnIcon)
{
    struct Drive
    {
        char letter;
        platform::DriveType type;
    };
    const Drive drives[] = {{'F', platform::DriveType::Removable},
                            {'N', platform::DriveType::Remote},
                            {'R', platform::DriveType::RamDisk},
                            {'E', platform::DriveType::CdRom}};
    for (const Drive& d : drives) {
        const std::string host = tempDir().Path() + "/drive" + d.letter;
        std::filesystem::create_directories(host);
        platform::DriveConfig drive;
        drive.letter = d.letter;
        drive.type = d.type;
        drive.hostPath = host;
        ASSERT_TRUE(machine().AddDrive(drive));
    }
    auto reopened = test::OpenMachine(machine().Root());
    ASSERT_TRUE(reopened);
    platform::Machine::SetCurrent(reopened);

    TFormAbsoluteFilesWizard wizard(nullptr, [] { return TTempOption::Defaults(40000); });
    std::vector<qint64> keys;
    for (const char* name : {"C:", "F:", "N:", "R:"}) {
        QTreeWidgetItem* node = wizard.FindNode(name, false);
        ASSERT_TRUE(node) << name;
        EXPECT_FALSE(node->icon(0).isNull()) << name;
        keys.push_back(node->icon(0).cacheKey());
    }
    EXPECT_FALSE(wizard.FindNode("E:", false)) << "CD-ROM drives are not offered";
    // Fixed, removable, network and RAM drives look different from one another.
    for (std::size_t a = 0; a < keys.size(); ++a)
        for (std::size_t b = a + 1; b < keys.size(); ++b)
            EXPECT_NE(keys[a], keys[b]) << a << " " << b;
}

TEST_F(DiskWizardsTest, ResultsCarryTheirShellIconAndOpenTheExplorerMenuAndProperties)
{
    WriteFile(R"(C:\Junk\a.tmp)", "aaaa");
    WriteFile(R"(C:\Junk\setuplog.txt)", "log text");
    TFormAbsoluteFilesWizard wizard(nullptr, [] { return TTempOption::Defaults(40000); });
    wizard.SetNodeChecked(wizard.FindNode(R"(C:\Junk)", true), true);
    wizard.StartSearch();
    ASSERT_TRUE(WaitFor([&] { return !wizard.Scanning(); }));
    ASSERT_EQ(wizard.VisibleCount(), 2u);
    auto* tree = wizard.findChild<QTreeWidget*>("tvResults");
    for (std::size_t i = 0; i < wizard.Results().size(); ++i) {
        const TFileInfo& info = wizard.Results()[i];
        EXPECT_EQ(info.iconIndex, platform::ShellIconIndex(info.data.name)) << info.data.name;
        EXPECT_FALSE(tree->topLevelItem(static_cast<int>(i))->icon(0).isNull()) << info.data.name;
    }
    const auto log = std::find_if(wizard.Results().begin(), wizard.Results().end(), [](const TFileInfo& i) {
        return i.data.name == "setuplog.txt";
    });
    ASSERT_NE(log, wizard.Results().end());
    EXPECT_EQ(log->iconIndex, static_cast<int>(platform::ShellIconKind::Text));

    // "Show File Properties": the properties window of the selected file.
    SelectRow(tree, "a.tmp");
    QString name, folder, size;
    OnNextModal([&](QWidget* modal) {
        EXPECT_EQ(modal->objectName(), "TFrmFileProperties");
        name = modal->findChild<QLabel*>("lblName")->text();
        folder = modal->findChild<QLabel*>("lblFolder")->text();
        size = modal->findChild<QLabel*>("lblSize")->text();
        modal->close();
    });
    ListAction(&wizard, "mnuProperties")->trigger();
    EXPECT_EQ(name, "a.tmp");
    EXPECT_EQ(folder.toStdString(), R"(C:\Junk\)");
    EXPECT_TRUE(size.startsWith("4")) << size.toStdString();

    // "Show File Explorer Menu": the file's context menu; its "Copy Path" copies the
    // selected file's path.
    SelectRow(tree, "setuplog.txt");
    QGuiApplication::clipboard()->clear();
    QString menuName;
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [&menuName, timer] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        timer->stop();
        timer->deleteLater();
        menuName = menu->objectName();
        menu->findChild<QAction*>("actCopyPath")->trigger();
        menu->close();
    });
    timer->start();
    ListAction(&wizard, "mnuExplorerMenu")->trigger();
    EXPECT_EQ(menuName, "mnuShellContext");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), R"(C:\Junk\setuplog.txt)");
}

TEST_F(DiskWizardsTest, AnimationRunsWhileScanningAndRemoving)
{
    for (int i = 0; i < 100; ++i)
        WriteFile(R"(C:\Many\d)" + std::to_string(i % 10) + R"(\f)" + std::to_string(i) + ".tmp", "x");
    TFormAbsoluteFilesWizard wizard(nullptr, [] { return TTempOption::Defaults(40000); });
    auto* searching = wizard.findChild<QWidget*>("aniSearch");
    auto* removing = wizard.findChild<QWidget*>("aniRemove");
    ASSERT_TRUE(searching && removing);
    EXPECT_FALSE(wizard.Animating());
    wizard.SetNodeChecked(wizard.FindNode(R"(C:\Many)", true), true);
    wizard.StartSearch();
    // The scan waits for this thread to take each report: it is still running here.
    ASSERT_TRUE(wizard.Scanning());
    EXPECT_TRUE(wizard.Animating());
    EXPECT_FALSE(searching->isHidden());
    ASSERT_TRUE(WaitFor([&] { return !wizard.Scanning(); }));
    EXPECT_FALSE(wizard.Animating());
    EXPECT_TRUE(searching->isHidden());

    ASSERT_EQ(wizard.VisibleCount(), 100u);
    wizard.Erase(1);
    ASSERT_TRUE(wizard.Removing());
    EXPECT_FALSE(removing->isHidden());
    EXPECT_TRUE(searching->isHidden());
    ASSERT_TRUE(WaitFor([&] { return !wizard.Removing(); }));
    EXPECT_FALSE(wizard.Animating());
    EXPECT_TRUE(removing->isHidden());
}

TEST_F(DiskWizardsTest, BrokenShortcutsWizardListsLinksToDeletedTargetsAndRemovesThem)
{
    const std::string desktop = Folder(platform::Csidl::DesktopDirectory);
    const std::string start = Folder(platform::Csidl::StartMenu);
    const std::string recent = Folder(platform::Csidl::Recent);
    WriteFile(R"(C:\Data\here.txt)", "x");
    machine().Files().ForceDirectories(R"(C:\Data\Folder)");
    Link(desktop + "\\deleted.lnk", R"(C:\Data\gone.txt)");
    Link(desktop + "\\file.lnk", R"(C:\Data\here.txt)");
    Link(desktop + "\\folder.lnk", R"(C:\Data\Folder)");
    Link(start + "\\Programs\\Tools\\Old App.lnk", R"(C:\Program Files\Old\old.exe)");
    Link(recent + "\\gone.doc.lnk", R"(C:\Data\gone.doc)");

    TFormBrokenShortcutsWizard wizard;
    EXPECT_EQ(wizard.windowTitle(), "Broken Shortcuts Cleaner Wizard");
    EXPECT_FALSE(wizard.findChild<QTreeWidget*>("tvDrives")) << "locations instead of a drive tree";
    auto* startButton = wizard.findChild<QPushButton*>("btnStartSearch");
    EXPECT_TRUE(startButton->isEnabled());
    wizard.findChild<QCheckBox*>("ckbRecDoc")->setChecked(false);
    EXPECT_EQ(wizard.findChild<QCheckBox*>("ckbStartMenu")->text(), "Search for broken shortcuts in the Start Menu");

    wizard.StartSearch();
    ASSERT_TRUE(WaitFor([&] { return !wizard.Scanning(); }));
    EXPECT_EQ(wizard.findChild<QStackedWidget*>("Wizard")->currentIndex(), 1);
    // Working links to files and folders are not listed, nor the recent documents while
    // unchecked; a Start-menu subfolder is searched.
    EXPECT_EQ(Names(wizard),
              (std::vector<std::string>{desktop + "\\deleted.lnk", start + "\\Programs\\Tools\\Old App.lnk"}));
    EXPECT_EQ(wizard.findChild<QLabel*>("lblTotal")->text().toStdString(), "Total 2 files");
    EXPECT_EQ(wizard.Results()[0].iconIndex, static_cast<int>(platform::ShellIconKind::Link));
    auto* tree = wizard.findChild<QTreeWidget*>("tvResults");
    ASSERT_EQ(tree->columnCount(), FileColumnCount);
    EXPECT_EQ(tree->headerItem()->text(1), "Folder");
    EXPECT_EQ(tree->topLevelItem(0)->text(2), "LNK");

    // The question of this wizard: "to recycle bin" for the recycle-bin methods.
    ConfirmFlag(true);
    wizard.SetChecked(1, false);
    dialogs().QueueAnswer(platform::DialogResult::Cancel);
    wizard.Erase(0);
    EXPECT_EQ(LastBox(), "Send selected files to recycle bin?");
    EXPECT_FALSE(wizard.Removing());
    dialogs().QueueAnswer(platform::DialogResult::Ok);
    wizard.Erase(1);
    EXPECT_EQ(LastBox(), "Delete selected files?");
    ASSERT_TRUE(WaitFor([&] { return !wizard.Removing(); }));
    ConfirmFlag(false);
    EXPECT_FALSE(Exists(desktop + "\\deleted.lnk"));
    EXPECT_TRUE(Exists(start + "\\Programs\\Tools\\Old App.lnk"));
    EXPECT_TRUE(Exists(desktop + "\\file.lnk"));
    EXPECT_EQ(wizard.findChild<QStackedWidget*>("Wizard")->currentIndex(), 2);
    ASSERT_EQ(wizard.RemovedFiles().size(), 1u);
    const core::TEraseSummary summary;
    EXPECT_GT(summary.BSCleaner, 0);
    EXPECT_EQ(summary.ObsoleteCleaner, 0);
    EXPECT_EQ(summary.DuplicateCleaner, 0);
}

TEST_F(DiskWizardsTest, BrokenShortcutsWizardStoresItsLocationsAndAsksWhenLeftDuringAScan)
{
    const std::string desktop = Folder(platform::Csidl::DesktopDirectory);
    for (int i = 0; i < 60; ++i)
        Link(desktop + "\\d" + std::to_string(i % 6) + "\\l" + std::to_string(i) + ".lnk", R"(C:\gone.exe)");
    TShortcutOption stored;
    stored.Cdrom = false; // the options page's, kept as it is
    stored.StartMenu = false;
    ASSERT_TRUE(stored.Save());
    {
        TFormBrokenShortcutsWizard wizard;
        EXPECT_TRUE(wizard.findChild<QCheckBox*>("ckbDesktop")->isChecked());
        EXPECT_FALSE(wizard.findChild<QCheckBox*>("ckbStartMenu")->isChecked());
        EXPECT_TRUE(wizard.findChild<QCheckBox*>("ckbRecDoc")->isChecked());
        for (const char* name : {"ckbDesktop", "ckbRecDoc"})
            wizard.findChild<QCheckBox*>(name)->setChecked(false);
        EXPECT_FALSE(wizard.findChild<QPushButton*>("btnStartSearch")->isEnabled()) << "nothing to search";
        wizard.findChild<QCheckBox*>("ckbDesktop")->setChecked(true);
        EXPECT_TRUE(wizard.findChild<QPushButton*>("btnStartSearch")->isEnabled());

        wizard.StartSearch();
        ASSERT_TRUE(wizard.Scanning());
        dialogs().QueueAnswer(platform::DialogResult::No);
        EXPECT_FALSE(wizard.CanLeavePage());
        EXPECT_EQ(LastBox(),
                  "Are you sure you want to the Broken Shortcuts Cleaner Wizard before it finishes scanning your "
                  "selected hard drives?");
        EXPECT_TRUE(wizard.Scanning());
        dialogs().QueueAnswer(platform::DialogResult::Yes);
        EXPECT_TRUE(wizard.CanLeavePage());
        ASSERT_TRUE(WaitFor([&] { return !wizard.Scanning(); }));
        EXPECT_LT(wizard.Results().size(), 60u) << "stopped early";
        wizard.PageLeft();
    }
    const TShortcutOption after = TShortcutOption::Load();
    EXPECT_TRUE(after.Desktop);
    EXPECT_FALSE(after.RecDoc);
    EXPECT_FALSE(after.StartMenu);
    EXPECT_FALSE(after.Cdrom);
    EXPECT_TRUE(after.RemDrv && after.Net);
    TFormBrokenShortcutsWizard again;
    EXPECT_FALSE(again.findChild<QCheckBox*>("ckbRecDoc")->isChecked());
}

} // namespace
} // namespace lumexa::disktools::ui
