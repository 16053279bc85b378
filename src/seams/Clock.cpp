#include "Clock.h"

#include <chrono>

namespace nimbo {

// The standard calendar needs no platform call: the system clock counts from the epoch
// in UTC everywhere.
UtcTime SystemClock::NowUtc() const {
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    return UtcTime{static_cast<int>(date.year()),        static_cast<int>(static_cast<unsigned>(date.month())),
                   static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(time.hours().count()),
                   static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count())};
}

std::int64_t SystemClock::CalendarSeconds() const {
    using namespace std::chrono;
    return static_cast<std::int64_t>(floor<seconds>(system_clock::now()).time_since_epoch().count());
}

}  // namespace nimbo
