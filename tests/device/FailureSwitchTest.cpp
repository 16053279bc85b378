// The "OP:N" failure switch of the emulated device.
#include <gtest/gtest.h>

#include <stdexcept>

#include "device/FailureSwitch.h"

namespace nimbo {
namespace {

// The switch counts pages from one and pageIndex from zero, so "read:10" gives 9 and
// "firmware:1696" gives 1695. 64 and 1696 are the last pages taken; the next test sees 65 and 1697
// refused.
TEST(ParseFailureSwitch, CountsPagesFromOne) {
    const struct {
        const char* text;
        std::uint8_t command;
        std::uint16_t pageIndex;
    } cases[] = {
        {"read:10", CMD_READ_CONFIG_PAGE, 9},
        {"write:1", CMD_WRITE_CONFIG_PAGE, 0},
        {"write:64", CMD_WRITE_CONFIG_PAGE, 63},
        {"firmware:1696", CMD_WRITE_FIRMWARE_PAGE, 1695},
    };
    for (const auto& c : cases) {
        const FailureSwitch parsed = ParseFailureSwitch(c.text);
        EXPECT_EQ(parsed.command, c.command) << c.text;
        EXPECT_EQ(parsed.pageIndex, c.pageIndex) << c.text;
    }
}

// The texts include signs, spaces, upper case and a number too large for 64 bits.
TEST(ParseFailureSwitch, RefusesMalformedSwitchesWithAMessage) {
    for (const char* text : {"", "read", "read:", "read:0", "read:65", "write:x", "firmware:1697", "erase:3",
                             "read:+5", "read:5 ", "READ:5", "read:99999999999999999999"}) {
        try {
            ParseFailureSwitch(text);
            // Reached only when nothing was thrown; a non-fatal failure lets the loop go on to the
            // next text.
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace nimbo
