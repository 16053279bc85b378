#include "cli/Commands.h"

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/ImageFile.h"
#include "configfile/ConfigFileCheck.h"
#include "configfile/ConfigFileExport.h"
#include "configfile/ConfigFileImport.h"
#include "configfile/ConfigFileLayout.h"
#include "device/ConfigTransfer.h"
#include "device/DeviceLink.h"
#include "device/ReportProtocol.h"
#include "fields/FieldSet.h"
#include "image/ConfigImage.h"
#include "image/ImageLayout.h"
#include "image/Pack.h"
#include "image/Unpack.h"
#include "seams/Bytes.h"
#include "platform/SignalHold.h"
#include "session/ConfigComparison.h"
#include "session/Configurator.h"

namespace nimbo::cli {

namespace {

// Where a configuration file reads otherwise than it says, on a line of its own. The
// section, key and values are the file's own 8-bit text.
void TellReadingNotes(const std::string& path, const std::vector<ReadingNote>& notes, Console& console) {
    for (const ReadingNote& note : notes) {
        const std::string where = note.line != 0 ? path + ":" + std::to_string(note.line) : path;
        const std::string what = "[" + note.section + "] " + note.key + ": " + DescribeReadingNote(note);
        console.Message(UserText::Path(where) + ": " + UserText(what));
    }
}

// "Read from file" with IN.cfg. The window would show the user every field it set before
// anything is written; here nobody sees them, so every place where the file reads
// otherwise than it says is listed, and without --force nothing goes further.
bool ImportUnseen(const CliArguments& args, FieldSet& fields, CommandContext& c, std::string_view refusal) {
    std::string whyUnread;
    const ProfileFile file = ReadConfigFile(args.input, &whyUnread);
    if (ImportConfigFile(fields, c.dialogs, file, whyUnread) != ImportResult::Imported) return false;
    const std::vector<ReadingNote> notes = CheckConfigFile(file);
    TellReadingNotes(args.input, notes, c.console);
    if (notes.empty() || args.force) return true;
    c.console.Message(refusal);
    return false;
}

bool ToStandardOutput(const CliArguments& args) { return args.output == kStandardOutput; }

// "Save to file" into OUT, or the file's text on standard output.
bool SaveFields(const CliArguments& args, const FieldSet& fields, CommandContext& c) {
    if (ToStandardOutput(args)) {
        c.console.Result(ConfigFileText(fields, "standard output"));
    } else {
        ExportConfigFile(fields, args.output);
    }
    return true;
}

// The import of Read from file, then the validation and packing of Write config.
bool Pack(const CliArguments& args, CommandContext& c) {
    if (ToStandardOutput(args) && c.resultsOnTerminal) {
        c.console.Message("The image is binary and is not written to a terminal; redirect standard output or give -o FILE.");
        return false;
    }
    MemoryFieldSet fields(c.clock);
    if (!ImportUnseen(args, fields, c, "Nothing was packed; --force packs the file as it reads.")) return false;
    if (fields.Checked(FieldId::Uploadpctime)) FillClockFields(fields, c.clock);
    ConfigImage image;
    if (!PackConfigImage(fields, image, c.dialogs, c.clock)) return false;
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
    MemoryFieldSet fields(c.clock);
    if (!UnpackConfigImage(image, fields, c.dialogs)) return false;
    return SaveFields(args, fields, c);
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

// One line per Nimbo interface, its path first: what --device takes.
bool List(const CliArguments& args, CommandContext& c) {
    const std::vector<HidInterface> nimbos = ListDevices(c.device.Backend());
    std::vector<HidInterface> refused;
    Json devices = Json::array();
    for (const HidInterface& hid : nimbos) {
        std::string line = c.console.Shown(hid.path, TextEncoding::Utf8);
        if (!hid.serialNumber.empty()) line += " serial " + c.console.Shown(hid.serialNumber, TextEncoding::Utf8);
        if (!hid.mayOpen) {
            line += " no access";
            refused.push_back(hid);
        }
        if (args.json) {
            // Paths and serial numbers come as UTF-8; what is no valid UTF-8 in them is
            // replaced when the document is written.
            devices.push_back({{"path", hid.path},
                               {"serial", hid.serialNumber.empty() ? Json() : Json(hid.serialNumber)},
                               {"access", hid.mayOpen}});
        } else {
            c.console.Data(line);
        }
    }
    if (args.json) PutJson({{"devices", devices}}, c);
    if (refused.size() < nimbos.size()) return true;
    c.console.Message(kNimboNotFoundLine);
    if (!refused.empty()) c.console.Message(NoAccessLine(refused));
    return false;
}

constexpr std::string_view kNoVersionMessage = "The device did not report its firmware version.";

// The firmware version dialog that ends Read config, as the command's result.
bool Version(const CliArguments& args, CommandContext& c) {
    DeviceLink link;
    c.device.Aim(link);
    DeviceLinkCloser closer(link);
    if (!FindDevice(link, c.device.Backend(), c.console)) return false;
    if (args.json) {
        const auto version = QueryFirmwareVersion(link);
        if (!version) {
            c.console.Message(kNoVersionMessage);
            return false;
        }
        const std::string text = FirmwareVersionText(*version);
        PutJson({{"firmware_version", text.substr(text.find(": ") + 2)}, {"firmware_version_hundredths", *version}},
                c);
        return true;
    }
    c.dialogs.SetMessagesAreData(true);
    const bool shown = ShowFirmwareVersion(link, c.dialogs);
    c.dialogs.SetMessagesAreData(false);
    // The window stays silent here; a script's user deserves a reason for the failure.
    if (!shown) c.console.Message(kNoVersionMessage);
    return shown;
}

// The window takes an image whatever its checksum says (a device may change bytes under
// it); a script's user is at least told.
void WarnOnChecksumMismatch(const ConfigImage& image, Console& console) {
    const std::uint32_t stored = GetU32(image.Bytes(), kChecksumOffset);
    const std::uint32_t computed = image.ComputeChecksum();
    if (stored == computed) return;
    console.Message("Warning: image checksum mismatch: bytes 0-3 hold " + std::to_string(stored) + ", bytes " +
                    std::to_string(ConfigImage::kChecksumFirst) + "-" + std::to_string(ConfigImage::kChecksumLast) +
                    " add up to " + std::to_string(computed) + ".");
}

// --device PATH, or the first Nimbo with a word about the others.
void AimAtChosenDevice(Configurator& configurator, CommandContext& c) {
    DeviceLink aimed;
    c.device.Aim(aimed);
    configurator.ChooseDevice(aimed.devicePath, aimed.announceChoice);
}

bool Read(const CliArguments& args, CommandContext& c) {
    MemoryFieldSet fields(c.clock);
    Configurator configurator(fields, c.console, c.dialogs, c.device.Backend(), c.clock);
    AimAtChosenDevice(configurator, c);
    const ReadConfigResult read = configurator.ReadConfig();
    if (!read.unpacked) return false;
    WarnOnChecksumMismatch(configurator.ReadImage(), c.console);
    // The settings came whole; only the question after them failed. They are kept.
    if (!read.versionShown) c.console.Message(kNoVersionMessage);
    return SaveFields(args, fields, c);
}

constexpr std::string_view kNotVerifiedMessage =
    "The configuration was written whole; it was not read back to verify it, as the program was asked to end.";
constexpr std::string_view kVerifyInterruptedLine =
    "Interrupted: the configuration was written whole; stopping the read-back, so it will not be verified.";

// The file is imported and looked at before the device is asked for.
bool Write(const CliArguments& args, CommandContext& c) {
    MemoryFieldSet fields(c.clock);
    if (!ImportUnseen(args, fields, c, "Nothing was written to the device; --force writes the file as it reads.")) {
        return false;
    }
    Configurator configurator(fields, c.console, c.dialogs, c.device.Backend(), c.clock);
    AimAtChosenDevice(configurator, c);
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
    MemoryFieldSet fields(c.clock);
    Configurator configurator(fields, c.console, c.dialogs, c.device.Backend(), c.clock);
    AimAtChosenDevice(configurator, c);
    c.dialogs.AnswerNextFileDialog(args.input);
    const SignalHold hold;
    return configurator.UploadFirmware();
}

// One side of a diff: the configuration as the window would show it after loading it.
// Nullopt when it could not be had; the console has said why.
std::optional<HeldConfiguration> LoadForDiff(const std::string& source, CommandContext& c) {
    MemoryFieldSet fields(c.clock);
    if (source == kDeviceSource) {
        Configurator configurator(fields, c.console, c.dialogs, c.device.Backend(), c.clock);
        AimAtChosenDevice(configurator, c);
        if (!configurator.ReadConfig().unpacked) return std::nullopt;
        WarnOnChecksumMismatch(configurator.ReadImage(), c.console);
        return HeldByImage(configurator.ReadImage(), fields);
    }
    const ProfileFile file = ReadConfigFile(source);
    if (file.Value(kMarkerSection, kApplicationKey) == kApplicationName) {
        // Nothing is written from it, so a file that reads otherwise than it says is
        // compared as it reads, after the places where it does are listed.
        if (ImportConfigFile(fields, c.dialogs, file) != ImportResult::Imported) return std::nullopt;
        TellReadingNotes(source, CheckConfigFile(file), c.console);
        return HeldByFile(fields);
    }
    ConfigImage image;
    try {
        image = ReadImageFile(source);
    } catch (const ImageFileError& e) {
        const std::string_view what = e.what();
        c.console.Message(what.starts_with("Unable") ? e.text()
                                                     : UserText::Path(source) + " is neither a Nimbo configuration "
                                                                                "file nor a configuration image of "
                                                                                "2048 bytes");
        return std::nullopt;
    }
    WarnOnChecksumMismatch(image, c.console);
    if (!UnpackConfigImage(image, fields, c.dialogs)) return std::nullopt;
    return HeldByImage(image, fields);
}

constexpr std::string_view kHiddenValue = "(differs)";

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
    const auto hidden = [&](const SettingDifference& d) { return d.password && !args.showPasswords; };
    if (args.json) {
        Json list = Json::array();
        for (const SettingDifference& d : differences) {
            list.push_back({{"page", d.page},
                            {"label", d.label},
                            {"key", d.field && !FileKeyText(*d.field).empty() ? Json(d.key) : Json()},
                            {"a", hidden(d) ? Json() : JsonText(d.a)},
                            {"b", hidden(d) ? Json() : JsonText(d.b)},
                            {"password", d.password},
                            {"hidden", hidden(d)}});
        }
        Json skipped = Json::array();
        for (const std::string& name : notCompared) skipped.push_back(name);
        PutJson({{"a", args.input}, {"b", args.second}, {"same", differences.empty()}, {"differences", list},
                 {"not_compared", skipped}},
                c);
        return true;
    }
    const auto quoted = [&](std::string_view value) {
        return "\"" + c.console.Shown(value, TextEncoding::Latin1) + "\"";
    };
    std::string text;
    for (const SettingDifference& d : differences) {
        text += d.page + "\t" + d.label + "\t" + d.key + "\t";
        text += hidden(d) ? std::string(kHiddenValue) + "\t" + std::string(kHiddenValue)
                          : quoted(d.a) + "\t" + quoted(d.b);
        text += "\n";
    }
    if (!text.empty()) c.console.Result(text);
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
    case Command::Help:
    case Command::ProgramVersion: break;
    }
    return true;
}

}  // namespace

int RunCommand(const CliArguments& args, CommandContext& context) {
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
    if (args.command == Command::Diff) {
        if (!(noError && ok)) return kExitTrouble;
        return context.differs ? kExitDiffers : kExitSuccess;
    }
    return noError && ok ? kExitSuccess : kExitFailed;
}

}  // namespace nimbo::cli
