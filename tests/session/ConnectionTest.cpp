// The devices as they come and go (DeviceWatch over the emulated bus) and the status line
// that says what is connected.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "device/HidNodeAccess.h"
#include "emulation/EmulatedHidBackend.h"
#include "emulation/NimboDeviceLogic.h"
#include "session/ConnectionStatus.h"
#include "session/DeviceAccess.h"

namespace nimbo {
namespace {

// An interface with the Nimbo's ids. By default it has no serial number and may be opened; passing
// false makes one that this user is refused.
HidInterface Nimbo(std::string path, std::string serial = {}, bool mayOpen = true) {
    return {std::move(path), kNimboVendorId, kNimboProductId, std::move(serial), mayOpen};
}

// Its ids are not the Nimbo's, and they reappear in an expected message below as 046d:c077, in
// lower case.
const HidInterface kMouse{"/dev/hidraw9", 0x046D, 0xC077};
// Taken from the function itself, so the expected lines follow its wording instead of repeating
// it.
const std::string kRemedy = std::string(NoAccessRemedy()) + ".";

// One row of the table: the devices on the bus, the choice made by path or serial number, if there
// is one, and the status line to expect. The first member only labels a failure.
struct StatusCase {
    const char* what;
    std::vector<HidInterface> present;
    std::optional<std::string> devicePath;
    std::optional<std::string> serial;
    std::string expected;
};

TEST(ConnectionStatus, SaysWhatTheButtonsWouldUse) {
    // Shared by the rows where nothing usable may be opened. A Nimbo chosen by path or serial
    // number gives this line even when another could be opened: the choice is not swapped for a
    // different device.
    const std::string refused = "A Nimbo is connected but this user may not open it: " + kRemedy;
    // Without a choice the first Nimbo that may be opened is used, and a refused one still counts
    // among the others: A refused and B open gives B with "1 other Nimbo". A mouse is never
    // counted, and the wording turns plural from two others on.
    const StatusCase cases[] = {
        {"nothing", {}, {}, {}, "No Nimbo connected."},
        {"another device only", {kMouse}, {}, {}, "No Nimbo connected."},
        {"one", {kMouse, Nimbo("/dev/hidraw0", "A")}, {}, {}, "Nimbo connected: /dev/hidraw0, serial A"},
        {"one without a serial number", {Nimbo("/dev/hidraw0")}, {}, {}, "Nimbo connected: /dev/hidraw0"},
        {"a serial number with a blank", {Nimbo("/dev/hidraw0", "A B")}, {}, {}, "Nimbo connected: /dev/hidraw0, serial \"A B\""},
        {"two, the first refused",
         {Nimbo("/dev/hidraw0", "A", false), Nimbo("/dev/hidraw1", "B")}, {}, {},
         "Nimbo connected: /dev/hidraw1, serial B (the buttons use this one; 1 other Nimbo is connected)"},
        {"three",
         {Nimbo("/dev/hidraw0", "A"), Nimbo("/dev/hidraw1", "B"), Nimbo("/dev/hidraw2")}, {}, {},
         "Nimbo connected: /dev/hidraw0, serial A (the buttons use this one; 2 other Nimbos are connected)"},
        {"every one refused", {Nimbo("/dev/hidraw0", "A", false), Nimbo("/dev/hidraw1", "B", false)}, {}, {}, refused},
        {"--serial", {Nimbo("/dev/hidraw0", "A"), Nimbo("/dev/hidraw1", "B")}, {}, "B",
         "Nimbo connected: /dev/hidraw1, serial B (the buttons use this one; 1 other Nimbo is connected)"},
        {"--serial of none", {Nimbo("/dev/hidraw0", "A")}, {}, "C", "No Nimbo with the serial number C is connected."},
        {"--serial of a refused one", {Nimbo("/dev/hidraw0", "A"), Nimbo("/dev/hidraw1", "B", false)}, {}, "B", refused},
        {"--device", {Nimbo("/dev/hidraw0"), Nimbo("/dev/hidraw1")}, "/dev/hidraw1", {},
         "Nimbo connected: /dev/hidraw1 (the buttons use this one; 1 other Nimbo is connected)"},
        {"--device of a refused one", {Nimbo("/dev/hidraw0"), Nimbo("/dev/hidraw1", "", false)}, "/dev/hidraw1", {}, refused},
        {"--device of nothing", {Nimbo("/dev/hidraw0")}, "/dev/hidraw5", {}, "There is no HID device at /dev/hidraw5."},
        {"--device of another device", {kMouse, Nimbo("/dev/hidraw0")}, "/dev/hidraw9", {},
         "/dev/hidraw9 is not a Nimbo (USB id 046d:c077); it was not opened."},
    };
    for (const StatusCase& c : cases) {
        // Made anew for each row, so that a path or serial number from one cannot carry over into
        // the next.
        DeviceLink aim;
        aim.devicePath = c.devicePath;
        aim.serialNumber = c.serial;
        EXPECT_EQ(ConnectionStatus(c.present, aim).Bytes(), c.expected) << c.what;
    }
}

// The emulated bus tells the watch of each plug and unplug, as a platform does.
class DeviceWatchTest : public ::testing::Test {
protected:
    // Wires the emulated bus to the watch: a plug or unplug calls Notify on the source, which
    // counts a notice. The changes themselves come only from Update.
    DeviceWatchTest() {
        backend.SetSerialNumber("NIMBO-1");
        auto source = std::make_unique<InProcessChangeSource>();
        source->SetOnChange([this] { ++notices; });
        // The raw pointer is taken before the source is moved into the watch. The move hands over
        // ownership but leaves the object where it is, so the pointer holds as long as the watch
        // lives.
        backend.SetOnPlug([s = source.get()] { s->Notify(); });
        watch = std::make_unique<DeviceWatch>(backend, std::move(source));
    }

    NimboDeviceLogic device;
    EmulatedHidBackend backend{device};
    int notices = 0;
    // Declared last, so it is destroyed before the backend it was built on.
    std::unique_ptr<DeviceWatch> watch;
};

TEST_F(DeviceWatchTest, ReportsEachUnplugAndPlugOnce) {
    // A device that is there when the watch is built counts as present, not as a change.
    ASSERT_EQ(watch->Present().size(), 1u);
    EXPECT_TRUE(watch->Update().empty()) << "nothing happened yet";

    backend.SetPresent(false);
    // The notice comes within SetPresent, before Update is called; it only says that something may
    // have changed.
    EXPECT_EQ(notices, 1);
    std::vector<DeviceChange> changes = watch->Update();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, DeviceChange::Kind::Removed);
    EXPECT_EQ(changes[0].device.path, EmulatedHidBackend::kDevicePath);
    EXPECT_TRUE(watch->Present().empty());
    EXPECT_TRUE(watch->Update().empty()) << "a change is reported once";

    backend.SetPresent(false);
    // Setting the state it already has is no unplug, so the count stays at 1.
    EXPECT_EQ(notices, 1) << "no change, no notice";

    backend.SetPresent(true);
    changes = watch->Update();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, DeviceChange::Kind::Added);
    EXPECT_EQ(changes[0].device.path, EmulatedHidBackend::kDevicePath);
    EXPECT_EQ(changes[0].device.serialNumber, "NIMBO-1");
    // An added device arrives with its serial number and right of access, so a caller need not
    // list the bus again to describe it.
    EXPECT_TRUE(changes[0].device.mayOpen);
}

TEST_F(DeviceWatchTest, OtherDevicesAreListedButNoChange) {
    // Two devices appear and one Nimbo leaves before the same Update, yet only the Nimbo makes a
    // change.
    backend.SetOtherDevicesBefore(2);
    backend.SetPresent(false);
    EXPECT_EQ(watch->Update().size(), 1u) << "only the Nimbo went";
    EXPECT_EQ(watch->Present().size(), 2u) << "the others stay listed, as the device search sees them";
}

// The platform's notifications start with something to wait on and stop again (libudev's
// monitor here, the device-change notifications of a message-only window on Windows).
TEST(SystemChangeSource, StartsWithAHandleToWaitOnAndStops) {
    // Twice, because each source is destroyed at the end of its round and a second one has to be
    // able to start after it.
    for (int round = 0; round < 2; ++round) {
        const std::unique_ptr<HidChangeSource> source = MakeSystemChangeSource();
        EXPECT_NE(source->Handle(), kNoWaitHandle);
        // Called with no event awaited, so it has to return at once instead of blocking the test.
        source->TakeNotifications();  // never waits
    }
}

// The watch of the window and of list --watch over the emulated devices of --emulator: the
// tests plug and unplug them through the bus.
TEST(DeviceAccessWatch, FollowsTheEmulatedBus) {
    // The clock's count in the name keeps runs apart, so one does not meet the files of another.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("nimbo-watch-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    {
        // Everything that uses the folder lives in this inner block and is gone before the folder
        // is removed below.
        DeviceOptions options;
        options.emulators = {{(folder / "a.bin").string(), {}, "A"}, {(folder / "b.bin").string(), {}, "B"}};
        const FixedClock clock({2026, 12, 16, 1, 2, 3}, 1'797'382'923);
        DeviceAccess access(options, clock);
        DeviceWatch& watch = access.Watch();
        // Compares addresses: a second watch would keep its own list and report the same changes
        // again.
        EXPECT_EQ(&watch, &access.Watch()) << "one watch";
        ASSERT_EQ(watch.Present().size(), 2u);
        int notices = 0;
        watch.SetOnChange([&] { ++notices; });

        // Emulators are counted from 0, while the paths number the second one as 2: index 1 is
        // "emulated:nimbo-2" and index 0 plain "emulated:nimbo".
        access.Emulators()->SetPlugged(1, false);
        EXPECT_EQ(notices, 1);
        std::vector<DeviceChange> changes = watch.Update();
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].kind, DeviceChange::Kind::Removed);
        EXPECT_EQ(changes[0].device.path, "emulated:nimbo-2");
        // An empty DeviceLink makes no choice, and with B unplugged the line mentions no other
        // Nimbo.
        EXPECT_EQ(ConnectionStatus(watch.Present(), DeviceLink{}).Bytes(), "Nimbo connected: emulated:nimbo, serial A");

        access.Emulators()->SetPlugged(0, false);
        access.Emulators()->SetPlugged(1, true);
        // Both events come before this one call, which reports them together: A removed, then B
        // added.
        changes = watch.Update();
        ASSERT_EQ(changes.size(), 2u);
        EXPECT_EQ(changes[0].kind, DeviceChange::Kind::Removed);
        EXPECT_EQ(changes[0].device.path, "emulated:nimbo");
        EXPECT_EQ(changes[1].kind, DeviceChange::Kind::Added);
        EXPECT_EQ(changes[1].device.serialNumber, "B");
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace nimbo
