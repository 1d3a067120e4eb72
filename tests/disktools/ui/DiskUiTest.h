#pragma once

#include <memory>
#include <string>

#include "UiTest.h"
#include "core/ConfirmFlag.h"
#include "core/ui/QtDispatcher.h"
#include "platform/Machine.h"
#include "platform/Registry.h"

namespace lumexa::disktools::ui {

// The disk tools' windows on a throwaway machine: their scans, removals and restores report
// through the dispatcher to the window's thread, as in the program.
class DiskUiTest : public test::UiTest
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
    // The text of the last box shown, empty when none was.
    std::string LastBox()
    {
        const auto& shown = dialogs().Shown();
        return shown.empty() ? std::string() : shown.back().text;
    }
    // The program options' "confirm" flag, stored and read again as the program does.
    void ConfirmFlag(bool on)
    {
        if (on)
            machine().Registry().Create(platform::HKEY_LOCAL_MACHINE, R"(Software\POptions)")->SetDword("confirm", 1);
        else
            machine().Registry().DeleteKey(platform::HKEY_LOCAL_MACHINE, R"(Software\POptions)");
        core::ReadConfirmFlag();
    }
};

} // namespace lumexa::disktools::ui
