// nimbo-emulator: a virtual Nimbo on the kernel's HID bus, answering with the same device
// logic as the configurator's built-in emulated device and keeping its memory in files.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "emulation/FileBackedNimbo.h"
#include "emulation/uhid/EmulatorOptions.h"
#include "emulation/uhid/HostReports.h"
#include "emulation/uhid/NimboDescriptor.h"
#include "emulation/uhid/Privileges.h"
#include "emulation/uhid/SignalWatch.h"
#include "emulation/uhid/UhidDevice.h"
#include "image/ConfigImage.h"
#include "seams/Clock.h"
#include "seams/Dialogs.h"
#include "trace/TraceWriter.h"

namespace {

using namespace nimbo;
using namespace nimbo::emulator;

constexpr int kExitSuccess = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Goes to stderr, which leaves stdout to the --help text alone.
void Say(const std::string& text) { std::cerr << "nimbo-emulator: " << text << std::endl; }

// The in-process emulated device saves its memory when its last handle closes; holding
// one of its handles exactly while the host holds the hidraw node gives the same moments.
class HostSession {
public:
    // `memory` must outlive the session, because the destructor still saves through it.
    explicit HostSession(FileBackedNimbo& memory) : memory_(memory) {}
    ~HostSession() { End(); }
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    void Begin() {
        // A second Begin keeps the handle already held, so one End is enough to close it.
        if (!handle_) handle_ = memory_.Backend().Open(EmulatedHidBackend::kDevicePath, HidAccess::Read);
    }
    void End() {
        // Makes End repeatable: after a close or an unplug has ended the session, the destructor
        // finds no handle and does nothing.
        if (!handle_) return;
        handle_.reset();
        // The save happens while the handle closes, so its error can be fetched only after the
        // reset.
        if (auto error = memory_.TakeSaveError()) Say(error->Bytes());
    }

private:
    FileBackedNimbo& memory_;
    std::unique_ptr<HidHandle> handle_;
};

// The reports on the bus from the device's side, when --trace asks for them: what the host
// wrote ("> ") and what the device sent back ("< "), written out whenever the host lets
// go of the device and when the emulator ends.
class BusTrace {
public:
    explicit BusTrace(const EmulatorOptions& options) {
        // Without --trace writer_ stays null, and Add and Flush then return at once, so callers
        // need not ask whether tracing is on.
        if (!options.trace) return;
        writer_ = std::make_unique<TraceWriter>(
            *options.trace, "nimbo-emulator (" + std::string(kApplicationTitle) + " " + std::string(CONFIG_VERSION) + ")");
        writer_->SetDevice(HidInterface("uhid:" + options.uhidNode, kNimboVendorId, kNimboProductId, options.serial), true);
    }
    ~BusTrace() { Flush(); }
    BusTrace(const BusTrace&) = delete;
    BusTrace& operator=(const BusTrace&) = delete;

    void HostWrote(const std::vector<std::uint8_t>& data) {
        // Nothing, or more than a report, is no report of this device; the log says so.
        if (data.empty() || data.size() > kHidReportSize) return;
        Add(TraceEntry::Kind::Sent, data);
    }
    void DeviceSent(const std::vector<std::uint8_t>& reply) {
        // The host side puts the report ID before the device's bytes.
        std::vector<std::uint8_t> report{0};
        // A short reply keeps its length: 16 bytes from the device become 17 in the trace. The
        // limit holds the entry to one full report.
        report.insert(report.end(), reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(std::min(reply.size(), kDeviceReportSize)));
        Add(TraceEntry::Kind::Received, report);
    }
    void Unplugged() { Add(TraceEntry::Kind::Unplugged, {}); }
    void Flush() {
        if (!writer_) return;
        writer_->Flush();
        if (auto error = writer_->TakeError()) Say(error->Bytes() + ": " + error->reason);
    }

private:
    void Add(TraceEntry::Kind kind, std::vector<std::uint8_t> bytes) {
        if (!writer_) return;
        TraceEntry e;
        // Stamped when the entry is added, so a reply carries the time just after it was sent.
        e.micros = writer_->Now();
        e.kind = kind;
        e.bytes = std::move(bytes);
        writer_->Add(e);
    }

    std::unique_ptr<TraceWriter> writer_;
};

// Runs the device until a stop signal or the --unplug request; errors leave as exceptions. The
// order of the locals matters, since they are destroyed in reverse: the session closes its handle
// while the memory still exists, the device then leaves the bus, the trace is flushed, and the
// signals are unblocked last.
int Serve(const EmulatorOptions& options) {
    SignalWatch signals;
    BusTrace trace(options);
    UhidDevice device(options.uhidNode);
    // Sits after the opening of the node, which may need root, and before FileBackedNimbo, so that
    // the memory files are handled with the user's rights.
    if (auto who = DropSudoPrivileges()) Say(*who);

    SystemClock clock;
    FileBackedNimbo memory(options.file, clock);
    // Set before the device is created, so the very first request already meets them.
    for (const FailureSwitch& fail : options.failures) memory.Fail(fail);
    HostReports reports(memory.Device(), {options.silent, options.unplug});
    HostSession session(memory);

    // From here on the host can open the device and write to it, so everything that answers has
    // been built beforehand.
    device.Create({kDeviceName, kNimboVendorId, kNimboProductId, kReportDescriptor, options.serial});
    Say("a virtual Nimbo (USB 0483:A049) is on the HID bus; its memory is kept in " + memory.File().string() +
        " and " + memory.FirmwareFile().string() + ". Ctrl+C unplugs it.");

    for (;;) {
        pollfd fds[2] = {{device.Fd(), POLLIN, 0}, {signals.Fd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("Waiting for the host failed.");
        }
        // Looked at before the device, so a steady flow of requests cannot hold up a stop.
        // Returning is enough to save and to leave the bus, as the destructors do both.
        if (fds[1].revents != 0) {
            Say("unplugged.");
            return kExitSuccess;
        }
        if (fds[0].revents == 0) continue;
        // Takes one event per turn; if more are pending, the next poll returns at once.
        const UhidEvent event = device.ReadEvent();
        switch (event.kind) {
        case UhidEvent::Kind::Opened: session.Begin(); break;
        case UhidEvent::Kind::Closed:
            session.End();
            trace.Flush();
            break;
        case UhidEvent::Kind::Other: break;
        case UhidEvent::Kind::Output: {
            // Comes before Take, so the trace shows a request ahead of its reply and also holds
            // the one that triggers --unplug.
            trace.HostWrote(event.data);
            const HostReportOutcome outcome = reports.Take(event.data);
            switch (outcome.kind) {
            case HostReportOutcome::Kind::Reply:
                // Sent first and traced second: if sending throws, the trace does not claim a
                // reply that never left.
                device.SendInput(outcome.reply);
                trace.DeviceSent(outcome.reply);
                break;
            case HostReportOutcome::Kind::NoReply: break;
            case HostReportOutcome::Kind::Ignored:
                Say("ignored an output report of " + std::to_string(event.data.size()) +
                    " bytes (expected the report ID 0 and 64 bytes).");
                break;
            case HostReportOutcome::Kind::Unplug:
                // The loop ends here and will read no further close event, so the session is ended
                // by hand and a save error is told before the closing line. The trace is flushed
                // by its destructor.
                trace.Unplugged();
                device.Destroy();
                session.End();
                Say("left the bus at the request for " + options.unplugText + ", as --unplug asked.");
                return kExitSuccess;
            }
            break;
        }
        }
    }
}

int Main(const std::vector<std::string>& args) {
    EmulatorOptions options;
    try {
        options = ParseEmulatorOptions(args);
    } catch (const UsageError& e) {
        std::cerr << "nimbo-emulator: " << e.what() << "\n\n" << EmulatorUsageText();
        return kExitUsage;
    }
    if (options.help) {
        std::cout << EmulatorUsageText();
        return kExitSuccess;
    }
    // Stands outside the try block, so failures while serving reach main and give status 1.
    return Serve(options);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Main(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UserTextError& e) {
        std::cerr << "nimbo-emulator: " << e.what() << '\n';
        if (!e.text().reason.empty()) std::cerr << e.text().reason << '\n';
    } catch (const std::exception& e) {
        std::cerr << "nimbo-emulator: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "nimbo-emulator: unexpected error\n";
    }
    // Reached only from the handlers above, whichever of them caught the error.
    return kExitFailed;
}
