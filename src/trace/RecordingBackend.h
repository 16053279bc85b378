// Recording a trace: a HID backend that hands every call on to another one (the USB
// devices or the emulated ones) and writes what went out and came back into the trace,
// and a clock that notes every reading of another clock there too, so that a replay can
// run with the same time.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "device/HidBackend.h"
#include "seams/Clock.h"
#include "trace/TraceWriter.h"

namespace nimbo {

class RecordingBackend final : public HidBackend {
public:
    // `inner` and `writer` must outlive the backend and every handle it opens. The trace
    // is written out whenever the last open handle closes, which is when an operation is
    // done with the device.
    RecordingBackend(HidBackend& inner, TraceWriter& writer) : inner_(inner), writer_(writer) {}

    std::vector<HidInterface> Enumerate() override;
    std::unique_ptr<HidHandle> Open(const std::string& path, HidAccess access) override;

private:
    class Handle;
    void Closed(HidAccess access);

    HidBackend& inner_;
    TraceWriter& writer_;
    std::vector<HidInterface> listed_;
    int openHandles_ = 0;
};

class RecordingClock final : public Clock {
public:
    RecordingClock(const Clock& inner, TraceWriter& writer) : inner_(inner), writer_(writer) {}
    UtcTime NowUtc() const override;
    std::int64_t CalendarSeconds() const override;

private:
    const Clock& inner_;
    TraceWriter& writer_;
};

}  // namespace nimbo
