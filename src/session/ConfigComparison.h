// Comparing configurations: what a page of the image holds, where two images first
// differ, and which settings differ between two configurations however they were kept
// (a configuration file, an image file, the device).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fields/FieldSet.h"
#include "image/ConfigImage.h"

namespace nimbo {

// The name a setting goes by in messages: the window's name for it and its file key,
// e.g. "Beacon 1 message ([Beacons] Beacon1_msg)"; a clock field has no file key.
std::string SettingName(FieldId id);

// "[Beacons] Beacon1_msg"; empty for a field that configuration files do not hold.
std::string FileKeyText(FieldId id);

// The settings and fixed places stored in page `page` (0-based), in image order, each
// named as SettingName names it; "no setting" for a page past the settings.
std::string PageContents(std::size_t page);

// One configuration as the window would show it after loading it, setting by setting,
// with what the kind of storage holds: files hold no clock fields and no write id,
// images and the device no "Upload PC system time on config write".
struct HeldConfiguration {
    std::array<std::optional<std::string>, kFieldCount> values{};  // nullopt: not held
    std::optional<std::uint16_t> writeId;
};

// After Read from file into `fields`.
HeldConfiguration HeldByFile(const FieldSet& fields);
// After the unpacking of `image` into `fields`; the clock fields, which unpacking leaves
// alone, and the write id come from the image's bytes.
HeldConfiguration HeldByImage(const ConfigImage& image, const FieldSet& fields);

struct SettingDifference {
    std::optional<FieldId> field;  // nullopt: the write id
    std::string page;              // the caption of the window's page; "-" for the write id
    std::string label;             // the window's name for the setting
    std::string key;               // "[Section] Key"; "-" when files do not hold it
    std::string a, b;              // the values as the window shows them
    bool password = false;
};

// The settings held by both that differ, in the order of the window's pages and the
// settings on them; the clock fields and the write id only with `all`. Text that the
// device keeps in upper case or padded is compared as the device keeps it.
std::vector<SettingDifference> CompareConfigurations(const HeldConfiguration& a, const HeldConfiguration& b, bool all);

// The settings that `all` asks for but one of the two does not hold, by name.
std::vector<std::string> NotComparable(const HeldConfiguration& a, const HeldConfiguration& b, bool all);

}  // namespace nimbo
