#include "cli/CliArguments.h"

#include <array>

#include "platform/FileIdentity.h"

namespace nimbo::cli {

namespace {

struct CommandDef {
    std::string_view name;
    Command command;
    int files;         // positional arguments, all required
    bool takesOutput;  // -o OUT, required
    bool takesForce;   // --force
    bool takesJson;    // --json
};

constexpr std::array<CommandDef, 9> kCommands{{
    {"pack", Command::Pack, 1, true, true, false},
    {"unpack", Command::Unpack, 1, true, false, false},
    {"list", Command::List, 0, false, false, true},
    {"version", Command::Version, 0, false, false, true},
    {"read", Command::Read, 0, true, false, false},
    {"write", Command::Write, 1, false, true, false},
    {"firmware", Command::Firmware, 1, false, true, false},
    {"diff", Command::Diff, 2, false, false, true},
    {"trace-redact", Command::TraceRedact, 2, false, false, false},
}};

const CommandDef* FindCommand(std::string_view name) {
    for (const CommandDef& def : kCommands) {
        if (def.name == name) return &def;
    }
    return nullptr;
}

}  // namespace

CliArguments ParseArguments(std::span<const std::string> args) {
    for (const std::string& arg : args) {
        if (arg == "--") break;  // a file may be called --help
        if (arg == "--help" || arg == "-h") return CliArguments{};
    }
    if (args.size() == 1 && args[0] == "--version") {
        CliArguments version;
        version.command = Command::ProgramVersion;
        return version;
    }

    CliArguments result;
    const CommandDef* def = nullptr;
    bool optionsEnded = false;
    std::vector<std::string> files;
    std::optional<std::string> output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (TakeDeviceOption(args, i, result.device)) {
                continue;
            } else if (auto o = OptionValue(args, i, "-o")) {
                if (output) throw UsageError("-o given twice");
                output = *o;
            } else if (arg == "--force") {
                result.force = true;
            } else if (arg == "--verify") {
                result.verify = true;
            } else if (arg == "--json") {
                result.json = true;
            } else if (arg == "--all") {
                result.all = true;
            } else if (arg == "--show-passwords") {
                result.showPasswords = true;
            } else {
                throw UsageError("unknown option " + arg);
            }
            continue;
        }
        if (def == nullptr) {
            def = FindCommand(arg);
            if (def == nullptr) throw UsageError("unknown command " + arg);
        } else if (files.size() < static_cast<std::size_t>(def->files)) {
            files.push_back(arg);
        } else {
            throw UsageError("unexpected argument " + arg);
        }
    }

    if (def == nullptr) throw UsageError("no command given");
    const std::string name(def->name);
    if (def->command == Command::Diff && files.size() < 2) throw UsageError("diff needs two configurations: A B");
    if (def->command == Command::TraceRedact && files.size() < 2) throw UsageError("trace-redact needs a trace and a copy: IN OUT");
    if (files.size() < static_cast<std::size_t>(def->files)) throw UsageError(name + " needs a file");
    if (def->takesOutput && !output) throw UsageError(name + " needs -o OUT");
    if (!def->takesOutput && output) throw UsageError(name + " takes no -o");
    if (result.force && !def->takesForce) throw UsageError(name + " takes no --force");
    if (result.verify && def->command == Command::Firmware) {
        throw UsageError("firmware takes no --verify: the device cannot send its firmware back");
    }
    if (result.verify && def->command != Command::Write) throw UsageError(name + " takes no --verify");
    if (result.json && !def->takesJson) throw UsageError(name + " takes no --json");
    if (result.all && def->command != Command::Diff) throw UsageError(name + " takes no --all");
    if (result.showPasswords && def->command != Command::Diff) throw UsageError(name + " takes no --show-passwords");
    CheckDeviceOptions(result.device);
    for (const std::string& file : files) {
        if (file.empty()) throw UsageError(name + " needs a file");
    }
    if (output && output->empty()) throw UsageError("-o needs a file");

    result.command = def->command;
    result.input = files.empty() ? "" : files[0];
    result.second = files.size() > 1 ? files[1] : "";
    result.output = output.value_or("");
    return result;
}

void RefuseOverwritingInputs(const CliArguments& args) {
    // The trace is created as the program starts, before any file is read.
    if (const auto& trace = args.device.trace) {
        for (const std::string& file : {args.input, args.second, args.output}) {
            if (!file.empty() && (file == *trace || SameFile(*trace, file))) {
                throw UsageError("--trace " + *trace + " is the file " + file + " of the command");
            }
        }
    }
    if (args.output.empty() || args.output == kStandardOutput) return;
    if (!args.input.empty() && SameFile(args.output, args.input)) {
        throw UsageError("-o " + args.output + " is the input file " + args.input);
    }
    for (const EmulatedNimbo& emulator : args.device.emulators) {
        const std::string firmware = EmulatorFirmwareFile(emulator.file);
        for (const std::string& kept : {emulator.file, firmware}) {
            if (SameFile(args.output, kept)) throw UsageError("-o " + args.output + " is the emulator's file " + kept);
        }
    }
}

std::string_view UsageText() {
    static const std::string text = std::string("Usage: nimbo-cli [--emulator FILE [--emulator-fail OP:N]... [--emulator-serial S]]...\n"
           "                 [--emulator-replay TRACE] [--trace FILE]\n"
           "                 [--emulator-latency MS] [--device PATH] COMMAND [ARGS]\n"
           "       nimbo-cli --version\n"
           "\n"
           "Commands:\n"
           "  pack IN.cfg -o OUT.bin    check a configuration file and pack it into a device image\n"
           "  unpack IN.bin -o OUT.cfg  turn a 2048-byte device image into a configuration file\n"
           "  list                      list the connected Nimbos: path, serial number, access\n"
           "  version                   show the device's firmware version\n"
           "  read -o OUT.cfg           read the device's configuration into a file\n"
           "  write [--verify] IN.cfg   write a configuration file to the device; --verify\n"
           "                            reads the whole image back and compares it\n"
           "  firmware FILE             upload a firmware file to the device (no --verify:\n"
           "                            the device cannot send its firmware back)\n"
           "  diff [--all] [--show-passwords] A B\n"
           "                            list the settings that differ between A and B, each\n"
           "                            a configuration file, a 2048-byte image or the word\n"
           "                            device (read from the device; no file is touched;\n"
           "                            a file called device is ./device)\n"
           "  trace-redact IN OUT       copy the trace IN (made with --trace) to OUT with\n"
           "                            every password byte replaced by *, to share it\n"
           "\n"
           "pack and write refuse a file with unknown keys, numbers that are no numbers or\n"
           "missing settings, and list them; --force lists them and uses the file as it reads.\n"
           "-o - writes the result to standard output.\n"
           "\n"
           "Options:\n") + std::string(DeviceOptionsUsage()) +
           "  --force                   pack or write a file that reads otherwise than it says\n"
           "  --verify                  write: read the image back; a page that differs is\n"
           "                            named with its settings and the exit status is 1\n"
           "  --all                     diff: compare the clock fields and the write id too\n"
           "  --show-passwords          diff: show passwords instead of (differs)\n"
           "  --json                    list, version, diff: one JSON document on standard\n"
           "                            output (none on trouble); messages stay on standard\n"
           "                            error\n"
           "  --                        end of options: what follows is a file or command\n"
           "  -h, --help                show this text\n"
           "  --version                 show the configurator's version\n"
           "\n"
           "write and firmware finish their transfer when interrupted (Ctrl+C, SIGTERM, SIGHUP)\n"
           "and end with its result; the other commands end at once. write --verify\n"
           "then reads nothing back, or stops its read-back at the next page: the\n"
           "configuration was written whole but is not verified (exit status 1).\n"
           "\n"
           "Exit status: 0 success, 1 refused or failed, 2 usage error.\n"
           "diff: 0 the same, 1 different, 2 trouble (including a usage error).\n";
    return text;
}

}  // namespace nimbo::cli
