// The clock seam: the PC's current time in UTC and the calendar time in whole seconds.
#pragma once
#include <cstdint>

namespace nimbo {

struct UtcTime {
    int year = 1970;
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..60
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual UtcTime NowUtc() const = 0;
    // Seconds since the epoch, the seed of the write id.
    virtual std::int64_t CalendarSeconds() const = 0;
};

class SystemClock final : public Clock {
public:
    UtcTime NowUtc() const override;
    std::int64_t CalendarSeconds() const override;
};

// A clock that stands still at a given time; tests and reproducible runs use it.
class FixedClock final : public Clock {
public:
    explicit FixedClock(UtcTime time, std::int64_t seconds = 0) : time_(time), seconds_(seconds) {}
    UtcTime NowUtc() const override { return time_; }
    std::int64_t CalendarSeconds() const override { return seconds_; }
    void Set(UtcTime time, std::int64_t seconds) {
        time_ = time;
        seconds_ = seconds;
    }

private:
    UtcTime time_;
    std::int64_t seconds_;
};

}  // namespace nimbo
