// Where every setting lives in the configuration image and how it is encoded: one row per
// field, plus the fixed places (version, write id, beacon flags, end marker) around them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fields/FieldId.h"

namespace nimbo {

enum class Encoding : std::uint8_t {
    TerminatedText,  // at most width-1 characters, then zeros to the end of the field
    FixedCallsign,   // 6 characters, upper case, padded with spaces on the right
    SsidChar,        // one byte: 0x30 + SSID
    FixedPosition,   // exactly `width` characters, no terminator
    Destination,     // "BEACON0" / "APQK020" and a zero byte; 8 zeros for no selection
    ItemIndex,       // low byte of the item index, 0xFF for no selection
    UInt8,
    UInt16,
    UInt32,
    Int32,
    Flag,            // 1 when ticked, else 0
};

struct LayoutRow {
    FieldId id;
    std::size_t offset;
    std::size_t width;
    Encoding encoding;
    bool upperCase = false;  // the text is stored with a..z turned into A..Z
};

// Fixed places of the image that belong to no field.
inline constexpr std::size_t kChecksumOffset = 0;
inline constexpr std::size_t kVersionOffset = 4;
inline constexpr std::size_t kVersionWidth = 6;  // "v1.09" and its zero byte
inline constexpr std::size_t kWriteIdOffset = 12;
inline constexpr std::size_t kEndMarkerOffset = 1124;
inline constexpr std::string_view kEndMarker = "END";

// Eight beacon records of 80 bytes from offset 312; n counts from 1.
inline constexpr int kBeaconCount = 8;
inline constexpr std::size_t kBeaconRecordSize = 80;
constexpr std::size_t BeaconRecordOffset(int n) { return 312 + kBeaconRecordSize * static_cast<std::size_t>(n - 1); }
inline constexpr std::size_t kBeaconDestInRecord = 0;
inline constexpr std::size_t kBeaconRateInRecord = 8;
inline constexpr std::size_t kBeaconMsgInRecord = 12;
inline constexpr std::size_t kBeaconFlagInRecord = 77;

// The three APRS-IS servers are not evenly spaced: server 1 has a two-byte gap before its port.
inline constexpr int kServerCount = 3;
struct ServerPlace {
    std::size_t name;
    std::size_t port;
};
inline constexpr std::array<ServerPlace, kServerCount> kServerPlaces{{{130, 164}, {168, 200}, {204, 236}}};

// The four octet groups, octet 0 first.
inline constexpr std::size_t kIpaddrOffset = 273;
inline constexpr std::size_t kIpgateOffset = 277;
inline constexpr std::size_t kIpmaskOffset = 281;
inline constexpr std::size_t kIpdnsOffset = 285;

// Every field but Uploadpctime has a place in the image.
inline constexpr std::size_t kLayoutRowCount = kFieldCount - 1;

namespace detail {

consteval std::array<LayoutRow, kLayoutRowCount> BuildImageLayout() {
    using enum Encoding;
    std::array<LayoutRow, kLayoutRowCount> rows{};
    std::size_t n = 0;
    auto add = [&](FieldId id, std::size_t offset, std::size_t width, Encoding encoding, bool upper = false) {
        rows[n++] = LayoutRow{id, offset, width, encoding, upper};
    };
    add(FieldId::Callsign, 14, 6, FixedCallsign, true);
    add(FieldId::Ssid, 20, 1, SsidChar);
    add(FieldId::Latitude, 22, 8, FixedPosition);
    add(FieldId::Longitude, 31, 9, FixedPosition);
    add(FieldId::Weather_stationtype, 44, 1, ItemIndex);
    add(FieldId::Weather_dest, 45, 8, Destination);
    add(FieldId::Weather_txrate_aprsis, 56, 4, UInt32);
    add(FieldId::Weather_comment, 60, 33, TerminatedText);
    add(FieldId::APRSIS_enable, 93, 1, ItemIndex);
    add(FieldId::Aprsis_user, 96, 17, TerminatedText, true);
    add(FieldId::Aprsis_pass, 113, 17, TerminatedText);
    for (int s = 1; s <= kServerCount; ++s) {
        const ServerPlace& place = kServerPlaces[static_cast<std::size_t>(s - 1)];
        add(AprsisServer(s), place.name, 32, TerminatedText);
        add(AprsisPort(s), place.port, 4, UInt32);
    }
    add(FieldId::Ntp_enable, 240, 1, Flag);
    add(FieldId::Ntp_servername, 241, 32, TerminatedText);
    for (int i = 0; i < 4; ++i) {
        const auto at = static_cast<std::size_t>(i);
        add(Ipaddr(i), kIpaddrOffset + at, 1, UInt8);
        add(Ipgate(i), kIpgateOffset + at, 1, UInt8);
        add(Ipmask(i), kIpmaskOffset + at, 1, UInt8);
        add(Ipdns(i), kIpdnsOffset + at, 1, UInt8);
    }
    std::size_t clock = 292;
    for (FieldId id : kClockFields) {
        add(id, clock, 4, Int32);
        clock += 4;
    }
    for (int b = 1; b <= kBeaconCount; ++b) {
        const std::size_t record = BeaconRecordOffset(b);
        add(BeaconDest(b), record + kBeaconDestInRecord, 8, Destination);
        add(BeaconRate(b), record + kBeaconRateInRecord, 4, UInt32);
        add(BeaconMsg(b), record + kBeaconMsgInRecord, 65, TerminatedText);
    }
    add(FieldId::telnet_user, 952, 13, TerminatedText);
    add(FieldId::telnet_password, 965, 13, TerminatedText);
    add(FieldId::telnet_port, 978, 2, UInt16);
    add(FieldId::Debug_aprsis, 980, 1, ItemIndex);
    add(FieldId::Debug_ntp, 983, 1, ItemIndex);
    add(FieldId::Debug_dns, 984, 1, ItemIndex);
    add(FieldId::Debug_weather, 987, 1, ItemIndex);
    add(FieldId::Debug_wunderground, 988, 1, ItemIndex);
    add(FieldId::WU_enable, 990, 1, ItemIndex);
    add(FieldId::WU_stationid, 991, 25, TerminatedText);
    add(FieldId::WU_password, 1016, 25, TerminatedText);
    add(FieldId::WU_normalserver, 1041, 40, TerminatedText);
    add(FieldId::WU_rapidfireserver, 1081, 40, TerminatedText);
    add(FieldId::WU_sendmethod, 1121, 1, ItemIndex);
    add(FieldId::WU_normalrate, 1122, 1, UInt8);
    add(FieldId::WU_rapidfirerate, 1123, 1, UInt8);
    if (n != kLayoutRowCount) throw "every field but Uploadpctime needs exactly one row";
    return rows;
}

}  // namespace detail

inline constexpr std::array<LayoutRow, kLayoutRowCount> kImageLayout = detail::BuildImageLayout();

// The row of a field; nullptr for Uploadpctime, which the image does not hold.
const LayoutRow* FindLayout(FieldId id);

// The number of characters a text field can hold: the callsign fills its 6 bytes, a
// terminated text leaves room for its zero byte.
constexpr std::size_t TextRoom(const LayoutRow& row) {
    return row.encoding == Encoding::TerminatedText ? row.width - 1 : row.width;
}

}  // namespace nimbo
