/*
 * Defines the pages and the configuration fields as constant data, and answers lookups on them.
 * Four small builders turn each row's arguments into a FieldDef and fill the members that do not
 * apply to its kind with neutral values. Field reads a row directly by its FieldId, while
 * FieldByName searches the rows by control name. Items turns a row's list kind into the item
 * texts, and AccessibleName derives a spoken name from the row's label, page and position. Several
 * of these results rest on the order of FieldId, so the table and the enumeration have to change
 * together.
 */
#include "fields/FieldTable.h"

#include "nimbo/FactoryDefaults.h"

namespace nimbo {

namespace {

using enum FieldId;
using enum Page;

// An item's position is the index that a FieldSet holds, so reordering or inserting items changes
// what an existing index selects. The table starts Weather_stationtype at 5, which is "WS-2300".
constexpr std::string_view kStationItems[] = {
    "None", "Peet Bros Ultimeter 100", "Peet Bros Ultimeter 800", "Peet Bros Ultimeter 2000",
    "Peet Bros Ultimeter 2100", "WS-2300", "WS-2350", "Davis Vantage Pro", "Davis Vantage Pro2",
    "Davis Vantage Pro Plus", "Davis Vantage Pro2 Plus"};
// Index 0 is off and 1 is on: the debug lists start at 1, while APRSIS_enable and WU_enable start
// at 0.
constexpr std::string_view kOnOffItems[] = {"Disabled", "Enabled"};
// Weather_dest and Beacon1_dest start at 1, "APQK020"; the other beacons start at 0, "BEACON0".
constexpr std::string_view kDestinationItems[] = {"BEACON0", "APQK020"};
// The quotation marks are part of the second item's text, so a comparison with the bare words
// would not match.
constexpr std::string_view kSendMethodItems[] = {"Normal", "\"Rapid fire\""};

// An edit field has no list, so its start index is -1 and its item list None. Edit names this
// function here, because FieldKind is not opened by a using enum and its own Edit has to be
// qualified.
constexpr FieldDef Edit(FieldId id, std::string_view name, Page page, std::string_view label,
                        std::string_view start, int max, std::string_view hint) {
    // The values are matched to the members of FieldDef by position, so a member added or moved
    // there has to be added or moved in all four builders.
    return {id, name, FieldKind::Edit, page, label, start, -1, false, max, hint, ItemList::None};
}
// Differs from Edit in the kind alone. IsEdit accepts both kinds, so code that asks it treats
// masked fields as edit fields too.
constexpr FieldDef Masked(FieldId id, std::string_view name, Page page, std::string_view label,
                          std::string_view start, int max, std::string_view hint) {
    return {id, name, FieldKind::MaskedEdit, page, label, start, -1, false, max, hint, ItemList::None};
}
// The start argument is an item index here, not a text, and nothing checks it against the length
// of the list. The start text stays empty and the maximum length 0.
constexpr FieldDef Choice(FieldId id, std::string_view name, Page page, std::string_view label,
                          ItemList items, int start, std::string_view hint) {
    return {id, name, FieldKind::Choice, page, label, {}, start, false, 0, hint, items};
}
// Takes no start state: a box built here starts ticked. A box that should start unticked needs
// another parameter, and the constructor of MemoryFieldSet would then have to agree on whether the
// clock fields start enabled.
constexpr FieldDef Check(FieldId id, std::string_view name, Page page, std::string_view caption,
                         std::string_view hint) {
    return {id, name, FieldKind::CheckBox, page, caption, {}, -1, true, 0, hint, ItemList::None};
}

constexpr std::string_view kIpHint = "Device IP address.";
constexpr std::string_view kMaskHint = "Device network mask";
constexpr std::string_view kGateHint = "Your network gateway/router IP.";
constexpr std::string_view kDnsHint =
    "Domain name server IP. This should be your ISP's DNS server IP. Also most home routers are able to relay DNS queries.";
constexpr std::string_view kServerHint = "APRS-IS server domain name or IP address.";
constexpr std::string_view kBeaconDestHint = "Beacon destination.";
constexpr std::string_view kBeaconRateHint = "Beacon TX rate to APRS-IS (minutes).";
constexpr std::string_view kBeaconMsgHint = "Beacon message. Please check \"Special strings\".";
// The beacon rows share these three headings, so a heading alone cannot identify a field;
// AccessibleName builds beacon names from the row and column instead.
constexpr std::string_view kDestHeading = "Destination:";
constexpr std::string_view kRateHeading = "TX Rate:";
constexpr std::string_view kMsgHeading = "Message (empty fields are ignored):";

}  // namespace

// The row order is the tab order, and it also matches the order of Page. An entry left out would
// still compile, with an empty PageDef at the end of the array.
const std::array<PageDef, kPageCount> kPages = {{
    {DeviceSettings, "deviceSettingsPage", "Device settings"},
    {TelnetAccess, "telnetAccessPage", "Telnet access"},
    {RtcNtpTime, "timePage", "RTC/NTP time"},
    {AprsisServers, "aprsisServersPage", "APRS-IS Servers"},
    {AprsisWeather, "aprsisWeatherPage", "APRS-IS Weather"},
    {AprsisBeacons, "aprsisBeaconsPage", "APRS-IS Beacons"},
    {WeatherUnderground, "weatherUndergroundPage", "WeatherUnderground"},
}};

// Row n must describe the FieldId with value n, because Field indexes the array without comparing
// ids. Beacon3_dest, for example, is 49 + 6 = 55 and has to be row 55, counted from 0. The
// compiler rejects surplus rows, but a missing row leaves an empty last entry and swapped rows go
// unnoticed. The five clock rows have no start text because FillClockFields supplies it.
const std::array<FieldDef, kFieldCount> kFieldTable = {{
    Choice(Weather_stationtype, "Weather_stationtype", DeviceSettings, "Weather station:", ItemList::Station, 5,
           "Weather station selection box."),
    Edit(Latitude, "Latitude", DeviceSettings, "Latitude:", "5221.60N", 8, "Stations latitude."),
    Edit(Longitude, "Longitude", DeviceSettings, "Longitude:", "01653.63E", 9, "Stations longitude."),
    Edit(Ipaddr0, "Ipaddr0", DeviceSettings, "IP Address:", "192", 3, kIpHint),
    Edit(Ipaddr1, "Ipaddr1", DeviceSettings, "IP Address:", "168", 3, kIpHint),
    Edit(Ipaddr2, "Ipaddr2", DeviceSettings, "IP Address:", "2", 3, kIpHint),
    Edit(Ipaddr3, "Ipaddr3", DeviceSettings, "IP Address:", "2", 3, kIpHint),
    Edit(Ipmask0, "Ipmask0", DeviceSettings, "IP Mask:", "255", 3, kMaskHint),
    Edit(Ipmask1, "Ipmask1", DeviceSettings, "IP Mask:", "255", 3, kMaskHint),
    Edit(Ipmask2, "Ipmask2", DeviceSettings, "IP Mask:", "255", 3, kMaskHint),
    Edit(Ipmask3, "Ipmask3", DeviceSettings, "IP Mask:", "0", 3, kMaskHint),
    Edit(Ipgate0, "Ipgate0", DeviceSettings, "Gateway:", "192", 3, kGateHint),
    Edit(Ipgate1, "Ipgate1", DeviceSettings, "Gateway:", "168", 3, kGateHint),
    Edit(Ipgate2, "Ipgate2", DeviceSettings, "Gateway:", "2", 3, kGateHint),
    Edit(Ipgate3, "Ipgate3", DeviceSettings, "Gateway:", "1", 3, kGateHint),
    Edit(Ipdns0, "Ipdns0", DeviceSettings, "DNS:", "192", 3, kDnsHint),
    Edit(Ipdns1, "Ipdns1", DeviceSettings, "DNS:", "168", 3, kDnsHint),
    Edit(Ipdns2, "Ipdns2", DeviceSettings, "DNS:", "2", 3, kDnsHint),
    Edit(Ipdns3, "Ipdns3", DeviceSettings, "DNS:", "1", 3, kDnsHint),

    Edit(telnet_user, "telnet_user", TelnetAccess, "Telnet user:", "admin", 12, "Telnet administration user name."),
    Masked(telnet_password, "telnet_password", TelnetAccess, "Telnet password:", defaults::kTelnetPassword, 12,
           "Telnet administration password."),
    Edit(telnet_port, "telnet_port", TelnetAccess, "Telnet port:", "23", 4, "Telnet administration port number."),
    Choice(Debug_aprsis, "Debug_aprsis", TelnetAccess, "APRS-IS:", ItemList::OnOff, 1, {}),
    Choice(Debug_ntp, "Debug_ntp", TelnetAccess, "NTP:", ItemList::OnOff, 1, {}),
    Choice(Debug_dns, "Debug_dns", TelnetAccess, "DNS:", ItemList::OnOff, 1, {}),
    Choice(Debug_weather, "Debug_weather", TelnetAccess, "Weather:", ItemList::OnOff, 1, {}),
    Choice(Debug_wunderground, "Debug_wunderground", TelnetAccess, "Wunderground:", ItemList::OnOff, 1, {}),

    Check(Uploadpctime, "Uploadpctime", RtcNtpTime, "Upload PC system time on config write",
          "If selected, the application will send current PC time on config save."),
    Edit(Rtcyear, "Rtcyear", RtcNtpTime, "Year:", {}, 4, {}),
    Edit(Rtcmonth, "Rtcmonth", RtcNtpTime, "Month:", {}, 2, {}),
    Edit(Rtcday, "Rtcday", RtcNtpTime, "Day:", {}, 2, {}),
    Edit(Rtchour, "Rtchour", RtcNtpTime, "Hour:", {}, 2, {}),
    Edit(Rtcmin, "Rtcmin", RtcNtpTime, "Minute:", {}, 2, {}),
    Check(Ntp_enable, "Ntp_enable", RtcNtpTime, "Use NTP server",
          "If selected, the device will synchronize time with network time protocol server."),
    Edit(Ntp_servername, "Ntp_servername", RtcNtpTime, "NTP server:", defaults::kNtpServer, 31,
         "Network time protocol server IP for time synchronization."),

    Edit(Aprsis1_servername, "Aprsis1_servername", AprsisServers, "Server 1:", {}, 31, kServerHint),
    Edit(Aprsis2_servername, "Aprsis2_servername", AprsisServers, "Server 2:", {}, 31, kServerHint),
    Edit(Aprsis3_servername, "Aprsis3_servername", AprsisServers, "Server 3:", {}, 31, kServerHint),
    Edit(Aprsis1_port, "Aprsis1_port", AprsisServers, "Port:", "14580", 5, {}),
    Edit(Aprsis2_port, "Aprsis2_port", AprsisServers, "Port:", "14580", 5, {}),
    Edit(Aprsis3_port, "Aprsis3_port", AprsisServers, "Port:", "14580", 5, {}),
    Edit(Aprsis_user, "Aprsis_user", AprsisServers, "Username:", "nocall", 16,
         "Your login to APRS-IS network. Usually your callsign."),
    Masked(Aprsis_pass, "Aprsis_pass", AprsisServers, "Password:", defaults::kAprsisPass, 16,
           "You login to APRS-IS network. If you don't know it, you should ask your local APRS-IS administrator."),

    Choice(APRSIS_enable, "APRSIS_enable", AprsisWeather, "Weather reports to APRS-IS:", ItemList::OnOff, 0, {}),
    Edit(Callsign, "Callsign", AprsisWeather, "Callsign:", "NOCALL", 6, "Stations callsign."),
    Edit(Ssid, "Ssid", AprsisWeather, "-", "0", 2, "Stations SSID"),
    Choice(Weather_dest, "Weather_dest", AprsisWeather, "Destination:", ItemList::Destination, 1,
           "Weather report destination."),
    Edit(Weather_txrate_aprsis, "Weather_txrate_aprsis", AprsisWeather, "Report send rate [min]", "5", 3,
         "Weather report TX rate to APRS-IS (minutes)."),
    Edit(Weather_comment, "Weather_comment", AprsisWeather, "Comment:", "Nimbo weather", 32,
         "weather report comment."),

    Choice(Beacon1_dest, "Beacon1_dest", AprsisBeacons, kDestHeading, ItemList::Destination, 1, kBeaconDestHint),
    Edit(Beacon1_txrate_aprsis, "Beacon1_txrate_aprsis", AprsisBeacons, kRateHeading, "5", 4, kBeaconRateHint),
    Edit(Beacon1_msg, "Beacon1_msg", AprsisBeacons, kMsgHeading, "@<date>z<lat>/<long>-Nimbo Test.", 64, kBeaconMsgHint),
    Choice(Beacon2_dest, "Beacon2_dest", AprsisBeacons, kDestHeading, ItemList::Destination, 0, kBeaconDestHint),
    Edit(Beacon2_txrate_aprsis, "Beacon2_txrate_aprsis", AprsisBeacons, kRateHeading, "5", 4, kBeaconRateHint),
    Edit(Beacon2_msg, "Beacon2_msg", AprsisBeacons, kMsgHeading, {}, 64, kBeaconMsgHint),
    Choice(Beacon3_dest, "Beacon3_dest", AprsisBeacons, kDestHeading, ItemList::Destination, 0, kBeaconDestHint),
    Edit(Beacon3_txrate_aprsis, "Beacon3_txrate_aprsis", AprsisBeacons, kRateHeading, "5", 4, kBeaconRateHint),
    Edit(Beacon3_msg, "Beacon3_msg", AprsisBeacons, kMsgHeading, {}, 64, kBeaconMsgHint),
    Choice(Beacon4_dest, "Beacon4_dest", AprsisBeacons, kDestHeading, ItemList::Destination, 0, kBeaconDestHint),
    Edit(Beacon4_txrate_aprsis, "Beacon4_txrate_aprsis", AprsisBeacons, kRateHeading, "5", 4, kBeaconRateHint),
    Edit(Beacon4_msg, "Beacon4_msg", AprsisBeacons, kMsgHeading, {}, 64, kBeaconMsgHint),
    Choice(Beacon5_dest, "Beacon5_dest", AprsisBeacons, kDestHeading, ItemList::Destination, 0, kBeaconDestHint),
    Edit(Beacon5_txrate_aprsis, "Beacon5_txrate_aprsis", AprsisBeacons, kRateHeading, "5", 4, kBeaconRateHint),
    Edit(Beacon5_msg, "Beacon5_msg", AprsisBeacons, kMsgHeading, {}, 64, kBeaconMsgHint),
    Choice(Beacon6_dest, "Beacon6_dest", AprsisBeacons, kDestHeading, ItemList::Destination, 0, kBeaconDestHint),
    Edit(Beacon6_txrate_aprsis, "Beacon6_txrate_aprsis", AprsisBeacons, kRateHeading, "5", 4, kBeaconRateHint),
    Edit(Beacon6_msg, "Beacon6_msg", AprsisBeacons, kMsgHeading, {}, 64, kBeaconMsgHint),
    Choice(Beacon7_dest, "Beacon7_dest", AprsisBeacons, kDestHeading, ItemList::Destination, 0, kBeaconDestHint),
    Edit(Beacon7_txrate_aprsis, "Beacon7_txrate_aprsis", AprsisBeacons, kRateHeading, "5", 4, kBeaconRateHint),
    Edit(Beacon7_msg, "Beacon7_msg", AprsisBeacons, kMsgHeading, {}, 64, kBeaconMsgHint),
    Choice(Beacon8_dest, "Beacon8_dest", AprsisBeacons, kDestHeading, ItemList::Destination, 0, kBeaconDestHint),
    Edit(Beacon8_txrate_aprsis, "Beacon8_txrate_aprsis", AprsisBeacons, kRateHeading, "5", 4, kBeaconRateHint),
    Edit(Beacon8_msg, "Beacon8_msg", AprsisBeacons, kMsgHeading, {}, 64, kBeaconMsgHint),

    Choice(WU_enable, "WU_enable", WeatherUnderground, "Weather reports to WeatherUnderground:", ItemList::OnOff, 0, {}),
    Edit(WU_stationid, "WU_stationid", WeatherUnderground, "Station ID:", {}, 24, {}),
    Masked(WU_password, "WU_password", WeatherUnderground, "Password:", {}, 24, {}),
    Edit(WU_normalserver, "WU_normalserver", WeatherUnderground, "Normal upload server:", defaults::kWuNormalServer, 39, {}),
    Edit(WU_rapidfireserver, "WU_rapidfireserver", WeatherUnderground, "\"Rapid fire\" upload server:",
         defaults::kWuRapidfireServer, 39, {}),
    Choice(WU_sendmethod, "WU_sendmethod", WeatherUnderground, "Weather send method:", ItemList::SendMethod, 0, {}),
    Edit(WU_normalrate, "WU_normalrate", WeatherUnderground, "Normal weather send rate [min]:", "1", 3, {}),
    Edit(WU_rapidfirerate, "WU_rapidfirerate", WeatherUnderground, "\"Rapid fire\" weather send rate [sec]:", "5", 3, {}),
}};

// The spans point at constant arrays with static lifetime, so a caller may keep one without owning
// anything.
std::span<const std::string_view> Items(ItemList list) {
    switch (list) {
        case ItemList::Station: return kStationItems;
        case ItemList::OnOff: return kOnOffItems;
        case ItemList::Destination: return kDestinationItems;
        case ItemList::SendMethod: return kSendMethodItems;
        // Listed by name rather than as a default, so that a compiler which warns about unhandled
        // enumerators can point out a new list without a case.
        case ItemList::None: break;
    }
    // An empty span stands for "no list", and its size of 0 makes MemoryFieldSet::SetItemIndex
    // refuse every index.
    return {};
}

// Compares the whole name and its case: "telnet_port" finds the field, "Telnet_port" gives
// nullopt. The first matching row wins, so control names have to stay unique.
std::optional<FieldId> FieldByName(std::string_view name) {
    for (const FieldDef& def : kFieldTable) {
        if (def.name == name) return def.id;
    }
    return std::nullopt;
}

// Tries the groups of repeated fields first, then the single fields whose label is not enough, and
// falls back to the label. The ranges below rely on the order of FieldId.
std::string AccessibleName(FieldId id) {
    const FieldDef& def = Field(id);
    std::string label(def.label);
    // Drops one closing colon, so "Telnet port:" becomes "Telnet port", while "Report send rate
    // [min]" passes unchanged. The empty test comes first because back() must not be called on an
    // empty string.
    if (!label.empty() && label.back() == ':') label.pop_back();
    // Gives the number of a row, counted from 1, in a run of fields that starts at first and has
    // stride fields per row. The field must not lie before first, or the unsigned subtraction
    // wraps; the callers test page or range beforehand.
    const auto row = [](FieldId first, FieldId field, std::size_t stride) {
        // For Beacon3_msg this is (57 - 49) / 3 + 1: the division drops the remainder and gives 2,
        // so the row is 3.
        return std::to_string((Index(field) - Index(first)) / stride + 1);
    };
    // Testing the page is enough because it holds nothing but the beacon rows. Any other field
    // placed on this page would be given a beacon name as well.
    if (def.page == AprsisBeacons) {
        // The column headings shortened to what tells the three fields of a row apart.
        static constexpr std::string_view kColumns[] = {"destination", "TX rate", "message"};
        // The remainder picks the column: Beacon3_txrate_aprsis is 56 - 49 = 7, and 7 % 3 = 1
        // selects "TX rate". The order of kColumns must therefore follow the order within a beacon
        // row.
        const std::size_t column = (Index(id) - Index(Beacon1_dest)) % 3;
        return "Beacon " + row(Beacon1_dest, id, 3) + " " + std::string(kColumns[column]);
    }
    // All three ports are labelled "Port:", so the number comes from the position: Aprsis2_port is
    // (39 - 38) / 1 + 1 = 2. The server names need no such step, as their labels already carry the
    // number.
    if (id >= Aprsis1_port && id <= Aprsis3_port) return "Server " + row(Aprsis1_port, id, 1) + " port";
    // One range covers address, mask, gateway and DNS, since each group starts a multiple of 4
    // after Ipaddr0. Ipgate3 is 14 - 3 = 11, 11 % 4 + 1 = 4, which gives "Gateway octet 4".
    if (id >= Ipaddr0 && id <= Ipdns3) return label + " octet " + std::to_string((Index(id) - Index(Ipaddr0)) % 4 + 1);
    // These labels name just a subject such as "Weather", which does not say that the list
    // switches debug output.
    if (id >= Debug_aprsis && id <= Debug_wunderground) return label + " debug messages";
    switch (id) {
        case Ssid: return "SSID";
        case Aprsis_user: return "APRS-IS username";
        case Aprsis_pass: return "APRS-IS password";
        case WU_password: return "WeatherUnderground password";
        // A new field whose label repeats that of another field needs its own case above, or both
        // would get the same name.
        default: return label;
    }
}

// Searches kClockFields rather than testing the page, which also holds the two check boxes and the
// NTP server. MemoryFieldSet uses the answer to start these fields disabled.
bool IsClockField(FieldId id) {
    for (FieldId clock : kClockFields) {
        if (clock == id) return true;
    }
    return false;
}

}  // namespace nimbo
