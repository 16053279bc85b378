// The write id that tells one packed image from the next.
#pragma once
#include <cstdint>

namespace nimbo {

// The first value of a pseudo-random generator seeded with `calendarSeconds`, modulo
// 10000: two packings within the same second get the same id.
std::uint16_t DrawWriteId(std::int64_t calendarSeconds);

}  // namespace nimbo
