/*
 * Defines the table that ties each key of the configuration file to a field of the window. The
 * four helpers each build one row and fix its value form, which in turn decides whether the text
 * or the number default counts; the importer then walks the rows from first to last. Rows must
 * match kConfigFileKeyCount: one too many does not compile, but one too few compiles and leaves an
 * empty row at the end, which would be applied as a Text row.
 */
#include "configfile/ConfigFileLayout.h"

#include "nimbo/FactoryDefaults.h"

namespace nimbo {

namespace {

using enum FieldId;

// The number default is a mere filler of 0, since Apply reads only defaultText for this form. The
// row keeps views and copies no characters, so the strings passed in must live as long as the
// table; literals do.
constexpr FileKey TextKey(std::string_view section, std::string_view key, FieldId field, std::string_view fallback) {
    return {section, key, field, ValueForm::Text, fallback, 0};
}
// For edit fields that hold a number. The default is kept as an int and turned into text on
// import: an absent Aprsis1_port puts "14580" into its field.
constexpr FileKey IntegerKey(std::string_view section, std::string_view key, FieldId field, int fallback) {
    return {section, key, field, ValueForm::Integer, {}, fallback};
}
// Stores the same parts as IntegerKey, but the form sends the number to SetItemIndex instead of
// SetText. With no Beacon1_dest in the file, item 1 of that list is chosen; using IntegerKey here
// would write the text "1" instead.
constexpr FileKey IndexKey(std::string_view section, std::string_view key, FieldId field, int fallback) {
    return {section, key, field, ValueForm::Index, {}, fallback};
}
// The bool is stored as 1 or 0 because rows have one number default for three forms. Apply ticks
// the box for a value other than 0, so "Ntp_enable=2" ticks it as "1" does.
constexpr FileKey FlagKey(std::string_view section, std::string_view key, FieldId field, bool fallback) {
    return {section, key, field, ValueForm::Flag, {}, fallback ? 1 : 0};
}

// These names are what stands between the brackets in the file. Letter case does not matter on
// reading, but another spelling makes the whole section absent in existing files, and its fields
// then take their defaults without a message.
constexpr std::string_view kDevice = "Device";
// Eight beacons with three keys each give 24 rows.
constexpr std::string_view kBeacons = "Beacons";
// Each address is split over four Integer keys, one for each part: the defaults of Ipmask0 to
// Ipmask3 make 255.255.255.0.
constexpr std::string_view kNetwork = "Network";
constexpr std::string_view kAprsis = "APRS-IS";
// A section of its own beside "APRS-IS". Its "Enable" key has a namesake in the WeatherUnderground
// section, so a key is identified only by section and key together.
constexpr std::string_view kAprsisWeather = "APRSISWeather";
constexpr std::string_view kRtc = "RTC";
// The field ids of this section begin in lower case while the key texts do not. The two are
// independent: renaming an id leaves the file format as it is, changing a key text does not.
constexpr std::string_view kTelnet = "Telnet";
constexpr std::string_view kDebug = "Debug";
constexpr std::string_view kWu = "WeatherUnderground";

// Item positions of the choice lists, for the defaults below.
constexpr int kWs2300 = 5;
// Default destination for nine rows, the eight beacons and the weather report. It is a position
// and not a name, so reordering the list's items would make the same number choose another one.
constexpr int kApqk020 = 1;
// An item position like the others, for lists that offer a choice of on and off. Check boxes do
// not use it; their defaults go through FlagKey as a bool.
constexpr int kDisabled = 0;
constexpr int kEnabled = 1;
// The same number as kDisabled but a position in another list, that of Sendmethod, so the two must
// be free to change apart.
constexpr int kNormal = 0;

}  // namespace

// Rows marked "differs" give an absent key another value than the field holds in a
// freshly opened window.
const std::array<FileKey, kConfigFileKeyCount> ConfigFileLayout = {{
    IndexKey(kDevice, "Weather_stationtype", Weather_stationtype, kWs2300),
    TextKey(kDevice, "Latitude", Latitude, "5221.60N"),
    TextKey(kDevice, "Longitude", Longitude, "01653.63E"),

    IndexKey(kBeacons, "Beacon1_dest", Beacon1_dest, kApqk020),
    IntegerKey(kBeacons, "Beacon1_txrate_aprsis", Beacon1_txrate_aprsis, 5),
    TextKey(kBeacons, "Beacon1_msg", Beacon1_msg, "@<date>z<lat>/<long>-BRISKO Test."),  // differs
    IndexKey(kBeacons, "Beacon2_dest", Beacon2_dest, kApqk020),  // differs, as for beacons 3 to 8
    IntegerKey(kBeacons, "Beacon2_txrate_aprsis", Beacon2_txrate_aprsis, 5),
    TextKey(kBeacons, "Beacon2_msg", Beacon2_msg, ""),
    IndexKey(kBeacons, "Beacon3_dest", Beacon3_dest, kApqk020),
    IntegerKey(kBeacons, "Beacon3_txrate_aprsis", Beacon3_txrate_aprsis, 5),
    TextKey(kBeacons, "Beacon3_msg", Beacon3_msg, ""),
    IndexKey(kBeacons, "Beacon4_dest", Beacon4_dest, kApqk020),
    IntegerKey(kBeacons, "Beacon4_txrate_aprsis", Beacon4_txrate_aprsis, 5),
    TextKey(kBeacons, "Beacon4_msg", Beacon4_msg, ""),
    IndexKey(kBeacons, "Beacon5_dest", Beacon5_dest, kApqk020),
    IntegerKey(kBeacons, "Beacon5_txrate_aprsis", Beacon5_txrate_aprsis, 5),
    TextKey(kBeacons, "Beacon5_msg", Beacon5_msg, ""),
    IndexKey(kBeacons, "Beacon6_dest", Beacon6_dest, kApqk020),
    IntegerKey(kBeacons, "Beacon6_txrate_aprsis", Beacon6_txrate_aprsis, 5),
    TextKey(kBeacons, "Beacon6_msg", Beacon6_msg, ""),
    IndexKey(kBeacons, "Beacon7_dest", Beacon7_dest, kApqk020),
    IntegerKey(kBeacons, "Beacon7_txrate_aprsis", Beacon7_txrate_aprsis, 5),
    TextKey(kBeacons, "Beacon7_msg", Beacon7_msg, ""),
    IndexKey(kBeacons, "Beacon8_dest", Beacon8_dest, kApqk020),
    IntegerKey(kBeacons, "Beacon8_txrate_aprsis", Beacon8_txrate_aprsis, 5),
    TextKey(kBeacons, "Beacon8_msg", Beacon8_msg, ""),

    IntegerKey(kNetwork, "Ipaddr0", Ipaddr0, 192),
    IntegerKey(kNetwork, "Ipaddr1", Ipaddr1, 168),
    IntegerKey(kNetwork, "Ipaddr2", Ipaddr2, 2),
    IntegerKey(kNetwork, "Ipaddr3", Ipaddr3, 1),  // differs
    IntegerKey(kNetwork, "Ipmask0", Ipmask0, 255),
    IntegerKey(kNetwork, "Ipmask1", Ipmask1, 255),
    IntegerKey(kNetwork, "Ipmask2", Ipmask2, 255),
    IntegerKey(kNetwork, "Ipmask3", Ipmask3, 0),
    IntegerKey(kNetwork, "Ipgate0", Ipgate0, 192),
    IntegerKey(kNetwork, "Ipgate1", Ipgate1, 168),
    IntegerKey(kNetwork, "Ipgate2", Ipgate2, 2),
    IntegerKey(kNetwork, "Ipgate3", Ipgate3, 1),
    IntegerKey(kNetwork, "Ipdns0", Ipdns0, 192),
    IntegerKey(kNetwork, "Ipdns1", Ipdns1, 168),
    IntegerKey(kNetwork, "Ipdns2", Ipdns2, 2),
    IntegerKey(kNetwork, "Ipdns3", Ipdns3, 1),

    TextKey(kAprsis, "Aprsis1_servername", Aprsis1_servername, defaults::kAprsisRegionalServer),  // differs
    IntegerKey(kAprsis, "Aprsis1_port", Aprsis1_port, 14580),
    TextKey(kAprsis, "Aprsis2_servername", Aprsis2_servername, ""),
    IntegerKey(kAprsis, "Aprsis2_port", Aprsis2_port, 14580),
    TextKey(kAprsis, "Aprsis3_servername", Aprsis3_servername, ""),
    IntegerKey(kAprsis, "Aprsis3_port", Aprsis3_port, 14580),
    TextKey(kAprsis, "Aprsis_user", Aprsis_user, "nocall"),
    TextKey(kAprsis, "Aprsis_pass", Aprsis_pass, defaults::kAprsisPass),

    IndexKey(kAprsisWeather, "Enable", APRSIS_enable, kDisabled),
    TextKey(kAprsisWeather, "Callsign", Callsign, "NOCALL"),
    TextKey(kAprsisWeather, "SSID", Ssid, "0"),
    IndexKey(kAprsisWeather, "Weather_dest", Weather_dest, kApqk020),
    IntegerKey(kAprsisWeather, "Weather_txrate_aprsis", Weather_txrate_aprsis, 5),
    TextKey(kAprsisWeather, "Weather_comment", Weather_comment, ""),  // differs

    // Uploadpctime comes before Ntp_enable: both run the clock fields' click reaction.
    FlagKey(kRtc, "Uploadpctime", Uploadpctime, true),
    FlagKey(kRtc, "Ntp_enable", Ntp_enable, true),
    TextKey(kRtc, "Ntp_servername", Ntp_servername, defaults::kNtpServer),

    TextKey(kTelnet, "Telnet_user", telnet_user, "admin"),
    TextKey(kTelnet, "Telnet_pass", telnet_password, defaults::kTelnetPassword),
    IntegerKey(kTelnet, "Telnet_port", telnet_port, 23),

    IndexKey(kDebug, "Debug_aprsis", Debug_aprsis, kDisabled),  // differs
    IndexKey(kDebug, "Debug_ntp", Debug_ntp, kEnabled),
    IndexKey(kDebug, "Debug_dns", Debug_dns, kEnabled),
    IndexKey(kDebug, "Debug_weather", Debug_weather, kDisabled),  // differs
    IndexKey(kDebug, "Debug_wunderground", Debug_wunderground, kEnabled),

    IndexKey(kWu, "Enable", WU_enable, kDisabled),
    TextKey(kWu, "StationID", WU_stationid, ""),
    TextKey(kWu, "Password", WU_password, ""),
    TextKey(kWu, "Normalserver", WU_normalserver, defaults::kWuNormalServer),
    TextKey(kWu, "Rapidfireserver", WU_rapidfireserver, defaults::kWuRapidfireServer),
    IndexKey(kWu, "Sendmethod", WU_sendmethod, kNormal),
    IntegerKey(kWu, "Normal_rate", WU_normalrate, 1),
    IntegerKey(kWu, "Rapidfire_rate", WU_rapidfirerate, 5),
}};

}  // namespace nimbo
