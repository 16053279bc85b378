// The system clock's calendar: the UTC fields agree with the C library's for the same second.
#include <gtest/gtest.h>

#include <ctime>

#include "seams/Clock.h"

namespace nimbo {
namespace {

TEST(SystemClockTest, CalendarFieldsAreThoseOfTheCalendarSecondsInUtc) {
    const SystemClock clock;
    // Retried when a second boundary falls between the two readings.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::int64_t before = clock.CalendarSeconds();
        const UtcTime now = clock.NowUtc();
        if (clock.CalendarSeconds() != before) continue;
        const std::time_t seconds = static_cast<std::time_t>(before);
        const std::tm* tm = std::gmtime(&seconds);
        ASSERT_NE(tm, nullptr);
        EXPECT_EQ(now.year, tm->tm_year + 1900);
        EXPECT_EQ(now.month, tm->tm_mon + 1);
        EXPECT_EQ(now.day, tm->tm_mday);
        EXPECT_EQ(now.hour, tm->tm_hour);
        EXPECT_EQ(now.minute, tm->tm_min);
        EXPECT_EQ(now.second, tm->tm_sec);
        return;
    }
    FAIL() << "the clock never stood still for a second";
}

}  // namespace
}  // namespace nimbo
