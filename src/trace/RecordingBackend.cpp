/*
 * Stands between the program and another HID backend or clock, and notes in a shared TraceWriter
 * what each call gave. The inner call comes first, so an entry's time is taken after it returned,
 * and the caller gets the inner result unchanged. Enumerate keeps its list for Open, which looks
 * up the device there to describe it to the writer. Open and the handles' destructors share a
 * count of open handles that decides when the trace is flushed.
 */
#include "trace/RecordingBackend.h"

#include <algorithm>

namespace nimbo {

namespace {

using Kind = TraceEntry::Kind;

TraceEntry Entry(std::int64_t micros, Kind kind) {
    TraceEntry e;
    e.micros = micros;
    e.kind = kind;
    return e;
}

}  // namespace

class RecordingBackend::Handle final : public HidHandle {
public:
    Handle(RecordingBackend& backend, std::unique_ptr<HidHandle> inner, HidAccess access)
        : backend_(backend), inner_(std::move(inner)), access_(access) {}
    ~Handle() override {
        // Closes the real handle before the Close entry is made, so the entry's time does not
        // precede the closing.
        inner_.reset();
        backend_.Closed(access_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    int Write(const HidReport& report) override {
        const int written = inner_->Write(report);
        TraceWriter& writer = backend_.writer_;
        const std::int64_t now = writer.Now();
        TraceEntry sent = Entry(now, Kind::Sent);
        sent.bytes.assign(report.begin(), report.end());
        writer.Add(sent);
        if (written != static_cast<int>(kHidReportSize)) {
            TraceEntry failed = Entry(now, Kind::WriteFailed);
            // A failed write leaves two entries with the same time, Sent with the full report and
            // then this one. A short write of 10 bytes is kept as 10 without text; any negative
            // result becomes -1 with the inner handle's error.
            failed.result = std::max(written, -1);
            if (written < 0) failed.text = inner_->LastError();
            writer.Add(failed);
        }
        return written;
    }

    int Read(HidReport& report, std::chrono::milliseconds timeout) override {
        const int read = inner_->Read(report, timeout);
        TraceWriter& writer = backend_.writer_;
        if (read > 0) {
            TraceEntry received = Entry(writer.Now(), Kind::Received);
            // The length is capped at the report's size, so a larger count from the inner handle
            // cannot run past the array.
            received.bytes.assign(report.begin(), report.begin() + std::min<std::ptrdiff_t>(read, kHidReportSize));
            writer.Add(received);
        } else if (read < 0) {
            TraceEntry failed = Entry(writer.Now(), Kind::ReadFailed);
            failed.text = inner_->LastError();
            writer.Add(failed);
        } else if (timeout.count() > 0) {
            // A look without waiting that finds nothing is how every exchange begins; only
            // a wait that ended empty is worth a line.
            TraceEntry none = Entry(writer.Now(), Kind::NoReport);
            none.milliseconds = static_cast<int>(timeout.count());
            writer.Add(none);
        }
        return read;
    }

    std::string LastError() const override { return inner_->LastError(); }

private:
    RecordingBackend& backend_;
    std::unique_ptr<HidHandle> inner_;
    HidAccess access_;
};

std::vector<HidInterface> RecordingBackend::Enumerate() {
    listed_ = inner_.Enumerate();
    TraceEntry list = Entry(writer_.Now(), Kind::List);
    list.count = static_cast<int>(listed_.size());
    writer_.Add(list);
    for (const HidInterface& hid : listed_) {
        // Takes the time of the List entry, not a new reading, so the interfaces share the time of
        // the listing they belong to.
        TraceEntry one = Entry(list.micros, Kind::Interface);
        one.hid = hid;
        writer_.Add(one);
        if (hid.vendorId == kNimboVendorId && hid.productId == kNimboProductId) writer_.SetDevice(hid, false);
    }
    return listed_;
}

std::unique_ptr<HidHandle> RecordingBackend::Open(const std::string& path, HidAccess access) {
    std::unique_ptr<HidHandle> inner = inner_.Open(path, access);
    TraceEntry open = Entry(writer_.Now(), Kind::Open);
    open.access = access;
    open.path = path;
    open.ok = inner != nullptr;
    // Added before the null check, so that a refused open is in the trace too, with ok false.
    writer_.Add(open);
    if (!inner) return nullptr;
    const auto it = std::find_if(listed_.begin(), listed_.end(), [&](const HidInterface& h) { return h.path == path; });
    // A path that was not in the last listing, or opened before any, is described by the path
    // alone with both ids zero.
    writer_.SetDevice(it != listed_.end() ? *it : HidInterface(path, 0, 0), true);
    ++openHandles_;
    return std::make_unique<Handle>(*this, std::move(inner), access);
}

void RecordingBackend::Closed(HidAccess access) {
    TraceEntry close = Entry(writer_.Now(), Kind::Close);
    close.access = access;
    writer_.Add(close);
    // With two handles open, closing the first leaves 1 and writes nothing out; closing the second
    // reaches 0 and flushes, its own Close entry included.
    if (--openHandles_ == 0) writer_.Flush();
}

UtcTime RecordingClock::NowUtc() const {
    // Read once and kept: a second reading for the trace could differ from the one the program
    // got. The entry's own time comes from the writer, apart from this value.
    const UtcTime now = inner_.NowUtc();
    TraceEntry e = Entry(writer_.Now(), Kind::ClockUtc);
    e.utc = now;
    writer_.Add(e);
    return now;
}

std::int64_t RecordingClock::CalendarSeconds() const {
    const std::int64_t seconds = inner_.CalendarSeconds();
    TraceEntry e = Entry(writer_.Now(), Kind::ClockSeconds);
    e.seconds = seconds;
    writer_.Add(e);
    return seconds;
}

}  // namespace nimbo
