#include "image/WriteId.h"

#include <random>

namespace nimbo {

std::uint16_t DrawWriteId(std::int64_t calendarSeconds) {
    // minstd_rand is fixed by the C++ standard, so the id of a given second is the same on every platform.
    std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(static_cast<std::uint64_t>(calendarSeconds)));
    return static_cast<std::uint16_t>(generator() % 10000u);
}

}  // namespace nimbo
