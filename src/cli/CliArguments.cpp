/*
 * Parses and checks the command line of nimbo-cli and writes its help, both driven by one table of
 * commands. ParseArguments finds the command's row, collects options and files in a single pass,
 * then holds them against what that row allows. The usage texts are built from the same rows and
 * from a table of option help filtered by command. RefuseOverwritingInputs is a separate step on
 * the parsed result, which the caller has to run itself; it compares files, not just words.
 * Mistakes are reported by throwing UsageError.
 */
#include "cli/CliArguments.h"

#include <array>

#include "platform/FileIdentity.h"
#include "platform/RegularFile.h"

namespace nimbo::cli {

namespace {

// One row of the command table. The parser and the help both read it, so a changed flag such as
// takesJson changes what is accepted and what --help lists at the same time.
struct CommandDef {
    std::string_view name;
    Command command;
    // Also the most files the command accepts. restore has 1 here but may go without it, an
    // exception ParseArguments makes by command.
    int files;         // positional arguments, all required
    bool takesOutput;  // -o OUT, required
    bool takesForce;   // --force
    bool takesJson;    // --json
    // Read by the help texts only; ParseArguments does not refuse --quiet or a device option
    // because this is false.
    bool usesDevice;   // the device options and --quiet mean something to it
    // Its length decides whether the summary starts on the same line in the list of commands.
    std::string_view synopsis;  // after "nimbo-cli"
    // A line break in it starts a new indented line in the list, so it needs no indentation of its
    // own and no break at the end.
    std::string_view summary;   // its line in the list of commands
    // Printed as it stands: the lines are broken by hand and the last one has to end with a
    // newline, because more text is appended directly after it.
    std::string_view details;   // what `COMMAND --help` says it does
};

// The rows appear in the usage in this order. The diff row, for example, reads: two files, no -o,
// no --force, --json allowed, device options useful. The size has to follow the number of rows:
// one row too many does not compile, and one too few leaves an empty row that FindCommand would
// match on an empty argument.
constexpr std::array<CommandDef, 12> kCommands{{
    {"pack", Command::Pack, 1, true, true, false, false, "pack [--force] IN.cfg -o OUT.bin",
     "check a configuration file and pack it into a\ndevice image",
     "Reads the configuration file IN.cfg as the window's \"Read from file\" does,\n"
     "checks and packs its settings as \"Write config\" would send them, and saves\n"
     "the 2048-byte device image to OUT.bin. A file with unknown keys, numbers that\n"
     "are no numbers, values past their choices or missing settings is refused, and\n"
     "each such place is listed.\n"},
    {"unpack", Command::Unpack, 1, true, false, false, false, "unpack IN.bin -o OUT.cfg",
     "turn a 2048-byte device image into a\nconfiguration file",
     "Checks the version of the 2048-byte device image IN.bin, unpacks its settings\n"
     "as \"Read config\" does and saves them as the configuration file OUT.cfg.\n"},
    {"list", Command::List, 0, false, false, true, true, "list [--json] [--watch]",
     "list the connected Nimbos: path, serial number, access;\n--watch then prints each Nimbo that comes or goes",
     "Prints one line for each connected Nimbo: its path (what --device takes), then\n"
     "serial S when it has a serial number (what --serial takes; quoted when it holds\n"
     "a blank, a quote or a backslash), then no access when this user may not open\n"
     "it. Exit status 1 when no listed Nimbo can be opened; with --json an empty\n"
     "list is an answer too, {\"devices\": []}.\n"
     "With --watch the list is followed by one line for each Nimbo that is plugged in\n"
     "(added PATH, then what its list line says) or unplugged (removed PATH), until\n"
     "the program is interrupted (Ctrl+C, SIGTERM, SIGHUP; exit status 0). With --json\n"
     "each of these is a JSON document on a line of its own, the list first.\n"},
    {"version", Command::Version, 0, false, false, true, true, "version [--json]",
     "show the device's firmware version",
     "Asks the device for its firmware version and prints \"Firmware version: X.YY\".\n"},
    {"read", Command::Read, 0, true, false, false, true, "read -o OUT.cfg",
     "read the device's configuration into a file",
     "Reads the device's 64 configuration pages and its firmware version, as \"Read\n"
     "config\" does, and saves the settings to OUT.cfg. OUT.cfg is checked before\n"
     "the device is asked: its folder must exist and take files.\n"},
    {"write", Command::Write, 1, false, true, false, true, "write [--force] [--verify] [--no-backup] IN.cfg",
     "write a configuration file to the device; --verify\nreads the whole image back and compares it",
     "Reads IN.cfg as pack does, then writes its settings to the device's 64\n"
     "configuration pages, as \"Write config\" does. Nothing is sent before the file\n"
     "has been read and checked, and the device's configuration has been kept as a\n"
     "backup (see backups).\n"},
    {"firmware", Command::Firmware, 1, false, true, false, true, "firmware [--force] [--no-backup] FILE",
     "upload a firmware file to the device (no --verify:\nthe device cannot send its firmware back)",
     "Uploads the firmware file FILE to the device, 32 bytes a page, as \"Upload\n"
     "firmware\" does, after a backup of the device's configuration (see backups).\n"
     "A Nimbo configuration file or image is no firmware and is refused. The device\n"
     "cannot send its firmware back: there is no --verify.\n"},
    {"diff", Command::Diff, 2, false, false, true, true, "diff [--all] [--show-passwords] [--json] A B",
     "list the settings that differ between A and B, each\na configuration file, a 2048-byte image or the word\n"
     "device (read from the device; no file is touched;\na file called device is ./device)",
     "Prints one line for each setting that differs between A and B, in page order:\n"
     "the page, the setting's label, its file key, then the two values in double\n"
     "quotes (a quote or backslash in a value as \\\" or \\\\), apart by tabs. A and B\n"
     "are each a configuration file, a 2048-byte image or the word device (read\n"
     "from the device; a file called device is ./device). Exit status 0 the same,\n"
     "1 different, 2 trouble.\n"},
    {"apply", Command::Apply, 1, false, true, true, true, "apply [--check] [--force] [--no-backup] [--json] IN.cfg",
     "make the device hold IN.cfg: read it, compare it as\ndiff does, and only when they differ write IN.cfg\n"
     "and verify it; --check compares and writes nothing",
     "Reads and checks IN.cfg as write does, reads the device and compares the two as\n"
     "diff does (the clock fields and the write id left out), and only when a\n"
     "setting differs writes IN.cfg and reads it back to verify it. Standard error\n"
     "says \"Unchanged: the device already holds IN.cfg.\" or lists the differences as\n"
     "diff prints them, then the write's lines. Exit status 0 when the device holds\n"
     "IN.cfg afterwards, 1 when it could not be made to; with --check nothing is\n"
     "written: 0 the same, 1 different, 2 trouble. A write is preceded by a backup\n"
     "of the device's configuration (see backups); --json names it as \"backup\".\n"},
    {"backups", Command::Backups, 0, false, false, true, false, "backups [--json]",
     "list the backups of the devices' configurations,\nnewest first: time, device, path",
     "Before write, firmware, apply and restore change a device, its 2048-byte\n"
     "configuration image is read and kept as DEVICE/YYYYMMDDTHHMMSSZ.bin in the\n"
     "backups folder ($XDG_STATE_HOME/nimbo-configurator/backups, by default\n"
     "~/.local/state/nimbo-configurator/backups), with the configuration file of the\n"
     "same name (.cfg) beside it; DEVICE is the device's serial number, or no-serial.\n"
     "The newest 50 of each device are kept. Prints one line for each backup, newest\n"
     "first: its time, its DEVICE and its path, apart by tabs.\n"},
    {"restore", Command::Restore, 1, false, false, false, true, "restore [--no-backup] [BACKUP.bin]",
     "write a backup back to the device: the newest of the\ndevice, or BACKUP.bin; then read it back",
     "Writes BACKUP.bin, or without it the newest backup of the chosen device, back to\n"
     "the device's 64 configuration pages byte for byte, as it was read (its clock\n"
     "fields and write id too), after a backup of the configuration it overwrites,\n"
     "and reads it back to verify it. Exit status 0 when the device holds it.\n"},
    {"trace-redact", Command::TraceRedact, 2, false, false, false, false, "trace-redact IN OUT",
     "copy the trace IN (made with --trace) to OUT with\nevery password byte replaced by *, to share it",
     "Copies the trace IN, made with --trace, to OUT with every byte of every password\n"
     "replaced by *, in every page that holds one; the page checksums are made right\n"
     "again, so the copy still replays. No device is asked.\n"},
}};

// Matches the whole name, case included. The pointer goes into the constant table and stays valid;
// null means there is no such command, which ParseArguments turns into a usage error.
const CommandDef* FindCommand(std::string_view name) {
    for (const CommandDef& def : kCommands) {
        if (def.name == name) return &def;
    }
    return nullptr;
}

// The way back from a parsed command to its row, for the help texts.
const CommandDef& DefOf(Command command) {
    for (const CommandDef& def : kCommands) {
        if (def.command == command) return def;
    }
    // A reference has to come back even for a value without a row, such as
    // Command::ProgramVersion; it gets the first row, pack.
    return kCommands[0];
}

// Where an option's help belongs.
enum class For { All, Device, Output, Force, Verify, Diff, Check, NoBackup, Json, Watch, Overall };

// One block of the option list with the group that decides which commands show it. Blocks are
// printed in table order, and a group may have several.
struct OptionHelp {
    For applies;
    std::string_view text;
};

constexpr std::string_view kDeviceOptionsMark = "";

// Help text only. A new option also needs its branch in the loop of ParseArguments and, unless
// every command takes it, a check after that loop.
constexpr OptionHelp kOptionHelp[] = {
    {For::Output, "  -o OUT                    the file the result is saved to; - is standard\n"
                  "                            output (OUT is never the input or an emulator file)\n"},
    {For::Force, "  --force                   pack, write or apply a file that reads otherwise\n"
                 "                            than it says; upload a configuration file or image\n"
                 "                            as firmware\n"},
    {For::Verify, "  --verify                  write: read the image back; a page that differs is\n"
                  "                            named with its settings and the exit status is 1\n"},
    {For::Diff, "  --all                     diff: compare the clock fields and the write id too\n"
                "  --show-passwords          diff: show passwords instead of (differs)\n"},
    {For::Check, "  --check                   apply: compare only and write nothing\n"},
    {For::NoBackup, "  --no-backup               write, firmware, apply, restore: go on when no backup\n"
                    "                            of the device's configuration can be made\n"},
    {For::Json, "  --json                    list, version, diff, apply, backups: one JSON\n"
                "                            document on standard output (none on trouble);\n"
                "                            messages stay on standard error\n"},
    {For::Watch, "  --watch                   list: go on printing the Nimbos that come and go,\n"
                 "                            until interrupted\n"},
    {For::Device, kDeviceOptionsMark},
    {For::Device, "  -q, --quiet               no page lines and no progress bar: only results,\n"
                  "                            warnings and errors\n"},
    {For::All, "  --                        end of options: what follows is a file or command\n"
               "  -h, --help                show this text\n"},
    {For::Overall, "  --version                 show the configurator's version\n"},
};

// The commands that write to the device, and so take a backup first.
bool TakesNoBackup(Command command) {
    // The name refers to the option: true means that --no-backup is accepted. The parser and the
    // help both ask here, so they cannot disagree.
    return command == Command::Write || command == Command::Firmware || command == Command::Apply ||
           command == Command::Restore;
}

// Decides whether an option block belongs in a help text. Where the row has a flag for the group
// the flag answers; the other groups compare the command itself, with the same conditions that
// ParseArguments checks, so the two have to change together.
bool Applies(For applies, const CommandDef* def) {
    if (def == nullptr) return true;  // the whole usage
    switch (applies) {
    case For::All: return true;
    case For::Device: return def->usesDevice;
    case For::Output: return def->takesOutput;
    case For::Force: return def->takesForce;
    case For::Verify: return def->command == Command::Write;
    case For::Diff: return def->command == Command::Diff;
    case For::Check: return def->command == Command::Apply;
    case For::NoBackup: return TakesNoBackup(def->command);
    case For::Json: return def->takesJson;
    case For::Watch: return def->command == Command::List;
    // --version stands alone without a command, so just the whole usage lists it.
    case For::Overall: return false;
    }
    // Each group returns above. Without a default case the compiler can warn when a new group is
    // not handled.
    return false;
}

// For unpack, which has -o but no --force, --json or device use, this gives the heading, the -o
// block and the block with -- and --help.
std::string OptionsText(const CommandDef* def) {
    std::string text = "Options:\n";
    for (const OptionHelp& option : kOptionHelp) {
        if (!Applies(option.applies, def)) continue;
        text += option.text.empty() ? std::string(DeviceOptionsUsage()) : std::string(option.text);
    }
    return text;
}

// The command's line in the list: the summary beside the synopsis when it fits, each
// further line beneath it.
std::string CommandLine(const CommandDef& def) {
    // The number of characters before a summary on each of its lines.
    constexpr std::size_t kColumn = 28;
    std::string text = "  " + std::string(def.synopsis);
    // The + 2 keeps at least two blanks between synopsis and summary. "unpack IN.bin -o OUT.cfg"
    // has 24 characters, 26 with the indent, so it just fits and gets 2 blanks; the longer
    // synopsis of diff sends its summary to the next line.
    text += text.size() + 2 <= kColumn ? std::string(kColumn - text.size(), ' ') : "\n" + std::string(kColumn, ' ');
    // A break inside the summary gets the same 28 blanks, so that all its lines stand in one
    // column.
    for (const char c : def.summary) text += c == '\n' ? "\n" + std::string(kColumn, ' ') : std::string(1, c);
    return text + "\n";
}

}  // namespace

// Works in three stages: a look ahead for help, one pass that collects, and checks that need the
// whole line. Options may stand before or after the command, so the pass cannot yet tell whether
// an option suits it. The first mistake found throws UsageError, unless help was asked for.
CliArguments ParseArguments(std::span<const std::string> args) {
    bool help = false;
    // Help is looked for ahead of the main pass because it changes how that pass treats mistakes,
    // including those that stand before --help on the line.
    for (const std::string& arg : args) {
        if (arg == "--") break;  // a file may be called --help
        if (arg == "--help" || arg == "-h") help = true;
    }
    // Counts as the request for the program's version only as the sole argument; otherwise it goes
    // through the main pass like the rest. The command "version", without dashes, asks the device
    // instead.
    if (!help && args.size() == 1 && args[0] == "--version") {
        CliArguments version;
        version.command = Command::ProgramVersion;
        return version;
    }

    CliArguments result;
    // Null until the first positional argument names the command; from then on the row limits how
    // many files may follow.
    const CommandDef* def = nullptr;
    // Once set, a leading dash no longer makes an option: in "unpack -o a.cfg -- -x.bin" the last
    // argument is the input file. A second -- is then a positional argument too.
    bool optionsEnded = false;
    std::vector<std::string> files;
    // Keeps "not given" apart from "given but empty", which are refused with different messages
    // below.
    std::optional<std::string> output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // With --help, only the command matters: what else is wrong is not said.
        try {
            // A lone "-" is too short to be an option and goes on as a positional argument, since
            // it names standard input.
            if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
                if (TakeDeviceOption(args, i, result.device)) {
                    continue;
                } else if (auto o = OptionValue(args, i, "-o")) {
                    // A second -o is refused instead of replacing the first. The plain flags below
                    // may be repeated, as setting them again changes nothing.
                    if (output) throw UsageError("-o given twice");
                    output = *o;
                } else if (arg == "--force") {
                    // Only noted here, like the flags that follow; whether the command takes it is
                    // checked after the loop, when the command is known.
                    result.force = true;
                } else if (arg == "--verify") {
                    result.verify = true;
                } else if (arg == "--json") {
                    result.json = true;
                } else if (arg == "--all") {
                    result.all = true;
                } else if (arg == "--show-passwords") {
                    result.showPasswords = true;
                } else if (arg == "--check") {
                    result.check = true;
                } else if (arg == "--no-backup") {
                    result.noBackup = true;
                } else if (arg == "--watch") {
                    result.watch = true;
                } else if (arg == "-q" || arg == "--quiet") {
                    result.quiet = true;
                } else if (arg == "--help" || arg == "-h") {
                    // taken above
                } else {
                    throw UsageError("unknown option " + arg);
                }
                continue;
            }
            // In "pack a.cfg -o b.bin" the word pack selects the row and a.cfg fills its one file;
            // another positional argument would be refused as unexpected.
            if (def == nullptr) {
                def = FindCommand(arg);
                if (def == nullptr) throw UsageError("unknown command " + arg);
            } else if (files.size() < static_cast<std::size_t>(def->files)) {
                files.push_back(arg);
            } else {
                throw UsageError("unexpected argument " + arg);
            }
        } catch (const UsageError&) {
            // When help is wanted the loop moves on to the next argument, so a command further
            // along is still found: "--bogus pack --help" shows the help of pack.
            if (!help) throw;
        }
    }
    if (help) {
        // A fresh object, so that no option collected so far reaches the caller. helpOn is set
        // just when a command was recognised.
        CliArguments helpText;
        if (def != nullptr) helpText.helpOn = def->command;
        return helpText;
    }

    // The pass is complete from here on, so the checks no longer depend on the order of the
    // arguments.
    if (def == nullptr) throw UsageError("no command given");
    const std::string name(def->name);
    // The two commands with two files are handled first, so that the message names both operands;
    // the general check below says only that a file is needed.
    if (def->command == Command::Diff && files.size() < 2) throw UsageError("diff needs two configurations: A B");
    if (def->command == Command::TraceRedact && files.size() < 2) throw UsageError("trace-redact needs a trace and a copy: IN OUT");
    // restore's one file is its choice of backup, or none for the newest.
    if (def->command != Command::Restore && files.size() < static_cast<std::size_t>(def->files)) {
        throw UsageError(name + " needs a file");
    }
    // The row makes -o either required or forbidden, so this pair of checks covers both cases.
    if (def->takesOutput && !output) throw UsageError(name + " needs -o OUT");
    if (!def->takesOutput && output) throw UsageError(name + " takes no -o");
    if (result.force && !def->takesForce) throw UsageError(name + " takes no --force");
    // Has to come before the general --verify check, which would refuse firmware as well but
    // without the reason.
    if (result.verify && def->command == Command::Firmware) {
        throw UsageError("firmware takes no --verify: the device cannot send its firmware back");
    }
    if (result.verify && def->command != Command::Write) throw UsageError(name + " takes no --verify");
    if (result.json && !def->takesJson) throw UsageError(name + " takes no --json");
    // The row has no flag for this option, so the command is compared directly. The same holds for
    // --show-passwords, --check and --watch; Applies repeats these conditions for the help.
    if (result.all && def->command != Command::Diff) throw UsageError(name + " takes no --all");
    if (result.showPasswords && def->command != Command::Diff) throw UsageError(name + " takes no --show-passwords");
    if (result.check && def->command != Command::Apply) throw UsageError(name + " takes no --check");
    if (result.noBackup && !TakesNoBackup(def->command)) throw UsageError(name + " takes no --no-backup");
    if (result.watch && def->command != Command::List) throw UsageError(name + " takes no --watch");
    // Runs for every command that gets this far, also for one that does not use a device.
    CheckDeviceOptions(result.device);
    for (const std::string& file : files) {
        // The count above is satisfied by an empty argument too, for example a quoted shell
        // variable that is not set.
        if (file.empty()) throw UsageError(name + " needs a file");
    }
    // Two operands are possible only with diff and trace-redact. Both as "-" would share one
    // stream, and the first reader would leave nothing for the second.
    if (files.size() == 2 && files[0] == kStandardInput && files[1] == kStandardInput) {
        throw UsageError("standard input (-) can be read only once");
    }
    if (output && output->empty()) throw UsageError("-o needs a file");

    result.command = def->command;
    // Operands that were not given become empty strings. That is unambiguous because empty names
    // were refused above, and RefuseOverwritingInputs relies on it to skip them.
    result.input = files.empty() ? "" : files[0];
    result.second = files.size() > 1 ? files[1] : "";
    result.output = output.value_or("");
    return result;
}

// To be called after ParseArguments and before any file is created. Throws UsageError when the
// trace would fall on a file the command names, or the output on its input or on an emulator's
// file. --force does not lift this.
void RefuseOverwritingInputs(const CliArguments& args) {
    // The trace is created as the program starts, before any file is read.
    if (const auto& trace = args.device.trace) {
        for (const std::string& file : {args.input, args.second, args.output}) {
            // Equal names are settled by the comparison alone, which also covers a file that does
            // not exist yet; SameFile is asked for different names.
            if (!file.empty() && (file == *trace || SameFile(*trace, file))) {
                throw UsageError("--trace " + *trace + " is the file " + file + " of the command");
            }
        }
    }
    // Standard output replaces no file, and many commands have no output at all. The trace check
    // stands before this return because it applies to them as well.
    if (args.output.empty() || args.output == kStandardOutput) return;
    // Only the first operand is compared, since no command with -o takes two files. "-" as input
    // is a stream, not a file of that name.
    if (!args.input.empty() && args.input != kStandardInput && SameFile(args.output, args.input)) {
        throw UsageError("-o " + args.output + " is the input file " + args.input);
    }
    for (const EmulatedNimbo& emulator : args.device.emulators) {
        // An emulator has two files to protect: the one given on the command line and the firmware
        // file whose name is derived from it.
        const std::string firmware = EmulatorFirmwareFile(emulator.file);
        for (const std::string& kept : {emulator.file, firmware}) {
            if (SameFile(args.output, kept)) throw UsageError("-o " + args.output + " is the emulator's file " + kept);
        }
    }
}

// The text is put together on the first call and kept in a static, so the returned view stays
// valid and later calls cost nothing.
std::string_view UsageText() {
    static const std::string text = [] {
        std::string usage =
            "Usage: nimbo-cli [--emulator FILE [--emulator-fail OP:N]... [--emulator-serial S]]...\n"
            "                 [--emulator-replay TRACE] [--trace FILE]\n"
            "                 [--emulator-latency MS] [--device PATH | --serial S] [-q]\n"
            "                 COMMAND [ARGS]\n"
            "       nimbo-cli COMMAND --help\n"
            "       nimbo-cli --version\n"
            "\n"
            "Commands:\n";
        for (const CommandDef& def : kCommands) usage += CommandLine(def);
        usage +=
            "\n"
            "write, firmware, apply and restore first keep the device's configuration as a\n"
            "backup (see nimbo-cli backups --help); when none can be made, nothing is\n"
            "written, unless --no-backup is given.\n"
            "\n"
            "pack, write and apply refuse a file with unknown keys, numbers that are no\n"
            "numbers, values past their choices or missing settings, and list them; --force\n"
            "lists them and uses the file as it reads. An input file given as - is standard\n"
            "input; -o - writes the result to standard output.\n"
            "\n";
        // Null selects all option blocks, among them --version, which no command's own help shows.
        usage += OptionsText(nullptr);
        usage +=
            "\n"
            "write, firmware and restore finish their transfer when interrupted (Ctrl+C,\n"
            "SIGTERM, SIGHUP)\n"
            "and end with its result; the other commands end at once. write --verify\n"
            "then reads nothing back, or stops its read-back at the next page: the\n"
            "configuration was written whole but is not verified (exit status 1).\n"
            "\n"
            "Exit status: 0 success, 1 refused or failed, 2 usage error.\n"
            "diff and apply --check: 0 the same, 1 different, 2 trouble (including a usage\n"
            "error).\n";
        return usage;
    }();
    return text;
}

// Built anew for each call from the command's row. For unpack it gives the usage line without
// device options, the details, both notes on "-" and the options that apply.
std::string CommandUsageText(Command command) {
    const CommandDef& def = DefOf(command);
    std::string text = "Usage: nimbo-cli " + std::string(def.usesDevice ? "[DEVICE OPTIONS] [-q] " : "") +
                       std::string(def.synopsis) + "\n\n" + std::string(def.details);
    // Where a command has two files, ParseArguments lets just one of them be "-".
    if (def.files > 0 && def.command != Command::Restore) text += "An input file given as - is standard input.\n";
    if (def.takesOutput) text += "-o - writes the result to standard output.\n";
    text += "\n" + OptionsText(&def);
    return text;
}

}  // namespace nimbo::cli
