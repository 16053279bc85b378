/*
 * Stands in for a HID device and a clock by walking through a recorded trace. Writes, reads,
 * listings, openings and closings share one cursor over the device entries: each looks at the
 * entry there and takes it when it fits the call. Two flags override the cursor: once unplugged_
 * is set, writes and reads fail; once ended_ is set, writes report success and reads stay silent.
 * A matched write also sets an anchor, a pair of trace time and real time, from which Read works
 * out how long a reply takes.
 */
#include "trace/ReplayBackend.h"

#include <algorithm>
#include <thread>

#include "image/ImageLayout.h"
#include "image/WriteId.h"
#include "seams/Bytes.h"

namespace nimbo {

namespace {

using Kind = TraceEntry::Kind;
using std::chrono::microseconds;

// Worded as a HID library words its errors, for the sentence that quotes it.
constexpr const char* kGoneText = "the replayed device left the bus";

// Rounds toward minus infinity, where plain division rounds toward zero: -1 by 1'000'000 gives 0 -
// 1 = -1, so a moment just before 1970 falls in the second before it.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

bool IsClock(Kind kind) { return kind == Kind::ClockUtc || kind == Kind::ClockSeconds; }

}  // namespace

// Refers to the backend, which must outlive it: even the destructor calls Closed there. The
// direction is fixed at opening, and a call in the other one fails without moving the replay.
class ReplayBackend::Handle final : public HidHandle {
public:
    Handle(ReplayBackend& backend, HidAccess access) : backend_(backend), access_(access) {}
    ~Handle() override { backend_.Closed(access_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    int Write(const HidReport& report) override {
        if (access_ != HidAccess::Write) {
            lastError_ = "the handle was opened for reading";
            return -1;
        }
        return backend_.Write(report, lastError_);
    }
    int Read(HidReport& report, std::chrono::milliseconds timeout) override {
        if (access_ != HidAccess::Read) {
            lastError_ = "the handle was opened for writing";
            return -1;
        }
        return backend_.Read(report, timeout, lastError_);
    }
    std::string LastError() const override { return lastError_; }

private:
    ReplayBackend& backend_;
    HidAccess access_;
    std::string lastError_;
};

// Deals out the two kinds of reading from separate queues, so a program that asks for them in
// another order than the trace still gets each kind in sequence.
class ReplayBackend::ReplayClock final : public Clock {
public:
    explicit ReplayClock(const ReplayBackend& backend) : backend_(backend) {
        for (const TraceEntry& e : backend.trace_.entries) {
            if (e.kind == Kind::ClockUtc) utc_.push_back(e.utc);
            if (e.kind == Kind::ClockSeconds) seconds_.push_back(e.seconds);
        }
    }

    UtcTime NowUtc() const override {
        if (nextUtc_ < utc_.size()) return utc_[nextUtc_++];
        // With the readings used up, the clock stands still at the last one. The derived time
        // serves only a trace that has no reading of this kind.
        if (!utc_.empty()) return utc_.back();
        return UtcOfSeconds(backend_.DerivedSeconds());
    }
    std::int64_t CalendarSeconds() const override {
        if (nextSeconds_ < seconds_.size()) return seconds_[nextSeconds_++];
        if (!seconds_.empty()) return seconds_.back();
        return backend_.DerivedSeconds();
    }

private:
    const ReplayBackend& backend_;
    std::vector<UtcTime> utc_;
    std::vector<std::int64_t> seconds_;
    // Mutable because the const methods of Clock use up readings here.
    mutable std::size_t nextUtc_ = 0;
    mutable std::size_t nextSeconds_ = 0;
};

ReplayBackend::ReplayBackend(Trace trace, std::optional<std::chrono::milliseconds> latency, Notice notice)
    : trace_(std::move(trace)), latency_(latency), notice_(std::move(notice)) {
    std::size_t reports = 0;
    // Builds two parallel lists: for the entries clock, open, sent, received, device_ becomes 1,
    // 2, 3 and reportNumber_ 0, 1, 2. Both are indexed by the cursor's place, not by the place in
    // the trace.
    for (std::size_t i = 0; i < trace_.entries.size(); ++i) {
        const Kind kind = trace_.entries[i].kind;
        if (IsClock(kind)) continue;
        device_.push_back(i);
        const bool isReport = kind == Kind::Sent || kind == Kind::Received;
        reportNumber_.push_back(isReport ? ++reports : 0);
    }
    // Until a list entry is replayed, Enumerate and Open go by the device named in the header.
    if (trace_.header.device) listed_.push_back(*trace_.header.device);
    anchor_ = Steady::now();
    clock_ = std::make_unique<ReplayClock>(*this);
}

// Defined here because unique_ptr needs the whole ReplayClock to delete it, and the header only
// declares that class.
ReplayBackend::~ReplayBackend() = default;

const Clock& ReplayBackend::TraceClock() const { return *clock_; }

std::string ReplayBackend::Expected(std::size_t index) const {
    const std::string note = ReportNote(trace_.entries[device_[index]].bytes);
    return "report " + std::to_string(reportNumber_[index]) + (note.empty() ? "" : " (" + note + ")");
}

void ReplayBackend::Wait(Steady::time_point until) const {
    // Zero latency cancels the empty waits too, since WaitFor also comes through here.
    if (latency_ && latency_->count() == 0) return;
    // A sleep may end a little early by the steady clock (Windows' timer); the rest is
    // slept again.
    while (Steady::now() < until) std::this_thread::sleep_until(until);
}

void ReplayBackend::WaitFor(std::chrono::milliseconds timeout) const { Wait(Steady::now() + timeout); }

void ReplayBackend::SkipUnread() {
    while (!ended_ && cursor_ < device_.size()) {
        const Kind kind = trace_.entries[device_[cursor_]].kind;
        if (kind == Kind::Unplugged) {
            unplugged_ = true;
        } else if (kind != Kind::Received && kind != Kind::NoReport && kind != Kind::ReadFailed) {
            // Any other entry stays for the call that it answers.
            return;
        }
        ++cursor_;
    }
}

int ReplayBackend::Write(const HidReport& report, std::string& lastError) {
    constexpr int kWhole = static_cast<int>(kHidReportSize);
    if (!unplugged_ && !ended_) {
        // Passes over listings, openings, closings and unread replies to the next sent report, so
        // a host that polls differently can still match. An unplugging met on the way makes this
        // write fail.
        while (cursor_ < device_.size() && trace_.entries[device_[cursor_]].kind != Kind::Sent) {
            if (trace_.entries[device_[cursor_]].kind == Kind::Unplugged) unplugged_ = true;
            ++cursor_;
        }
    }
    if (unplugged_) {
        lastError = kGoneText;
        return -1;
    }
    if (ended_) return kWhole;
    if (cursor_ == device_.size()) {
        ended_ = true;
        // The highest number, not the last element: a trace may end in entries that are no
        // reports, and those hold 0.
        const std::size_t last = reportNumber_.empty() ? 0 : *std::max_element(reportNumber_.begin(), reportNumber_.end());
        notice_(last == 0 ? "The replayed device's trace holds no report, and it was sent one."
                          : "The replayed device expected no more reports after report " + std::to_string(last) +
                                " and was sent another.");
        return kWhole;
    }
    const TraceEntry& expected = trace_.entries[device_[cursor_]];
    // With both ends given, equal compares lengths too, so a recorded report cut short does not
    // match a whole one.
    if (!std::equal(expected.bytes.begin(), expected.bytes.end(), report.begin(), report.end())) {
        ended_ = true;
        notice_("The replayed device expected " + Expected(cursor_) + " and was sent another.");
        return kWhole;
    }
    ++cursor_;
    // Replies are timed from here, in the trace and in the replay.
    anchorMicros_ = expected.micros;
    anchor_ = Steady::now();
    // A failed or shortened write is recorded right after its report, so both entries are used up
    // by the one call.
    if (cursor_ < device_.size() && trace_.entries[device_[cursor_]].kind == Kind::WriteFailed) {
        const TraceEntry& failed = trace_.entries[device_[cursor_++]];
        lastError = failed.text;
        return failed.result;
    }
    return kWhole;
}

int ReplayBackend::Read(HidReport& report, std::chrono::milliseconds timeout, std::string& lastError) {
    if (unplugged_) {
        lastError = kGoneText;
        return -1;
    }
    if (!ended_ && cursor_ < device_.size()) {
        const TraceEntry& e = trace_.entries[device_[cursor_]];
        switch (e.kind) {
            case Kind::Received: {
                const std::int64_t traceDelay = std::max<std::int64_t>(0, e.micros - anchorMicros_);
                if (timeout.count() > 0 && traceDelay > std::chrono::duration_cast<microseconds>(timeout).count()) {
                    // It came after this wait gave up; the next look finds it.
                    WaitFor(timeout);
                    // The wait is taken off the remaining delay. A reply 250 ms after its request,
                    // read with 100 ms timeouts, leaves 150 ms, then 50 ms, and comes in the third
                    // read.
                    anchorMicros_ += std::chrono::duration_cast<microseconds>(timeout).count();
                    anchor_ += timeout;
                    return 0;
                }
                // A look without waiting found it already there.
                if (timeout.count() > 0) {
                    // Counted from the anchor rather than from now, so time the host spent since
                    // its request is not added to the delay.
                    Wait(anchor_ + (latency_ ? std::chrono::duration_cast<Steady::duration>(*latency_)
                                             : std::chrono::duration_cast<Steady::duration>(microseconds(traceDelay))));
                }
                ++cursor_;
                // Clears what a short reply would leave of the caller's earlier data; the result
                // says how many bytes came.
                report.fill(0);
                std::copy(e.bytes.begin(), e.bytes.end(), report.begin());
                return static_cast<int>(e.bytes.size());
            }
            case Kind::NoReport:
                // It belongs to a wait, not to a look.
                if (timeout.count() == 0) return 0;
                ++cursor_;
                WaitFor(timeout);
                return 0;
            case Kind::ReadFailed:
                ++cursor_;
                lastError = e.text;
                return -1;
            case Kind::Unplugged:
                ++cursor_;
                unplugged_ = true;
                lastError = kGoneText;
                return -1;
            // The trace next expects something other than a read, so the cursor stays put and the
            // read goes on as an empty wait.
            default: break;
        }
    }
    // Nothing came here in the trace: a silent device.
    if (timeout.count() > 0) WaitFor(timeout);
    return 0;
}

std::vector<HidInterface> ReplayBackend::Enumerate() {
    SkipUnread();
    if (unplugged_) return {};
    // A fresh listing replaces the old one. Without one at the cursor, the last listing is given
    // again and the cursor does not move.
    if (!ended_ && cursor_ < device_.size() && trace_.entries[device_[cursor_]].kind == Kind::List) {
        listed_.clear();
        ++cursor_;
        while (cursor_ < device_.size() && trace_.entries[device_[cursor_]].kind == Kind::Interface) {
            listed_.push_back(trace_.entries[device_[cursor_++]].hid);
        }
    }
    return listed_;
}

std::unique_ptr<HidHandle> ReplayBackend::Open(const std::string& path, HidAccess access) {
    SkipUnread();
    if (unplugged_) return nullptr;
    bool ok = false;
    const TraceEntry* next = !ended_ && cursor_ < device_.size() ? &trace_.entries[device_[cursor_]] : nullptr;
    // The recorded outcome counts only if the trace opens in the same direction here; otherwise
    // the last listing decides and the entry is left in place.
    if (next != nullptr && next->kind == Kind::Open && next->access == access) {
        ok = next->ok;
        ++cursor_;
    } else {
        ok = std::any_of(listed_.begin(), listed_.end(), [&](const HidInterface& h) { return h.path == path && h.mayOpen; });
    }
    return ok ? std::make_unique<Handle>(*this, access) : nullptr;
}

void ReplayBackend::Closed(HidAccess access) {
    SkipUnread();
    if (ended_ || cursor_ >= device_.size()) return;
    const TraceEntry& next = trace_.entries[device_[cursor_]];
    // Runs from the handle's destructor. Handles closed in another order than in the trace leave
    // the entry, which a later write passes over.
    if (next.kind == Kind::Close && next.access == access) ++cursor_;
}

std::int64_t ReplayBackend::TraceTimeNow() const {
    // Past the last device entry, trace time stays at that entry's time.
    if (cursor_ < device_.size()) return trace_.entries[device_[cursor_]].micros;
    return device_.empty() ? 0 : trace_.entries[device_.back()].micros;
}

std::int64_t ReplayBackend::DerivedSeconds() const {
    const std::int64_t start = trace_.header.startMicros;
    // The write id of the next configuration write says in which second it was drawn,
    // near the time its first page went out.
    for (std::size_t i = cursor_; i < device_.size(); ++i) {
        const TraceEntry& e = trace_.entries[device_[i]];
        const std::size_t idAt = report::kPageData + kWriteIdOffset;
        if (e.kind != Kind::Sent || e.bytes.size() < idAt + 2 || e.bytes[report::kCommand] != CMD_WRITE_CONFIG_PAGE ||
            GetU16(e.bytes, report::kPageIndex) != 0) {
            continue;
        }
        const std::uint16_t id = GetU16(e.bytes, idAt);
        const std::int64_t sent = FloorDiv(start + e.micros, 1'000'000);
        // The id was drawn at or before the sending, so the search runs backward: for a page sent
        // in second 90 it tries 90 down to 30 and takes the latest match. Without a match, the
        // second of sending serves.
        for (std::int64_t s = sent; s >= sent - 60; --s) {
            if (DrawWriteId(s) == id) return s;
        }
        return sent;
    }
    return FloorDiv(start + TraceTimeNow(), 1'000'000);
}

}  // namespace nimbo
