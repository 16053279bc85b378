// The 81 configuration controls of the main window, in the reading order of their pages.
#pragma once
#include <cstddef>
#include <cstdint>

namespace nimbo {

// The numeric value of a name is its row in kFieldTable and its slot in MemoryFieldSet, so
// inserting or moving a name means moving the table row with it. Weather_stationtype is 0,
// Beacon1_dest is 49 and WU_rapidfirerate is 80.
enum class FieldId : std::uint8_t {
    // Page "Device settings"
    Weather_stationtype, Latitude, Longitude,
    // The sixteen octet fields must stay adjacent in groups of four: AccessibleName takes the
    // octet number from the distance to Ipaddr0 modulo 4.
    Ipaddr0, Ipaddr1, Ipaddr2, Ipaddr3,
    Ipmask0, Ipmask1, Ipmask2, Ipmask3,
    Ipgate0, Ipgate1, Ipgate2, Ipgate3,
    Ipdns0, Ipdns1, Ipdns2, Ipdns3,
    // Page "Telnet access"
    telnet_user, telnet_password, telnet_port,
    Debug_aprsis, Debug_ntp, Debug_dns, Debug_weather, Debug_wunderground,
    // Page "RTC/NTP time"
    Uploadpctime, Rtcyear, Rtcmonth, Rtcday, Rtchour, Rtcmin, Ntp_enable, Ntp_servername,
    // Page "APRS-IS Servers"
    Aprsis1_servername, Aprsis2_servername, Aprsis3_servername,
    Aprsis1_port, Aprsis2_port, Aprsis3_port,
    Aprsis_user, Aprsis_pass,
    // Page "APRS-IS Weather"
    APRSIS_enable, Callsign, Ssid, Weather_dest, Weather_txrate_aprsis, Weather_comment,
    // Page "APRS-IS Beacons", one row per beacon
    Beacon1_dest, Beacon1_txrate_aprsis, Beacon1_msg,
    // Each row keeps the order destination, rate, message, because BeaconDest, BeaconRate and
    // BeaconMsg step from row to row by 3.
    Beacon2_dest, Beacon2_txrate_aprsis, Beacon2_msg,
    Beacon3_dest, Beacon3_txrate_aprsis, Beacon3_msg,
    Beacon4_dest, Beacon4_txrate_aprsis, Beacon4_msg,
    Beacon5_dest, Beacon5_txrate_aprsis, Beacon5_msg,
    Beacon6_dest, Beacon6_txrate_aprsis, Beacon6_msg,
    Beacon7_dest, Beacon7_txrate_aprsis, Beacon7_msg,
    Beacon8_dest, Beacon8_txrate_aprsis, Beacon8_msg,
    // Page "WeatherUnderground"
    WU_enable, WU_stationid, WU_password, WU_normalserver, WU_rapidfireserver,
    WU_sendmethod, WU_normalrate, WU_rapidfirerate,
};

// The assertion below catches a name added or removed without a new count, but not two names that
// changed places.
inline constexpr std::size_t kFieldCount = 81;
static_assert(static_cast<std::size_t>(FieldId::WU_rapidfirerate) + 1 == kFieldCount);

constexpr std::size_t Index(FieldId id) { return static_cast<std::size_t>(id); }

// Fields that repeat per beacon (n = 1..8), per APRS-IS server (n = 1..3) or per octet (n = 0..3).
constexpr FieldId BeaconDest(int n) { return static_cast<FieldId>(Index(FieldId::Beacon1_dest) + 3 * static_cast<std::size_t>(n - 1)); }
// BeaconRate(3) is 50 + 3 * 2 = 56, which is Beacon3_txrate_aprsis. The range of n is not checked:
// 9 would give 74, WU_stationid.
constexpr FieldId BeaconRate(int n) { return static_cast<FieldId>(Index(FieldId::Beacon1_txrate_aprsis) + 3 * static_cast<std::size_t>(n - 1)); }
constexpr FieldId BeaconMsg(int n) { return static_cast<FieldId>(Index(FieldId::Beacon1_msg) + 3 * static_cast<std::size_t>(n - 1)); }
constexpr FieldId AprsisServer(int n) { return static_cast<FieldId>(Index(FieldId::Aprsis1_servername) + static_cast<std::size_t>(n - 1)); }
constexpr FieldId AprsisPort(int n) { return static_cast<FieldId>(Index(FieldId::Aprsis1_port) + static_cast<std::size_t>(n - 1)); }
// Octets count from 0, so nothing is subtracted: Ipaddr(3) is 3 + 3 = 6, Ipaddr3, while Ipaddr(4)
// would already be Ipmask0.
constexpr FieldId Ipaddr(int n) { return static_cast<FieldId>(Index(FieldId::Ipaddr0) + static_cast<std::size_t>(n)); }
constexpr FieldId Ipmask(int n) { return static_cast<FieldId>(Index(FieldId::Ipmask0) + static_cast<std::size_t>(n)); }
constexpr FieldId Ipgate(int n) { return static_cast<FieldId>(Index(FieldId::Ipgate0) + static_cast<std::size_t>(n)); }
constexpr FieldId Ipdns(int n) { return static_cast<FieldId>(Index(FieldId::Ipdns0) + static_cast<std::size_t>(n)); }

// Uploadpctime and Ntp_enable share the page but stay out of this list, or the click reaction
// would disable the very boxes that trigger it.
inline constexpr FieldId kClockFields[] = {FieldId::Rtcyear, FieldId::Rtcmonth, FieldId::Rtcday,
                                           FieldId::Rtchour, FieldId::Rtcmin};

}  // namespace nimbo
