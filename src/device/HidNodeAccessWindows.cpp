#include "device/HidNodeAccess.h"

namespace nimbo {

// Windows tells nothing about access before the opening: the opening decides.
bool MayOpenHidPath(const std::string&) { return true; }

std::string_view NoAccessRemedy() {
    return "close the other program that holds the Nimbo, or unplug it and plug it in again";
}

}  // namespace nimbo
