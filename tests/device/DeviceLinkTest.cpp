// Finding and opening the device, and closing it: the rows of the search's outcomes.
#include <gtest/gtest.h>

#include "EmulatedRig.h"

namespace nimbo {
namespace {

using Lines = std::vector<std::string>;
const std::string kFound(kNimboFoundLine);
const std::string kNotFound(kNimboNotFoundLine);

TEST(FindDevice, NoDeviceLogsNotFoundAndOpensNothing) {
    test::EmulatedRig rig;
    rig.backend.SetPresent(false);
    rig.backend.SetOtherDevicesBefore(3);
    EXPECT_FALSE(FindDevice(rig.link, rig.backend, rig.log));
    EXPECT_EQ(rig.log.lines, Lines{kNotFound});
    EXPECT_TRUE(rig.dialogs.shown.empty());
    EXPECT_FALSE(rig.link.writeHandle);
    EXPECT_FALSE(rig.link.readHandle);
    EXPECT_EQ(rig.backend.OpenHandles(), 0);
    CloseDevice(rig.link);  // after a failed search: nothing to close
    EXPECT_EQ(rig.backend.OpenHandles(), 0);
}

struct OpenCase {
    const char* name;
    bool refuseWrite;
    bool refuseRead;
    bool writeOpen;
    bool readOpen;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class FindDeviceOpening : public ::testing::TestWithParam<OpenCase> {};

TEST_P(FindDeviceOpening, LogsFoundAndGivesTrueWhateverTheOpeningsGave) {
    const OpenCase& c = GetParam();
    test::EmulatedRig rig;
    rig.backend.RefuseOpen(HidAccess::Write, c.refuseWrite);
    rig.backend.RefuseOpen(HidAccess::Read, c.refuseRead);
    EXPECT_TRUE(FindDevice(rig.link, rig.backend, rig.log));
    EXPECT_EQ(rig.log.lines, Lines{kFound});
    EXPECT_EQ(static_cast<bool>(rig.link.writeHandle), c.writeOpen);
    EXPECT_EQ(static_cast<bool>(rig.link.readHandle), c.readOpen);
    // The read handle is tried only after the write handle opened.
    EXPECT_EQ(rig.backend.Opens(EmulatedHidBackend::kDevicePath), c.refuseWrite ? 1 : 2);
    CloseDevice(rig.link);
    EXPECT_FALSE(rig.link.writeHandle);
    EXPECT_FALSE(rig.link.readHandle);
    EXPECT_EQ(rig.backend.OpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, FindDeviceOpening,
                         ::testing::Values(OpenCase{"BothOpen", false, false, true, true},
                                           OpenCase{"WriteRefused", true, false, false, false},
                                           OpenCase{"ReadRefused", false, true, true, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FindDevice, TakesTheFirstMatchInPlatformOrderAndOpensNoOther) {
    test::EmulatedRig rig;
    rig.backend.SetOtherDevicesBefore(2);  // the first shares the vendor ID only
    rig.backend.SetSecondMatchingDevice(true);
    ASSERT_TRUE(FindDevice(rig.link, rig.backend, rig.log));
    EXPECT_EQ(rig.backend.Opens(EmulatedHidBackend::kDevicePath), 2);
    EXPECT_EQ(rig.backend.Opens(EmulatedHidBackend::kSecondDevicePath), 0);
    EXPECT_EQ(rig.backend.Opens("emulated:other-0"), 0);
    EXPECT_EQ(rig.backend.Opens("emulated:other-1"), 0);
    CloseDevice(rig.link);
    EXPECT_EQ(rig.backend.OpenHandles(), 0);
}

TEST(FindDevice, RepeatedSearchesDoNotAccumulateHandles) {
    test::EmulatedRig rig;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(FindDevice(rig.link, rig.backend, rig.log));
        EXPECT_EQ(rig.backend.OpenHandles(), 2);
    }
    CloseDevice(rig.link);
    EXPECT_EQ(rig.backend.OpenHandles(), 0);
}

TEST(ListDevices, GivesEveryMatchingPathInOrder) {
    test::EmulatedRig rig;
    rig.backend.SetOtherDevicesBefore(2);
    rig.backend.SetSecondMatchingDevice(true);
    EXPECT_EQ(ListDevices(rig.backend),
              (Lines{EmulatedHidBackend::kDevicePath, EmulatedHidBackend::kSecondDevicePath}));
    rig.backend.SetPresent(false);
    EXPECT_TRUE(ListDevices(rig.backend).empty());
}

}  // namespace
}  // namespace nimbo
