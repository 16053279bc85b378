/*
 * Stores device images as time-stamped .bin files, one folder per device, and finds them again
 * from their names alone. KeepBackup makes the folder, renders the configuration text, claims the
 * first free name for the image, writes the .cfg beside it and then lets Prune drop the oldest.
 * ListBackups and Prune both rely on ListDevice and ParseStem, so the form Stamp writes and the
 * form ParseStem accepts must change together. ReadBackupPages fills an image from the device and
 * must succeed before that image is worth keeping.
 */
#include "session/Backups.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <span>
#include <system_error>

#include "configfile/ConfigFileExport.h"
#include "device/PageLoop.h"
#include "device/ReportProtocol.h"
#include "fields/FieldSet.h"
#include "image/Unpack.h"
#include "platform/AtomicFile.h"
#include "platform/PrivateFile.h"
#include "platform/Utf8Path.h"
#include "seams/Dialogs.h"

namespace nimbo {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kStampLength = 16;  // YYYYMMDDTHHMMSSZ
// Serial numbers are short; a folder name stays well inside every file system's limit.
constexpr std::size_t kMaxFolderName = 120;

// An image that does not unpack shows its version message to nobody: the backup then has
// no configuration file, and that is all.
class UnseenDialogs final : public Dialogs {
public:
    void Information(const UserText&) override {}
    void Message(const UserText&) override {}
    void MessageBox(const UserText&, std::string_view) override {}
    void Error(const UserText&) override {}
    std::optional<std::string> OpenFile(const FileDialogOptions&) override { return std::nullopt; }
    std::optional<std::string> SaveFile(const FileDialogOptions&) override { return std::nullopt; }
};

bool IsDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "20261218T010930Z" or "20261218T010930Z-2": the sort key (time, then the number, both
// of fixed width) and the time as it is shown; nullopt for any other name.
std::optional<std::pair<std::string, std::string>> ParseStem(std::string_view stem) {
    // The length test comes first, since the fixed positions 8 and 15 are read right after it.
    if (stem.size() < kStampLength || stem[8] != 'T' || stem[15] != 'Z') return std::nullopt;
    const std::string_view date = stem.substr(0, 8);
    const std::string_view time = stem.substr(9, 6);
    if (!IsDigits(date) || !IsDigits(time)) return std::nullopt;
    std::string number = "1";
    if (stem.size() > kStampLength) {
        if (stem[kStampLength] != '-' || !IsDigits(stem.substr(kStampLength + 1)) ||
            stem.size() - kStampLength - 1 > 9) {
            return std::nullopt;
        }
        number = std::string(stem.substr(kStampLength + 1));
    }
    // At most nine digits got this far, so the padding count stays positive. Padding to ten makes
    // text order match number order: -2 ends in 0000000002 and -10 in 0000000010, where the bare
    // digits would sort 10 before 2. The first backup of a second has no suffix and counts as 1.
    std::string order = std::string(stem.substr(0, kStampLength)) + std::string(10 - number.size(), '0') + number;
    std::string shown = std::string(date.substr(0, 4)) + "-" + std::string(date.substr(4, 2)) + "-" +
                        std::string(date.substr(6, 2)) + "T" + std::string(time.substr(0, 2)) + ":" +
                        std::string(time.substr(2, 2)) + ":" + std::string(time.substr(4, 2)) + "Z";
    return std::make_pair(std::move(order), std::move(shown));
}

// Appends to `into` in directory order; sorting is left to the caller. A folder that is missing or
// cannot be read adds nothing and raises no error.
void ListDevice(const fs::path& folder, const std::string& device, std::vector<BackupEntry>& into) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& file = it->path();
        if (file.extension() != ".bin" || !it->is_regular_file(ec)) continue;
        const auto parsed = ParseStem(Utf8FromPath(file.stem()));
        if (!parsed) continue;
        into.push_back({Utf8FromPath(file), device, parsed->second, parsed->first});
    }
}

// The configuration file of the backup, when the image unpacks; nullopt when it does not.
std::optional<std::string> ConfigurationText(const ConfigImage& image, const Clock& clock) {
    // The image is unpacked into fields held in memory, so nothing on screen changes. An exception
    // while the text is made counts as having no configuration file, and the image itself can
    // still be kept.
    MemoryFieldSet fields(clock);
    UnseenDialogs unseen;
    if (!UnpackConfigImage(image, fields, unseen)) return std::nullopt;
    try {
        return ConfigFileText(fields, "backup");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::span<const std::uint8_t> BytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Zero padding gives the 16 characters ParseStem expects and makes text order the order of time.
std::string Stamp(const UtcTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

// The oldest backups of the device beyond kBackupsKept go, each with its configuration file.
void Prune(const fs::path& folder, const std::string& device) {
    std::vector<BackupEntry> kept;
    ListDevice(folder, device, kept);
    if (kept.size() <= kBackupsKept) return;
    // Newest first, so everything from index kBackupsKept on is surplus.
    std::sort(kept.begin(), kept.end(), [](const BackupEntry& a, const BackupEntry& b) { return a.order > b.order; });
    std::error_code ec;
    for (std::size_t i = kBackupsKept; i < kept.size(); ++i) {
        fs::path bin = PathFromUtf8(kept[i].path);
        // The .cfg goes before the .bin: if only the first removal happens, the .bin is still
        // listed and a later prune takes it, while a .cfg left alone would never be found. Errors
        // are ignored, as a backup may have no .cfg.
        fs::remove(fs::path(bin).replace_extension(".cfg"), ec);
        fs::remove(bin, ec);
    }
}

}  // namespace

// A '%' in the serial number is itself written as %25, so it cannot be taken for the start of an
// escape. "AB/1" becomes "AB%2F1".
std::string BackupFolderName(std::string_view serialNumber) {
    if (serialNumber.empty()) return std::string(kNoSerialFolder);
    std::string name;
    for (std::size_t i = 0; i < serialNumber.size(); ++i) {
        const auto c = static_cast<unsigned char>(serialNumber[i]);
        // A dot at either end is escaped, so ".." becomes "%2E%2E" and cannot name the parent
        // folder.
        const bool inner = i > 0 && i + 1 < serialNumber.size();
        if (std::isalnum(c) != 0 || c == '-' || c == '_' || (c == '.' && inner)) {
            name += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            name += hex;
        }
    }
    // Names that Windows keeps for its devices, whatever follows them after a dot.
    static constexpr std::string_view kReserved[] = {"CON", "PRN", "AUX", "NUL", "COM", "LPT"};
    std::string upper = name.substr(0, name.find('.'));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (std::string_view reserved : kReserved) {
        // The name up to its first dot is reserved when it is one of these words alone or with one
        // digit after it. Escaping the first character is enough to break the match: "com1.x"
        // becomes "%63om1.x", while "CONSOLE" stays as it is.
        if (upper.rfind(reserved, 0) == 0 && (upper.size() == 3 || (upper.size() == 4 && std::isdigit(static_cast<unsigned char>(upper[3]))))) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(name[0]));
            name = hex + name.substr(1);
            break;
        }
    }
    if (name.size() > kMaxFolderName) name.resize(kMaxFolderName);
    return name;
}

// `device` is a folder name as BackupFolderName makes it, not a raw serial number.
std::vector<BackupEntry> ListBackups(const std::string& root, const std::string& device) {
    std::vector<BackupEntry> backups;
    const fs::path top = PathFromUtf8(root);
    std::error_code ec;
    if (!device.empty()) {
        ListDevice(top / PathFromUtf8(device), device, backups);
    } else {
        for (fs::directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_directory(ec)) ListDevice(it->path(), Utf8FromPath(it->path().filename()), backups);
        }
    }
    std::sort(backups.begin(), backups.end(), [](const BackupEntry& a, const BackupEntry& b) {
        // Backups of different devices can share a stamp; the folder name then settles the order,
        // so the list comes out the same each time.
        return a.order != b.order ? a.order > b.order : a.device < b.device;
    });
    return backups;
}

// Stops at the first page that fails. Pages read before it have already gone into `image`, so
// after false the image is a mixture and must not be kept.
bool ReadBackupPages(ConfigImage& image, DeviceLink& link, OperationLog& log) {
    for (std::size_t n = 0; n < ConfigImage::kPageCount; ++n) {
        if (const Exchanged read = ReadConfigPage(link, static_cast<std::uint16_t>(n), image.Page(n)); !read) {
            // Pages count from 0 on the link and from 1 in the log.
            log.AddLogLine(PageLine(kBackupPageReadErrorText, n + 1, ConfigImage::kPageCount));
            log.AddLogLine(read.Failure().text);
            return false;
        }
    }
    return true;
}

std::optional<std::string> KeepBackup(const std::string& root, const std::string& device, const ConfigImage& image,
                                      const Clock& clock, UserText& why) {
    const fs::path folder = PathFromUtf8(root) / PathFromUtf8(device);
    if (std::string reason; !CreatePrivateFolders(Utf8FromPath(folder), reason)) {
        why = (UserText("Unable to make the backups folder ") + UserText::Path(Utf8FromPath(folder))).Because(reason);
        return std::nullopt;
    }
    // An image that does not unpack is still kept, just without a .cfg.
    const std::optional<std::string> configuration = ConfigurationText(image, clock);
    const std::string stamp = Stamp(clock.NowUtc());
    // The first try has the bare stamp, later ones -2 up to -999.
    for (int number = 1; number < 1000; ++number) {
        const std::string stem = number == 1 ? stamp : stamp + "-" + std::to_string(number);
        const fs::path bin = folder / PathFromUtf8(stem + ".bin");
        const std::string path = Utf8FromPath(bin);
        // Creating the file is itself the test of whether the name is free, so no other process
        // can take it between a check and the write. Here `continue` moves the for loop to the
        // next number, while `break` leaves only the switch and goes on to the .cfg.
        switch (CreateFileContent(path, image.Bytes())) {
        case NewFileOutcome::Exists: continue;
        case NewFileOutcome::Failed:
            why = (UserText("Unable to write the backup ") + UserText::Path(path))
                      .Because(WhyNotReplaced(path, ConfigImage::kSize));
            return std::nullopt;
        case NewFileOutcome::Created: break;
        }
        if (configuration) {
            const std::string cfg = Utf8FromPath(fs::path(bin).replace_extension(".cfg"));
            // The name is this backup's now; a file left there by nobody else is replaced.
            if (!ReplaceFileContent(cfg, BytesOf(*configuration))) {
                why = (UserText("Unable to write the backup's configuration file ") + UserText::Path(cfg))
                          .Because(WhyNotReplaced(cfg, configuration->size()));
                return std::nullopt;
            }
        }
        // Runs once the new files are in place, so the new backup counts among those kept.
        Prune(folder, device);
        return path;
    }
    why = UserText("Unable to write a backup in ") + UserText::Path(Utf8FromPath(folder)) +
          UserText(": a thousand were taken within the same second.");
    return std::nullopt;
}

}  // namespace nimbo
