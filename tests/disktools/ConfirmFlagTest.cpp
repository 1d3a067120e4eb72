/*
 * Checks that the confirm flag is read from the POptions key as a DWORD, that the value name is
 * matched regardless of case, and that ConfirmFlag() follows the last read.
 */
#include "core/ConfirmFlag.h"

#include <gtest/gtest.h>

#include "platform/Machine.h"
#include "platform/Registry.h"
#include "support/MachineTest.h"

namespace lumexa::core {
namespace {

class ConfirmFlagTest : public test::MachineTest
{
};

TEST_F(ConfirmFlagTest, ReadFromPOptionsWhenTheKeyExists)
{
    auto& registry = machine().Registry();
    EXPECT_FALSE(ReadConfirmFlag()); // no key
    auto key = registry.Create(platform::HKEY_LOCAL_MACHINE, R"(Software\POptions)");
    EXPECT_FALSE(ReadConfirmFlag()); // a key without the value
    ASSERT_TRUE(key->SetDword("confirm", 1));
    EXPECT_TRUE(ReadConfirmFlag());
    EXPECT_TRUE(ConfirmFlag());
    // "Confirm" replaces "confirm", so the name is matched regardless of case.
    ASSERT_TRUE(key->SetDword("Confirm", 0));
    EXPECT_FALSE(ReadConfirmFlag());
    ASSERT_TRUE(key->SetString("confirm", "1")); // the wrong type reads as false
    EXPECT_FALSE(ReadConfirmFlag());
    EXPECT_FALSE(ConfirmFlag());
}

} // namespace
} // namespace lumexa::core
