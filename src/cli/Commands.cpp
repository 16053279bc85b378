#include "cli/Commands.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "fields/FieldSet.h"
#include "platform/EndRequestWait.h"
#include "platform/RegularFile.h"
#include "platform/SignalHold.h"
#include "session/Backups.h"
#include "session/ConfigComparison.h"
#include "session/Configurator.h"
#include "session/ConnectionStatus.h"
#include "session/ImageFile.h"
#include "session/TraceFiles.h"

namespace nimbo::cli {

namespace {

bool ToStandardOutput(const CliArguments& args) { return args.output == kStandardOutput; }

// A freshly opened window's field set and the operations over it.
struct Session {
    explicit Session(CommandContext& c) : fields(c.clock), configurator(fields, c.console, c.dialogs, c.device, c.clock) {}
    MemoryFieldSet fields;
    Configurator configurator;
};

constexpr std::string_view kNoBackupRefusal = "Nothing was written to the device; --no-backup goes on without a backup.";

// The backup before a command writes to the device: when none can be made, nothing is
// written; --no-backup takes none.
void GuardWithBackup(Configurator& configurator, const CliArguments& args) {
    BackupPolicy policy;
    policy.take = !args.noBackup;
    policy.refusal = kNoBackupRefusal;
    configurator.SetBackupPolicy(policy);
}

// "Save to file" into OUT, or the file's text on standard output.
bool SaveFields(const CliArguments& args, const Configurator& configurator, CommandContext& c) {
    if (ToStandardOutput(args)) {
        c.console.Result(configurator.FieldsAsFileText("standard output"));
    } else {
        configurator.SaveFieldsTo(args.output);
    }
    return true;
}

// The import of Read from file, then the validation and packing of Write config.
bool Pack(const CliArguments& args, CommandContext& c) {
    if (ToStandardOutput(args) && c.resultsOnTerminal) {
        c.console.Message("The image is binary and is not written to a terminal; redirect standard output or give -o FILE.");
        return false;
    }
    Session session(c);
    Configurator& configurator = session.configurator;
    if (!configurator.ImportUnseen(args.input, args.force, "Nothing was packed; --force packs the file as it reads.")) {
        return false;
    }
    if (!configurator.PackFields()) return false;
    const ConfigImage& image = configurator.WriteImage();
    if (ToStandardOutput(args)) {
        const auto bytes = image.Bytes();
        c.console.Result(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } else {
        WriteImageFile(args.output, image);
    }
    return true;
}

// The version check and unpacking of Read config, then "Save to file".
bool Unpack(const CliArguments& args, CommandContext& c) {
    const ConfigImage image = ReadImageFile(args.input);
    Session session(c);
    if (!session.configurator.UnpackImage(image)) return false;
    return SaveFields(args, session.configurator, c);
}

// Keys stay in the order they are put in.
using Json = nlohmann::ordered_json;

// Text that came from a device or a file, for a JSON string.
Json JsonText(std::string_view text) { return Utf8FromLatin1(text); }

// The one document of --json. Invalid UTF-8 (a file name typed in another encoding) is
// replaced rather than thrown on.
void PutJson(const Json& document, CommandContext& c) {
    c.console.Result(document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

// A Nimbo as list prints it: its path first, what --device takes; then the serial number,
// quoted where a blank in it could make it read as more words; then whether it may be opened.
std::string ListLine(const HidInterface& hid, const CommandContext& c) {
    std::string line = c.console.Shown(hid.path, TextEncoding::Utf8);
    if (!hid.serialNumber.empty()) line += " serial " + c.console.Shown(QuotedWhereNeeded(hid.serialNumber), TextEncoding::Utf8);
    if (!hid.mayOpen) line += " no access";
    return line;
}

// Paths and serial numbers come as UTF-8; what is no valid UTF-8 in them is replaced when
// the document is written.
Json ListJson(const HidInterface& hid) {
    return {{"path", hid.path}, {"serial", hid.serialNumber.empty() ? Json() : Json(hid.serialNumber)}, {"access", hid.mayOpen}};
}

// list --watch: then one line for each Nimbo that comes or goes, until a request to end
// the program, or until standard output is gone.
bool WatchNimbos(const CliArguments& args, CommandContext& c, DeviceWatch& watch, const EndRequestWait& wait) {
    while (!c.console.DataFailure()) {
        if (wait.Wait(watch.Handle())) return true;
        for (const DeviceChange& change : watch.Update()) {
            const bool added = change.kind == DeviceChange::Kind::Added;
            if (args.json) {
                Json line = {{"event", added ? "added" : "removed"}};
                line.update(added ? ListJson(change.device) : Json{{"path", change.device.path}});
                c.console.Result(line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
            } else {
                c.console.Data((added ? "added " + ListLine(change.device, c)
                                      : "removed " + c.console.Shown(change.device.path, TextEncoding::Utf8)));
            }
        }
    }
    return false;
}

// One line per Nimbo interface; with --watch, then each change.
bool List(const CliArguments& args, CommandContext& c) {
    Session session(c);
    // Caught from the start: a request that comes while the list is printed ends the watch
    // as well as one that comes later.
    std::optional<EndRequestWait> wait;
    if (args.watch) wait.emplace();
    // The watch lists the devices as it starts, so that no change between the list and
    // the watch is lost.
    DeviceWatch* watch = args.watch ? &c.device.Watch() : nullptr;
    std::vector<HidInterface> nimbos;
    if (watch != nullptr) {
        std::copy_if(watch->Present().begin(), watch->Present().end(), std::back_inserter(nimbos), IsNimbo);
    } else {
        nimbos = session.configurator.ListNimbos();
    }
    std::vector<HidInterface> refused;
    Json devices = Json::array();
    for (const HidInterface& hid : nimbos) {
        if (!hid.mayOpen) refused.push_back(hid);
        if (args.json) {
            devices.push_back(ListJson(hid));
        } else {
            c.console.Data(ListLine(hid, c));
        }
    }
    const bool noneMayOpen = refused.size() == nimbos.size();
    if (args.json) {
        // The document is the answer, an empty list too; how to get access is still said.
        // Followed by the changes, it takes a line of its own.
        const Json document = {{"devices", devices}};
        if (watch != nullptr) {
            c.console.Result(document.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
        } else {
            PutJson(document, c);
        }
        if (noneMayOpen && !refused.empty()) c.console.Message(NoAccessLine(refused));
    } else if (noneMayOpen) {
        c.console.Message(kNimboNotFoundLine);
        if (!refused.empty()) c.console.Message(NoAccessLine(refused));
    }
    if (watch != nullptr) return WatchNimbos(args, c, *watch, *wait);
    return args.json || !noneMayOpen;
}

// The firmware version dialog that ends Read config, as the command's result.
bool Version(const CliArguments& args, CommandContext& c) {
    Session session(c);
    const FirmwareVersionAnswer answer = session.configurator.AskFirmwareVersion();
    if (!answer.found) return false;
    const auto& version = answer.version;
    if (!version) {
        // The window stays silent here; a script's user deserves a reason for the failure.
        c.console.Message(UserText(kNoVersionMessage).Because(answer.failure));
        return false;
    }
    const std::string text = FirmwareVersionText(*version);
    if (args.json) {
        PutJson({{"firmware_version", text.substr(text.find(": ") + 2)}, {"firmware_version_hundredths", *version}}, c);
    } else {
        c.dialogs.SetMessagesAreData(true);
        c.dialogs.Message(text);
        c.dialogs.SetMessagesAreData(false);
    }
    return true;
}

bool Read(const CliArguments& args, CommandContext& c) {
    Session session(c);
    Configurator& configurator = session.configurator;
    // Known before the 64 pages rather than after them.
    if (!ToStandardOutput(args)) configurator.CheckSaveTarget(args.output);
    const ReadConfigResult read = configurator.ReadConfig();
    if (!read.unpacked) return false;
    configurator.WarnOnChecksumMismatch(configurator.ReadImage());
    // The settings came whole; only the question after them failed. They are kept.
    if (!read.versionShown) c.console.Message(UserText(kNoVersionMessage).Because(read.versionFailure));
    return SaveFields(args, configurator, c);
}

constexpr std::string_view kNotVerifiedMessage =
    "The configuration was written whole; it was not read back to verify it, as the program was asked to end.";
constexpr std::string_view kVerifyInterruptedLine =
    "Interrupted: the configuration was written whole; stopping the read-back, so it will not be verified.";

// The file is imported and looked at before the device is asked for.
bool Write(const CliArguments& args, CommandContext& c) {
    Session session(c);
    Configurator& configurator = session.configurator;
    GuardWithBackup(configurator, args);
    if (!configurator.ImportUnseen(args.input, args.force,
                                   "Nothing was written to the device; --force writes the file as it reads.")) {
        return false;
    }
    // From the device search to its closing (which is when the emulator stores what it
    // got); the console tells the user once that a request to end was held. With
    // --verify the hold goes on through the read-back, so that a request to end it
    // stops it between two pages and the user learns that the write was whole.
    const SignalHold hold;
    if (!configurator.WriteConfig()) return false;
    if (!args.verify) return true;
    if (SignalHold::Requested()) {
        c.console.Message(kNotVerifiedMessage);
        return false;
    }
    c.console.SetInterruptedLine(std::string(kVerifyInterruptedLine));
    return configurator.VerifyWrite([] { return SignalHold::Requested(); }).outcome == VerifyOutcome::Same;
}

bool Firmware(const CliArguments& args, CommandContext& c) {
    Session session(c);
    GuardWithBackup(session.configurator, args);
    c.dialogs.AnswerNextFileDialog(args.input);
    const SignalHold hold;
    return session.configurator.UploadFirmware(
        {args.force, "Nothing was uploaded; --force uploads it anyway."});
}

// One side of a diff: the configuration as the window would show it after loading it.
// Nullopt when it could not be had; the console has said why.
std::optional<HeldConfiguration> LoadForDiff(const std::string& source, CommandContext& c) {
    Session session(c);
    return session.configurator.LoadForComparison(source);
}

constexpr std::string_view kHiddenValue = "(differs)";

// The differences of a comparison as diff --json lists them.
Json DifferencesJson(const std::vector<SettingDifference>& differences, bool showPasswords) {
    Json list = Json::array();
    for (const SettingDifference& d : differences) {
        const bool hidden = d.password && !showPasswords;
        list.push_back({{"page", d.page},
                        {"label", d.label},
                        {"key", d.field && !FileKeyText(*d.field).empty() ? Json(d.key) : Json()},
                        {"a", hidden ? Json() : JsonText(d.a)},
                        {"b", hidden ? Json() : JsonText(d.b)},
                        {"password", d.password},
                        {"hidden", hidden}});
    }
    return list;
}

// The differences as diff prints them: page, label, file key, A, B apart by tabs; a
// password's values as (differs).
std::string DifferencesText(const std::vector<SettingDifference>& differences, bool showPasswords,
                            const Console& console) {
    // A quote or backslash in a value is escaped, so that neither ends it or reads as
    // one of the \xHH the console writes for a control character.
    const auto quoted = [&](std::string_view value) { return console.Shown(Quoted(value), TextEncoding::Latin1); };
    std::string text;
    for (const SettingDifference& d : differences) {
        text += d.page + "\t" + d.label + "\t" + d.key + "\t";
        text += d.password && !showPasswords ? std::string(kHiddenValue) + "\t" + std::string(kHiddenValue)
                                             : quoted(d.a) + "\t" + quoted(d.b);
        text += "\n";
    }
    return text;
}

// One line per setting that differs, its fields apart by tabs: page, label, file key, A, B.
bool Diff(const CliArguments& args, CommandContext& c) {
    const auto a = LoadForDiff(args.input, c);
    if (!a) return false;
    const auto b = LoadForDiff(args.second, c);
    if (!b) return false;
    const std::vector<SettingDifference> differences = CompareConfigurations(*a, *b, args.all);
    // Without --all, only "Upload PC system time on config write" can be missing on one
    // side: an instruction to the window for the next write, not a setting the device
    // keeps, so it goes unmentioned then.
    const std::vector<std::string> notCompared =
        args.all ? NotComparable(*a, *b, args.all) : std::vector<std::string>{};
    if (!notCompared.empty()) {
        std::string names;
        for (const std::string& name : notCompared) names += (names.empty() ? "" : ", ") + name;
        c.console.Message("Not compared, as only one of them holds it: " + names);
    }
    c.differs = !differences.empty();
    if (args.json) {
        const Json list = DifferencesJson(differences, args.showPasswords);
        Json skipped = Json::array();
        for (const std::string& name : notCompared) skipped.push_back(name);
        PutJson({{"a", args.input}, {"b", args.second}, {"same", differences.empty()}, {"differences", list},
                 {"not_compared", skipped}},
                c);
        return true;
    }
    const std::string text = DifferencesText(differences, args.showPasswords, c.console);
    if (!text.empty()) c.console.Result(text);
    return true;
}

constexpr std::string_view kApplyRefusal = "Nothing was written to the device; --force writes the file as it reads.";

// Makes the device hold IN.cfg: the file is imported and checked as write checks it, the
// device read and compared with it by diff's rules, and only when they differ is the file
// written and verified. --check stops after the comparison.
bool Apply(const CliArguments& args, CommandContext& c) {
    Session file(c);
    GuardWithBackup(file.configurator, args);
    if (!file.configurator.ImportUnseen(args.input, args.force, kApplyRefusal)) return false;
    // What the file holds, before the clock fields of a write are filled in.
    const HeldConfiguration wanted = HeldByFile(file.fields);
    // A number past its range is refused before the device is asked for, as write does.
    if (!file.configurator.PackFields()) return false;

    // From the read through the write and its read-back: a request to end the program
    // lets the step that runs finish, and no write starts after it.
    const SignalHold hold;
    Session device(c);
    const auto held = device.configurator.LoadForComparison(std::string(kDeviceSource));
    if (!held) return false;
    const std::vector<SettingDifference> differences = CompareConfigurations(*held, wanted, false);
    const auto report = [&](bool changed) {
        if (args.json) {
            const std::string& backup = file.configurator.LastBackup();
            PutJson({{"changed", changed},
                     {"differences", DifferencesJson(differences, false)},
                     {"backup", backup.empty() ? Json() : Json(backup)}},
                    c);
        }
    };
    if (differences.empty()) {
        c.console.Message(UserText("Unchanged: the device already holds ") + UserText::Path(args.input) + ".");
        report(false);
        return true;
    }
    c.console.Note(DifferencesText(differences, false, c.console));
    c.console.Message(UserText(std::to_string(differences.size()) +
                               (differences.size() == 1 ? " setting differs" : " settings differ") +
                               " between the device and ") +
                      UserText::Path(args.input) + ".");
    if (args.check) {
        c.differs = true;
        report(true);
        return true;
    }
    if (SignalHold::Requested()) {
        c.console.Message("Nothing was written to the device, as the program was asked to end.");
        return false;
    }
    if (!file.configurator.WriteConfig()) return false;
    if (SignalHold::Requested()) {
        c.console.Message(kNotVerifiedMessage);
        return false;
    }
    c.console.SetInterruptedLine(std::string(kVerifyInterruptedLine));
    if (file.configurator.VerifyWrite([] { return SignalHold::Requested(); }).outcome != VerifyOutcome::Same) {
        return false;
    }
    report(true);
    return true;
}

// Every backup kept, newest first: its time, its device's folder and its path.
bool Backups(const CliArguments& args, CommandContext& c) {
    Session session(c);
    const std::string root = session.configurator.BackupsRoot();
    const std::vector<BackupEntry> backups = root.empty() ? std::vector<BackupEntry>{} : ListBackups(root);
    if (args.json) {
        Json list = Json::array();
        for (const BackupEntry& backup : backups) {
            list.push_back({{"time", backup.time}, {"device", backup.device}, {"path", backup.path}});
        }
        PutJson({{"folder", root.empty() ? Json() : Json(root)}, {"backups", list}}, c);
        return true;
    }
    for (const BackupEntry& backup : backups) {
        c.console.Data(backup.time + "\t" + c.console.Shown(backup.device, TextEncoding::Utf8) + "\t" +
                       c.console.Shown(backup.path, TextEncoding::Utf8));
    }
    if (root.empty()) {
        c.console.Message("No backups: there is no folder for them, as no home folder is known.");
    } else if (backups.empty()) {
        c.console.Message(UserText("No backups are kept in ") + UserText::Path(root) + ".");
    }
    return true;
}

// A backup written back as it was read, after a backup of what it overwrites, and read
// back; held against requests to end as write --verify is.
bool Restore(const CliArguments& args, CommandContext& c) {
    Session session(c);
    GuardWithBackup(session.configurator, args);
    const SignalHold hold;
    const std::optional<std::string> file = args.input.empty() ? std::nullopt : std::optional(args.input);
    return session.configurator.RestoreBackup(file, [] { return SignalHold::Requested(); });
}

// A trace's copy that may be shared: no device is asked.
bool TraceRedact(const CliArguments& args, CommandContext& c) {
    const RedactionCount count = RedactTraceFile(args.input, args.second);
    c.console.Message("Wrote " + UserText::Path(args.second) + ": " + std::to_string(count.bytes) +
                      " password bytes in " + std::to_string(count.reports) + " reports replaced by *.");
    return true;
}

bool Run(const CliArguments& args, CommandContext& c) {
    switch (args.command) {
    case Command::Pack: return Pack(args, c);
    case Command::Unpack: return Unpack(args, c);
    case Command::List: return List(args, c);
    case Command::Version: return Version(args, c);
    case Command::Read: return Read(args, c);
    case Command::Write: return Write(args, c);
    case Command::Firmware: return Firmware(args, c);
    case Command::Diff: return Diff(args, c);
    case Command::Apply: return Apply(args, c);
    case Command::Backups: return Backups(args, c);
    case Command::Restore: return Restore(args, c);
    case Command::TraceRedact: return TraceRedact(args, c);
    case Command::Help:
    case Command::ProgramVersion: break;
    }
    return true;
}

bool ReadsStandardInput(const CliArguments& args) {
    return args.input == kStandardInput || args.second == kStandardInput;
}

}  // namespace

int RunCommand(const CliArguments& args, CommandContext& context) {
    if (ReadsStandardInput(args) && context.inputIsTerminal) {
        // It would wait for typing; nothing to be typed there is a configuration.
        context.console.Message(kStandardInputIsTerminalMessage);
        return args.command == Command::Diff ? kExitTrouble : kExitFailed;
    }
    bool ok = false;
    const bool noError = RunClickHandler(context.dialogs, [&] { ok = Run(args, context); });
    // The emulator writes its memory back when the device closes; losing that is a failure.
    if (auto saveError = context.device.TakeSaveError()) {
        context.dialogs.Error(*saveError);
        ok = false;
    }
    if (const auto& failed = context.console.DataFailure()) {
        context.console.Message(std::string(kStandardOutputError) + "\n" + *failed);
        ok = false;
    }
    if (args.command == Command::Diff || (args.command == Command::Apply && args.check)) {
        if (!(noError && ok)) return kExitTrouble;
        return context.differs ? kExitDiffers : kExitSuccess;
    }
    return noError && ok ? kExitSuccess : kExitFailed;
}

}  // namespace nimbo::cli
