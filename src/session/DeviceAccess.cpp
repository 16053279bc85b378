#include "session/DeviceAccess.h"

#include <iostream>

#include "device/HidapiBackend.h"
#include "emulation/EmulatorBus.h"
#include "image/ConfigImage.h"
#include "seams/Dialogs.h"
#include "trace/RecordingBackend.h"
#include "trace/ReplayBackend.h"
#include "trace/TraceWriter.h"

namespace nimbo {

namespace {

// The replayed device's word when a request differs from the trace, beside what the
// operation logs of the silence that follows.
void SayOnStandardError(const std::string& text) { std::cerr << text << std::endl; }

}  // namespace

DeviceAccess::DeviceAccess(DeviceOptions options, const Clock& clock, std::string program)
    : options_(std::move(options)), clock_(clock), replayNotice_(SayOnStandardError) {
    // A trace that cannot be read or made fails the first operation that needs the device,
    // which says so as it says any other reason why it could not be done.
    try {
        if (options_.replay) {
            replay_ = std::make_unique<ReplayBackend>(ReadTraceFile(*options_.replay), options_.emulatorLatency,
                                                      [this](const std::string& text) { replayNotice_(text); });
        }
        if (options_.trace) {
            if (program.empty()) program = "unknown program";
            program += " (" + std::string(kApplicationTitle) + " " + std::string(CONFIG_VERSION) + ")";
            trace_ = std::make_unique<TraceWriter>(*options_.trace, std::move(program));
            recordingClock_ = std::make_unique<RecordingClock>(replay_ ? replay_->TraceClock() : clock_, *trace_);
        }
    } catch (const UserTextError& e) {
        traceError_ = e;
    }
}

DeviceAccess::~DeviceAccess() {
    // The handles of the device are closed by now; the trace's last lines go out with it.
    recording_.reset();
    recordingClock_.reset();
    trace_.reset();
}

const Clock& DeviceAccess::ProgramClock() const {
    if (recordingClock_) return *recordingClock_;
    if (replay_) return replay_->TraceClock();
    return clock_;
}

HidBackend& DeviceAccess::Backend() {
    HidBackend& device = DeviceBackend();
    if (!trace_) return device;
    if (!recording_) recording_ = std::make_unique<RecordingBackend>(device, *trace_);
    return *recording_;
}

DeviceWatch& DeviceAccess::Watch() {
    if (watch_) return *watch_;
    HidBackend& device = DeviceBackend();
    std::unique_ptr<HidChangeSource> source;
    if (emulators_) {
        source = emulators_->ChangeSource();
    } else if (replay_) {
        source = std::make_unique<InProcessChangeSource>();
    } else {
        source = MakeSystemChangeSource();
    }
    watch_ = std::make_unique<DeviceWatch>(device, std::move(source));
    return *watch_;
}

HidBackend& DeviceAccess::DeviceBackend() {
    if (traceError_) throw *traceError_;
    HidBackend* device = nullptr;
    if (replay_) {
        device = replay_.get();
    } else if (!options_.emulators.empty()) {
        if (!emulators_) {
            // The emulated devices' own clock (for a memory made new) is not the program's,
            // whose readings a trace keeps.
            emulators_ = std::make_unique<EmulatorBus>(options_.emulators, clock_);
            const auto latency = options_.emulatorLatency.value_or(std::chrono::milliseconds(0));
            for (std::size_t i = 0; i < emulators_->Size(); ++i) emulators_->Device(i).SetLatency(latency);
        }
        device = emulators_.get();
    } else {
        if (!usb_) usb_ = std::make_unique<HidapiBackend>();
        device = usb_.get();
    }
    return *device;
}

std::optional<UserText> DeviceAccess::TakeSaveError() {
    std::optional<UserText> error = emulators_ ? emulators_->TakeSaveError() : std::nullopt;
    if (trace_) {
        std::optional<UserText> traceError = trace_->TakeError();
        if (!error) error = std::move(traceError);
    }
    return error;
}

}  // namespace nimbo
