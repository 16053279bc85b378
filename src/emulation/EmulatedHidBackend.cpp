/*
 * Plays a HID bus in memory, with up to two matching devices that one NimboDeviceLogic answers
 * for. A handle passes a write to Send, which applies the bus fault set for that page, lets the
 * device answer and queues the reply; a read goes to Receive, which takes from the front of that
 * queue. The queue, the request count and the unplugged state belong to the backend, so open
 * handles share them. A reader has to be opened before the request is written, because opening one
 * empties the queue.
 */
#include "emulation/EmulatedHidBackend.h"

#include <algorithm>

#include "emulation/DeadlineWait.h"
#include "seams/Bytes.h"

namespace nimbo {

namespace {

std::string OtherPath(int i) { return "emulated:other-" + std::to_string(i); }

}  // namespace

// One opened direction of the backend. It refers to the backend without owning it, and its
// destructor reports the close so that openHandles_ goes down again; a copy would report the same
// close twice.
class EmulatedHidBackend::Handle final : public HidHandle {
public:
    Handle(EmulatedHidBackend& backend, HidAccess access) : backend_(backend), access_(access) {}
    ~Handle() override { backend_.Closed(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    int Write(const HidReport& report) override {
        if (!Usable(HidAccess::Write)) return -1;
        const int written = backend_.Send(report);
        if (written < 0) lastError_ = kUnpluggedText;
        return written;
    }
    int Read(HidReport& report, std::chrono::milliseconds timeout) override {
        return Usable(HidAccess::Read) ? backend_.Receive(report, timeout) : -1;
    }
    std::string LastError() const override { return lastError_; }

private:
    // Worded as a HID library words its errors, for the sentence that quotes it.
    static constexpr const char* kUnpluggedText = "the emulated device was unplugged";

    bool Usable(HidAccess access) {
        if (access != access_) {
            lastError_ = access == HidAccess::Write ? "the handle was opened for reading" : "the handle was opened for writing";
            return false;
        }
        if (backend_.unplugged_) {
            lastError_ = kUnpluggedText;
            return false;
        }
        return true;
    }

    EmulatedHidBackend& backend_;
    HidAccess access_;
    std::string lastError_;
};

void EmulatedHidBackend::SetPresent(bool present) {
    // An Unplug fault counts as absent here. After one, SetPresent(true) therefore runs the
    // callback although present_ was true all along, while SetPresent(false) does not.
    const bool was = present_ && !unplugged_;
    present_ = present;
    if (present) unplugged_ = false;
    if (was != (present_ && !unplugged_) && onPlug_) onPlug_();
}

void EmulatedHidBackend::FailOnBus(std::uint8_t command, std::uint16_t pageIndex, BusFault fault) {
    busFaults_[{command, pageIndex}] = fault;
}

void EmulatedHidBackend::SendUnasked(std::size_t afterRequests, const DeviceReply& report) {
    unasked_.push_back({afterRequests, report});
}

void EmulatedHidBackend::ClearBusFaults() {
    busFaults_.clear();
    unasked_.clear();
}

void EmulatedHidBackend::UseVirtualTime() {
    // Starting from the real time keeps frame times that SetReportTime set earlier comparable with
    // virtual time.
    virtualNow_ = std::chrono::steady_clock::now();
    virtualTime_ = true;
}

EmulatedHidBackend::TimePoint EmulatedHidBackend::Now() const {
    return virtualTime_ ? virtualNow_ : std::chrono::steady_clock::now();
}

void EmulatedHidBackend::Wait(TimePoint until) {
    if (!virtualTime_) {
        WaitUntil(until);
    } else if (until > virtualNow_) {
        virtualNow_ = until;
    }
}

std::optional<BusFault> EmulatedHidBackend::BusFaultFor(const HidReport& request) const {
    // Version requests carry no page; their switch is kept under page 0.
    const std::uint8_t command = request[report::kCommand];
    const std::uint16_t page = command == CMD_FIRMWARE_VERSION ? 0 : GetU16(request, report::kPageIndex);
    const auto it = busFaults_.find({command, page});
    if (it == busFaults_.end()) return std::nullopt;
    return it->second;
}

void EmulatedHidBackend::SendDueUnasked() {
    for (auto it = unasked_.begin(); it != unasked_.end();) {
        // The match is exact: an entry whose count has already passed stays in the list until a
        // new reader restarts the count.
        if (it->afterRequests == requestsSinceOpen_) {
            replies_.push_back({it->report, Now()});
            it = unasked_.erase(it);
        } else {
            ++it;
        }
    }
}

void EmulatedHidBackend::RefuseOpen(HidAccess access, bool refuse) {
    (access == HidAccess::Write ? refuseWrite_ : refuseRead_) = refuse;
}

int EmulatedHidBackend::Opens(const std::string& path) const {
    const auto it = opens_.find(path);
    return it == opens_.end() ? 0 : it->second;
}

std::vector<HidInterface> EmulatedHidBackend::Enumerate() {
    std::vector<HidInterface> list;
    for (int i = 0; i < othersBefore_; ++i) {
        // The first one differs from the device in its product ID only.
        const std::uint16_t vendor = i == 0 ? kNimboVendorId : static_cast<std::uint16_t>(0x046D + i);
        list.push_back({OtherPath(i), vendor, static_cast<std::uint16_t>(0xC000 + i), {}, true});
    }
    if (present_ && !unplugged_) {
        list.push_back({path_, kNimboVendorId, kNimboProductId, serial_, !noAccess_});
        if (second_) list.push_back({kSecondDevicePath, kNimboVendorId, kNimboProductId, {}, true});
    }
    return list;
}

std::unique_ptr<HidHandle> EmulatedHidBackend::Open(const std::string& path, HidAccess access) {
    // Counted before the checks, so refused attempts are included.
    ++opens_[path];
    const bool ours =
        present_ && !unplugged_ && ((path == path_ && !noAccess_) || (second_ && path == kSecondDevicePath));
    if (!ours) return nullptr;
    if (access == HidAccess::Write ? refuseWrite_ : refuseRead_) return nullptr;
    // A newly opened reader starts with no reports queued, as on a real bus.
    if (access == HidAccess::Read) {
        replies_.clear();
        requestsSinceOpen_ = 0;
        SendDueUnasked();
    }
    ++openHandles_;
    return std::make_unique<Handle>(*this, access);
}

void EmulatedHidBackend::SetReportTime(std::chrono::nanoseconds perReport) {
    reportTime_ = perReport;
    busOrigin_ = Now();
    lastRequestFrame_ = busOrigin_;
    lastReplyFrame_ = busOrigin_;
}

// Gives the first frame boundary strictly after t. With 1 ms frames, 2.3 ms after busOrigin_ gives
// 3 ms, and exactly 2 ms gives 3 ms as well; a time before the origin gives the end of the first
// frame. The division needs a non-zero frame, so Send calls this only when a report time is set.
EmulatedHidBackend::TimePoint EmulatedHidBackend::FrameEndAfter(TimePoint t) const {
    const auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(reportTime_);
    const auto framesDone = t < busOrigin_ ? 0 : (t - busOrigin_) / frame;
    return busOrigin_ + (framesDone + 1) * frame;
}

int EmulatedHidBackend::Send(const HidReport& report) {
    const bool timed = reportTime_.count() > 0;
    if (timed) {
        // Taking the later of the two keeps requests to one per frame. With 1 ms frames from 0, a
        // first write at 0.3 ms goes out at 1 ms, and another right after it at 2 ms.
        lastRequestFrame_ = std::max(FrameEndAfter(Now()), FrameEndAfter(lastRequestFrame_));
        Wait(lastRequestFrame_);
    }
    const auto busFault = BusFaultFor(report);
    if (busFault == BusFault::Unplug) {
        unplugged_ = true;
        return -1;
    }
    std::array<std::uint8_t, kDeviceReportSize> request{};
    std::copy(report.begin() + 1, report.end(), request.begin());
    if (auto reply = device_.Answer(request)) {
        const int copies = busFault == BusFault::DuplicateReply ? 2 : 1;
        for (int i = 0; i < copies; ++i) {
            TimePoint readyAt{};
            if (timed) {
                // The first reply to a request that went out at 1 ms is ready at 2 ms; its
                // duplicate needs a frame of its own and is ready at 3 ms.
                lastReplyFrame_ = std::max(FrameEndAfter(lastRequestFrame_), FrameEndAfter(lastReplyFrame_));
                readyAt = lastReplyFrame_;
            }
            replies_.push_back({*reply, readyAt});
        }
    }
    ++requestsSinceOpen_;
    SendDueUnasked();
    return static_cast<int>(kHidReportSize);
}

int EmulatedHidBackend::Receive(HidReport& report, std::chrono::milliseconds timeout) {
    const auto deadline = Now() + timeout;
    // Only the front is looked at, so replies leave in the order they were queued. One that is due
    // after the deadline stays queued for a later read, while this read waits out its timeout and
    // returns 0.
    if (replies_.empty() || replies_.front().readyAt > deadline) {
        Wait(deadline);
        return 0;
    }
    const Pending pending = replies_.front();
    replies_.pop_front();
    if (reportTime_.count() > 0) Wait(pending.readyAt);
    report.fill(0);
    std::copy_n(pending.reply.bytes.begin(), pending.reply.size, report.begin() + 1);
    return static_cast<int>(pending.reply.size + 1);
}

// Runs inside the handle's destructor, where an exception leaving the callback would end the
// program.
void EmulatedHidBackend::Closed() {
    if (--openHandles_ == 0 && onAllClosed_) onAllClosed_();
}

}  // namespace nimbo
