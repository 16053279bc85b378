#include "Clock.h"

#include <ctime>

namespace nimbo {

UtcTime SystemClock::NowUtc() const {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    return UtcTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::int64_t SystemClock::CalendarSeconds() const {
    return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace nimbo
