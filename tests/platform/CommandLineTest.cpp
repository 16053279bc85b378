/*
 * Checks how an option's value is taken from an argument list, given as the next argument or after
 * an equals sign, and how a missing value is reported.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CommandLine.h"

namespace nimbo {
namespace {

TEST(OptionValue, TakesTheValueInEitherFormAndOnlyForItsName) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> value;
        std::size_t next;  // where `i` stands afterwards
    };
    const Case cases[] = {
        {{"--file", "a.bin", "x"}, "a.bin", 1},
        {{"--file=a.bin", "x"}, "a.bin", 0},
        {{"--file="}, "", 0},
        {{"--file", "--other"}, "--other", 1},
        {{"--files", "a.bin"}, std::nullopt, 0},
        {{"--fil", "a.bin"}, std::nullopt, 0},
        {{"a.bin"}, std::nullopt, 0},
    };
    // Only the two-argument form moves `i`, onto the value itself: from 0 to 1 for "--file",
    // "a.bin". A loop's own increment then reaches "x" in both forms.
    for (const Case& c : cases) {
        std::size_t i = 0;
        EXPECT_EQ(OptionValue(c.args, i, "--file"), c.value) << c.args[0];
        EXPECT_EQ(i, c.next) << c.args[0];
    }
}

TEST(OptionValue, AMissingValueIsAUsageError) {
    const std::vector<std::string> args{"x", "--file"};
    std::size_t i = 1;
    try {
        OptionValue(args, i, "--file");
        FAIL() << "no error";
    } catch (const UsageError& e) {
        EXPECT_STREQ(e.what(), "--file needs a value");
    }
}

}  // namespace
}  // namespace nimbo
