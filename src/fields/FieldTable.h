// The field table: every configuration control of the main window as one row of data.
// The window, the image code and the file code all draw on this table.
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fields/FieldId.h"

namespace nimbo {

enum class FieldKind { Edit, MaskedEdit, Choice, CheckBox };

enum class ItemList { None, Station, OnOff, Destination, SendMethod };

enum class Page { DeviceSettings, TelnetAccess, RtcNtpTime, AprsisServers, AprsisWeather, AprsisBeacons, WeatherUnderground };

inline constexpr std::size_t kPageCount = 7;

struct PageDef {
    Page page;
    std::string_view control;  // the page widget's object name: "deviceSettingsPage" ...
    std::string_view caption;  // "Device settings" ...
};

// In the order of their tabs.
extern const std::array<PageDef, kPageCount> kPages;

struct FieldDef {
    FieldId id;
    std::string_view name;   // the control name, e.g. "Beacon3_dest"
    FieldKind kind;
    Page page;
    std::string_view label;  // label, caption (check boxes) or column heading
    std::string_view start;  // start text of an edit field; empty for the others
    int startIndex;          // start item of a choice list; -1 for the others
    bool startChecked;       // start state of a check box
    int maxLength;           // maximum typed length of an edit field; 0 for the others
    std::string_view hint;   // empty: no hint
    ItemList items;
};

extern const std::array<FieldDef, kFieldCount> kFieldTable;

inline const FieldDef& Field(FieldId id) { return kFieldTable[Index(id)]; }

std::span<const std::string_view> Items(ItemList list);

std::optional<FieldId> FieldByName(std::string_view name);

inline bool IsEdit(FieldId id) {
    const FieldKind k = Field(id).kind;
    return k == FieldKind::Edit || k == FieldKind::MaskedEdit;
}

// The name assistive tools read for a field, which says which setting it is: its label
// without the colon ("Weather send method"), with the row added where several fields share
// a label or column heading ("Beacon 3 destination", "Server 2 port", "IP Address octet 4"),
// the group for the debug lists ("DNS debug messages"), the service for the login fields
// that share "Password:" ("APRS-IS password", "WeatherUnderground password"), and "SSID"
// for the field whose only label is the "-" between callsign and SSID. No two fields share one.
std::string AccessibleName(FieldId id);

// The clock fields get the current UTC time at start; their table start is empty.
bool IsClockField(FieldId id);

}  // namespace nimbo
