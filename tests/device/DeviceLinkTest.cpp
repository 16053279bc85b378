// Finding and opening the device, and closing it: the rows of the search's outcomes.
#include <gtest/gtest.h>

#include "support/EmulatedRig.h"
#include "device/HidNodeAccess.h"

namespace nimbo {
namespace {

using Lines = std::vector<std::string>;
// Made into strings once, so that expected logs can be written as plain lists.
const std::string kFound(kNimboFoundLine);
const std::string kNotFound(kNimboNotFoundLine);

TEST(FindDevice, NoDeviceLogsNotFoundAndOpensNothing) {
    test::EmulatedRig rig;
    rig.backend.SetPresent(false);
    // Other HID devices are present, so the search has to reject them and not merely find an empty
    // list.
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

// One row: which openings the backend refuses, and which handles must be open after the search.
struct OpenCase {
    const char* name;
    bool refuseWrite;
    bool refuseRead;
    bool writeOpen;
    bool readOpen;
};
// GoogleTest calls this to show the row in its messages; without it, the struct would be printed
// as raw bytes.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class FindDeviceOpening : public ::testing::TestWithParam<OpenCase> {};

// True means that the device was found, not that it can be used. Code that goes on to transfer
// data has to look at the handles too.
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
    // Must cope with both handles, one or none being open, as the three rows leave them.
    CloseDevice(rig.link);
    EXPECT_FALSE(rig.link.writeHandle);
    EXPECT_FALSE(rig.link.readHandle);
    EXPECT_EQ(rig.backend.OpenHandles(), 0);
}

// The last argument names each instance after its row. GoogleTest accepts letters, digits and
// underscores there, and the names must be unique.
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
    // Two openings of the same path, one for writing and one for reading.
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
        // Stays at two because a new search gives up the handles of the one before; otherwise the
        // second round would end with four.
        EXPECT_EQ(rig.backend.OpenHandles(), 2);
    }
    CloseDevice(rig.link);
    EXPECT_EQ(rig.backend.OpenHandles(), 0);
}

TEST(ListDevices, GivesEveryMatchingInterfaceInOrderWithItsAccess) {
    test::EmulatedRig rig;
    rig.backend.SetOtherDevicesBefore(2);
    rig.backend.SetSecondMatchingDevice(true);
    // Applies to the first Nimbo alone. The second stays open to this user, so the list must
    // report access for each interface separately.
    rig.backend.SetNoAccess(true);
    rig.backend.SetSerialNumber("NB-0042");
    const std::vector<HidInterface> listed = ListDevices(rig.backend);
    // The two other devices are left out. The test stops on a wrong count, since the lines below
    // index the list.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].path, EmulatedHidBackend::kDevicePath);
    EXPECT_EQ(listed[0].serialNumber, "NB-0042");
    EXPECT_FALSE(listed[0].mayOpen);
    EXPECT_EQ(listed[1].path, EmulatedHidBackend::kSecondDevicePath);
    EXPECT_TRUE(listed[1].mayOpen);
    // Takes away both Nimbos; the other devices are still there and must not be listed.
    rig.backend.SetPresent(false);
    EXPECT_TRUE(ListDevices(rig.backend).empty());
}

// A Nimbo this user may not open is never tried: the search says where it is and how to
// get access, after the not-found line.
TEST(FindDevice, ANimboWithoutAccessGivesTheHintAfterTheNotFoundLine) {
    test::EmulatedRig rig;
    rig.backend.SetOtherDevicesBefore(1);
    rig.backend.SetNoAccess(true);
    EXPECT_FALSE(FindDevice(rig.link, rig.backend, rig.log));
    ASSERT_EQ(rig.log.lines.size(), 2u);
    EXPECT_EQ(rig.log.lines[0], kNotFound);
    EXPECT_EQ(rig.log.lines[1], "This user may not open the Nimbo at emulated:nimbo: " +
                                    std::string(NoAccessRemedy()) + ".");
    // The advice is set when the program is built, and this makes sure that it reaches the logged
    // line.
    EXPECT_NE(rig.log.lines[1].find(NIMBO_NO_ACCESS_ADVICE), std::string::npos);
    // No attempt at all: missing access is known from the listing and not from a failed opening.
    EXPECT_EQ(rig.backend.Opens(EmulatedHidBackend::kDevicePath), 0);

    // Another Nimbo that may be opened is taken instead.
    test::EmulatedRig two;
    two.backend.SetNoAccess(true);
    two.backend.SetSecondMatchingDevice(true);
    ASSERT_TRUE(FindDevice(two.link, two.backend, two.log));
    // No hint about the blocked Nimbo when another one could be taken.
    EXPECT_EQ(two.log.lines, Lines{kFound});
    EXPECT_EQ(two.backend.Opens(EmulatedHidBackend::kSecondDevicePath), 2);
    CloseDevice(two.link);
}

TEST(FindDevice, AChosenPathIsTakenExactlyAndNothingElseIsOpened) {
    struct Case {
        std::string path;
        bool noAccess;
        bool found;
        std::string why;  // the line after the not-found line
    };
    // A chosen path replaces the search order: the second Nimbo is taken although the first comes
    // earlier. It also rules out a substitute, so in the last row the blocked device fails the
    // search although the second Nimbo could be opened. The lines for a wrong device show its
    // vendor and product id; emulated:other-0 shares the vendor with the Nimbo and is still turned
    // down.
    const Case cases[] = {
        {EmulatedHidBackend::kSecondDevicePath, false, true, ""},
        {EmulatedHidBackend::kDevicePath, false, true, ""},
        {"emulated:other-0", false, false, "emulated:other-0 is not a Nimbo (USB id 0483:c000); it was not opened."},
        {"emulated:other-1", false, false, "emulated:other-1 is not a Nimbo (USB id 046e:c001); it was not opened."},
        {"/dev/hidraw9", false, false, "There is no HID device at /dev/hidraw9."},
        {EmulatedHidBackend::kDevicePath, true, false,
         "This user may not open the Nimbo at emulated:nimbo: " + std::string(NoAccessRemedy()) + "."},
    };
    for (const Case& c : cases) {
        test::EmulatedRig rig;
        rig.backend.SetOtherDevicesBefore(2);
        rig.backend.SetSecondMatchingDevice(true);
        rig.backend.SetNoAccess(c.noAccess);
        // Has to be set before the search, which reads the choice from the link.
        rig.link.devicePath = c.path;
        rig.link.announceChoice = true;  // never with a chosen path
        EXPECT_EQ(FindDevice(rig.link, rig.backend, rig.log), c.found) << c.path;
        const Lines expected = c.found ? Lines{kFound} : Lines{kNotFound, c.why};
        EXPECT_EQ(rig.log.lines, expected) << c.path;
        // Looks at every emulated device in each row, so opening one that was not chosen is
        // noticed even when the result and the log are right.
        for (const char* path : {EmulatedHidBackend::kDevicePath, EmulatedHidBackend::kSecondDevicePath,
                                 "emulated:other-0", "emulated:other-1"}) {
            // The comparison is by text, because c.path is a std::string. A device that was found
            // is opened twice, for writing and for reading.
            const int opens = c.found && path == c.path ? 2 : 0;
            EXPECT_EQ(rig.backend.Opens(path), opens) << c.path << " " << path;
        }
        CloseDevice(rig.link);
    }
}

TEST(FindDevice, SaysOnceWhichNimboItTookWhenSeveralAreThere) {
    test::EmulatedRig rig;
    rig.backend.SetSecondMatchingDevice(true);
    // The note about several devices has to be asked for; other tests with two Nimbos leave this
    // unset and expect the found line alone.
    rig.link.announceChoice = true;
    ASSERT_TRUE(FindDevice(rig.link, rig.backend, rig.log));
    ASSERT_TRUE(FindDevice(rig.link, rig.backend, rig.log));
    // The note follows the found line of the first search. The second search on the same link logs
    // just the found line, although both devices are still there.
    EXPECT_EQ(rig.log.lines, (Lines{kFound,
                                    "Several Nimbos are connected; using emulated:nimbo (the others: "
                                    "emulated:nimbo-2). Choose one with --device PATH.",
                                    kFound}));
    CloseDevice(rig.link);

    test::EmulatedRig single;  // one Nimbo, or no announcing asked: only the found line
    single.link.announceChoice = true;
    ASSERT_TRUE(FindDevice(single.link, single.backend, single.log));
    EXPECT_EQ(single.log.lines, Lines{kFound});
}

}  // namespace
}  // namespace nimbo
