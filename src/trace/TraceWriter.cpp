/*
 * Add turns each entry into a line of text in a memory buffer, and Flush appends that buffer to
 * the file, putting the header in front the first time. SetDevice can therefore change the header
 * only until the first Flush. A failed append ends the recording and leaves one message for
 * TakeError to hand out.
 */
#include "trace/TraceWriter.h"

#include "platform/SignalHold.h"
#include "platform/SystemName.h"

namespace nimbo {

TraceWriter::TraceWriter(const std::string& path, std::string program)
    : path_(path), start_(std::chrono::steady_clock::now()) {
    std::string why;
    file_ = PrivateFile::Create(path, why);
    if (!file_) throw UserTextError(("Unable to create the trace " + UserText::Path(path)).Because(why));
    header_.program = std::move(program);
    header_.system = OperatingSystemName();
    header_.startMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
}

TraceWriter::~TraceWriter() { Flush(); }

// Measured on the steady clock, so a change of the system time cannot make events run backwards;
// only startMicros comes from the system clock.
std::int64_t TraceWriter::Now() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
}

void TraceWriter::Add(const TraceEntry& entry) {
    if (failed_) return;
    AppendTraceEntry(entry, buffer_);
    // The program ends when the held transfer is over; what it did until then is kept.
    if (SignalHold::Requested()) Flush();
}

void TraceWriter::SetDevice(const HidInterface& device, bool opened) {
    // A device that was only listed gives way to one that is opened, but not to another listed
    // one.
    if (headerWritten_ || deviceOpened_ || (header_.device && !opened)) return;
    header_.device = device;
    deviceOpened_ = opened;
}

void TraceWriter::Flush() {
    if (failed_ || (headerWritten_ && buffer_.empty())) return;
    std::string why;
    if (!headerWritten_) {
        headerWritten_ = true;
        buffer_.insert(0, FormatTraceHeader(header_));
    }
    if (!file_->Append(buffer_, why)) {
        failed_ = true;
        error_ = ("Unable to write the trace " + UserText::Path(path_)).Because(why);
    }
    buffer_.clear();
}

std::optional<UserText> TraceWriter::TakeError() { return std::exchange(error_, std::nullopt); }

}  // namespace nimbo
