/*
 * Fixes which texts count as a 32-bit integer and how a refusal is worded. StrToInt throws a
 * ConversionError quoting the text, and ErrorBoxText finishes that message for display.
 */
#include <gtest/gtest.h>

#include <climits>

#include "seams/ConversionError.h"
#include "seams/Dialogs.h"

namespace nimbo {
namespace {

TEST(StrToInt, AcceptedForms) {
    struct Case { const char* text; std::int32_t value; };
    // Hexadecimal digits fill 32 bits, so "$FFFFFFFF" is -1. Leading zeros do not count towards
    // that width: "0x000000010" has nine digits and is 16.
    for (Case c : {Case{"0", 0}, Case{"15", 15}, Case{" 7", 7}, Case{"   -5", -5}, Case{"+12", 12},
                   Case{"007", 7}, Case{"$F", 15}, Case{"$5A0", 1440}, Case{"x1f", 31}, Case{"X1F", 31},
                   Case{"0x1F", 31}, Case{"0Xff", 255}, Case{"$FFFFFFFF", -1}, Case{"0x80000000", INT_MIN},
                   Case{"2147483647", INT_MAX}, Case{"-2147483648", INT_MIN}, Case{"0x000000010", 16}}) {
        EXPECT_EQ(StrToInt(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(StrToInt, RefusedForms) {
    // Spaces may lead but not trail, a tab is no space, and a sign goes with decimal digits only.
    for (const char* text : {"", " ", "7 ", "\t7", "+", "-", "$", "0x", "x", "-0x10", "-$1", "+$1", "1.5",
                             "2147483648", "-2147483649", "$100000000", "0x1G", "12a", "1e3", "- 1"}) {
        EXPECT_FALSE(TryStrToInt(text).has_value()) << '"' << text << '"';
    }
}

TEST(StrToInt, ErrorMessageQuotesTheWholeText) {
    try {
        StrToInt("7 ");
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'7 ' is not a valid integer value");
    }
    try {
        StrToInt("");
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'' is not a valid integer value");
        EXPECT_EQ(ErrorBoxText(e.what()), "'' is not a valid integer value.");
    }
}

// The last byte is compared with '.' (0x2E): ')' is 0x29 and gets no stop. 0xE9 must compare as
// 233; as a signed char it would be negative and sort before it.
TEST(ErrorBoxText, AddsAFullStopOnlyAfterCharactersSortingAfterIt) {
    EXPECT_EQ(ErrorBoxText("abc"), "abc.");
    EXPECT_EQ(ErrorBoxText("abc9"), "abc9.");
    EXPECT_EQ(ErrorBoxText("abc."), "abc.");
    EXPECT_EQ(ErrorBoxText("abc)"), "abc)");
    EXPECT_EQ(ErrorBoxText("abc "), "abc ");
    EXPECT_EQ(ErrorBoxText(""), "");
    EXPECT_EQ(ErrorBoxText("x\xE9"), "x\xE9.");
}

}  // namespace
}  // namespace nimbo
