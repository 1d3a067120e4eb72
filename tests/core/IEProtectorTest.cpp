/*
 * Tests the browser-settings protector against the simulated machine's registry and settings
 * store. SaveProtectorPage stores each field's live value together with its protected copy, and
 * the browser's start page changes at once. TIEProtector::ProtectOnce compares the live values
 * with the copies, writes back those another program changed, and returns the fields it restored.
 * Resume runs such passes on the protector's own thread and reports each restore through
 * OnRestored, until Terminate and WaitFor stop it.
 */
#include "core/IEProtector.h"

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/SettingsManager.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "support/MachineTest.h"

namespace lumexa::core {
namespace {

// One value per protected field, in ProtectedFields order; index 5 is the start page.
const std::array<std::string, 8> Saved{R"(C:\Cache)",
                                       R"(C:\Cookies)",
                                       R"(C:\Favorites)",
                                       R"(C:\History)",
                                       R"(C:\Save)",
                                       "http://home.example/",
                                       "My Browser",
                                       R"(C:\Downloads)"};

// The start page as Internet Explorer keeps it, written behind the settings store's back, as
// another program would.
constexpr const char* MainKey = "Software\\Microsoft\\Internet Explorer\\Main";

class IEProtectorTest : public test::MachineTest
{
protected:
    void ChangeStartPageElsewhere(const std::string& page)
    {
        auto key = machine().Registry().Create(platform::HKEY_CURRENT_USER, MainKey);
        ASSERT_TRUE(key && key->SetString("Start Page", page));
    }
    // Item 44 is the start page's live item, so this reads what the registry now holds, hijacked
    // or restored.
    std::string StartPage() { return TSettingsManager::ReadString(44); }
};

TEST_F(IEProtectorTest, LeavingThePageStoresTheLiveValuesAndTheirCopies)
{
    ASSERT_TRUE(SaveProtectorPage(true, Saved));
    // Item 38 holds the flag passed first to SaveProtectorPage; passes restore only while it is
    // true.
    EXPECT_TRUE(TSettingsManager::ReadBool(38));
    for (std::size_t i = 0; i < ProtectedFields.size(); ++i) {
        EXPECT_EQ(TSettingsManager::ReadString(ProtectedFields[i].liveItem), Saved[i]) << ProtectedFields[i].name;
        EXPECT_EQ(TSettingsManager::ReadString(ProtectedFields[i].protectedItem), Saved[i]) << ProtectedFields[i].name;
    }
    std::string page;
    const auto key = machine().Registry().Open(platform::HKEY_CURRENT_USER, MainKey);
    ASSERT_TRUE(key && key->GetString("Start Page", page) == platform::RegRead::Ok);
    EXPECT_EQ(page, "http://home.example/") << "the browser's own value changes at once";
}

TEST_F(IEProtectorTest, APassPutsBackWhatAnotherProgramChangedOnlyWhileEnabled)
{
    ASSERT_TRUE(SaveProtectorPage(true, Saved));
    TIEProtector protector;
    // Right after saving, live values and copies agree, so the first pass restores nothing.
    EXPECT_TRUE(protector.ProtectOnce().empty()) << "nothing to put back";

    ChangeStartPageElsewhere("http://hijacked.example/");
    const std::vector<TProtectedField> restored = protector.ProtectOnce();
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].name, "Start Page");
    EXPECT_EQ(StartPage(), "http://home.example/");

    ASSERT_TRUE(TSettingsManager::WriteBool(38, false));
    ChangeStartPageElsewhere("http://hijacked.example/");
    EXPECT_TRUE(protector.ProtectOnce().empty());
    EXPECT_EQ(StartPage(), "http://hijacked.example/");
}

TEST_F(IEProtectorTest, BlankCopiesAreNotWrittenAndCopiesAreTrimmed)
{
    ASSERT_TRUE(SaveProtectorPage(true, Saved));
    // Item 52 is the start page's copy, and the trimmed item 53 is written back to live item 45,
    // as the checks below show.
    ASSERT_TRUE(TSettingsManager::WriteString(52, "   "));
    ASSERT_TRUE(TSettingsManager::WriteString(53, "  Trimmed Title \t"));
    ChangeStartPageElsewhere("http://other.example/");

    TIEProtector().ProtectOnce();

    EXPECT_EQ(StartPage(), "http://other.example/") << "a blank copy protects nothing";
    EXPECT_EQ(TSettingsManager::ReadString(45), "Trimmed Title");
}

TEST_F(IEProtectorTest, TheRunningProtectorUndoesAChangeWithinAPass)
{
    ASSERT_TRUE(SaveProtectorPage(true, Saved));
    TIEProtector protector;
    std::atomic<int> restored{0};
    // The callback is set before Resume, so it is in place for the first pass. It runs on the
    // protector's thread, hence the atomic count.
    protector.OnRestored = [&restored](const TProtectedField&, const std::string&) { ++restored; };
    protector.Resume();
    ChangeStartPageElsewhere("http://hijacked.example/");
    // A pass comes every two seconds; the wait is only a bound for a protector that never acts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (restored.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Stopping and waiting before the check ensures no pass is still writing the start page.
    protector.Terminate();
    protector.WaitFor();
    EXPECT_GE(restored.load(), 1);
    EXPECT_EQ(StartPage(), "http://home.example/");
}

TEST(ProtectedFieldTest, FieldsAreFoundByThePagesNamesIgnoringCase)
{
    // Names are matched ignoring case, and a name not among the protected fields gives an empty
    // result.
    ASSERT_TRUE(ProtectedFieldNamed("start page"));
    EXPECT_EQ(ProtectedFieldNamed("start page")->liveItem, 44);
    EXPECT_EQ(ProtectedFieldNamed("Download")->protectedItem, 54);
    EXPECT_FALSE(ProtectedFieldNamed("Home"));
}

} // namespace
} // namespace lumexa::core
