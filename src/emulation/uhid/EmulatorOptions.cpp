/*
 * Turns the arguments into EmulatorOptions in one pass from left to right, then checks what
 * depends on several of them together. OptionValue yields nothing for an option of another name,
 * so the chain moves on to the next candidate. Values of the form OP:N go through Switch, which
 * makes their errors UsageError like all the others thrown here. A help option ends the parse
 * before FILE is checked, so callers must look at help before they use file.
 */
#include "emulation/uhid/EmulatorOptions.h"

#include <stdexcept>

#include "emulation/FileBackedNimbo.h"
#include "platform/FileIdentity.h"

namespace nimbo::emulator {

namespace {

FailureSwitch Switch(const std::string& text) {
    try {
        return ParseFailureSwitch(text);
    } catch (const std::invalid_argument& e) {
        // Main answers only UsageError with the usage text and exit status 2; a plain
        // invalid_argument would pass it by and end as a general error with status 1.
        throw UsageError(e.what());
    }
}

}  // namespace

EmulatorOptions ParseEmulatorOptions(std::span<const std::string> args) {
    EmulatorOptions options;
    bool optionsEnded = false;
    std::optional<std::string> file;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Whatever follows is positional, so "-- -x" names the file -x. A second "--" is no longer
        // special and counts as a file name itself.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is too short to be an option and is taken as the file name.
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "-h" || arg == "--help") {
                options.help = true;
                // Later arguments are not looked at, but earlier ones already were: an unknown
                // option before --help still throws.
                return options;
            }
            if (arg == "--silent") {
                options.silent = true;
            } else if (auto fail = OptionValue(args, i, "--fail")) {
                options.failures.push_back(Switch(*fail));
                // Access is the device node's, which the kernel hands out, not the device's.
                if (options.failures.back().kind == FailureSwitch::Kind::NoAccess) {
                    throw UsageError("--fail no-access: change the mode of the device's /dev/hidraw node instead");
                }
            } else if (auto unplug = OptionValue(args, i, "--unplug")) {
                if (options.unplug) throw UsageError("--unplug given twice");
                options.unplug = Switch(*unplug);
                // Switch also accepts forms meant for --fail, such as no-access. HostReports
                // compares a command and a page index to find the moment to leave, so only
                // FailPage is let through.
                if (options.unplug->kind != FailureSwitch::Kind::FailPage) {
                    throw UsageError("--unplug takes read:N, write:N or firmware:N");
                }
                options.unplugText = *unplug;
            } else if (auto serial = OptionValue(args, i, "--serial")) {
                // The kernel keeps 63 bytes of it.
                if (serial->size() > 63) throw UsageError("--serial takes at most 63 bytes");
                // Given twice, the last --serial wins, as with --uhid; --trace and --unplug refuse
                // a repeat instead.
                options.serial = *serial;
            } else if (auto trace = OptionValue(args, i, "--trace")) {
                if (options.trace) throw UsageError("--trace given twice");
                if (trace->empty()) throw UsageError("--trace needs a file");
                options.trace = *trace;
            } else if (auto node = OptionValue(args, i, "--uhid")) {
                if (node->empty()) throw UsageError("--uhid needs a path");
                options.uhidNode = *node;
            } else {
                throw UsageError("unknown option " + arg);
            }
            continue;
        }
        // Tests whether a file was given, not whether it has a name: an empty first argument also
        // takes the place, and a second argument then fails here.
        if (file) throw UsageError("unexpected argument " + arg);
        file = arg;
    }
    if (!file || file->empty()) throw UsageError("no FILE given");
    options.file = *file;
    if (options.trace) {
        // The device keeps two files, so both are compared: with FILE a.bin, a trace to a.bin or
        // a.bin.fw is refused. Otherwise the trace and the memory would be written to the same
        // file. Equal text is enough by itself, and SameFile is asked when the spelling differs.
        for (const std::string& kept : {options.file, FileBackedNimbo::FirmwareFileOf(options.file)}) {
            if (*options.trace == kept || SameFile(*options.trace, kept)) {
                throw UsageError("--trace " + *options.trace + " is the device's file " + kept);
            }
        }
    }
    return options;
}

std::string_view EmulatorUsageText() {
    return "Usage: nimbo-emulator [OPTIONS] FILE\n"
           "\n"
           "Puts a virtual Nimbo on this computer's HID bus through /dev/uhid, where the\n"
           "configurator and nimbo-cli find it like a device plugged into USB. Its\n"
           "configuration memory is kept in FILE (made from the factory defaults when it does\n"
           "not exist), the firmware it receives in FILE.fw; both are saved whenever the\n"
           "last program using the device lets go of it. Ctrl+C unplugs it.\n"
           "\n"
           "Options:\n"
           "  --fail OP:N     fail page N of OP (read, write or firmware) with a wrong echo;\n"
           "                  may be given more than once\n"
           "  --fail corrupt:N  acknowledge page N of a configuration write but store other\n"
           "                  bytes, as a failing EEPROM would\n"
           "  --silent        take every request and never answer\n"
           "  --unplug OP:N   leave the bus when the request for page N of OP arrives,\n"
           "                  without answering it, and end\n"
           "  --serial S      the serial number the device reports (at most 63 bytes;\n"
           "                  default none)\n"
           "  --trace FILE    record every report the host sends and every reply in\n"
           "                  FILE, which only you may read: it holds passwords\n"
           "  --uhid PATH     the uhid device node (default /dev/uhid)\n"
           "  -h, --help      show this text\n"
           "\n"
           "/dev/uhid belongs to root: run the emulator with sudo, or give your user access\n"
           "to it with a udev rule.\n"
           "\n"
           "Exit status: 0 after Ctrl+C or --unplug, 1 on an error, 2 on a usage error.\n";
}

}  // namespace nimbo::emulator
