// The backups of a device's configuration, taken before every change of it: the image as
// the device held it, kept in the user's state folder, one folder per device, with its
// configuration file beside it; their list, and the silent read that takes them.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/DeviceLink.h"
#include "image/ConfigImage.h"
#include "seams/Clock.h"
#include "seams/OperationLog.h"
#include "seams/UserText.h"

namespace nimbo {

inline constexpr std::string_view kBackupLineText = "Backup of the device's configuration: ";
inline constexpr std::string_view kBackupPageReadErrorText = "Backup: page read error: ";
// The folder of the devices that report no serial number.
inline constexpr std::string_view kNoSerialFolder = "no-serial";
// Backups kept per device; the oldest beyond them are removed after each new one.
inline constexpr std::size_t kBackupsKept = 50;

// The device's folder name: the serial number with every byte that is not a letter, a
// digit, '-', '_' or an inner '.' written as %XX (so two serial numbers never share a
// folder and none climbs out of it); "no-serial" for none.
std::string BackupFolderName(std::string_view serialNumber);

struct BackupEntry {
    std::string path;    // the .bin file
    std::string device;  // its folder's name
    std::string time;    // "2026-12-18T01:09:30Z", from its name
    std::string order;   // sorts as the backups were taken
};

// The backups under `root` (the backups folder), of every device or of `device` only,
// newest first. Files whose names are not those of backups are passed over.
std::vector<BackupEntry> ListBackups(const std::string& root, const std::string& device = {});

// Reads the device's 64 configuration pages on the open link without a line of its own;
// a page that fails is logged as "Backup: page read error: N/64" with its reason below.
bool ReadBackupPages(ConfigImage& image, DeviceLink& link, OperationLog& log);

// Keeps `image` as root/DEVICE/YYYYMMDDTHHMMSSZ.bin (the time from `clock`, in UTC; a
// second backup within the same second gets -2, -3... after the time), with the
// configuration file of the same name beside it when the image unpacks; the folders are
// made open to their owner only and the files written whole or not at all. Then only the
// newest kBackupsKept of that device stay. The .bin's path, or nullopt with `why`: what
// could not be done, with the reason.
std::optional<std::string> KeepBackup(const std::string& root, const std::string& device, const ConfigImage& image,
                                      const Clock& clock, UserText& why);

}  // namespace nimbo
