// Recording and replaying, through the Configurator that both programs drive: every
// operation against the emulated device, healthy and with each way it or the bus can fail,
// is recorded and then replayed, and the replay must leave the user with exactly what the
// recording did (the log, the boxes, the settings, the images). Then what a replay does
// when the program sends something else, the trace's clock, the replay's timing, a trace
// made from the device's side, and the redacted copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "configfile/ConfigFileImport.h"
#include "emulation/EmulatedHidBackend.h"
#include "emulation/NimboDeviceLogic.h"
#include "fields/FieldTable.h"
#include "image/ImageLayout.h"
#include "image/Pack.h"
#include "image/WriteId.h"
#include "seams/Bytes.h"
#include "session/Configurator.h"
#include "support/ScriptedDialogs.h"
#include "trace/RecordingBackend.h"
#include "trace/ReplayBackend.h"
#include "trace/TraceRedaction.h"
#include "trace/TraceWriter.h"

namespace nimbo {
namespace {

namespace fs = std::filesystem;
using Kind = TraceEntry::Kind;

const FixedClock kClock({2026, 12, 16, 1, 2, 3}, 1'797'382'923);

enum class Op { ReadConfig, WriteConfig, WriteAndVerify, UploadFirmware, Version };

enum class Fault {
    None,
    NoAnswer,
    WrongEcho,
    BadChecksum,
    ShortReply,
    DuplicatedReply,
    UnaskedReport,
    Unplugged,
    StoredWrong,
    WriteOpenRefused,
    ReadOpenRefused,
    NoAccess,
    Absent,
};

const char* OpName(Op op) {
    switch (op) {
        case Op::ReadConfig: return "Read config";
        case Op::WriteConfig: return "Write config";
        case Op::WriteAndVerify: return "Write config and verify";
        case Op::UploadFirmware: return "Upload firmware";
        case Op::Version: return "firmware version";
    }
    return "";
}

std::uint8_t CommandOf(Op op) {
    switch (op) {
        case Op::ReadConfig: return CMD_READ_CONFIG_PAGE;
        case Op::WriteConfig:
        case Op::WriteAndVerify: return CMD_WRITE_CONFIG_PAGE;
        case Op::UploadFirmware: return CMD_WRITE_FIRMWARE_PAGE;
        case Op::Version: return CMD_FIRMWARE_VERSION;
    }
    return 0;
}

// A private folder for the trace files of this process, removed at its end.
const fs::path& Folder() {
    struct Scratch {
        Scratch() {
            const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
            path = fs::temp_directory_path() / ("nimbo-trace-" + std::to_string(now));
            fs::create_directories(path);
        }
        ~Scratch() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
        fs::path path;
    };
    static const Scratch scratch;
    return scratch.path;
}

fs::path FirmwareFile() {
    const fs::path path = Folder() / "firmware.bin";
    if (!fs::exists(path)) {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 50 * 32 + 7; ++i) out.put(static_cast<char>(i * 7 + 1));
    }
    return path;
}

// The device's settings: passwords of every length the layout holds somewhere, and one
// that spans two pages.
const std::pair<FieldId, const char*> kPasswords[] = {
    {FieldId::Aprsis_pass, "12345"},
    {FieldId::telnet_password, "s3cret"},
    {FieldId::WU_password, "a-long-password-over-two"},
};

ConfigImage DeviceImage() {
    MemoryFieldSet settings(kClock);
    settings.SetText(FieldId::Callsign, "SP9DEV");
    settings.SetText(FieldId::Beacon8_msg, "last page of the image");
    for (const auto& [field, password] : kPasswords) settings.SetText(field, password);
    ConfigImage image;
    test::ScriptedDialogs quiet;
    EXPECT_TRUE(PackConfigImage(settings, image, quiet, kClock));
    return image;
}

std::vector<std::string> Snapshot(const FieldSet& fields) {
    std::vector<std::string> values;
    for (const FieldDef& def : kFieldTable) {
        values.push_back(std::string(def.name) + "=" +
                         (def.kind == FieldKind::Choice     ? std::to_string(fields.ItemIndex(def.id))
                          : def.kind == FieldKind::CheckBox ? std::to_string(fields.Checked(def.id))
                                                            : fields.Text(def.id)));
    }
    return values;
}

// What an operation leaves the user with.
struct Result {
    bool done = false;
    std::vector<std::string> log;
    std::vector<std::string> shown;  // each box: kind, text and reason
    std::vector<std::string> fields;
    ConfigImage readImage;
    ConfigImage writeImage;

    friend bool operator==(const Result&, const Result&) = default;
};

std::string Describe(const Result& r) {
    std::string text = std::string("done: ") + (r.done ? "yes" : "no") + "\nlog:\n";
    for (const std::string& line : r.log) text += "  " + line + "\n";
    for (const std::string& box : r.shown) text += "box: " + box + "\n";
    return text;
}

// Runs `op` over `backend` as both programs do, with `settings` changed before it.
Result RunOp(Op op, HidBackend& backend, const Clock& clock,
             const std::function<void(FieldSet&)>& settings = [](FieldSet&) {}) {
    MemoryFieldSet fields(clock);
    MemoryOperationLog log;
    test::ScriptedDialogs dialogs;
    dialogs.QueueFile(FirmwareFile().string());
    Configurator configurator(fields, log, dialogs, backend, clock);
    // The operations' own exchanges, as the fixtures were recorded: the backup before a
    // write is recorded and replayed in the window's and nimbo-cli's trace tests.
    configurator.SetBackupPolicy({.take = false, .folder = {}, .clock = nullptr, .refusal = {}});
    settings(fields);
    Result r;
    switch (op) {
        case Op::ReadConfig: r.done = configurator.ReadConfig().unpacked; break;
        case Op::WriteConfig: r.done = configurator.WriteConfig(); break;
        case Op::WriteAndVerify:
            r.done = configurator.WriteConfig() && configurator.VerifyWrite().outcome == VerifyOutcome::Same;
            break;
        case Op::UploadFirmware: r.done = configurator.UploadFirmware(); break;
        case Op::Version: r.done = configurator.AskFirmwareVersion().version.has_value(); break;
    }
    r.log = log.lines;
    for (const test::Shown& s : dialogs.shown) r.shown.push_back(s.kind + ": " + s.text + " / " + s.reason);
    r.fields = Snapshot(fields);
    r.readImage = configurator.ReadImage();
    r.writeImage = configurator.WriteImage();
    return r;
}

// The emulated device with one fault, at the page `page` of the operation.
struct Rig {
    Rig(Op op, Fault fault, std::uint16_t page) {
        const ConfigImage image = DeviceImage();
        std::copy(image.Bytes().begin(), image.Bytes().end(), device.ConfigMemory().begin());
        backend.UseVirtualTime();
        const std::uint8_t command = op == Op::WriteAndVerify && fault == Fault::BadChecksum ? CMD_READ_CONFIG_PAGE
                                                                                              : CommandOf(op);
        switch (fault) {
            case Fault::None: break;
            case Fault::NoAnswer: device.FailPage(command, page, PageFault::NoReply); break;
            case Fault::WrongEcho: device.FailPage(command, page, PageFault::WrongEcho); break;
            case Fault::BadChecksum: device.FailPage(command, page, PageFault::BadChecksum); break;
            case Fault::ShortReply: device.FailPage(command, page, PageFault::ShortReport); break;
            case Fault::DuplicatedReply: backend.FailOnBus(command, page, BusFault::DuplicateReply); break;
            case Fault::UnaskedReport: {
                DeviceReply stale;
                stale.bytes[0] = command;
                backend.SendUnasked(page, stale);
                break;
            }
            case Fault::Unplugged: backend.FailOnBus(command, page, BusFault::Unplug); break;
            case Fault::StoredWrong: device.FailPage(CMD_WRITE_CONFIG_PAGE, page, PageFault::StoredWrong); break;
            case Fault::WriteOpenRefused: backend.RefuseOpen(HidAccess::Write); break;
            case Fault::ReadOpenRefused: backend.RefuseOpen(HidAccess::Read); break;
            case Fault::NoAccess: backend.SetNoAccess(true); break;
            case Fault::Absent: backend.SetPresent(false); break;
        }
    }
    NimboDeviceLogic device;
    EmulatedHidBackend backend{device};
};

// Records `op` against `backend` into `path`, the clock's readings too.
Result Record(Op op, HidBackend& backend, const fs::path& path,
              const std::function<void(FieldSet&)>& settings = [](FieldSet&) {}) {
    TraceWriter writer(path.string(), "trace_tests");
    RecordingBackend recording(backend, writer);
    RecordingClock clock(kClock, writer);
    return RunOp(op, recording, clock, settings);
}

struct Replayed {
    Result result;
    std::vector<std::string> notices;
};

Replayed Replay(Op op, Trace trace, const std::function<void(FieldSet&)>& settings = [](FieldSet&) {},
                std::optional<std::chrono::milliseconds> latency = std::chrono::milliseconds(0)) {
    Replayed out;
    ReplayBackend replay(std::move(trace), latency, [&](const std::string& text) { out.notices.push_back(text); });
    out.result = RunOp(op, replay, replay.TraceClock(), settings);
    return out;
}

struct Case {
    Op op;
    Fault fault;
    std::uint16_t page;
};

std::string Name(const Case& c) { return std::string(OpName(c.op)) + ", fault " + std::to_string(static_cast<int>(c.fault)) + " at " + std::to_string(c.page); }

TEST(TraceReplay, EveryOperationWithEveryFaultReplaysToWhatItWasRecordedWith) {
    std::vector<Case> cases;
    for (Op op : {Op::ReadConfig, Op::WriteConfig, Op::UploadFirmware}) {
        for (Fault fault : {Fault::None, Fault::NoAnswer, Fault::WrongEcho, Fault::ShortReply, Fault::DuplicatedReply,
                            Fault::UnaskedReport, Fault::Unplugged, Fault::WriteOpenRefused, Fault::ReadOpenRefused,
                            Fault::NoAccess, Fault::Absent}) {
            cases.push_back({op, fault, 5});
        }
    }
    cases.push_back({Op::ReadConfig, Fault::BadChecksum, 3});
    cases.push_back({Op::ReadConfig, Fault::DuplicatedReply, 63});
    cases.push_back({Op::WriteAndVerify, Fault::None, 0});
    cases.push_back({Op::WriteAndVerify, Fault::StoredWrong, 30});
    cases.push_back({Op::WriteAndVerify, Fault::BadChecksum, 31});
    cases.push_back({Op::Version, Fault::None, 0});
    cases.push_back({Op::Version, Fault::WrongEcho, 0});
    cases.push_back({Op::Version, Fault::NoAnswer, 0});

    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c));
        const fs::path path = Folder() / "case.trace";
        Rig rig(c.op, c.fault, c.page);
        const Result recorded = Record(c.op, rig.backend, path);
        const Replayed replayed = Replay(c.op, ReadTraceFile(path.string()));
        EXPECT_EQ(replayed.notices, std::vector<std::string>());
        EXPECT_TRUE(replayed.result == recorded) << "recorded:\n" << Describe(recorded) << "replayed:\n"
                                                 << Describe(replayed.result);
    }
}

// A write trace: the requests as the program made them, from its settings and its clock.
Trace WriteTrace(const std::function<void(FieldSet&)>& settings = [](FieldSet&) {}) {
    const fs::path path = Folder() / "write.trace";
    Rig rig(Op::WriteConfig, Fault::None, 0);
    EXPECT_TRUE(Record(Op::WriteConfig, rig.backend, path, settings).done);
    return ReadTraceFile(path.string());
}

TEST(TraceReplay, TheFirstRequestThatDiffersEndsTheReplayAndSaysWhichReportWasExpected) {
    // Page 8 holds the IP address; pages 0 to 7 and their replies are reports 1 to 16. The
    // sum of the bytes stays, and with it the image checksum in page 0.
    const Replayed replayed = Replay(Op::WriteConfig, WriteTrace(), [](FieldSet& f) {
        f.SetText(FieldId::Ipaddr0, "193");
        f.SetText(FieldId::Ipaddr1, "167");
    });
    EXPECT_EQ(replayed.notices,
              std::vector<std::string>{"The replayed device expected report 17 (write page 8) and was sent another."});
    EXPECT_FALSE(replayed.result.done);
    // The device fell silent, as a device that does not answer.
    const auto& log = replayed.result.log;
    const auto failed = std::find(log.begin(), log.end(), "Page write error: 9/64");
    ASSERT_NE(failed, log.end());
    ASSERT_NE(std::next(failed), log.end());
    EXPECT_EQ(*std::next(failed), "The device did not answer within 3 s.");

    // Another operation than the trace's.
    const Replayed other = Replay(Op::ReadConfig, WriteTrace());
    EXPECT_EQ(other.notices, std::vector<std::string>{"The replayed device expected report 1 (write page 0) and was sent another."});

    // More than the trace holds.
    Trace version;
    {
        const fs::path path = Folder() / "version.trace";
        Rig rig(Op::Version, Fault::None, 0);
        Record(Op::Version, rig.backend, path);
        version = ReadTraceFile(path.string());
    }
    std::vector<std::string> notices;
    ReplayBackend replay(version, std::chrono::milliseconds(0), [&](const std::string& text) { notices.push_back(text); });
    EXPECT_TRUE(RunOp(Op::Version, replay, replay.TraceClock()).done);
    EXPECT_FALSE(RunOp(Op::Version, replay, replay.TraceClock()).done);
    EXPECT_EQ(notices, std::vector<std::string>{"The replayed device expected no more reports after report 2 and was sent another."});
    Trace empty = version;
    empty.entries.clear();
    EXPECT_EQ(Replay(Op::Version, empty).notices,
              std::vector<std::string>{"The replayed device's trace holds no report, and it was sent one."});
}

TEST(TraceReplay, AWriteReplaysWithTheClockItRanWith) {
    const Trace trace = WriteTrace();
    const auto clockLines = std::count_if(trace.entries.begin(), trace.entries.end(), [](const TraceEntry& e) {
        return e.kind == Kind::ClockUtc || e.kind == Kind::ClockSeconds;
    });
    EXPECT_GE(clockLines, 2);
    // The pages carry the time and the write id of the recording, not of now.
    const Replayed replayed = Replay(Op::WriteConfig, trace);
    EXPECT_TRUE(replayed.notices.empty());
    EXPECT_TRUE(replayed.result.done);
    EXPECT_EQ(GetU16(replayed.result.writeImage.Bytes(), kWriteIdOffset), DrawWriteId(kClock.CalendarSeconds()));
}

TEST(TraceReplay, ATraceWithoutClockReadingsTakesTheSecondOfItsWriteId) {
    // As from the device's side: no clock lines; the header's date and the time of the
    // first page say when the write ran, its write id in which second.
    Trace trace = WriteTrace();
    std::erase_if(trace.entries, [](const TraceEntry& e) { return e.kind == Kind::ClockUtc || e.kind == Kind::ClockSeconds; });
    const auto firstPage = std::find_if(trace.entries.begin(), trace.entries.end(),
                                        [](const TraceEntry& e) { return e.kind == Kind::Sent; });
    ASSERT_NE(firstPage, trace.entries.end());
    for (const std::int64_t later : {0, 1, 9, 59}) {
        SCOPED_TRACE(later);
        trace.header.startMicros = (kClock.CalendarSeconds() + later) * 1'000'000 + 400'000 - firstPage->micros;
        const Replayed replayed = Replay(Op::WriteConfig, trace);
        EXPECT_TRUE(replayed.notices.empty()) << replayed.notices.front();
        EXPECT_TRUE(replayed.result.done);
    }
}

// The device's side of the bus, as nimbo-emulator records it: the requests that came in
// and the replies that went out, nothing of the host's listing, openings or waits.
Trace DeviceSide(const Trace& host) {
    Trace device = host;
    std::erase_if(device.entries, [](const TraceEntry& e) { return e.kind != Kind::Sent && e.kind != Kind::Received; });
    device.header.device = HidInterface("uhid:/dev/uhid", kNimboVendorId, kNimboProductId);
    return device;
}

TEST(TraceReplay, ATraceFromTheDevicesSideReplaysTheSameWay) {
    for (Fault fault : {Fault::None, Fault::DuplicatedReply, Fault::WrongEcho, Fault::ShortReply, Fault::NoAnswer}) {
        SCOPED_TRACE(static_cast<int>(fault));
        const fs::path path = Folder() / "host.trace";
        Rig rig(Op::ReadConfig, fault, 7);
        const Result recorded = Record(Op::ReadConfig, rig.backend, path);
        const Trace host = ReadTraceFile(path.string());
        Trace device = DeviceSide(host);
        // The clock as the device's side knows it: the trace's date.
        for (const TraceEntry& e : host.entries) {
            if (e.kind == Kind::ClockUtc || e.kind == Kind::ClockSeconds) device.entries.push_back(e);
        }
        const Replayed replayed = Replay(Op::ReadConfig, device);
        EXPECT_TRUE(replayed.notices.empty());
        EXPECT_EQ(replayed.result.log, recorded.log);
        EXPECT_EQ(replayed.result.fields, recorded.fields);
    }
}

TEST(TraceReplay, AReplyThatCameTooLateForItsWaitIsTooLateInTheReplay) {
    // From the device's side: the version's reply 3.5 s after its request, which the host
    // gave up on after 3 s; the next look before a request finds it and drops it.
    const fs::path path = Folder() / "late.trace";
    Rig rig(Op::Version, Fault::None, 0);
    Record(Op::Version, rig.backend, path);
    Trace trace = DeviceSide(ReadTraceFile(path.string()));
    ASSERT_EQ(trace.entries.size(), 2u);
    trace.entries[1].micros = trace.entries[0].micros + 3'500'000;
    const Replayed replayed = Replay(Op::Version, trace);
    EXPECT_FALSE(replayed.result.done);
    EXPECT_TRUE(replayed.notices.empty());
    trace.entries[1].micros = trace.entries[0].micros + 2'900'000;
    EXPECT_TRUE(Replay(Op::Version, trace).result.done);
}

TEST(TraceReplay, WithoutALatencyTheRepliesComeAsLongAfterTheirRequestsAsInTheTrace) {
    const fs::path path = Folder() / "slow.trace";
    Rig rig(Op::Version, Fault::None, 0);
    Record(Op::Version, rig.backend, path);
    Trace trace = ReadTraceFile(path.string());
    const auto reply = std::find_if(trace.entries.begin(), trace.entries.end(),
                                    [](const TraceEntry& e) { return e.kind == Kind::Received; });
    ASSERT_NE(reply, trace.entries.end());
    reply->micros = std::prev(reply)->micros + 40'000;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Replay(Op::Version, trace, [](FieldSet&) {}, std::nullopt).result.done);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
}

// The quirks of a trace as a program's handles meet them, one call at a time.
TEST(TraceReplay, TheQuirksAreGivenAsTheTraceHoldsThem) {
    HidReport request{};
    request[report::kCommand] = CMD_FIRMWARE_VERSION;
    const std::string header = "# nimbo-trace 1\n# device: \"p\" serial \"\" usb 0483:a049\n";
    const std::string sent = " > 00 fb 0000" + std::string(122, '0') + "\n";
    const std::string reply = " < 00 fb 6d00" + std::string(122, '0') + "\n";
    ReplayBackend replay(ParseTrace(header + "1" + sent + "2" + reply + "3" + reply + "4" + sent +
                                    "5 < 00 fb 6d\n"
                                    "6" + sent + "6 ! no report within 3000 ms\n"
                                    "7" + sent + "7 ! write failed: it was pulled out\n"
                                    "8" + sent + "9 ! read failed: it went away\n"
                                    "10 ! unplugged\n"),
                         std::chrono::milliseconds(0), [](const std::string& text) { ADD_FAILURE() << text; });
    const auto writer = replay.Open("p", HidAccess::Write);
    const auto reader = replay.Open("p", HidAccess::Read);
    ASSERT_TRUE(writer && reader);
    HidReport in{};
    constexpr auto kWait = std::chrono::milliseconds(3000);
    constexpr auto kLook = std::chrono::milliseconds(0);
    // A reply sent twice: the second waits for the next look.
    EXPECT_EQ(reader->Read(in, kLook), 0);
    EXPECT_EQ(writer->Write(request), 65);
    EXPECT_EQ(reader->Read(in, kWait), 65);
    EXPECT_EQ(in[2], 0x6D);
    EXPECT_EQ(reader->Read(in, kLook), 65);
    EXPECT_EQ(reader->Read(in, kLook), 0);
    // A short one.
    EXPECT_EQ(writer->Write(request), 65);
    EXPECT_EQ(reader->Read(in, kWait), 3);
    // None within the wait; a look finds nothing either.
    EXPECT_EQ(writer->Write(request), 65);
    EXPECT_EQ(reader->Read(in, kLook), 0);
    EXPECT_EQ(reader->Read(in, kWait), 0);
    // A failed write, a failed read, then the device gone.
    EXPECT_EQ(writer->Write(request), -1);
    EXPECT_EQ(writer->LastError(), "it was pulled out");
    EXPECT_EQ(writer->Write(request), 65);
    EXPECT_EQ(reader->Read(in, kWait), -1);
    EXPECT_EQ(reader->LastError(), "it went away");
    EXPECT_EQ(reader->Read(in, kWait), -1);
    EXPECT_EQ(reader->LastError(), "the replayed device left the bus");
    EXPECT_EQ(writer->Write(request), -1);
    EXPECT_TRUE(replay.Enumerate().empty());
    EXPECT_FALSE(replay.Ended());
}

// Every byte within a password, in every configuration page of the trace: '*' or zero.
bool HoldsNoPasswordByte(const Trace& trace) {
    for (const TraceEntry& e : trace.entries) {
        if ((e.kind != Kind::Sent && e.kind != Kind::Received) || e.bytes.size() < report::kPageData) continue;
        const std::uint8_t command = e.bytes[report::kCommand];
        if (command != CMD_READ_CONFIG_PAGE && command != CMD_WRITE_CONFIG_PAGE) continue;
        const std::size_t first = std::size_t{GetU16(e.bytes, report::kPageIndex)} * kPageBytes;
        for (const auto& [field, password] : kPasswords) {
            const LayoutRow& row = *FindLayout(field);
            for (std::size_t at = row.offset; at < row.offset + row.width; ++at) {
                if (at < first || at >= first + kPageBytes) continue;
                const std::size_t index = report::kPageData + at - first;
                if (index < e.bytes.size() && e.bytes[index] != 0 && e.bytes[index] != '*') return false;
            }
        }
    }
    return true;
}

TEST(TraceRedaction, ARedactedTraceHoldsNoPasswordByteAndStillReplays) {
    const fs::path path = Folder() / "read.trace";
    Rig rig(Op::ReadConfig, Fault::None, 0);
    const Result recorded = Record(Op::ReadConfig, rig.backend, path);
    Trace trace = ReadTraceFile(path.string());
    ASSERT_FALSE(HoldsNoPasswordByte(trace));
    const RedactionCount count = RedactTrace(trace);
    EXPECT_EQ(count.bytes, 5u + 6u + 24u);
    EXPECT_EQ(count.reports, 4u);  // WU_password spans two pages
    EXPECT_TRUE(HoldsNoPasswordByte(trace));
    EXPECT_TRUE(ParseTrace(FormatTrace(trace)).header.redacted);

    // The checksums are right again: the read goes through with the passwords as stars of
    // the same length, and no other setting changes.
    const Replayed replayed = Replay(Op::ReadConfig, ParseTrace(FormatTrace(trace)));
    EXPECT_TRUE(replayed.result.done);
    EXPECT_EQ(replayed.result.log, recorded.log);
    for (std::size_t i = 0; i < recorded.fields.size(); ++i) {
        const FieldDef& def = kFieldTable[i];
        if (def.kind != FieldKind::MaskedEdit) {
            EXPECT_EQ(replayed.result.fields[i], recorded.fields[i]);
            continue;
        }
        const std::string value = recorded.fields[i].substr(def.name.size() + 1);
        EXPECT_EQ(replayed.result.fields[i], std::string(def.name) + "=" + std::string(value.size(), '*'));
    }
    EXPECT_EQ(replayed.result.readImage.ComputeChecksum(), GetU32(replayed.result.readImage.Bytes(), kChecksumOffset));

    // Redacting twice changes nothing more.
    const std::string once = FormatTrace(trace);
    EXPECT_EQ(RedactTrace(trace).bytes, 0u);
    EXPECT_EQ(FormatTrace(trace), once);
}

TEST(TraceRedaction, AWriteTraceRedactedReplaysWithTheStarredSettings) {
    const auto settings = [](FieldSet& f) {
        for (const auto& [field, password] : kPasswords) f.SetText(field, password);
    };
    Trace trace = WriteTrace(settings);
    RedactTrace(trace);
    EXPECT_TRUE(HoldsNoPasswordByte(trace));
    const Replayed replayed = Replay(Op::WriteConfig, trace, [](FieldSet& f) {
        for (const auto& [field, password] : kPasswords) f.SetText(field, std::string(std::strlen(password), '*'));
    });
    EXPECT_TRUE(replayed.notices.empty()) << replayed.notices.front();
    EXPECT_TRUE(replayed.result.done);
}

TEST(TraceWriter, TheTraceIsWrittenAtTheEndOfEachOperation) {
    const fs::path path = Folder() / "kept.trace";
    Rig rig(Op::Version, Fault::None, 0);
    TraceWriter writer(path.string(), "trace_tests");
    RecordingBackend recording(rig.backend, writer);
    RunOp(Op::Version, recording, kClock);
    // Before the writer ends: what the operation exchanged is in the file already.
    const Trace written = ReadTraceFile(path.string());
    ASSERT_TRUE(written.header.device);
    EXPECT_EQ(written.header.device->path, EmulatedHidBackend::kDevicePath);
    EXPECT_EQ(written.header.program, "trace_tests");
    EXPECT_EQ(std::count_if(written.entries.begin(), written.entries.end(),
                            [](const TraceEntry& e) { return e.kind == Kind::Sent || e.kind == Kind::Received; }),
              2);

    try {
        TraceWriter folder(Folder().string(), "trace_tests");
        ADD_FAILURE() << "a folder taken as the trace";
    } catch (const UserTextError& e) {
        EXPECT_EQ(e.text().Bytes(), "Unable to create the trace " + Folder().string());
        EXPECT_EQ(e.text().reason, "It is a folder.");
    }
}

// Makes the fixture of a read whose page 5 the device answered twice, which nimbo-cli's
// emulated device has no switch for: the trace, and what nimbo-cli prints and writes for
// that read (see fixtures/make-fixtures.sh).
class PrintingDialogs final : public test::ScriptedDialogs {
public:
    explicit PrintingDialogs(std::string& out) : out_(out) {}
    void Message(const UserText& text) override { out_ += text.Bytes() + "\n"; }

private:
    std::string& out_;
};

class PrintingLog final : public OperationLog {
public:
    explicit PrintingLog(std::string& out) : out_(out) {}
    void AddLogLine(const UserText& line) override { out_ += line.Bytes() + "\n"; }
    void BeginProgress(int) override {}
    void StepProgress() override {}
    void ResetProgress() override {}

private:
    std::string& out_;
};

TEST(TraceFixtures, DISABLED_MakeFixtureOfAReplySentTwice) {
    const fs::path folder = NIMBO_TRACE_FIXTURES;
    const std::string name = "read-reply-twice";
    SystemClock system;
    NimboDeviceLogic device;
    {
        MemoryFieldSet settings(system);
        test::ScriptedDialogs quiet;
        ASSERT_EQ(ImportConfigFile(settings, quiet, (folder / "in.cfg").string()), ImportResult::Imported);
        ConfigImage image;
        ASSERT_TRUE(PackConfigImage(settings, image, quiet, system));
        std::copy(image.Bytes().begin(), image.Bytes().end(), device.ConfigMemory().begin());
    }
    EmulatedHidBackend backend(device);
    backend.FailOnBus(CMD_READ_CONFIG_PAGE, 5, BusFault::DuplicateReply);
    std::string printed;
    {
        TraceWriter writer((folder / (name + ".trace")).string(), "nimbo-cli (Nimbo Configurator v1.09)");
        RecordingBackend recording(backend, writer);
        RecordingClock clock(system, writer);
        MemoryFieldSet fields(clock);
        PrintingLog log(printed);
        PrintingDialogs dialogs(printed);
        Configurator configurator(fields, log, dialogs, recording, clock);
        ASSERT_TRUE(configurator.ReadConfig().unpacked);
        configurator.SaveFieldsTo((folder / (name + ".result")).string());
    }
    std::ofstream(folder / (name + ".stderr"), std::ios::binary) << printed;
    std::ofstream(folder / (name + ".stdout"), std::ios::binary);
    std::ofstream(folder / (name + ".cmd"), std::ios::binary) << "read -o out.cfg\n0\n";
}

}  // namespace
}  // namespace nimbo
