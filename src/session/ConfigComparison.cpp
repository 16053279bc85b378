/*
 * Reduces a configuration, from a file or a device image, to one shown text per setting, then
 * lists where two of them differ. HeldByFile and HeldByImage build that form, leaving a setting
 * without a value where the source does not carry it. CompareConfigurations reports on settings
 * both sides hold and NotComparable names those just one side holds, so the full picture takes
 * both calls. PageContents stands apart and names what a page of the image covers.
 */
#include "session/ConfigComparison.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "configfile/ConfigFileLayout.h"
#include "fields/FieldTable.h"
#include "image/ImageLayout.h"
#include "seams/Bytes.h"

namespace nimbo {

namespace {

// Null for a setting that has no key in the configuration file.
const FileKey* FindFileKey(FieldId id) {
    for (const FileKey& key : ConfigFileLayout) {
        if (key.field == id) return &key;
    }
    return nullptr;
}

struct Place {
    std::size_t offset;
    std::size_t width;
    std::string name;
};

// The byte ranges of the image that have a name: the four that are no setting, then every layout
// row, in order of offset so that PageContents lists them as they lie.
std::vector<Place> Places() {
    std::vector<Place> places{
        {kChecksumOffset, ConfigImage::kChecksumFirst - kChecksumOffset, "image checksum"},
        {kVersionOffset, kVersionWidth, "configuration version"},
        {kWriteIdOffset, 2, "write id"},
        {kEndMarkerOffset, kEndMarker.size(), "end marker"},
    };
    for (const LayoutRow& row : kImageLayout) places.push_back({row.offset, row.width, SettingName(row.id)});
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.offset < b.offset; });
    return places;
}

std::size_t TabIndex(Page page) {
    for (std::size_t n = 0; n < kPages.size(); ++n) {
        if (kPages[n].page == page) return n;
    }
    // A page without a tab sorts after all the tabs.
    return kPages.size();
}

// The settings in the order of the window's tabs, each tab's settings in table order.
std::vector<FieldId> PageOrder() {
    std::vector<FieldId> order;
    for (const FieldDef& def : kFieldTable) order.push_back(def.id);
    // The sort has to be stable: it compares tabs only, and table order within a tab survives from
    // the loop above.
    std::stable_sort(order.begin(), order.end(),
                     [](FieldId a, FieldId b) { return TabIndex(Field(a).page) < TabIndex(Field(b).page); });
    return order;
}

// What the window shows for a setting: the text of an edit field, the item of a list,
// whether a box is ticked.
std::string Shown(const FieldSet& fields, FieldId id) {
    const FieldDef& def = Field(id);
    switch (def.kind) {
        case FieldKind::Edit:
        case FieldKind::MaskedEdit: return fields.Text(id);
        case FieldKind::Choice: {
            const auto items = Items(def.items);
            const int index = fields.ItemIndex(id);
            // An index outside the list, such as -1, has no item to show.
            if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return "(none)";
            return std::string(items[static_cast<std::size_t>(index)]);
        }
        case FieldKind::CheckBox: return fields.Checked(id) ? "ticked" : "not ticked";
    }
    return {};
}

// A text as the device keeps it: upper case where it stores it so, the callsign without
// the spaces that pad it to its width.
std::string AsKept(FieldId id, std::string value) {
    // Without this a file's "n0call" and a device's "N0CALL  " would count as different where the
    // layout has both rules. Only trailing spaces go, and a setting without a layout row is left
    // alone.
    const LayoutRow* row = FindLayout(id);
    if (row == nullptr) return value;
    if (row->upperCase) {
        for (char& ch : value) {
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        }
    }
    if (row->encoding == Encoding::FixedCallsign) {
        while (!value.empty() && value.back() == ' ') value.pop_back();
    }
    return value;
}

// Clock settings take part only when `all` is set.
bool InScope(FieldId id, bool all) { return all || !IsClockField(id); }

}  // namespace

std::string FileKeyText(FieldId id) {
    const FileKey* key = FindFileKey(id);
    if (key == nullptr) return {};
    return "[" + std::string(key->section) + "] " + std::string(key->key);
}

std::string SettingName(FieldId id) {
    const std::string key = FileKeyText(id);
    return key.empty() ? AccessibleName(id) : AccessibleName(id) + " (" + key + ")";
}

std::string PageContents(std::size_t page) {
    static const std::vector<Place> places = Places();
    const std::size_t first = page * ConfigImage::kPageSize;
    const std::size_t end = first + ConfigImage::kPageSize;
    std::string text;
    for (const Place& place : places) {
        // Both ranges exclude their end. A place of four bytes that starts two bytes before the
        // page's end is named on this page and on the next.
        if (place.offset >= end || place.offset + place.width <= first) continue;
        if (!text.empty()) text += ", ";
        text += place.name;
    }
    return text.empty() ? "no setting" : text;
}

// The write id stays unset, so it is never compared when one side is a file.
HeldConfiguration HeldByFile(const FieldSet& fields) {
    HeldConfiguration held;
    for (const FileKey& key : ConfigFileLayout) held.values[Index(key.field)] = Shown(fields, key.field);
    return held;
}

// `fields` must already hold this same image unpacked, since all but the clock settings are read
// from there.
HeldConfiguration HeldByImage(const ConfigImage& image, const FieldSet& fields) {
    HeldConfiguration held;
    const auto bytes = image.Bytes();
    for (const LayoutRow& row : kImageLayout) {
        if (IsClockField(row.id)) {
            // Taken straight from the image as a signed 32-bit number: four bytes of FF give "-1".
            held.values[Index(row.id)] = std::to_string(static_cast<std::int32_t>(GetU32(bytes, row.offset)));
        } else {
            held.values[Index(row.id)] = Shown(fields, row.id);
        }
    }
    held.writeId = GetU16(bytes, kWriteIdOffset);
    return held;
}

std::vector<SettingDifference> CompareConfigurations(const HeldConfiguration& a, const HeldConfiguration& b,
                                                     bool all) {
    static const std::vector<FieldId> order = PageOrder();
    std::vector<SettingDifference> differences;
    for (FieldId id : order) {
        const auto& va = a.values[Index(id)];
        const auto& vb = b.values[Index(id)];
        // A setting missing on either side is no difference; NotComparable reports it when the
        // other side has it.
        if (!va || !vb || !InScope(id, all)) continue;
        std::string shownA = AsKept(id, *va);
        std::string shownB = AsKept(id, *vb);
        if (shownA == shownB) continue;
        const std::string key = FileKeyText(id);
        differences.push_back({id, std::string(kPages[TabIndex(Field(id).page)].caption), AccessibleName(id),
                               key.empty() ? "-" : key, std::move(shownA), std::move(shownB),
                               Field(id).kind == FieldKind::MaskedEdit});
    }
    if (all && a.writeId && b.writeId && *a.writeId != *b.writeId) {
        differences.push_back(
            {std::nullopt, "-", "Write id", "-", std::to_string(*a.writeId), std::to_string(*b.writeId), false});
    }
    return differences;
}

std::vector<std::string> NotComparable(const HeldConfiguration& a, const HeldConfiguration& b, bool all) {
    static const std::vector<FieldId> order = PageOrder();
    std::vector<std::string> names;
    for (FieldId id : order) {
        if (!InScope(id, all)) continue;
        // True when exactly one side has a value; a setting that neither holds is not named.
        if (a.values[Index(id)].has_value() != b.values[Index(id)].has_value()) names.push_back(AccessibleName(id));
    }
    if (all && a.writeId.has_value() != b.writeId.has_value()) names.emplace_back("Write id");
    return names;
}

}  // namespace nimbo
