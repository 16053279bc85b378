/*
 * Carries out the user operations on one State that outlasts each call. Device operations build a
 * DeviceContext from it and run a sequence, while the file and packing operations work on the
 * fields and images alone. The write image left by one call is what VerifyWrite later compares
 * with, so nothing may repack it between a write and its verification. A configuration write
 * passes through BackUp on the link already open, and a false from it ends the write before the
 * first page. A field that stopped a write, a packing or a save waits in the State until
 * TakeFailedField collects it.
 */
#include "session/Configurator.h"

#include <utility>

#include "configfile/ConfigFileCheck.h"
#include "configfile/ConfigFileExport.h"
#include "configfile/ConfigFileImport.h"
#include "configfile/ConfigFileLayout.h"
#include "configfile/FileStore.h"
#include "device/DeviceLink.h"
#include "device/ReportProtocol.h"
#include "fields/FieldFailure.h"
#include "firmware/FirmwareFile.h"
#include "image/ImageLayout.h"
#include "image/Pack.h"
#include "image/Unpack.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "seams/Bytes.h"
#include "session/Backups.h"
#include "session/FirmwareUpload.h"
#include "session/ImageFile.h"

namespace nimbo {

// The images, the link and the firmware buffer live here, once, for the whole program.
struct Configurator::State {
    FieldSet& fields;
    OperationLog& log;
    Dialogs& dialogs;
    // Called at each use instead of being kept as a reference, so a DeviceAccess is asked for its
    // backend only when an operation needs the device.
    std::function<HidBackend&()> backend;
    const Clock& clock;
    ConfigImage writeImage;
    ConfigImage readImage;
    DeviceLink link;
    FirmwareBuffer firmware{};
    // Set by a failed check or a conversion error, and reset at the start of each operation run
    // through NotingFailedField.
    std::optional<FieldId> failedField;
    BackupPolicy backup{};
    SystemClock systemClock{};
    std::string lastBackup{};

    // Building a context calls backend() at once, so an operation that must work without a device,
    // such as PackFields, must not come through here.
    DeviceContext Context() { return DeviceContext{backend(), link, log, dialogs}; }
};

// The State keeps references to the fields, log, dialogs and clock, and the lambda one to
// `device`, so all of them must outlive this object.
Configurator::Configurator(FieldSet& fields, OperationLog& log, Dialogs& dialogs, DeviceAccess& device,
                           const Clock& clock)
    : state_(std::make_unique<State>(State{
          fields, log, dialogs, [&device]() -> HidBackend& { return device.Backend(); }, clock, {}, {}, {}, {}, {}, {}, {}, {}})) {
    device.Aim(state_->link);
}

Configurator::Configurator(FieldSet& fields, OperationLog& log, Dialogs& dialogs, HidBackend& backend,
                           const Clock& clock)
    : state_(std::make_unique<State>(
          State{fields, log, dialogs, [&backend]() -> HidBackend& { return backend; }, clock, {}, {}, {}, {}, {}, {}, {}, {}})) {}

namespace {

// Runs an operation that may stop at a field, noting the field of a conversion error on
// its way to the click handler.
template <typename Operation>
bool NotingFailedField(std::optional<FieldId>& failedField, Operation&& operation) {
    // Reset first, so that a field from an earlier operation is not reported for this one.
    failedField.reset();
    try {
        return operation();
    } catch (const FieldConversionError& e) {
        failedField = e.field();
        throw;
    }
}

}  // namespace

// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares that type.
Configurator::~Configurator() = default;

void Configurator::ChooseDevice(std::optional<std::string> path, bool announceChoice,
                                std::optional<std::string> serialNumber) {
    // Only the link's aim changes; no search is made here. Each call replaces all three settings,
    // so leaving out the serial number clears one given earlier.
    state_->link.devicePath = std::move(path);
    state_->link.serialNumber = std::move(serialNumber);
    state_->link.announceChoice = announceChoice;
}

ReadConfigResult Configurator::ReadConfig() {
    DeviceContext context = state_->Context();
    return ReadConfigSequence(context, state_->readImage, state_->fields);
}

bool Configurator::WriteConfig() {
    DeviceContext context = state_->Context();
    // The field arrives by one of two ways: a failed check stores it through the pointer, and a
    // conversion error is caught and noted by NotingFailedField before it travels on.
    return NotingFailedField(state_->failedField, [&] {
        return WriteConfigSequence(context, state_->writeImage, state_->fields, state_->clock, &state_->failedField,
                                   [this](DeviceLink& link) { return BackUp(link); });
    });
}

bool Configurator::UploadFirmware(const NotFirmwarePolicy& policy) {
    DeviceContext context = state_->Context();
    return UploadFirmwareSequence(context, state_->firmware, policy, [this](DeviceLink& link) { return BackUp(link); });
}

void Configurator::SetBackupPolicy(BackupPolicy policy) { state_->backup = policy; }

const std::string& Configurator::LastBackup() const { return state_->lastBackup; }

std::string Configurator::BackupsRoot() const {
    return state_->backup.folder.empty() ? BackupsFolder() : state_->backup.folder;
}

// Reads the device into an image of its own, so that neither the read image nor the write image
// about to be sent is disturbed. True means that writing may go on: no backup is wanted, one was
// kept, or the user agreed to do without.
bool Configurator::BackUp(DeviceLink& link) {
    State& s = *state_;
    // Cleared before the policy is looked at, so that LastBackup does not name an older backup
    // when this call takes none.
    s.lastBackup.clear();
    if (!s.backup.take) return true;
    ConfigImage image;
    UserText why;
    std::optional<std::string> kept;
    if (!ReadBackupPages(image, link, s.log)) {
        why = "The device's configuration could not be read.";
    } else if (const std::string root = BackupsRoot(); root.empty()) {
        why = "There is no folder to keep a backup in: no home folder is known.";
    } else {
        kept = KeepBackup(root, BackupFolderName(link.foundSerial), image,
                          s.backup.clock != nullptr ? *s.backup.clock : s.systemClock, why);
    }
    if (kept) {
        s.lastBackup = *kept;
        s.log.AddLogLine(UserText(kBackupLineText) + UserText::Path(*kept));
        return true;
    }
    s.log.AddLogLine(why);
    // A refusal line takes the place of the question, so a run with nobody to answer ends here
    // instead of waiting on a dialog.
    if (!s.backup.refusal.empty()) {
        s.log.AddLogLine(s.backup.refusal);
        return false;
    }
    // The log above names the paths; the box gives the reason alone.
    if (s.dialogs.Question(UserText(kNoBackupQuestion).Because(why.reason.empty() ? why.Bytes() : why.reason),
                           kNoBackupCaption)) {
        s.log.AddLogLine(kWithoutBackupLine);
        return true;
    }
    s.log.AddLogLine(kNotWrittenWithoutBackupLine);
    return false;
}

// Works in three stages: a named file is read before the device is searched, the backup and the
// write share one open link, and the read-back follows after that link is closed.
bool Configurator::RestoreBackup(const std::optional<std::string>& file, const std::function<bool()>& stop) {
    State& s = *state_;
    // Cleared here as well as in BackUp, since a failed search or an empty list of backups ends
    // the restore before BackUp runs.
    s.lastBackup.clear();
    std::optional<ConfigImage> image;
    if (file) image = ReadImageFile(*file);
    {
        DeviceContext context = s.Context();
        DeviceLinkCloser closer(context.link);
        if (!FindDevice(context.link, context.backend, context.log)) return false;
        std::string source = file.value_or("");
        if (!image) {
            // The folder name comes from the serial number that the search found, so the newest
            // backup can be looked up only after FindDevice has succeeded.
            const std::string device = BackupFolderName(context.link.foundSerial);
            const std::vector<BackupEntry> backups = ListBackups(BackupsRoot(), device);
            if (backups.empty()) {
                s.log.AddLogLine(UserText("No backup of this Nimbo (" + device + ") is kept in ") +
                                 UserText::Path(BackupsRoot()) + ".");
                return false;
            }
            // Picked and read before BackUp runs below. Chosen after it, the newest backup could
            // be the one just taken of the configuration that is to be replaced.
            source = backups.front().path;
            image = ReadImageFile(source);
        }
        s.log.AddLogLine(UserText("Restoring ") + UserText::Path(source));
        if (!BackUp(context.link)) return false;
        // As it was read: the clock fields and the write id it holds are not renewed.
        s.writeImage = *image;
        if (!WriteConfigPages(s.writeImage, context.link, context.log)) return false;
    }
    // Must stay outside the block above, because VerifyWrite opens the link itself. It compares
    // with the write image, which now holds the restored bytes.
    return VerifyWrite(stop).outcome == VerifyOutcome::Same;
}

VerifyResult Configurator::VerifyWrite(const std::function<bool()>& stop) {
    OperationLog& log = state_->log;
    log.AddLogLine(kVerifyStartLine);
    ConfigImage readBack;
    // Stays false when the device is not found as well as when a page does not arrive, so both
    // lead to the same branch below.
    bool read = false;
    {
        // The Nimbo that was written, and no other that the search would take now.
        DeviceLink& link = state_->link;
        // The caller's choice is put back after the read, as the aim at the interface just written
        // is meant for this one search. Otherwise later operations would stay tied to that path.
        const std::optional<std::string> chosen = link.devicePath;
        if (!link.foundPath.empty()) link.devicePath = link.foundPath;
        DeviceLinkCloser closer(link);
        if (FindDevice(link, state_->backend(), log)) read = ReadConfigPages(readBack, link, log, stop);
        link.devicePath = chosen;
    }
    if (!read) {
        // ReadConfigPages gives false for a stop and for a failure alike, so `stop` is asked once
        // more to tell them apart. It must therefore keep answering true once it has done so.
        // Without a `stop` the outcome is Unread.
        const bool stopped = stop && stop();
        log.AddLogLine(stopped ? kVerifyStoppedLine : kVerifyUnreadLine);
        return {stopped ? VerifyOutcome::Stopped : VerifyOutcome::Unread, 0, {}};
    }
    VerifyResult result{VerifyOutcome::Same, 0, {}};
    for (std::size_t page = 0; page < ConfigImage::kPageCount; ++page) {
        const auto written = state_->writeImage.Page(page);
        const auto back = readBack.Page(page);
        if (std::equal(written.begin(), written.end(), back.begin())) continue;
        // The first difference replaces the Same result, so `page` keeps the lowest differing page
        // while `differing` collects them all. If the 0-based pages 3 and 7 differ, the result is
        // page 3 with {3, 7}, and the log calls them 4/64 and 8/64.
        if (result.differing.empty()) result = {VerifyOutcome::Differs, page, {}};
        result.differing.push_back(page);
        log.AddLogLine("Verify error: page " + std::to_string(page + 1) + "/" + std::to_string(ConfigImage::kPageCount) +
                       " reads back otherwise than it was written; it holds " + PageContents(page));
    }
    if (result.outcome == VerifyOutcome::Same) log.AddLogLine(kVerifySuccessLine);
    return result;
}

bool Configurator::SaveToFile() {
    return NotingFailedField(state_->failedField, [&] { return nimbo::SaveToFile(state_->fields, state_->dialogs); });
}

bool Configurator::ReadFromFile() { return nimbo::ReadFromFile(state_->fields, state_->dialogs); }

// The import runs before the notes are gathered, so when they make it fail the fields have already
// been through the import. The notes are logged even with `force`, which only keeps them from
// counting as a failure.
bool Configurator::ImportUnseen(const std::string& path, bool force, std::string_view refusal) {
    std::string whyUnread;
    const ProfileFile file = ReadConfigFile(path, &whyUnread);
    if (ImportConfigFile(state_->fields, state_->dialogs, file, whyUnread) != ImportResult::Imported) return false;
    const std::vector<ReadingNote> notes = CheckConfigFile(file);
    LogReadingNotes(path, notes);
    if (notes.empty() || force) return true;
    state_->log.AddLogLine(refusal);
    return false;
}

void Configurator::LogReadingNotes(const std::string& path, const std::vector<ReadingNote>& notes) {
    // The section, key and values are the file's own 8-bit text; the path is a path.
    for (const ReadingNote& note : notes) {
        const std::string name = InputName(path);
        const std::string where = note.line != 0 ? name + ":" + std::to_string(note.line) : name;
        const std::string what = "[" + note.section + "] " + note.key + ": " + DescribeReadingNote(note);
        state_->log.AddLogLine(UserText::Path(where) + ": " + UserText(what));
    }
}

bool Configurator::PackFields() {
    FieldSet& fields = state_->fields;
    return NotingFailedField(state_->failedField, [&] {
        // The same order as in WriteConfigSequence: the clock fields are filled first, because the
        // packing takes its values from the fields.
        if (fields.Checked(FieldId::Uploadpctime)) FillClockFields(fields, state_->clock);
        const PackResult packed = PackConfigImage(fields, state_->writeImage, state_->dialogs, state_->clock);
        if (!packed) state_->failedField = packed.failure->field;
        return static_cast<bool>(packed);
    });
}

bool Configurator::UnpackImage(const ConfigImage& image) {
    return UnpackConfigImage(image, state_->fields, state_->dialogs);
}

void Configurator::CheckSaveTarget(const std::string& path) const { CheckExportTarget(path); }

void Configurator::SaveFieldsTo(const std::string& path) const { ExportConfigFile(state_->fields, path); }

std::string Configurator::FieldsAsFileText(const std::string& target) const {
    return ConfigFileText(state_->fields, target);
}

FirmwareVersionAnswer Configurator::AskFirmwareVersion() {
    DeviceLink& link = state_->link;
    DeviceLinkCloser closer(link);
    if (!FindDevice(link, state_->backend(), state_->log)) return {};
    const auto version = QueryFirmwareVersion(link);
    if (!version) return {true, std::nullopt, version.Failure().text};
    return {true, *version, {}};
}

std::vector<HidInterface> Configurator::ListNimbos() { return ListDevices(state_->backend()); }

// Each kind of source is loaded into the shared fields and then copied into the returned
// HeldConfiguration. Two sources can therefore be loaded one after the other and compared, though
// the fields keep only what the later one left.
std::optional<HeldConfiguration> Configurator::LoadForComparison(const std::string& source) {
    FieldSet& fields = state_->fields;
    OperationLog& log = state_->log;
    if (source == kDeviceSource) {
        const ReadConfigResult read = ReadConfig();
        if (!read.unpacked) return std::nullopt;
        WarnOnChecksumMismatch(state_->readImage);
        // The settings came whole; only the question after them failed.
        if (!read.versionShown) log.AddLogLine(UserText(kNoVersionMessage).Because(read.versionFailure));
        return HeldByImage(state_->readImage, fields);
    }
    // Read once, as standard input can be read only once, and then told apart.
    const UserText name = UserText::Path(InputName(source));
    const RegularFile file = ReadInputFile(source, kMaxProfileFileSize);
    const bool read = file.status == RegularFileStatus::Read || file.status == RegularFileStatus::Changed;
    // A file that is too large is not turned away here. It goes on, so that a reason given by
    // ProfileTextOf can serve in the message below.
    if (!read && file.status != RegularFileStatus::TooLarge) {
        log.AddLogLine(("Unable to read " + name).Because(WhyNotRead(file.status, {})));
        return std::nullopt;
    }
    const TextFile text = ProfileTextOf(file);
    const ProfileFile profile = text.status == ReadStatus::Read ? ProfileFile::Parse(text.content) : ProfileFile{};
    // The marker in the content decides, not the file's name or size. A marked file returns from
    // this branch either way and is never tried as an image.
    if (profile.Value(kMarkerSection, kApplicationKey) == kApplicationName) {
        // Nothing is written from it, so a file that reads otherwise than it says is
        // compared as it reads, after the places where it does are listed.
        if (ImportConfigFile(fields, state_->dialogs, profile) != ImportResult::Imported) return std::nullopt;
        LogReadingNotes(source, CheckConfigFile(profile));
        return HeldByFile(fields);
    }
    const std::optional<ConfigImage> image = ImageOf(file.bytes);
    if (!image) {
        // Why it is no configuration file, as pack says it, or else why it is no image.
        std::string why = text.reason;
        if (why.empty()) {
            why = "It holds " + std::to_string(file.bytes.size()) + " bytes and no [" + std::string(kMarkerSection) +
                  "] " + std::string(kApplicationKey) + "=" + std::string(kApplicationName) + " marker.";
        }
        log.AddLogLine((name + " is neither a Nimbo configuration file nor a configuration image of 2048 bytes")
                           .Because(why));
        return std::nullopt;
    }
    WarnOnChecksumMismatch(*image);
    if (!UnpackImage(*image)) return std::nullopt;
    return HeldByImage(*image, fields);
}

// Compares the sum kept in the image with one computed afresh and only logs a difference. It
// returns nothing, so LoadForComparison goes on with the image whatever the outcome.
void Configurator::WarnOnChecksumMismatch(const ConfigImage& image) {
    const std::uint32_t stored = GetU32(image.Bytes(), kChecksumOffset);
    const std::uint32_t computed = image.ComputeChecksum();
    if (stored == computed) return;
    state_->log.AddLogLine("Warning: image checksum mismatch: bytes 0-3 hold " + std::to_string(stored) + ", bytes " +
                           std::to_string(ConfigImage::kChecksumFirst) + "-" +
                           std::to_string(ConfigImage::kChecksumLast) + " add up to " + std::to_string(computed) + ".");
}

// The exchange hands out the field and empties its place in one step, so a second call gives
// nullopt until another operation fails at a field.
std::optional<FieldId> Configurator::TakeFailedField() { return std::exchange(state_->failedField, std::nullopt); }

const ConfigImage& Configurator::ReadImage() const { return state_->readImage; }

const ConfigImage& Configurator::WriteImage() const { return state_->writeImage; }

}  // namespace nimbo
