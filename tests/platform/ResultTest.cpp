/*
 * Exercises Result and Status. Half yields either a value or a Fail reason, and Quarter passes a
 * failure into a Result of another type by taking its error. The tests read both outcomes through
 * Value, ValueOr, Ok, ErrorMessage and TakeError, including a value that can only be moved.
 */
#include "platform/Result.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace lumexa::platform {
namespace {

Result<int> Half(int n)
{
    // Odd input fails with a message naming the number, so 7 gives "7 is odd", while 8 converts
    // straight into a Result holding 4.
    if (n % 2 != 0)
        return Fail(std::to_string(n) + " is odd");
    return n / 2;
}

// A failure passes through a caller of another result type without being rebuilt.
Result<std::string> Quarter(int n)
{
    // Trace for 6: the first Half gives 3, and the second Half fails on 3, so the reason reads "3
    // is odd" and not "6 is odd".
    auto half = Half(n);
    if (!half)
        return std::move(half).TakeError();
    auto quarter = Half(*half);
    if (!quarter)
        return std::move(quarter).TakeError();
    return std::to_string(*quarter);
}

TEST(ResultTest, CarriesEitherTheValueOrTheReason)
{
    EXPECT_EQ(Quarter(8).Value(), "2");
    EXPECT_EQ(Quarter(8).ErrorMessage(), "");
    EXPECT_FALSE(Quarter(6).Ok());
    EXPECT_EQ(Quarter(6).ErrorMessage(), "3 is odd");
    EXPECT_EQ(Quarter(7).ErrorMessage(), "7 is odd");
    EXPECT_EQ(Half(7).ValueOr(-1), -1);
    EXPECT_EQ(Half(8).ValueOr(-1), 4);
}

TEST(ResultTest, HoldsValuesThatOnlyMove)
{
    Result<std::unique_ptr<int>> made = std::make_unique<int>(5);
    ASSERT_TRUE(made);
    std::unique_ptr<int> taken = std::move(made).Value();
    EXPECT_EQ(*taken, 5);
}

TEST(ResultTest, StatusSaysOnlyWhetherItWorked)
{
    Status fine;
    Status failed = Fail("C:\\a.txt: the file is in use");
    EXPECT_TRUE(fine.Ok());
    EXPECT_EQ(fine.ErrorMessage(), "");
    EXPECT_FALSE(failed);
    EXPECT_EQ(std::move(failed).TakeError().message, "C:\\a.txt: the file is in use");
}

} // namespace
} // namespace lumexa::platform
