// The device the operations talk to, made from the device options: the emulated devices
// kept in files, a trace replayed, or the USB devices through hidapi; recorded into a
// trace when one is asked for. Nothing is opened or created before the first operation
// asks, but the trace: it is created, or read for a replay, at once, so that the clock
// of the program can be the trace's from the start.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "device/DeviceLink.h"
#include "device/DeviceWatch.h"
#include "device/HidBackend.h"
#include "seams/Clock.h"
#include "seams/UserText.h"
#include "session/DeviceOptions.h"

namespace nimbo {

class EmulatorBus;
class RecordingBackend;
class RecordingClock;
class ReplayBackend;
class TraceWriter;

class DeviceAccess {
public:
    // `program` names the program in a trace's header.
    DeviceAccess(DeviceOptions options, const Clock& clock, std::string program = {});
    // Writes the rest of the trace.
    ~DeviceAccess();
    DeviceAccess(const DeviceAccess&) = delete;
    DeviceAccess& operator=(const DeviceAccess&) = delete;

    // Throws EmulatorFileError for an emulator file that cannot serve, std::runtime_error
    // when hidapi cannot start, UserTextError when the trace to record could not be
    // created or the trace to replay could not be read (every time it is asked).
    HidBackend& Backend();

    // The devices as they come and go, made on the first call: the emulated devices' bus
    // (whose devices tests plug and unplug), the USB devices through the platform's
    // notifications, or a replayed trace's device, which never goes. Its listings are not
    // recorded in a trace. Throws as Backend() does, and std::runtime_error when the
    // platform will not notify.
    DeviceWatch& Watch();

    // The emulated devices of --emulator; null before the first Backend() or Watch(), and
    // without --emulator.
    EmulatorBus* Emulators() { return emulators_.get(); }

    // The clock the program's operations read: the one given; the trace's when a trace
    // is replayed; each reading noted in the trace when one is recorded.
    const Clock& ProgramClock() const;

    const DeviceOptions& Options() const { return options_; }

    // Points a link at the chosen device; without --device or --serial, the first search
    // that finds several Nimbos says which one it took.
    void Aim(DeviceLink& link) const {
        link.devicePath = options_.devicePath;
        link.serialNumber = options_.serialNumber;
        link.announceChoice = !options_.devicePath && !options_.serialNumber;
    }

    // Where the replayed device says that a request differed from its trace; by default
    // a line on standard error.
    void SetReplayNotice(std::function<void(const std::string&)> notice) { replayNotice_ = std::move(notice); }

    // The emulated devices keep their memory in their files when the device is closed,
    // and the trace is written at the end of each operation; a save that failed there is
    // handed out once here.
    std::optional<UserText> TakeSaveError();

private:
    HidBackend& DeviceBackend();

    DeviceOptions options_;
    const Clock& clock_;
    std::unique_ptr<ReplayBackend> replay_;
    std::unique_ptr<TraceWriter> trace_;
    std::unique_ptr<RecordingClock> recordingClock_;
    std::unique_ptr<EmulatorBus> emulators_;
    std::unique_ptr<HidBackend> usb_;
    std::unique_ptr<RecordingBackend> recording_;
    // Before the bus goes, which calls the watch's source.
    std::unique_ptr<DeviceWatch> watch_;
    std::optional<UserTextError> traceError_;
    std::function<void(const std::string&)> replayNotice_;
};

}  // namespace nimbo
