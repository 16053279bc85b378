#include <stdexcept>

#include "device/HidChangeSource.h"

namespace nimbo {

// IOKit's matching notifications are not wired up yet: the shells say that nothing is
// watched and go on without it.
std::unique_ptr<HidChangeSource> MakeSystemChangeSource() {
    throw std::runtime_error("watching for devices is not available on macOS yet");
}

}  // namespace nimbo
