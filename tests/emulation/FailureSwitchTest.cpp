// The "OP:N" failure switch of the emulated device.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "emulation/FailureSwitch.h"

namespace nimbo {
namespace {

// "corrupt" takes a page number like the others and names the configuration write command, so
// "corrupt:12" gives index 11. "no-access" has no page, and its command and index stay 0.
TEST(ParseFailureSwitch, CountsPagesFromOne) {
    using Kind = FailureSwitch::Kind;
    const struct {
        const char* text;
        Kind kind;
        std::uint8_t command;
        std::uint16_t pageIndex;
    } cases[] = {
        {"read:10", Kind::FailPage, CMD_READ_CONFIG_PAGE, 9},
        {"write:1", Kind::FailPage, CMD_WRITE_CONFIG_PAGE, 0},
        {"write:64", Kind::FailPage, CMD_WRITE_CONFIG_PAGE, 63},
        {"firmware:1696", Kind::FailPage, CMD_WRITE_FIRMWARE_PAGE, 1695},
        {"corrupt:12", Kind::CorruptPage, CMD_WRITE_CONFIG_PAGE, 11},
        {"no-access", Kind::NoAccess, 0, 0},
    };
    for (const auto& c : cases) {
        const FailureSwitch parsed = ParseFailureSwitch(c.text);
        EXPECT_EQ(parsed.kind, c.kind) << c.text;
        EXPECT_EQ(parsed.command, c.command) << c.text;
        EXPECT_EQ(parsed.pageIndex, c.pageIndex) << c.text;
    }
}

// A corrupt page is acknowledged like any other, but the memory holds other bytes.
TEST(ApplyFailureSwitch, ACorruptPageIsAcknowledgedButStoredWrong) {
    NimboDeviceLogic device;
    // "corrupt:2" counts from one, so the page at index 1 is the one stored wrong.
    ApplyFailureSwitch(device, ParseFailureSwitch("corrupt:2"));
    std::array<std::uint8_t, kDeviceReportSize> request{};
    request[0] = CMD_WRITE_CONFIG_PAGE;
    // Pages 0 and 2 lie on either side of the corrupt one and show that the switch touches no
    // neighbour. The index fits in the low byte, so request[2] stays 0.
    for (std::uint8_t page = 0; page < 3; ++page) {
        request[1] = page;
        // The data run from 0x40 to 0x5F and add up to 2544, or 0x09F0, so the checksum bytes are
        // F0 and 09.
        for (std::size_t i = 0; i < kPageBytes; ++i) request[3 + i] = static_cast<std::uint8_t>(0x40 + i);
        const std::uint16_t sum = PageChecksum(std::span<const std::uint8_t, kPageBytes>(request.data() + 3, kPageBytes));
        request[35] = static_cast<std::uint8_t>(sum & 0xFF);
        request[36] = static_cast<std::uint8_t>(sum >> 8);
        const auto reply = device.Answer(request);
        ASSERT_TRUE(reply);
        // The echo must be right for the corrupt page too: the host cannot learn of the damage
        // from the reply, only by comparing the memory.
        EXPECT_EQ(reply->bytes[0], CMD_WRITE_CONFIG_PAGE) << int(page);
        const bool same = std::equal(request.begin() + 3, request.begin() + 35,
                                     device.ConfigMemory().begin() + page * kPageBytes);
        EXPECT_EQ(same, page != 1) << int(page);
    }
}

// Page numbers for "corrupt" end at 64, as for the other configuration pages. "no-access" must
// stand alone, so a number or a trailing space after it is refused.
TEST(ParseFailureSwitch, RefusesMalformedSwitchesWithAMessage) {
    for (const char* text : {"", "read", "read:", "read:0", "read:65", "write:x", "firmware:1697", "erase:3",
                             "corrupt:0", "corrupt:65", "no-access:1", "no-access ",
                             "read:+5", "read:5 ", "READ:5", "read:99999999999999999999"}) {
        try {
            ParseFailureSwitch(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace nimbo
