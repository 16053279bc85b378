// The uhid node given to nimbo-emulator: anything but the kernel's uhid device is refused
// before the device is said to be on the bus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "emulation/uhid/UhidDevice.h"

namespace nimbo::emulator {
namespace {

std::string Refusal(const std::string& node) {
    try {
        UhidDevice device(node);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "accepted";
}

TEST(UhidDevice, ANodeThatIsNotTheUhidDeviceIsRefused) {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("nimbo-uhid-" + std::to_string(::getpid()))).string();
    std::ofstream(file) << "x";
    EXPECT_EQ(Refusal(file), file + " is not a character device (the kernel's uhid node is /dev/uhid)");
    EXPECT_EQ(Refusal("/dev/null"), "/dev/null is not the uhid device (the kernel's uhid node is /dev/uhid)");
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace nimbo::emulator
