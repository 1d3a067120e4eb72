#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <gtest/gtest.h>

#include "UiTest.h"
#include "disktools/BrokenShortcut.h"
#include "disktools/ui/FormShortcutOption.h"
#include "platform/Machine.h"
#include "platform/Registry.h"

namespace lumexa::disktools::ui {
namespace {

class DiskSettingsPagesTest : public test::UiTest
{
protected:
    // A stored DWORD of that key, or -1 when it is missing.
    std::int64_t Stored(const char* key, const char* name)
    {
        auto opened = machine().Registry().Open(platform::HKEY_LOCAL_MACHINE, key);
        std::uint32_t value = 0;
        if (!opened || opened->GetDword(name, value) != platform::RegRead::Ok)
            return -1;
        return value;
    }
    void Store(const char* key, const char* name, std::uint32_t value)
    {
        auto created = machine().Registry().Create(platform::HKEY_LOCAL_MACHINE, key);
        ASSERT_TRUE(created);
        ASSERT_TRUE(created->SetDword(name, value));
    }
};

TEST_F(DiskSettingsPagesTest, ShortcutOptionsStartAllOnAndMakeTheirKey)
{
    TFormShortcutOption page;
    for (const char* name : {"ckbCdrom", "ckbRemDrv", "ckbNet"})
        EXPECT_TRUE(page.findChild<QCheckBox*>(name)->isChecked()) << name;
    EXPECT_TRUE(machine().Registry().Open(platform::HKEY_LOCAL_MACHINE, ShortcutOptionKey));
    EXPECT_EQ(page.windowTitle().toStdString(), "Broken Shortcuts Options");
}

TEST_F(DiskSettingsPagesTest, ShortcutOptionsRoundTripThroughTheRegistry)
{
    const struct
    {
        bool cdrom, removable, network;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, false}, {true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cdrom " << c.cdrom << " removable " << c.removable << " network "
                                        << c.network);
        {
            TFormShortcutOption page;
            page.findChild<QCheckBox*>("ckbCdrom")->setChecked(c.cdrom);
            page.findChild<QCheckBox*>("ckbRemDrv")->setChecked(c.removable);
            page.findChild<QCheckBox*>("ckbNet")->setChecked(c.network);
            page.PageLeft();
        }
        EXPECT_EQ(Stored(ShortcutOptionKey, "Cdrom"), c.cdrom ? 1 : 0);
        EXPECT_EQ(Stored(ShortcutOptionKey, "RemDrv"), c.removable ? 1 : 0);
        EXPECT_EQ(Stored(ShortcutOptionKey, "Net"), c.network ? 1 : 0);
        const TShortcutOption loaded = TShortcutOption::Load();
        EXPECT_EQ(loaded.Cdrom, c.cdrom);
        EXPECT_EQ(loaded.RemDrv, c.removable);
        EXPECT_EQ(loaded.Net, c.network);
        TFormShortcutOption again;
        EXPECT_EQ(again.findChild<QCheckBox*>("ckbCdrom")->isChecked(), c.cdrom);
        EXPECT_EQ(again.findChild<QCheckBox*>("ckbRemDrv")->isChecked(), c.removable);
        EXPECT_EQ(again.findChild<QCheckBox*>("ckbNet")->isChecked(), c.network);
    }
}

TEST_F(DiskSettingsPagesTest, LeavingTheShortcutOptionsKeepsTheLocationsTheWizardStoredMeanwhile)
{
    TFormShortcutOption page;
    // The wizard's first page stores its locations after this page was made.
    Store(ShortcutOptionKey, "Desktop", 0);
    Store(ShortcutOptionKey, "StartMenu", 0);
    page.findChild<QCheckBox*>("ckbNet")->setChecked(false);
    page.PageLeft();
    EXPECT_EQ(Stored(ShortcutOptionKey, "Desktop"), 0);
    EXPECT_EQ(Stored(ShortcutOptionKey, "StartMenu"), 0);
    EXPECT_EQ(Stored(ShortcutOptionKey, "RecDoc"), 1);
    EXPECT_EQ(Stored(ShortcutOptionKey, "Net"), 0);
}

} // namespace
} // namespace lumexa::disktools::ui
