// Every user operation of both programs, over the seams: the five buttons of the main
// window and what nimbo-cli adds (pack, unpack, version, list, the read-back after a
// write, a configuration loaded for comparison). The window and nimbo-cli are two shells
// on this object: they show, ask and print, and compose nothing of their own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configfile/ConfigFileCheck.h"
#include "device/ConfigTransfer.h"
#include "device/HidBackend.h"
#include "fields/FieldSet.h"
#include "image/ConfigImage.h"
#include "seams/Clock.h"
#include "seams/Dialogs.h"
#include "seams/OperationLog.h"
#include "session/ConfigComparison.h"
#include "session/ConfigSequences.h"
#include "session/DeviceAccess.h"
#include "session/FirmwareUpload.h"

namespace nimbo {

inline constexpr std::string_view kVerifyStartLine = "Verify: reading the configuration back";
inline constexpr std::string_view kVerifySuccessLine = "Verify success: the device holds the configuration as written";
inline constexpr std::string_view kVerifyUnreadLine =
    "Verify error: the configuration was written, but it could not be read back; it is not verified";
inline constexpr std::string_view kVerifyStoppedLine =
    "Verify stopped: the configuration was written whole, but the read-back was stopped; it is not verified";

// Said when the firmware version question after a read got no answer; the reason follows.
inline constexpr std::string_view kNoVersionMessage = "The device did not report its firmware version.";

// The word that stands for the connected Nimbo where a configuration to compare is named.
inline constexpr std::string_view kDeviceSource = "device";

// What the read-back after a write found.
enum class VerifyOutcome {
    Same,     // the device holds every byte as it was sent
    Differs,  // `differing` are the pages that read back otherwise, `page` the first
    Unread,   // the device was not found or a page did not arrive
    Stopped,  // the caller asked to stop before the last page
};

struct VerifyResult {
    VerifyOutcome outcome = VerifyOutcome::Unread;
    std::size_t page = 0;                // Differs: 0-based
    std::vector<std::size_t> differing;  // Differs: every such page, 0-based, in order
};

// The backup that Write config, Upload firmware and a restore take of the device's
// configuration before they write anything.
struct BackupPolicy {
    bool take = true;
    std::string folder{};           // the backups folder; empty: the user's (BackupsFolder())
    const Clock* clock = nullptr;   // names the backups; null: the system's clock
    // When no backup could be made: empty asks the question whether to go on without one
    // (No is the default); otherwise this line is logged and nothing is written.
    std::string_view refusal{};
};

inline constexpr std::string_view kNoBackupQuestion =
    "No backup of the device's configuration could be made. Write to the device without a backup?";
inline constexpr std::string_view kNoBackupCaption = "No backup";
inline constexpr std::string_view kWithoutBackupLine = "Going on without a backup of the device's configuration.";
inline constexpr std::string_view kNotWrittenWithoutBackupLine =
    "Nothing was written to the device, as no backup of its configuration could be made.";

struct FirmwareVersionAnswer {
    bool found = false;                     // false: the log has said why
    std::optional<std::uint32_t> version;   // times 100; nullopt: the device did not answer
    std::string failure;                    // why it did not; empty when it did
};

class Configurator {
public:
    // The device is made when the first operation needs it, so that the operations without
    // a device (pack, unpack, the files) never start the USB library or lock an emulator file.
    Configurator(FieldSet& fields, OperationLog& log, Dialogs& dialogs, DeviceAccess& device, const Clock& clock);
    // Over a backend that exists already (the tests' emulated device).
    Configurator(FieldSet& fields, OperationLog& log, Dialogs& dialogs, HidBackend& backend, const Clock& clock);
    ~Configurator();
    Configurator(const Configurator&) = delete;
    Configurator& operator=(const Configurator&) = delete;

    // Which device the operations search for: exactly the interface at `path`, or the one
    // Nimbo with `serialNumber`, or without either the first Nimbo this user may open;
    // `announceChoice`: log which Nimbo was taken when several are connected.
    void ChooseDevice(std::optional<std::string> path, bool announceChoice,
                      std::optional<std::string> serialNumber = std::nullopt);

    // Each returns true when the operation did all it set out to do; the window ignores
    // the result (the log and the dialogs have said everything), the command-line tool
    // turns it into its exit status. Errors that escape a click handler (a field text
    // that is no number, a file that cannot be written) are thrown to the caller.
    ReadConfigResult ReadConfig();  // "Read config"
    bool WriteConfig();     // "Write config"
    bool UploadFirmware(const NotFirmwarePolicy& policy = {});  // "Upload firmware"
    bool SaveToFile();      // "Save to file"
    bool ReadFromFile();    // "Read from file"

    // What WriteConfig, UploadFirmware and RestoreBackup do about a backup first.
    void SetBackupPolicy(BackupPolicy policy);
    // The .bin file of the backup that the last of them took; empty when it took none.
    const std::string& LastBackup() const;
    // The backups folder the policy names; empty when the platform names none.
    std::string BackupsRoot() const;

    // Writes the backup image `file`, or without it the newest backup of the device that
    // the search takes, back to the device as it was read, after a backup of what it
    // overwrites; then reads it back to verify it (`stop` as VerifyWrite takes it). True
    // when the device holds it. An image file that cannot be read throws ImageFileError.
    bool RestoreBackup(const std::optional<std::string>& file, const std::function<bool()>& stop = {});

    // After a WriteConfig that wrote every page: searches the device again, reads its 64
    // pages as Read config does (the fields and the read image stay as they were) and
    // compares them byte for byte with the write image, logging the outcome; each page that
    // differs is named with the settings it holds. `stop` is asked before each page.
    VerifyResult VerifyWrite(const std::function<bool()>& stop = {});

    // "Read from file" with `path` where nobody sees the fields: every place where the file
    // reads otherwise than it says is logged as "FILE:LINE: [Section] Key: what", and then,
    // without `force`, `refusal` is logged and the import counts as failed.
    bool ImportUnseen(const std::string& path, bool force, std::string_view refusal);

    // The clock fields (when Uploadpctime is ticked), the checks and the packing of Write
    // config into the write image, without a device. False when a check failed.
    bool PackFields();

    // The version check and unpacking of Read config, from an image kept elsewhere.
    bool UnpackImage(const ConfigImage& image);

    // Throws FileWriteError, as SaveFieldsTo would, when `path` cannot take the
    // configuration file now; for a check before a long operation whose result goes there.
    void CheckSaveTarget(const std::string& path) const;

    // The fields as "Save to file" writes them: into `path`, or as the file's text.
    void SaveFieldsTo(const std::string& path) const;
    std::string FieldsAsFileText(const std::string& target) const;

    // Searches the device and asks its firmware version; the device is closed again.
    FirmwareVersionAnswer AskFirmwareVersion();

    // Every Nimbo interface, those this user may not open among them, in the platform's order.
    std::vector<HidInterface> ListNimbos();

    // One configuration as the window would show it after loading it: kDeviceSource (read
    // from the device as Read config reads it; a version question that failed after it is
    // logged), a configuration file, or an image file, "-" being standard input. Nullopt
    // when it could not be had; the log says why.
    std::optional<HeldConfiguration> LoadForComparison(const std::string& source);

    // Logs a warning when the image's stored checksum is not the sum of its bytes: the
    // window takes such an image, a script's user is at least told.
    void WarnOnChecksumMismatch(const ConfigImage& image);

    // The field that the last operation's validation or conversion message was about, once:
    // the window shows it after the message. Empty when the message was about no field.
    std::optional<FieldId> TakeFailedField();

    // The program-wide read image and the window's write image.
    const ConfigImage& ReadImage() const;
    const ConfigImage& WriteImage() const;

private:
    // The backup before a write on the open link; false when nothing may be written.
    bool BackUp(DeviceLink& link);
    void LogReadingNotes(const std::string& path, const std::vector<ReadingNote>& notes);

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace nimbo
