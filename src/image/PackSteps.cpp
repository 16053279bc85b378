/*
 * Builds the list of pack steps on the first call and returns the same vector from then on. Small
 * helpers append the common kinds of step, while steps that need a text rule or an empty-value
 * rule are spelled out in full. The order is independent of the image offsets: the IP mask is
 * checked before the gateway, although it lies behind it in the image.
 */
#include "image/PackSteps.h"

#include "image/ImageLayout.h"

namespace nimbo {

namespace {

// A new layout row needs a step here as well; without one, its bytes stay zero in the packed
// image.
std::vector<PackStep> BuildPackSteps() {
    using enum Rule;
    std::vector<PackStep> s;
    // No name is passed, because numbers are checked by value and not by length.
    auto range = [&](FieldId id, std::int32_t low, std::int32_t high, std::string message) {
        s.push_back({id, Range, std::move(message), low, high, {}});
    };
    // With no rule to fail, length is the one check left for these texts, so they carry a name but
    // no message.
    auto text = [&](FieldId id, std::string name) { s.push_back({id, None, {}, 0, 0, std::move(name)}); };
    auto plain = [&](FieldId id) { s.push_back({id, None, {}, 0, 0, {}}); };

    // Uses both strings: an empty callsign gets the message, while one of seven characters gets
    // the too-long line built from the name.
    s.push_back({FieldId::Callsign, NotEmpty, "Callsign - too short (ex. NOCALL-4).", 0, 0, "Callsign"});
    range(FieldId::Ssid, 0, 15, "Callsign - SSID range error (0 - 15).");
    // No name is needed for a position, since its syntax check already fixes the length at the
    // field's width: 8 here, 9 for the longitude.
    s.push_back({FieldId::Latitude, Latitude, "Latitude - syntax error (ex. 5221.60N).", 0, 0, {}});
    s.push_back({FieldId::Longitude, Longitude, "Longitude - syntax error (ex. 01653.63E).", 0, 0, {}});

    for (int n = 1; n <= kBeaconCount; ++n) {
        const std::string beacon = "Beacon " + std::to_string(n);
        plain(BeaconDest(n));
        range(BeaconRate(n), 5, 1440, beacon + " tx rate (APRSIS) range error (5 - 1440).");
        s.push_back({BeaconMsg(n), Characters, beacon + " message - forbidden characters.", 0, 0, beacon + " message"});
    }

    struct OctetGroup {
        FieldId (*field)(int);
        const char* message;
    };
    for (const OctetGroup& group : {OctetGroup{Ipaddr, "IP Address - range error (0 - 255)."},
                                    OctetGroup{Ipmask, "IP Mask - range error (0 - 255)."},
                                    OctetGroup{Ipgate, "Gateway - range error (0 - 255)."},
                                    OctetGroup{Ipdns, "DNS - range error (0 - 255)."}}) {
        for (int i = 0; i < 4; ++i) range(group.field(i), 0, 255, group.message);
    }

    for (int n = 1; n <= kServerCount; ++n) {
        const std::string server = "APRS-IS Server " + std::to_string(n);
        text(AprsisServer(n), server);
        s.push_back({AprsisPort(n), RangeOrEmpty, server + " Port - range error (0 - 65535).", 0, 65535, {}});
    }

    text(FieldId::Aprsis_user, "APRS-IS username");
    text(FieldId::Aprsis_pass, "APRS-IS password");
    plain(FieldId::Weather_stationtype);
    plain(FieldId::APRSIS_enable);
    plain(FieldId::Weather_dest);
    range(FieldId::Weather_txrate_aprsis, 5, 1440, "Weather report tx rate (APRSIS) range error (5 - 1440).");
    s.push_back({FieldId::Weather_comment, Characters, "Weather report comment - forbidden characters.", 0, 0,
                 "Weather report comment"});
    // These have no range, but PackNumber still converts their text, so one that is not a number
    // throws.
    for (FieldId id : kClockFields) plain(id);
    plain(FieldId::Ntp_enable);
    text(FieldId::Ntp_servername, "NTP server");
    text(FieldId::telnet_user, "Telnet user");
    text(FieldId::telnet_password, "Telnet password");
    range(FieldId::telnet_port, 0, 65535, "Telnet port range error (0 - 65535).");
    for (FieldId id : {FieldId::Debug_aprsis, FieldId::Debug_ntp, FieldId::Debug_dns, FieldId::Debug_weather,
                       FieldId::Debug_wunderground}) {
        plain(id);
    }
    plain(FieldId::WU_enable);
    text(FieldId::WU_stationid, "WeatherUnderground station ID");
    text(FieldId::WU_password, "WeatherUnderground password");
    text(FieldId::WU_normalserver, "WeatherUnderground normal upload server");
    text(FieldId::WU_rapidfireserver, "WeatherUnderground \"Rapid fire\" upload server");
    plain(FieldId::WU_sendmethod);
    // Both send rates are stored in one byte, so an upper limit raised above 255 would be cut to
    // its low byte.
    range(FieldId::WU_normalrate, 1, 240, "WeatherUnderground normal send rate range error (1 - 240).");
    range(FieldId::WU_rapidfirerate, 5, 60, "WeatherUnderground \"Rapid fire\" send rate range error (5 - 60).");
    return s;
}

}  // namespace

const std::vector<PackStep>& PackSteps() {
    // A function-local static is initialized once, even when several threads make the first call
    // together.
    static const std::vector<PackStep> steps = BuildPackSteps();
    return steps;
}

}  // namespace nimbo
