/*
 * Plays a HID bus in memory. A write handle passes its report through Send to the device logic,
 * whose answer joins one reply queue shared by the handles; a read handle takes answers from the
 * front of it in Receive. With a report time set, both directions are held to frame boundaries
 * counted from busOrigin_. Closing the last handle runs the owner's callback.
 */
#include "device/EmulatedHidBackend.h"

#include <algorithm>

#include "device/DeadlineWait.h"

namespace nimbo {

namespace {

std::string OtherPath(int i) { return "emulated:other-" + std::to_string(i); }

}  // namespace

// Each handle works in one direction only: the other one returns -1 without reaching the bus. Its
// destructor reports the close, which balances the count made in Open.
class EmulatedHidBackend::Handle final : public HidHandle {
public:
    Handle(EmulatedHidBackend& backend, HidAccess access) : backend_(backend), access_(access) {}
    ~Handle() override { backend_.Closed(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    int Write(const HidReport& report) override {
        return access_ == HidAccess::Write ? backend_.Send(report) : -1;
    }
    int Read(HidReport& report, std::chrono::milliseconds timeout) override {
        return access_ == HidAccess::Read ? backend_.Receive(report, timeout) : -1;
    }

private:
    EmulatedHidBackend& backend_;
    HidAccess access_;
};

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
        // Vendor and product IDs both step with i: i = 2 gives 0x046F and 0xC002.
        list.push_back({OtherPath(i), vendor, static_cast<std::uint16_t>(0xC000 + i)});
    }
    if (present_) {
        list.push_back({kDevicePath, kNimboVendorId, kNimboProductId});
        if (second_) list.push_back({kSecondDevicePath, kNimboVendorId, kNimboProductId});
    }
    return list;
}

std::unique_ptr<HidHandle> EmulatedHidBackend::Open(const std::string& path, HidAccess access) {
    // Counts attempts, so refused openings and unknown paths show up in Opens too.
    ++opens_[path];
    const bool ours = present_ && (path == kDevicePath || (second_ && path == kSecondDevicePath));
    if (!ours) return nullptr;
    if (access == HidAccess::Write ? refuseWrite_ : refuseRead_) return nullptr;
    // A newly opened reader starts with no reports queued, as on a real bus.
    if (access == HidAccess::Read) replies_.clear();
    ++openHandles_;
    return std::make_unique<Handle>(*this, access);
}

void EmulatedHidBackend::SetReportTime(std::chrono::nanoseconds perReport) {
    reportTime_ = perReport;
    busOrigin_ = std::chrono::steady_clock::now();
    lastRequestFrame_ = busOrigin_;
    lastReplyFrame_ = busOrigin_;
}

// Gives the first frame end strictly after t. With 1 ms frames, 2.5 ms after the origin gives 3
// ms, and exactly 3 ms gives 4 ms; that strictness keeps two reports out of the same frame.
EmulatedHidBackend::TimePoint EmulatedHidBackend::FrameEndAfter(TimePoint t) const {
    const auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(reportTime_);
    const auto framesDone = t < busOrigin_ ? 0 : (t - busOrigin_) / frame;
    return busOrigin_ + (framesDone + 1) * frame;
}

int EmulatedHidBackend::Send(const HidReport& report) {
    const bool timed = reportTime_.count() > 0;
    if (timed) {
        // The later of two limits: the frame now running and the one after the last request. With
        // 1 ms frames, a request written at 3.1 ms goes out at 4 ms and its reply is ready at 5 ms
        // at the earliest.
        lastRequestFrame_ = std::max(FrameEndAfter(std::chrono::steady_clock::now()), FrameEndAfter(lastRequestFrame_));
        WaitUntil(lastRequestFrame_);
    }
    std::array<std::uint8_t, kDeviceReportSize> request{};
    std::copy(report.begin() + 1, report.end(), request.begin());
    // A request without an answer queues nothing but still counts as written; the reader learns of
    // it by its timeout.
    if (auto reply = device_.Answer(request)) {
        TimePoint readyAt{};
        if (timed) {
            lastReplyFrame_ = std::max(FrameEndAfter(lastRequestFrame_), FrameEndAfter(lastReplyFrame_));
            readyAt = lastReplyFrame_;
        }
        replies_.push_back({*reply, readyAt});
    }
    return static_cast<int>(kHidReportSize);
}

int EmulatedHidBackend::Receive(HidReport& report, std::chrono::milliseconds timeout) {
    using std::chrono::steady_clock;
    const auto deadline = steady_clock::now() + timeout;
    // Looking at the front is enough, as replies are queued in the order they become ready. One
    // due after the deadline stays queued for a later Receive.
    if (replies_.empty() || replies_.front().readyAt > deadline) {
        WaitUntil(deadline);
        return 0;
    }
    const Pending pending = replies_.front();
    replies_.pop_front();
    if (reportTime_.count() > 0) WaitUntil(pending.readyAt);
    report.fill(0);
    std::copy_n(pending.reply.bytes.begin(), pending.reply.size, report.begin() + 1);
    // The report ID counts as a byte, so a 64-byte reply returns 65.
    return static_cast<int>(pending.reply.size + 1);
}

void EmulatedHidBackend::Closed() {
    if (--openHandles_ == 0 && onAllClosed_) onAllClosed_();
}

}  // namespace nimbo
