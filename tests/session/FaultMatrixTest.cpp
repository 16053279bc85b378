// Read config, Write config and Upload firmware, each against every way the device or the
// bus can fail, at the first, a middle and the last page, through the Configurator the
// window and nimbo-cli both drive. Every cell checks what the user and the device are
// left with: the log with the reason under a failed page's line, the window's settings, the device's memory, the open handles, the
// requests the device got and how long the operation waited. The bus runs on virtual
// time, so the real reply bound costs nothing and times are exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "device/ConfigTransfer.h"
#include "device/DeviceLink.h"
#include "emulation/EmulatedHidBackend.h"
#include "emulation/NimboDeviceLogic.h"
#include "session/FirmwareUpload.h"
#include "image/ConfigImage.h"
#include "image/Pack.h"
#include "seams/Bytes.h"
#include "session/Configurator.h"
#include "support/ScriptedDialogs.h"

namespace nimbo {
namespace {

const FixedClock kClock({2026, 12, 16, 1, 2, 3}, 1'797'382'923);

enum class Op { ReadConfig, WriteConfig, UploadFirmware };

enum class Fault {
    None,
    NoAnswer,
    WrongEcho,
    WrongChecksum,
    ShortReport,
    DuplicatedReply,
    StaleReport,
    Flooded,
    Unplugged,
    WriteOpenRefused,
    ReadOpenRefused,
};

struct FaultRow {
    Fault fault;
    const char* name;
    bool perPage;   // at the first, a middle and the last page; else once per operation
    bool readOnly;  // only a read's reply carries a page checksum
};

const FaultRow kFaults[] = {
    {Fault::NoAnswer, "no answer", true, false},
    {Fault::WrongEcho, "wrong echo", true, false},
    {Fault::WrongChecksum, "wrong checksum", true, true},
    {Fault::ShortReport, "short report", true, false},
    {Fault::DuplicatedReply, "duplicated reply", true, false},
    {Fault::StaleReport, "stale report queued", true, false},
    {Fault::Flooded, "unasked reports flood", true, false},
    {Fault::Unplugged, "unplugged", true, false},
    {Fault::WriteOpenRefused, "write handle refused", false, false},
    {Fault::ReadOpenRefused, "read handle refused", false, false},
};

const char* OpName(Op op) {
    switch (op) {
        case Op::ReadConfig: return "Read config";
        case Op::WriteConfig: return "Write config";
        case Op::UploadFirmware: return "Upload firmware";
    }
    return "";
}

std::uint8_t CommandOf(Op op) {
    switch (op) {
        case Op::ReadConfig: return CMD_READ_CONFIG_PAGE;
        case Op::WriteConfig: return CMD_WRITE_CONFIG_PAGE;
        case Op::UploadFirmware: return CMD_WRITE_FIRMWARE_PAGE;
    }
    return 0;
}

// 51 pages, the last one partly filled.
constexpr std::size_t kFirmwareSize = 50 * 32 + 7;
constexpr std::size_t kFirmwarePages = (kFirmwareSize + 31) / 32;

std::size_t PagesOf(Op op) { return op == Op::UploadFirmware ? kFirmwarePages : ConfigImage::kPageCount; }

std::vector<std::uint8_t> FirmwareBytes() {
    std::vector<std::uint8_t> bytes(kFirmwareSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

// Every setting of a field set, to tell whether any changed.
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

// The device's configuration: settings that differ from the window's, so that a read
// that changes the window shows.
ConfigImage DeviceImage() {
    MemoryFieldSet settings(kClock);
    settings.SetText(FieldId::Callsign, "SP9DEV");
    settings.SetText(FieldId::telnet_user, "operator");
    settings.SetText(FieldId::Beacon8_msg, "last page of the image");
    settings.SetText(FieldId::WU_password, "device");
    ConfigImage image;
    test::ScriptedDialogs quiet;
    EXPECT_TRUE(PackConfigImage(settings, image, quiet, kClock));
    return image;
}

// More reports than any HID driver queues: the link stops draining them before the page's
// request and gives up.
constexpr int kFloodReports = 1025;

// A reply that a device might have left behind: the operation's command echoed and, for
// a read, a page of its own with a right checksum, so that only its place in the queue
// gives it away.
DeviceReply StaleReplyFor(Op op) {
    DeviceReply reply;
    reply.bytes[0] = CommandOf(op);
    std::array<std::uint8_t, kPageBytes> page{};
    page.fill(0x5A);
    std::copy(page.begin(), page.end(), reply.bytes.begin() + (report::kPageData - 1));
    PutU16(reply.bytes, report::kPageChecksum - 1, PageChecksum(page));
    return reply;
}

struct Outcome {
    std::vector<std::string> log;
    std::vector<std::string> fieldsBefore;
    std::vector<std::string> fieldsAfter;
    std::vector<std::uint8_t> config;
    std::vector<std::uint8_t> firmware;
    ConfigImage writeImage;
    std::size_t requests = 0;
    int openHandles = 0;
    std::chrono::nanoseconds waited{};
};

class Cell {
public:
    Cell(Op op, Fault fault, std::size_t page, const std::string& firmwarePath) : op_(op) {
        const ConfigImage image = DeviceImage();
        std::copy(image.Bytes().begin(), image.Bytes().end(), device_.ConfigMemory().begin());
        fields_.SetChecked(FieldId::Uploadpctime, false);  // the clock fields stay as they are
        dialogs_.QueueFile(firmwarePath);
        backend_.UseVirtualTime();
        // The operation's own pages; the backup's read and its failures have their tests.
        configurator_.SetBackupPolicy({.take = false, .folder = {}, .clock = nullptr, .refusal = {}});

        const std::uint8_t command = CommandOf(op);
        const auto index = static_cast<std::uint16_t>(page);
        switch (fault) {
            case Fault::None: break;
            case Fault::NoAnswer: device_.FailPage(command, index, PageFault::NoReply); break;
            case Fault::WrongEcho: device_.FailPage(command, index, PageFault::WrongEcho); break;
            case Fault::WrongChecksum: device_.FailPage(command, index, PageFault::BadChecksum); break;
            case Fault::ShortReport: device_.FailPage(command, index, PageFault::ShortReport); break;
            case Fault::DuplicatedReply: backend_.FailOnBus(command, index, BusFault::DuplicateReply); break;
            case Fault::StaleReport: backend_.SendUnasked(page, StaleReplyFor(op)); break;
            case Fault::Flooded:
                for (int i = 0; i < kFloodReports; ++i) backend_.SendUnasked(page, StaleReplyFor(op));
                break;
            case Fault::Unplugged: backend_.FailOnBus(command, index, BusFault::Unplug); break;
            case Fault::WriteOpenRefused: backend_.RefuseOpen(HidAccess::Write); break;
            case Fault::ReadOpenRefused: backend_.RefuseOpen(HidAccess::Read); break;
        }
    }

    Outcome Run() {
        Outcome out;
        out.fieldsBefore = Snapshot(fields_);
        const auto start = backend_.Now();
        switch (op_) {
            case Op::ReadConfig: configurator_.ReadConfig(); break;
            case Op::WriteConfig: configurator_.WriteConfig(); break;
            case Op::UploadFirmware: configurator_.UploadFirmware(); break;
        }
        out.waited = backend_.Now() - start;
        out.log = log_.lines;
        out.fieldsAfter = Snapshot(fields_);
        out.config.assign(device_.ConfigMemory().begin(), device_.ConfigMemory().end());
        out.firmware = device_.FirmwareMemory();
        out.writeImage = configurator_.WriteImage();
        out.requests = device_.Requests(CommandOf(op_));
        out.openHandles = backend_.OpenHandles();
        return out;
    }

private:
    Op op_;
    NimboDeviceLogic device_;
    EmulatedHidBackend backend_{device_};
    MemoryFieldSet fields_{kClock};
    MemoryOperationLog log_;
    test::ScriptedDialogs dialogs_;
    Configurator configurator_{fields_, log_, dialogs_, backend_, kClock};
};

std::string PageLine(std::string_view text, std::size_t n, std::size_t total) {
    return std::string(text) + std::to_string(n) + "/" + std::to_string(total);
}

// The line beneath a failed page's error line.
std::string Reason(Op op, Fault fault, std::size_t page) {
    switch (fault) {
        case Fault::NoAnswer: return "The device did not answer within 3 s.";
        case Fault::WrongEcho:
            switch (op) {
                case Op::ReadConfig: return "The device's reply answered another command (0xFD instead of 0xFC).";
                case Op::WriteConfig: return "The device's reply answered another command (0xFC instead of 0xFD).";
                case Op::UploadFirmware: return "The device's reply answered another command (0xFC instead of 0xFE).";
            }
            break;
        case Fault::WrongChecksum: {
            const std::uint16_t sum = PageChecksum(DeviceImage().Page(page));
            return "The page's checksum did not match its data: the device sent " + std::to_string(sum + 1) +
                   ", the data add up to " + std::to_string(sum) + ".";
        }
        case Fault::ShortReport: return "The device's reply was too short: 16 of 64 bytes.";
        case Fault::Flooded: return "The device kept sending reports unasked, so its reply could not be told from them.";
        case Fault::Unplugged: return "The request could not be sent to the device: the emulated device was unplugged.";
        case Fault::WriteOpenRefused: return "The device could not be opened, so the request was not sent.";
        case Fault::ReadOpenRefused: return "The request was sent, but the device could not be opened to read its reply.";
        default: break;
    }
    return "(no reason: the operation goes through)";
}

// What a cell must leave behind, from what the operation and a real device would do.
struct Expected {
    std::vector<std::string> log;
    bool fieldsAsHealthy = false;  // else as before the operation
    std::size_t pagesStored = 0;   // pages the device carried out, from the first
    std::size_t requests = 0;
};

Expected Expect(Op op, Fault fault, std::size_t page) {
    const std::size_t total = PagesOf(op);
    std::optional<std::size_t> failed = page;  // the page whose exchange fails
    std::size_t stored = page;                 // write pages the device carried out
    std::size_t requests = page + 1;
    switch (fault) {
        case Fault::None:
        case Fault::DuplicatedReply:
        case Fault::StaleReport:
            failed.reset();
            stored = total;
            requests = total;
            break;
        case Fault::Unplugged: requests = page; break;  // gone before the request arrived
        case Fault::Flooded: requests = page; break;    // given up before the request went out
        case Fault::WriteOpenRefused:
            failed = 0;
            stored = 0;
            requests = 0;
            break;
        case Fault::ReadOpenRefused:  // the request goes out; its reply cannot be read
            failed = 0;
            stored = 1;
            requests = 1;
            break;
        default: break;  // the device does not carry out a request it answers wrongly
    }
    const bool reading = op == Op::ReadConfig;
    Expected e;
    e.pagesStored = reading ? 0 : stored;
    e.requests = requests;
    e.log.emplace_back(kNimboFoundLine);
    const std::size_t done = failed.value_or(total);
    for (std::size_t n = 1; n <= done; ++n) e.log.push_back(PageLine(reading ? "Page read: " : "Page written: ", n, total));
    if (failed) {
        e.log.push_back(PageLine(reading ? "Page read error: " : "Page write error: ", *failed + 1, total));
        e.log.push_back(Reason(op, fault, *failed));
    }
    // Pages before the failed one went through: the device holds the start of the new
    // configuration and the rest of the old one.
    if (op == Op::WriteConfig && done > 0 && done < total) e.log.emplace_back(kMixedConfigurationLine);
    if (reading) {
        e.fieldsAsHealthy = !failed;
        e.log.emplace_back(failed ? kEepromChecksumErrorLine : kEepromReadSuccessLine);
        e.log.emplace_back(fault == Fault::Unplugged ? kNimboNotFoundLine : kNimboFoundLine);
    } else if (!failed) {
        e.log.emplace_back(op == Op::WriteConfig ? kEepromWriteSuccessLine : kFirmwareSuccessLine);
    }
    return e;
}

std::string Quoted(const std::vector<std::string>& lines) {
    return lines.empty() ? "(no line)" : "\"" + lines.back() + "\"";
}

// The problems of one cell, each a short sentence; none when it holds.
std::vector<std::string> Check(Op op, Fault fault, const Outcome& got, const Outcome& healthy, std::size_t page,
                               const std::vector<std::uint8_t>& initialConfig, const std::vector<std::uint8_t>& firmware) {
    const Expected e = Expect(op, fault, page);
    std::vector<std::string> problems;
    if (got.log != e.log) {
        std::size_t i = 0;
        while (i < got.log.size() && i < e.log.size() && got.log[i] == e.log[i]) ++i;
        problems.push_back("last log line " + Quoted(got.log) + ", expected " + Quoted(e.log) + "; first difference at line " +
                           std::to_string(i + 1) + ": \"" + (i < got.log.size() ? got.log[i] : "(none)") + "\" vs \"" +
                           (i < e.log.size() ? e.log[i] : "(none)") + "\"");
    }
    const auto& fieldsExpected = e.fieldsAsHealthy ? healthy.fieldsAfter : got.fieldsBefore;
    if (got.fieldsAfter != fieldsExpected) {
        std::size_t changed = 0;
        for (std::size_t i = 0; i < got.fieldsAfter.size(); ++i) changed += got.fieldsAfter[i] != fieldsExpected[i];
        problems.push_back(std::to_string(changed) + " settings differ from " +
                           (e.fieldsAsHealthy ? "the device's" : "the window's before the read"));
    }

    std::vector<std::uint8_t> config = initialConfig;
    std::vector<std::uint8_t> firmwareMemory;
    if (op == Op::WriteConfig) {
        std::copy_n(got.writeImage.Bytes().begin(), e.pagesStored * kPageBytes, config.begin());
    } else if (op == Op::UploadFirmware) {
        firmwareMemory.assign(e.pagesStored * kPageBytes, 0);
        std::copy_n(firmware.begin(), std::min(firmware.size(), firmwareMemory.size()), firmwareMemory.begin());
    }
    if (got.config != config) problems.push_back("device configuration memory is not as a device would hold it");
    if (got.firmware != firmwareMemory) {
        problems.push_back("device firmware memory holds " + std::to_string(got.firmware.size() / kPageBytes) +
                           " pages, expected " + std::to_string(e.pagesStored));
    }
    if (got.requests != e.requests) {
        problems.push_back("the device got " + std::to_string(got.requests) + " requests, expected " +
                           std::to_string(e.requests));
    }
    if (got.openHandles != 0) problems.push_back(std::to_string(got.openHandles) + " handles left open");
    if (got.waited > healthy.waited + kReplyTimeout) {
        problems.push_back("waited " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(got.waited).count()) +
                           " ms, more than one reply bound beyond the healthy run's " +
                           std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(healthy.waited).count()) +
                           " ms");
    }
    return problems;
}

TEST(FaultMatrix, EveryFaultAtTheFirstAMiddleAndTheLastPageEndsAsARealDeviceWould) {
    const auto path = std::filesystem::path(::testing::TempDir()) / "nimbo-fault-matrix-firmware.bin";
    const std::vector<std::uint8_t> firmware = FirmwareBytes();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(firmware.data()), static_cast<std::streamsize>(firmware.size()));
    }
    const ConfigImage image = DeviceImage();
    const std::vector<std::uint8_t> initialConfig(image.Bytes().begin(), image.Bytes().end());

    std::ostringstream matrix;
    std::ostringstream details;
    bool allHold = true;
    char row[128];
    std::snprintf(row, sizeof row, "%-17s %-22s %-8s %-8s %-8s\n", "operation", "fault", "first", "middle", "last");
    matrix << row;
    for (const Op op : {Op::ReadConfig, Op::WriteConfig, Op::UploadFirmware}) {
        const Outcome healthy = Cell(op, Fault::None, 0, path.string()).Run();
        // The healthy run is a cell of its own: everything after it is measured against it.
        const auto healthyProblems = Check(op, Fault::None, healthy, healthy, 0, initialConfig, firmware);
        std::snprintf(row, sizeof row, "%-17s %-22s %-8s\n", OpName(op), "none", healthyProblems.empty() ? "ok" : "FAIL");
        matrix << row;
        for (const std::string& p : healthyProblems) details << OpName(op) << " / none: " << p << "\n";
        allHold = allHold && healthyProblems.empty();

        const std::size_t pages = PagesOf(op);
        for (const FaultRow& f : kFaults) {
            if (f.readOnly && op != Op::ReadConfig) continue;
            std::vector<std::size_t> atPages = {0};
            if (f.perPage) atPages = {0, pages / 2, pages - 1};
            std::string cells;
            for (const std::size_t page : atPages) {
                const Outcome got = Cell(op, f.fault, page, path.string()).Run();
                const auto problems = Check(op, f.fault, got, healthy, page, initialConfig, firmware);
                char cell[16];
                std::snprintf(cell, sizeof cell, "%-8s ", problems.empty() ? "ok" : "FAIL");
                cells += cell;
                for (const std::string& p : problems) {
                    details << OpName(op) << " / " << f.name << " / page " << page + 1 << " of " << pages << ": " << p
                            << "\n";
                }
                allHold = allHold && problems.empty();
            }
            std::snprintf(row, sizeof row, "%-17s %-22s %s\n", "", f.name, cells.c_str());
            matrix << row;
        }
    }
    std::filesystem::remove(path);
    EXPECT_TRUE(allHold) << "\n" << matrix.str() << "\n" << details.str();
}

}  // namespace
}  // namespace nimbo
