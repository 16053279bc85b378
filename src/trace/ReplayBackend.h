// Replaying a trace: a device that answers each request with what the trace holds for it,
// and the clock that the traced program read, so that the program runs again as it ran.
//
// The requests are matched in order against the reports that the trace says went out; the
// first that differs ends the replay: the device takes every request from then on and
// answers none, and the notice says which report of the trace it expected. A read is
// given what the trace says came in next, with its quirks (a reply sent twice, one that
// came too late for its wait, one cut short, a failed read); the listing and the
// openings of the device give what they gave. A trace that nimbo-emulator made from the
// device's side replays the same way: what the device sent after a request is what the
// host reads.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/HidBackend.h"
#include "seams/Clock.h"
#include "trace/TraceFormat.h"

namespace nimbo {

class ReplayBackend final : public HidBackend {
public:
    // Said once, when the replay ends at a request that differs from the trace.
    using Notice = std::function<void(const std::string&)>;

    // Without `latency`, each reply comes as long after its request as in the trace, and
    // a wait that ended empty in the trace lasts as long again; with it, each reply takes
    // that long and, with zero, every answer comes at once. A reply that came too late for
    // its wait in the trace is too late in the replay too.
    ReplayBackend(Trace trace, std::optional<std::chrono::milliseconds> latency, Notice notice);
    ~ReplayBackend() override;
    ReplayBackend(const ReplayBackend&) = delete;
    ReplayBackend& operator=(const ReplayBackend&) = delete;

    std::vector<HidInterface> Enumerate() override;
    std::unique_ptr<HidHandle> Open(const std::string& path, HidAccess access) override;

    // The time as the traced program read it, reading by reading. A trace without
    // readings (nimbo-emulator's) gives the time of the trace's date plus the trace's time
    // at the replay's place; when a configuration write is ahead, the second in which its
    // write id was drawn.
    const Clock& TraceClock() const;

    // True once a request differed from the trace.
    bool Ended() const { return ended_; }

private:
    class Handle;
    class ReplayClock;
    using Steady = std::chrono::steady_clock;

    int Write(const HidReport& report, std::string& lastError);
    int Read(HidReport& report, std::chrono::milliseconds timeout, std::string& lastError);
    void Closed(HidAccess access);
    void Wait(Steady::time_point until) const;
    void WaitFor(std::chrono::milliseconds timeout) const;
    // Passes over what a read would have taken, which nobody read this time.
    void SkipUnread();
    std::string Expected(std::size_t index) const;
    std::int64_t TraceTimeNow() const;
    std::int64_t DerivedSeconds() const;

    Trace trace_;
    std::optional<std::chrono::milliseconds> latency_;
    Notice notice_;
    std::vector<std::size_t> device_;       // the entries about the device, by index
    std::vector<std::size_t> reportNumber_;  // of each entry: its report's number from 1, or 0
    std::size_t cursor_ = 0;                 // into device_
    std::vector<HidInterface> listed_;
    bool ended_ = false;
    bool unplugged_ = false;
    // The last request matched: its time in the trace and in the replay.
    std::int64_t anchorMicros_ = 0;
    Steady::time_point anchor_{};
    std::unique_ptr<ReplayClock> clock_;
};

}  // namespace nimbo
