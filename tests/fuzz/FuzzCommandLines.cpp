// The command lines of nimbo-cli and nimbo-emulator, and what the emulator makes of the
// reports a host writes to it.
//
// Input: byte 0 picks the program (even: nimbo-cli, odd: nimbo-emulator); then the
// arguments, each ended by a NUL byte, up to an empty one; for the emulator the rest are
// host writes, each a length byte and that many bytes.
//
// Invariants: a command line is either taken or refused with a UsageError that says why;
// what was taken, written out again in one plain form, is taken the same; a failure switch
// is a page in its operation's range. The emulator ignores any write that is no whole
// report, never answers when silent, leaves the bus only at the unplug request, answers
// a switched page with a wrong echo, gives back its own memory and version, and changes its
// memory only by a well-formed page write, on that page alone.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "cli/CliArguments.h"
#include "emulation/FailureSwitch.h"
#include "emulation/NimboDeviceLogic.h"
#include "emulation/uhid/EmulatorOptions.h"
#include "emulation/uhid/HostReports.h"
#include "seams/Bytes.h"

namespace nimbo::fuzz {

namespace {

// The arguments are copies, but rest is only a view into the fuzzer's buffer and must not outlive
// the run that supplied it.
struct Split {
    std::vector<std::string> args;
    std::span<const std::uint8_t> rest;
};

// Cuts the input at NUL bytes. For the bytes 'a', 0, 'b', 'c', 0, 0, 2 the arguments are "a" and
// "bc"; the NUL at index 5 is an empty argument, which ends the list and is skipped, so rest
// starts at index 6.
Split SplitInput(std::span<const std::uint8_t> data) {
    Split split;
    std::size_t at = 0;
    while (at < data.size()) {
        const auto end = std::find(data.begin() + static_cast<std::ptrdiff_t>(at), data.end(), std::uint8_t{0});
        const auto stop = static_cast<std::size_t>(end - data.begin());
        if (stop == at) {
            ++at;
            break;
        }
        split.args.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at), end);
        // The last argument may lack its NUL. Then stop equals the size, and stop + 1 would put
        // the subspan below out of range, hence the cap.
        at = std::min(stop + 1, data.size());
    }
    split.rest = data.subspan(at);
    return split;
}

// Gives null for a command that no page switch names; SwitchText checks for that before using the
// result.
const char* OperationName(std::uint8_t command) {
    switch (command) {
        case CMD_READ_CONFIG_PAGE: return "read";
        case CMD_WRITE_CONFIG_PAGE: return "write";
        case CMD_WRITE_FIRMWARE_PAGE: return "firmware";
        default: return nullptr;
    }
}

// The reverse of ParseFailureSwitch, with the range check built in. Switch texts count pages from
// 1 while pageIndex counts from 0, so "firmware:3" stands for index 2 and the last valid index is
// pages - 1. A no-access switch has no page and returns before the check.
std::string SwitchText(const FailureSwitch& fail) {
    if (fail.kind == FailureSwitch::Kind::NoAccess) return "no-access";
    const char* name = fail.kind == FailureSwitch::Kind::CorruptPage ? "corrupt" : OperationName(fail.command);
    FUZZ_CHECK(name != nullptr, "a failure switch of command " + std::to_string(fail.command));
    const std::size_t pages = fail.command == CMD_WRITE_FIRMWARE_PAGE ? NimboDeviceLogic::kFirmwarePages
                                                                        : NimboDeviceLogic::kConfigPages;
    FUZZ_CHECK(fail.pageIndex < pages, std::string(name) + " page index " + std::to_string(fail.pageIndex));
    return std::string(name) + ":" + std::to_string(fail.pageIndex + 1);
}

bool SameSwitch(const FailureSwitch& a, const FailureSwitch& b) {
    return a.kind == b.kind && a.command == b.command && a.pageIndex == b.pageIndex;
}

// Help and ProgramVersion are asked for by option, not by a command word, so their text carries
// the dashes.
const char* CommandName(cli::Command command) {
    switch (command) {
        case cli::Command::Pack: return "pack";
        case cli::Command::Unpack: return "unpack";
        case cli::Command::List: return "list";
        case cli::Command::Version: return "version";
        case cli::Command::Read: return "read";
        case cli::Command::Write: return "write";
        case cli::Command::Firmware: return "firmware";
        case cli::Command::Diff: return "diff";
        case cli::Command::Apply: return "apply";
        case cli::Command::Backups: return "backups";
        case cli::Command::Restore: return "restore";
        case cli::Command::TraceRedact: return "trace-redact";
        case cli::Command::Help: return "--help";
        case cli::Command::ProgramVersion: return "--version";
    }
    return "";
}

// Parses the line, writes the result out again in one fixed order, parses that and compares the
// two results field by field. Only UsageError counts as a refusal; any other exception leaves this
// function uncaught and ends the run as a failure.
void CheckCli(const std::vector<std::string>& args) {
    cli::CliArguments parsed;
    try {
        parsed = cli::ParseArguments(args);
    } catch (const UsageError& e) {
        FUZZ_CHECK(*e.what() != '\0', "a refused command line without a reason");
        return;
    }
    if (parsed.command == cli::Command::Help) {
        // `COMMAND --help` asks for that command's part, whatever else the line holds.
        std::vector<std::string> plain;
        // The command has to come first to ask for its own part of the help: helpOn set to Read
        // gives "read --help", and unset gives plain "--help".
        if (parsed.helpOn) plain.emplace_back(CommandName(*parsed.helpOn));
        plain.emplace_back("--help");
        const cli::CliArguments again = cli::ParseArguments(plain);
        FUZZ_CHECK(again.command == cli::Command::Help && again.helpOn == parsed.helpOn,
                   "the plain form of a help request asks for another part");
        return;
    }
    const DeviceOptions& device = parsed.device;
    // Each switch goes through text and back on its own first, so a mismatch is reported as a
    // switch problem before the whole line is compared.
    for (const EmulatedNimbo& emulator : device.emulators) {
        for (const FailureSwitch& fail : emulator.failures) {
            FUZZ_CHECK(SameSwitch(ParseFailureSwitch(SwitchText(fail)), fail), "a failure switch reads back otherwise");
        }
    }

    // Options are written only for fields that are set, so the comparison also catches a value
    // that appears from nowhere. An emulator's failures and serial follow directly after its own
    // file, because they must come back attached to the same emulator.
    std::vector<std::string> plain;
    for (const EmulatedNimbo& emulator : device.emulators) {
        plain.push_back("--emulator=" + emulator.file);
        for (const FailureSwitch& fail : emulator.failures) plain.push_back("--emulator-fail=" + SwitchText(fail));
        plain.push_back("--emulator-serial=" + emulator.serial);
    }
    if (device.emulatorLatency) plain.push_back("--emulator-latency=" + std::to_string(device.emulatorLatency->count()));
    if (device.devicePath) plain.push_back("--device=" + *device.devicePath);
    if (device.serialNumber) plain.push_back("--serial=" + *device.serialNumber);
    if (parsed.quiet) plain.emplace_back("--quiet");
    if (device.trace) plain.push_back("--trace=" + *device.trace);
    if (device.replay) plain.push_back("--emulator-replay=" + *device.replay);
    if (!parsed.output.empty()) plain.push_back("-o=" + parsed.output);
    plain.emplace_back(CommandName(parsed.command));
    if (parsed.force) plain.emplace_back("--force");
    if (parsed.verify) plain.emplace_back("--verify");
    if (parsed.json) plain.emplace_back("--json");
    if (parsed.all) plain.emplace_back("--all");
    if (parsed.showPasswords) plain.emplace_back("--show-passwords");
    if (parsed.check) plain.emplace_back("--check");
    if (parsed.noBackup) plain.emplace_back("--no-backup");
    if (parsed.watch) plain.emplace_back("--watch");
    if (!parsed.input.empty()) {
        // After "--" a file name that begins with a dash is still read as a file name. The second
        // name is written only beside a first one; a result holding a second name alone would lose
        // it here and fail the comparison.
        plain.emplace_back("--");
        plain.push_back(parsed.input);
        if (!parsed.second.empty()) plain.push_back(parsed.second);
    }
    cli::CliArguments again;
    try {
        again = cli::ParseArguments(plain);
    } catch (const UsageError& e) {
        FUZZ_CHECK(false, std::string("the plain form of a command line is refused: ") + e.what());
    }
    // Failures must match in order as well as content. The form of std::equal with both end
    // iterators also returns false for lists of different length.
    const auto sameEmulator = [](const EmulatedNimbo& a, const EmulatedNimbo& b) {
        return a.file == b.file && a.serial == b.serial &&
               std::equal(a.failures.begin(), a.failures.end(), b.failures.begin(), b.failures.end(), SameSwitch);
    };
    const DeviceOptions& deviceAgain = again.device;
    // The emulator counts are compared before the lists because this std::equal is given no end
    // for its second range; with fewer emulators in device it would read past them.
    FUZZ_CHECK(again.command == parsed.command && deviceAgain.emulators.size() == device.emulators.size() &&
                   std::equal(deviceAgain.emulators.begin(), deviceAgain.emulators.end(), device.emulators.begin(),
                              sameEmulator) &&
                   deviceAgain.devicePath == device.devicePath && deviceAgain.serialNumber == device.serialNumber &&
                   deviceAgain.emulatorLatency == device.emulatorLatency && again.quiet == parsed.quiet &&
                   deviceAgain.trace == device.trace && deviceAgain.replay == device.replay &&
                   again.input == parsed.input && again.output == parsed.output &&
                   again.force == parsed.force && again.second == parsed.second && again.verify == parsed.verify &&
                   again.json == parsed.json && again.all == parsed.all && again.showPasswords == parsed.showPasswords &&
                   again.check == parsed.check && again.noBackup == parsed.noBackup &&
                   again.watch == parsed.watch,
               "the plain form of a command line reads otherwise");
}

// Matches kind, command and page together, so a corrupt switch is not found unless the caller asks
// for that kind.
bool Switched(const emulator::EmulatorOptions& options, std::uint8_t command, std::uint16_t page,
              FailureSwitch::Kind kind = FailureSwitch::Kind::FailPage) {
    return std::any_of(options.failures.begin(), options.failures.end(), [&](const FailureSwitch& f) {
        return f.kind == kind && f.command == command && f.pageIndex == page;
    });
}

// Plays the host's writes against a real HostReports and predicts independently what each may do
// to memory and what its reply must hold. Failure switches act inside the device logic, while
// silence and unplugging are handed to HostReports, so both have to be set up before the first
// write.
void CheckHostWrites(const emulator::EmulatorOptions& options, std::span<const std::uint8_t> writes) {
    using emulator::HostReportOutcome;
    NimboDeviceLogic device;
    for (std::size_t i = 0; i < NimboDeviceLogic::kConfigSize; ++i) {
        // A pattern that differs between neighbouring pages, so a reply carrying the wrong one is
        // noticed: page 0 starts with 5 and page 1 with 165, which is 32 * 13 + 5 = 421 less 256.
        device.ConfigMemory()[i] = static_cast<std::uint8_t>(i * 13 + 5);
    }
    for (const FailureSwitch& fail : options.failures) ApplyFailureSwitch(device, fail);
    emulator::HostReports reports(device, {options.silent, options.unplug});

    while (!writes.empty()) {
        // A length byte larger than what is left is cut to the remainder: 200 with 10 bytes behind
        // it gives a 10-byte write. Each pass consumes at least the length byte, so the loop ends
        // even on zero lengths.
        const std::size_t length = std::min<std::size_t>(writes[0], writes.size() - 1);
        const std::span<const std::uint8_t> written = writes.subspan(1, length);
        writes = writes.subspan(1 + length);

        std::span<const std::uint8_t> request = written;
        // Predicts what reaches the device: a leading zero is the report ID and is dropped,
        // anything else is data. So 65 bytes starting with 0 and 64 starting with a command are
        // both whole, but 64 starting with 0 leave 63 and must be ignored.
        if (!request.empty() && request[0] == 0) request = request.subspan(1);
        // Copied before Take, which changes the device's memory in place; without the copy there
        // would be nothing to compare with.
        const std::vector<std::uint8_t> before(device.ConfigMemory().begin(), device.ConfigMemory().end());
        const HostReportOutcome outcome = reports.Take(written);
        const std::vector<std::uint8_t> after(device.ConfigMemory().begin(), device.ConfigMemory().end());

        if (request.size() != kDeviceReportSize) {
            FUZZ_CHECK(outcome.kind == HostReportOutcome::Kind::Ignored, "a write that is no whole report was taken");
            FUZZ_CHECK(after == before, "a write that is no whole report changed the memory");
            continue;
        }
        FUZZ_CHECK(outcome.kind != HostReportOutcome::Kind::Ignored, "a whole report was ignored");
        const std::uint8_t command = request[0];
        const std::uint16_t page = GetU16(request, 1);
        // Once the device is off the bus no later write can reach it, so the remaining ones are
        // not played.
        if (outcome.kind == HostReportOutcome::Kind::Unplug) {
            FUZZ_CHECK(options.unplug && options.unplug->command == command && options.unplug->pageIndex == page,
                       "the device left the bus at another request");
            FUZZ_CHECK(after == before, "the request the device left at changed its memory");
            return;
        }
        FUZZ_CHECK(!(options.silent && outcome.kind == HostReportOutcome::Kind::Reply), "a silent device answered");

        // Request layout: command at 0, page index at 1 and 2, the 32 data bytes from 3 to 34,
        // checksum at 35. The size check above is what makes these fixed offsets valid.
        const auto data = request.subspan<3, kPageBytes>();
        // All four conditions are needed before a page may be stored. The checksum is taken over
        // the data as sent, before any inversion. The outcome is not consulted, so a silent device
        // is still expected to store the page.
        const bool wellFormedWrite = command == CMD_WRITE_CONFIG_PAGE && page < NimboDeviceLogic::kConfigPages &&
                                     PageChecksum(data) == GetU16(request, 35) && !Switched(options, command, page);
        if (wellFormedWrite) {
            // A corrupt page is stored with every bit inverted.
            const std::uint8_t flip = Switched(options, command, page, FailureSwitch::Kind::CorruptPage) ? 0xFF : 0;
            std::vector<std::uint8_t> expected = before;
            // Page 5, for instance, covers bytes 160 to 191; the rest of expected stays as it was,
            // so a stray change anywhere else fails the comparison.
            for (std::size_t i = 0; i < kPageBytes; ++i) expected[page * kPageBytes + i] = data[i] ^ flip;
            FUZZ_CHECK(after == expected, "a page write did not store its page alone");
        } else {
            FUZZ_CHECK(after == before, "a request that writes no page changed the memory");
        }

        if (outcome.kind != HostReportOutcome::Kind::Reply) continue;
        const std::vector<std::uint8_t>& reply = outcome.reply;
        FUZZ_CHECK(reply.size() == kDeviceReportSize, "a reply of " + std::to_string(reply.size()) + " bytes");
        // Tested first because a switched page is answered with a wrong command byte, which the
        // branches below would report as an error. Requests that fit no branch, such as a read
        // beyond the last page, are held only to the reply size.
        if (Switched(options, command, page)) {
            FUZZ_CHECK(reply[0] != command, "a switched page was answered with its own command");
        } else if (command == CMD_FIRMWARE_VERSION) {
            FUZZ_CHECK(reply[0] == command && GetU32(reply, 1) == device.FirmwareVersion(), "a wrong version reply");
        } else if (command == CMD_READ_CONFIG_PAGE && page < NimboDeviceLogic::kConfigPages) {
            const auto sent = std::span<const std::uint8_t>(reply).subspan(3, kPageBytes);
            FUZZ_CHECK(reply[0] == command && std::equal(sent.begin(), sent.end(), before.begin() + page * kPageBytes) &&
                           GetU16(reply, 35) == PageChecksum(std::span<const std::uint8_t, kPageBytes>(sent)),
                       "a page read does not give the page");
        }
    }
}

// Does for the emulator's options what CheckCli does for nimbo-cli, then uses the parsed options
// to run the host writes. A refused line or a help request ends here, with no writes played.
void CheckEmulator(const std::vector<std::string>& args, std::span<const std::uint8_t> writes) {
    emulator::EmulatorOptions parsed;
    try {
        parsed = emulator::ParseEmulatorOptions(args);
    } catch (const UsageError& e) {
        FUZZ_CHECK(*e.what() != '\0', "a refused command line without a reason");
        return;
    }
    if (parsed.help) return;

    std::vector<std::string> plain;
    if (parsed.silent) plain.emplace_back("--silent");
    for (const FailureSwitch& fail : parsed.failures) plain.push_back("--fail=" + SwitchText(fail));
    if (parsed.unplug) plain.push_back("--unplug=" + parsed.unplugText);
    // Written even when the input named no node, so a default must also survive being spelled out.
    plain.push_back("--uhid=" + parsed.uhidNode);
    if (parsed.trace) plain.push_back("--trace=" + *parsed.trace);
    plain.emplace_back("--");
    plain.push_back(parsed.file);
    emulator::EmulatorOptions again;
    try {
        again = emulator::ParseEmulatorOptions(plain);
    } catch (const UsageError& e) {
        FUZZ_CHECK(false, std::string("the plain form of a command line is refused: ") + e.what());
    }
    FUZZ_CHECK(again.file == parsed.file && again.uhidNode == parsed.uhidNode && again.silent == parsed.silent &&
                   again.trace == parsed.trace &&
                   again.failures.size() == parsed.failures.size() &&
                   std::equal(again.failures.begin(), again.failures.end(), parsed.failures.begin(), SameSwitch) &&
                   again.unplug.has_value() == parsed.unplug.has_value() &&
                   (!again.unplug || SameSwitch(*again.unplug, *parsed.unplug)) && again.unplugText == parsed.unplugText,
               "the plain form of a command line reads otherwise");
    // Called only for its checks: the unplug request must name a known operation and a page within
    // range. The text it returns is not needed, since unplugText was compared above.
    if (parsed.unplug) SwitchText(*parsed.unplug);

    CheckHostWrites(parsed, writes);
}

}  // namespace

}  // namespace nimbo::fuzz

// Byte 0 must exist before it can pick the program, hence the early return on empty input. For
// nimbo-cli the bytes after the arguments are not used.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nimbo::fuzz;
    if (size == 0) return 0;
    const Split split = SplitInput(std::span<const std::uint8_t>(data + 1, size - 1));
    if (data[0] % 2 == 0) {
        CheckCli(split.args);
    } else {
        CheckEmulator(split.args, split.rest);
    }
    return 0;
}
