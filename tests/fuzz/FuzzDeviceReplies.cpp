// A device that answers badly: Read config, Write config, Upload firmware and the version
// query run through the Configurator against a scripted bus, where the input decides what
// becomes of the reply to each request.
//
// Input: byte 0 the operation, byte 1 the bus (bit 0 no device, bit 1 the write opening
// refused, bit 2 the read opening refused, bit 3 another HID device listed first), bytes
// 2-3 the firmware file's size, bytes 4-7 the firmware version; then one fate per request:
// answer, stay silent, answer twice, flip a byte (two more bytes: where, and with what),
// cut the reply short (one more byte: its length), unplug, or answer too late for the
// wait. Requests beyond the input are answered.
//
// Invariants: no operation sends more requests than it has pages; every handle is closed
// at the end; a Read config that does not log success changes no setting, one that does
// holds exactly the device's memory; Write config never touches the pages after the one
// that failed, and its success means the device holds the image; a firmware upload's
// success means the device holds the file; a version shown is the device's version; the
// reason beneath a failed page's line, and the reason a failed version query gives, name
// what became of that exchange's request.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "device/ConfigTransfer.h"
#include "device/DeviceLink.h"
#include "device/HidBackend.h"
#include "emulation/NimboDeviceLogic.h"
#include "device/PageLoop.h"
#include "device/ReportProtocol.h"
#include "firmware/FirmwareFile.h"
#include "session/FirmwareUpload.h"
#include "image/ConfigImage.h"
#include "image/Pack.h"
#include "seams/OperationLog.h"
#include "session/Configurator.h"
#include "support/ScriptedDialogs.h"

namespace nimbo::fuzz {

namespace {

const FixedClock kClock{UtcTime{2011, 5, 6, 7, 8, 9}, 1300000000};
constexpr const char* kPath = "scripted:nimbo";

enum class Operation { ReadConfig, WriteConfig, UploadFirmware, Version };
enum class Fate { Answer, Silent, Twice, Flip, Short, Unplug, Late };

// The input, consumed from the front; zero bytes once it runs out.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    bool Empty() const { return at_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The bus and the device on it. The device carries out each request it receives; the
// script decides what happens to its reply on the way back.
class ScriptedBus final : public HidBackend {
public:
    ScriptedBus(NimboDeviceLogic& device, Input& script) : device_(device), script_(script) {}

    bool absent = false;
    bool refuseWrite = false;
    bool refuseRead = false;
    bool otherFirst = false;

    int openHandles = 0;
    // The version reply carries no checksum: a byte flipped in it is shown as it came.
    bool versionFlipped = false;
    std::map<std::uint8_t, std::size_t> requests;  // by command, every request written
    std::size_t sent = 0;                          // every request written
    Fate lastFate = Fate::Answer;                  // what became of the last one
    std::size_t lastShortSize = 0;                 // its reply's length, when cut short

    std::vector<HidInterface> Enumerate() override {
        std::vector<HidInterface> list;
        if (otherFirst) list.push_back({"scripted:other", kNimboVendorId, 0x5740});
        if (!absent && !unplugged_) list.push_back({kPath, kNimboVendorId, kNimboProductId});
        return list;
    }

    std::unique_ptr<HidHandle> Open(const std::string& path, HidAccess access) override {
        if (path != kPath || absent || unplugged_) return nullptr;
        if (access == HidAccess::Write ? refuseWrite : refuseRead) return nullptr;
        if (access == HidAccess::Read) {
            queue_.clear();
            late_.clear();
        }
        ++openHandles;
        return std::make_unique<Handle>(*this, access);
    }

private:
    class Handle final : public HidHandle {
    public:
        Handle(ScriptedBus& bus, HidAccess access) : bus_(bus), access_(access) {}
        ~Handle() override { --bus_.openHandles; }
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        int Write(const HidReport& report) override { return access_ == HidAccess::Write ? bus_.Send(report) : -1; }
        int Read(HidReport& report, std::chrono::milliseconds) override {
            return access_ == HidAccess::Read ? bus_.Receive(report) : -1;
        }

    private:
        ScriptedBus& bus_;
        HidAccess access_;
    };

    Fate NextFate() {
        switch (script_.Byte() % 8) {
            case 1: return Fate::Silent;
            case 2: return Fate::Twice;
            case 3: return Fate::Flip;
            case 4: return Fate::Short;
            case 5: return Fate::Unplug;
            case 6: return Fate::Late;
            default: return Fate::Answer;
        }
    }

    int Send(const HidReport& report) {
        if (unplugged_) return -1;
        ++requests[report[report::kCommand]];
        ++sent;
        const Fate fate = NextFate();
        lastFate = fate;
        if (fate == Fate::Unplug) {
            unplugged_ = true;
            queue_.clear();
            late_.clear();
            return -1;
        }
        std::array<std::uint8_t, kDeviceReportSize> request{};
        std::copy(report.begin() + 1, report.end(), request.begin());
        std::optional<DeviceReply> reply = device_.Answer(request);
        if (!reply) return static_cast<int>(kHidReportSize);
        switch (fate) {
            case Fate::Silent: break;
            case Fate::Twice:
                queue_.push_back(*reply);
                queue_.push_back(*reply);
                break;
            case Fate::Flip: {
                const std::size_t at = script_.Byte() % kDeviceReportSize;
                const std::uint8_t mask = script_.Byte();
                reply->bytes[at] ^= mask == 0 ? std::uint8_t{1} : mask;
                if (report[report::kCommand] == CMD_FIRMWARE_VERSION) versionFlipped = true;
                queue_.push_back(*reply);
                break;
            }
            case Fate::Short:
                reply->size = script_.Byte() % kDeviceReportSize;
                lastShortSize = reply->size;
                queue_.push_back(*reply);
                break;
            case Fate::Late: late_.push_back(*reply); break;
            default: queue_.push_back(*reply); break;
        }
        return static_cast<int>(kHidReportSize);
    }

    // Never waits: a reply that is not there now is a reply that did not come in time.
    int Receive(HidReport& report) {
        if (unplugged_) return -1;
        if (queue_.empty()) {
            // What came too late for this wait is there for the next one.
            queue_.insert(queue_.end(), late_.begin(), late_.end());
            late_.clear();
            return 0;
        }
        const DeviceReply reply = queue_.front();
        queue_.pop_front();
        report.fill(0);
        std::copy_n(reply.bytes.begin(), reply.size, report.begin() + 1);
        return static_cast<int>(reply.size + 1);
    }

    NimboDeviceLogic& device_;
    Input& script_;
    bool unplugged_ = false;
    std::deque<DeviceReply> queue_;
    std::deque<DeviceReply> late_;
};

// The log, noting what had become of the last request when a page's error line came.
class WatchedLog final : public MemoryOperationLog {
public:
    struct Failure {
        std::size_t line;    // the error line's index
        bool requestSent;    // whether the failed exchange wrote its request
        Fate fate;           // what became of it
        std::size_t shortSize;
    };

    explicit WatchedLog(const ScriptedBus& bus) : bus_(bus) {}

    void AddLogLine(const UserText& line) override {
        const std::string text = line.Bytes();
        if (!failure && (text.starts_with(kPageReadErrorText) || text.starts_with(kPageWriteErrorText))) {
            failure = Failure{lines.size(), bus_.sent != sentBefore_, bus_.lastFate, bus_.lastShortSize};
        }
        sentBefore_ = bus_.sent;
        MemoryOperationLog::AddLogLine(line);
    }

    std::optional<Failure> failure;

private:
    const ScriptedBus& bus_;
    std::size_t sentBefore_ = 0;
};

// Checks that `reason` names what became of the failed exchange's request.
void CheckReason(const std::string& reason, const WatchedLog::Failure& f, bool readRefused) {
    const auto fail = [&](const std::string& expected) {
        FUZZ_CHECK(false, "the reason '" + reason + "' does not say " + expected);
    };
    if (!f.requestSent) {
        if (reason != "The device could not be opened, so the request was not sent.") fail("that no handle could send");
        return;
    }
    switch (f.fate) {
        case Fate::Unplug:
            if (reason != "The request could not be sent to the device; it may have been unplugged.") fail("unplugged");
            return;
        default: break;
    }
    if (readRefused) {
        if (reason != "The request was sent, but the device could not be opened to read its reply.") fail("no reader");
        return;
    }
    switch (f.fate) {
        case Fate::Silent:
        case Fate::Late:
            if (reason != "The device did not answer within 3 s.") fail("that no reply came");
            break;
        case Fate::Short:
            if (reason != "The device's reply was too short: " + std::to_string(f.shortSize) + " of 64 bytes.") {
                fail("that the reply was " + std::to_string(f.shortSize) + " bytes");
            }
            break;
        case Fate::Flip:
            if (!reason.starts_with("The device's reply answered another command (") &&
                !reason.starts_with("The page's checksum did not match its data: ")) {
                fail("that the reply was changed");
            }
            break;
        default: fail("anything: the reply came whole"); break;
    }
}

bool Logged(const MemoryOperationLog& log, std::string_view line) {
    return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
}

// The 0-based page whose write failed, when one did.
std::optional<std::size_t> FailedPage(const MemoryOperationLog& log, std::size_t total) {
    for (std::size_t n = 1; n <= total; ++n) {
        if (Logged(log, PageLine(kPageWriteErrorText, n, total))) return n - 1;
    }
    return std::nullopt;
}

const ConfigImage& FactoryImage() {
    static const ConfigImage image = [] {
        MemoryFieldSet fields(kClock);
        test::ScriptedDialogs dialogs;
        ConfigImage packed;
        if (!PackConfigImage(fields, packed, dialogs, kClock)) std::abort();
        return packed;
    }();
    return image;
}

std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> span) { return {span.begin(), span.end()}; }

std::size_t Requests(const ScriptedBus& bus, std::uint8_t command) {
    const auto it = bus.requests.find(command);
    return it == bus.requests.end() ? 0 : it->second;
}

void CheckOnlyRequests(const ScriptedBus& bus, std::initializer_list<std::pair<std::uint8_t, std::size_t>> allowed) {
    std::size_t counted = 0;
    for (const auto& [command, most] : allowed) {
        const std::size_t sent = Requests(bus, command);
        FUZZ_CHECK(sent <= most, "command " + std::to_string(command) + " sent " + std::to_string(sent) +
                                     " times, its pages are " + std::to_string(most));
        counted += sent;
    }
    std::size_t all = 0;
    for (const auto& entry : bus.requests) all += entry.second;
    FUZZ_CHECK(all == counted, "the operation sent a request of another command");
}

void CheckVersionShown(const ScriptedBus& bus, const test::ScriptedDialogs& dialogs, std::uint32_t version) {
    if (bus.versionFlipped) return;
    for (const test::Shown& shown : dialogs.shown) {
        if (shown.kind != "message") continue;
        FUZZ_CHECK(shown.text == FirmwareVersionText(version),
                   "the version shown is '" + shown.text + "', the device has " + FirmwareVersionText(version));
    }
}

}  // namespace

}  // namespace nimbo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nimbo;
    using namespace nimbo::fuzz;
    Input input(data, size);
    const auto operation = static_cast<Operation>(input.Byte() % 4);
    const std::uint8_t busFlags = input.Byte();
    const std::size_t firmwareSize = (input.Byte() | std::size_t{input.Byte()} << 8) % (kMaxFirmwareSize + 33);
    std::uint32_t version = 0;
    for (int i = 0; i < 4; ++i) version |= std::uint32_t{input.Byte()} << (8 * i);

    NimboDeviceLogic device;
    device.SetFirmwareVersion(version);
    std::copy_n(FactoryImage().Bytes().begin(), ConfigImage::kSize, device.ConfigMemory().begin());
    const std::vector<std::uint8_t> memoryBefore = Bytes(device.ConfigMemory());

    ScriptedBus bus(device, input);
    bus.absent = (busFlags & 1) != 0;
    bus.refuseWrite = (busFlags & 2) != 0;
    bus.refuseRead = (busFlags & 4) != 0;
    bus.otherFirst = (busFlags & 8) != 0;

    MemoryFieldSet fields(kClock);
    const MemoryFieldSet fresh = fields;
    WatchedLog log(bus);
    test::ScriptedDialogs dialogs;
    Configurator configurator(fields, log, dialogs, bus, kClock);
    // The operation's own exchanges: a backup would be kept in the user's folder at every run.
    configurator.SetBackupPolicy({.take = false, .folder = {}, .clock = nullptr, .refusal = {}});

    switch (operation) {
        case Operation::ReadConfig: {
            const bool done = configurator.ReadConfig();
            CheckOnlyRequests(bus, {{CMD_READ_CONFIG_PAGE, ConfigImage::kPageCount}, {CMD_FIRMWARE_VERSION, 1}});
            const bool read = Logged(log, kEepromReadSuccessLine);
            FUZZ_CHECK(read || !done, "Read config gave true without reading");
            if (read) {
                FUZZ_CHECK(Bytes(configurator.ReadImage().Bytes()) == memoryBefore,
                           "Read config logged success with an image the device does not hold");
            } else {
                FUZZ_CHECK(FirstDifference(fields, fresh).empty(), "a failed read changed " + FirstDifference(fields, fresh));
            }
            FUZZ_CHECK(Bytes(device.ConfigMemory()) == memoryBefore, "Read config changed the device");
            CheckVersionShown(bus, dialogs, version);
            break;
        }
        case Operation::WriteConfig: {
            const bool done = configurator.WriteConfig();
            CheckOnlyRequests(bus, {{CMD_WRITE_CONFIG_PAGE, ConfigImage::kPageCount}});
            const bool written = Logged(log, kEepromWriteSuccessLine);
            FUZZ_CHECK(written == done, "Write config's result and its log disagree");
            const std::vector<std::uint8_t> memory = Bytes(device.ConfigMemory());
            if (written) {
                FUZZ_CHECK(memory == Bytes(configurator.WriteImage().Bytes()), "the device does not hold what was written");
            } else {
                // Nothing after the failed page was sent; without a failed page nothing was.
                const auto failed = FailedPage(log, ConfigImage::kPageCount);
                const auto untouched = static_cast<std::ptrdiff_t>(failed ? (*failed + 1) * kPageBytes : 0);
                FUZZ_CHECK(std::equal(memory.begin() + untouched, memory.end(), memoryBefore.begin() + untouched),
                           "Write config changed pages it never reached");
            }
            break;
        }
        case Operation::UploadFirmware: {
            std::vector<std::uint8_t> file(firmwareSize);
            for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 7 + (i >> 5));
            const auto path = ScratchFolder() / "firmware.bin";
            WriteBytes(path, file.data(), file.size());
            dialogs.QueueFile(path.string());
            const bool done = configurator.UploadFirmware();
            const std::size_t pages = (file.size() + kPageBytes - 1) / kPageBytes;
            CheckOnlyRequests(bus, {{CMD_WRITE_FIRMWARE_PAGE, file.size() > kMaxFirmwareSize ? 0 : pages}});
            FUZZ_CHECK(done == Logged(log, kFirmwareSuccessLine), "Upload firmware's result and its log disagree");
            if (done) {
                std::vector<std::uint8_t> padded = file;
                padded.resize(pages * kPageBytes, 0);
                FUZZ_CHECK(device.FirmwareMemory() == padded, "the device does not hold the firmware file");
            }
            break;
        }
        case Operation::Version: {
            DeviceLink link;
            bool shown = false;
            {
                DeviceLinkCloser closer(link);
                const std::size_t sentBefore = bus.sent;
                if (FindDevice(link, bus, log)) {
                    const auto answer = ShowFirmwareVersion(link, dialogs);
                    shown = static_cast<bool>(answer);
                    if (!answer) {
                        CheckReason(answer.Failure().text,
                                    {0, bus.sent != sentBefore, bus.lastFate, bus.lastShortSize}, bus.refuseRead);
                    }
                }
            }
            CheckOnlyRequests(bus, {{CMD_FIRMWARE_VERSION, 1}});
            FUZZ_CHECK(shown == (dialogs.shown.size() == 1), "the version dialog and the result disagree");
            CheckVersionShown(bus, dialogs, version);
            break;
        }
    }
    if (log.failure) {
        FUZZ_CHECK(log.failure->line + 1 < log.lines.size(), "no reason beneath " + log.lines[log.failure->line]);
        CheckReason(log.lines[log.failure->line + 1], *log.failure, bus.refuseRead);
    }
    FUZZ_CHECK(bus.openHandles == 0, std::to_string(bus.openHandles) + " handles left open");
    return 0;
}
