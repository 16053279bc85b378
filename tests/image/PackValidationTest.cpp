// The checks packing makes: each field's message, the order of the checks, conversion errors.
#include "ImageFixture.h"

#include <optional>

#include "seams/ConversionError.h"

namespace nimbo::test {
namespace {

// Checks which values packing refuses, with what message, and which of several bad fields is
// reported. The table tests feed Case rows to ExpectCases, which packs each one through PackWith
// on a fresh field set with a single changed field and compares the message. The order tests spoil
// several fields at once and expect one box, since packing stops at the first bad field. Text that
// is no number takes another path: it throws a FieldConversionError with no box shown, which
// ConversionMessage catches and RunClickHandler turns into an error box.
struct Case {
    FieldId field;
    std::string value;
    std::string message;  // "" when the value passes
};

// Packs a fresh window's field set with one field changed; the message shown, "" for none.
// A failure is about the changed field.
std::string PackWith(FieldId field, std::string_view value) {
    // Everything is built anew on each call, so no value, box or image byte carries over from an
    // earlier case.
    FixedClock clock{UtcTime{2011, 5, 6, 7, 8, 9}, 1300000000};
    MemoryFieldSet fields(clock);
    ScriptedDialogs dialogs;
    ConfigImage image;
    fields.SetText(field, value);
    const PackResult packed = PackConfigImage(fields, image, dialogs, clock);
    // The sentences returned here and below match no expected message, so a wrong outcome fails
    // the comparison in ExpectCases and names its cause.
    if (packed) return dialogs.shown.empty() ? "" : "box shown although packing passed";
    // Several fields share one message, such as the four octets of an address, so the text alone
    // would not show that the right field was blamed.
    if (packed.failure->field != field) return "failure about " + std::string(Field(packed.failure->field).name);
    // The size is tested first because shown[0] may be read only when there is a box. A wrong
    // number of boxes is left to the next line.
    if (dialogs.shown.size() == 1 && packed.failure->message != dialogs.shown[0].text) return "failure text differs from the box";
    if (dialogs.shown.size() != 1 || dialogs.shown[0].kind != "information") return "expected one information box";
    return dialogs.shown[0].text;
}

void ExpectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // EXPECT lets the remaining cases run after a failure; the field name and value tell which
        // row failed.
        EXPECT_EQ(PackWith(c.field, c.value), c.message) << Field(c.field).name << " = \"" << c.value << '"';
    }
}

const std::string kSsid = "Callsign - SSID range error (0 - 15).";
const std::string kLat = "Latitude - syntax error (ex. 5221.60N).";
const std::string kLon = "Longitude - syntax error (ex. 01653.63E).";

TEST(PackValidation, CallsignAndSsid) {
    // Only a callsign of no characters is too short; a single space passes. The SSID limit applies
    // to the converted number, so "$F" is 15 and passes while "$10" is 16 and fails.
    ExpectCases({
        {FieldId::Callsign, "", "Callsign - too short (ex. NOCALL-4)."},
        {FieldId::Callsign, " ", ""},
        {FieldId::Callsign, "SP9ABC", ""},
        {FieldId::Callsign, "SP9ABCD", "Callsign - too long (max 6 characters)."},
        {FieldId::Ssid, "16", kSsid},
        {FieldId::Ssid, "-1", kSsid},
        {FieldId::Ssid, "15", ""},
        {FieldId::Ssid, " 7", ""},
        {FieldId::Ssid, "$F", ""},
        {FieldId::Ssid, "$10", kSsid},
    });
}

TEST(PackValidation, Positions) {
    // The check is on form: four digits for a latitude or five for a longitude, a point, two
    // digits and an upper-case hemisphere letter. The value is not compared with the poles, so
    // 9959.99S passes. Every position counts, so one character more or less is refused.
    ExpectCases({
        {FieldId::Latitude, "5221.60N", ""},
        {FieldId::Latitude, "9959.99S", ""},
        {FieldId::Latitude, "0000.00N", ""},
        {FieldId::Latitude, "5221.60n", kLat},
        {FieldId::Latitude, "5221,60N", kLat},
        {FieldId::Latitude, "521.60N", kLat},
        {FieldId::Latitude, "5221.60E", kLat},
        {FieldId::Latitude, "5221.60NN", kLat},
        {FieldId::Latitude, "52a1.60N", kLat},
        {FieldId::Latitude, "5221.6xN", kLat},
        {FieldId::Latitude, "", kLat},
        {FieldId::Longitude, "01653.63E", ""},
        {FieldId::Longitude, "17959.99W", ""},
        {FieldId::Longitude, "1653.63E", kLon},
        {FieldId::Longitude, "01653.63N", kLon},
        {FieldId::Longitude, "01653.63e", kLon},
        {FieldId::Longitude, "01653,63E", kLon},
        {FieldId::Longitude, "0165x.63E", kLon},
        {FieldId::Longitude, "01653.6 E", kLon},
        {FieldId::Longitude, "", kLon},
    });
}

TEST(PackValidation, BeaconRatesAndMessages) {
    // The number becomes part of the message, so the first, second and last beacons are tried.
    for (int n : {1, 2, 8}) {
        const std::string beacon = "Beacon " + std::to_string(n);
        const std::string rate = beacon + " tx rate (APRSIS) range error (5 - 1440).";
        const std::string chars = beacon + " message - forbidden characters.";
        // Rates run from 5 to 1440 inclusive, and "$5A0" is 1440. Message characters run from the
        // space to '~', so tab, 0x7F, 0xE9 and an embedded zero are refused. The string with the
        // zero is built with length 3, as it would otherwise end after "a".
        ExpectCases({
            {BeaconRate(n), "5", ""},
            {BeaconRate(n), "1440", ""},
            {BeaconRate(n), "$5A0", ""},
            {BeaconRate(n), "4", rate},
            {BeaconRate(n), "1441", rate},
            {BeaconRate(n), "-5", rate},
            {BeaconRate(n), "0", rate},
            {BeaconRate(n), "$FFFFFFFF", rate},
            {BeaconMsg(n), "", ""},
            {BeaconMsg(n), " !~", ""},
            {BeaconMsg(n), "a\tb", chars},
            {BeaconMsg(n), "a\x7F", chars},
            {BeaconMsg(n), "caf\xE9", chars},
            {BeaconMsg(n), std::string("a\0b", 3), chars},
            {BeaconMsg(n), std::string(64, 'm'), ""},
            {BeaconMsg(n), std::string(65, 'm'), beacon + " message - too long (max 64 characters)."},
            // The character check comes before the length check.
            {BeaconMsg(n), std::string(70, 'm') + "\t", chars},
        });
    }
}

TEST(PackValidation, OctetGroups) {
    const struct {
        // Points to a helper that turns an octet number from 0 to 3 into its field, so that one
        // loop serves all four groups.
        FieldId (*field)(int);
        std::string message;
    } groups[] = {{Ipaddr, "IP Address - range error (0 - 255)."},
                  {Ipmask, "IP Mask - range error (0 - 255)."},
                  {Ipgate, "Gateway - range error (0 - 255)."},
                  {Ipdns, "DNS - range error (0 - 255)."}};
    for (const auto& group : groups) {
        for (int i = 0; i < 4; ++i) {
            // All four octets of a group give the same message; PackWith still checks that the
            // failure names the exact octet.
            ExpectCases({{group.field(i), "256", group.message},
                         {group.field(i), "-1", group.message},
                         {group.field(i), "0", ""},
                         {group.field(i), "255", ""}});
        }
    }
}

TEST(PackValidation, ServerPorts) {
    for (int n = 1; n <= 3; ++n) {
        const std::string message = "APRS-IS Server " + std::to_string(n) + " Port - range error (0 - 65535).";
        // An empty port passes here, unlike an empty telnet port, which fails to convert.
        ExpectCases({{AprsisPort(n), "", ""},
                     {AprsisPort(n), "0", ""},
                     {AprsisPort(n), "65535", ""},
                     {AprsisPort(n), "65536", message},
                     {AprsisPort(n), "-1", message}});
    }
}

TEST(PackValidation, WeatherReportAndUploadRates) {
    const std::string weather = "Weather report tx rate (APRSIS) range error (5 - 1440).";
    const std::string normal = "WeatherUnderground normal send rate range error (1 - 240).";
    const std::string rapid = "WeatherUnderground \"Rapid fire\" send rate range error (5 - 60).";
    const std::string telnet = "Telnet port range error (0 - 65535).";
    // Each rate has its own limits, tried on both sides of each end: 4 and 5, 1440 and 1441 for
    // the weather report. The telnet port must be refused before it is narrowed to two bytes:
    // "$FFFFFFFF" cut to 16 bits would be 65535 and look valid.
    ExpectCases({
        {FieldId::Weather_txrate_aprsis, "4", weather},
        {FieldId::Weather_txrate_aprsis, "5", ""},
        {FieldId::Weather_txrate_aprsis, "1440", ""},
        {FieldId::Weather_txrate_aprsis, "1441", weather},
        {FieldId::Weather_comment, "~ok~", ""},
        {FieldId::Weather_comment, "bad\n", "Weather report comment - forbidden characters."},
        {FieldId::WU_normalrate, "0", normal},
        {FieldId::WU_normalrate, "1", ""},
        {FieldId::WU_normalrate, "240", ""},
        {FieldId::WU_normalrate, "241", normal},
        {FieldId::WU_rapidfirerate, "4", rapid},
        {FieldId::WU_rapidfirerate, "5", ""},
        {FieldId::WU_rapidfirerate, "60", ""},
        {FieldId::WU_rapidfirerate, "61", rapid},
        // Clock fields take any integer; the telnet port what its two bytes hold.
        {FieldId::Rtcyear, "-2147483648", ""},
        {FieldId::Rtcmonth, "99", ""},
        {FieldId::telnet_port, "65535", ""},
        {FieldId::telnet_port, "65536", telnet},
        {FieldId::telnet_port, "-1", telnet},
        {FieldId::telnet_port, "$FFFFFFFF", telnet},
    });
}

TEST(PackValidation, TextsLongerThanTheirRoomAreRefused) {
    const struct {
        FieldId field;
        // The largest number of characters accepted, not counting a closing zero. The callsign has
        // none, so its room equals its six stored bytes.
        std::size_t room;
        std::string name;
    } texts[] = {
        {FieldId::Callsign, 6, "Callsign"},
        {BeaconMsg(3), 64, "Beacon 3 message"},
        {AprsisServer(1), 31, "APRS-IS Server 1"},
        {AprsisServer(2), 31, "APRS-IS Server 2"},
        {AprsisServer(3), 31, "APRS-IS Server 3"},
        {FieldId::Aprsis_user, 16, "APRS-IS username"},
        {FieldId::Aprsis_pass, 16, "APRS-IS password"},
        {FieldId::Weather_comment, 32, "Weather report comment"},
        {FieldId::Ntp_servername, 31, "NTP server"},
        {FieldId::telnet_user, 12, "Telnet user"},
        {FieldId::telnet_password, 12, "Telnet password"},
        {FieldId::WU_stationid, 24, "WeatherUnderground station ID"},
        {FieldId::WU_password, 24, "WeatherUnderground password"},
        {FieldId::WU_normalserver, 39, "WeatherUnderground normal upload server"},
        {FieldId::WU_rapidfireserver, 39, "WeatherUnderground \"Rapid fire\" upload server"},
    };
    for (const auto& t : texts) {
        // Tries both sides of the limit: a text of exactly the room passes, and one character more
        // is refused instead of being cut.
        ExpectCases({{t.field, std::string(t.room, 'W'), ""},
                     {t.field, std::string(t.room + 1, 'W'),
                      t.name + " - too long (max " + std::to_string(t.room) + " characters)."}});
    }
    // These two messages are spelled out whole, so they do not depend on how the loop above puts
    // its texts together.
    EXPECT_EQ(PackWith(AprsisServer(2), std::string(32, 's')), "APRS-IS Server 2 - too long (max 31 characters).");
    EXPECT_EQ(PackWith(FieldId::WU_password, std::string(25, 'p')), "WeatherUnderground password - too long (max 24 characters).");
}

using PackOrder = ImageTest;

TEST_F(PackOrder, EmptyCallsignWinsOverEverything) {
    // Bad values are spread over many later groups; if packing ran any of those checks first, or
    // went on after the callsign, a different or second box would show.
    fields.SetText(FieldId::Callsign, "");
    fields.SetText(FieldId::Ssid, "99");
    fields.SetText(FieldId::Latitude, "bad");
    fields.SetText(FieldId::Longitude, "bad");
    for (int n = 1; n <= 8; ++n) fields.SetText(BeaconRate(n), "0");
    fields.SetText(Ipaddr(0), "999");
    fields.SetText(AprsisPort(1), "99999");
    fields.SetText(FieldId::Weather_txrate_aprsis, "0");
    fields.SetText(FieldId::WU_normalrate, "0");
    fields.SetText(FieldId::WU_rapidfirerate, "0");
    fields.SetText(FieldId::telnet_user, std::string(40, 'u'));
    EXPECT_FALSE(Pack());
    EXPECT_EQ(Message(), "Callsign - too short (ex. NOCALL-4).");
}

TEST_F(PackOrder, FirstBadFieldInPackingOrderIsReported) {
    // Apart from the callsign case, each pair lists the field checked later first, so the result
    // cannot follow the order of setting. The checks do not follow the image either: the mask is
    // checked before the gateway though it is stored after it, and the weather rate at byte 56 is
    // checked after the APRS-IS password at 113. Each beacon is finished, rate then message,
    // before the next one starts.
    const struct {
        std::vector<std::pair<FieldId, std::string>> bad;
        std::string message;
    } cases[] = {
        {{{FieldId::Latitude, "x"}, {FieldId::Ssid, "16"}}, "Callsign - SSID range error (0 - 15)."},
        {{{FieldId::Callsign, "TOOLONG"}, {FieldId::Ssid, "16"}}, "Callsign - too long (max 6 characters)."},
        {{{FieldId::Longitude, "x"}, {FieldId::Latitude, "x"}}, "Latitude - syntax error (ex. 5221.60N)."},
        {{{BeaconMsg(2), "\t"}, {BeaconRate(1), "4"}}, "Beacon 1 tx rate (APRSIS) range error (5 - 1440)."},
        {{{BeaconRate(2), "4"}, {BeaconMsg(1), "\t"}}, "Beacon 1 message - forbidden characters."},
        {{{Ipmask(0), "256"}, {Ipaddr(3), "256"}}, "IP Address - range error (0 - 255)."},
        {{{Ipgate(0), "256"}, {Ipmask(3), "256"}}, "IP Mask - range error (0 - 255)."},
        {{{Ipdns(0), "256"}, {Ipgate(3), "256"}}, "Gateway - range error (0 - 255)."},
        {{{AprsisPort(1), "-1"}, {Ipdns(3), "256"}}, "DNS - range error (0 - 255)."},
        {{{AprsisPort(1), "-1"}, {AprsisServer(1), std::string(32, 's')}}, "APRS-IS Server 1 - too long (max 31 characters)."},
        {{{AprsisServer(2), std::string(32, 's')}, {AprsisPort(1), "-1"}}, "APRS-IS Server 1 Port - range error (0 - 65535)."},
        {{{FieldId::Weather_txrate_aprsis, "0"}, {FieldId::Aprsis_pass, std::string(17, 'p')}}, "APRS-IS password - too long (max 16 characters)."},
        {{{FieldId::Weather_comment, "\t"}, {FieldId::Weather_txrate_aprsis, "0"}}, "Weather report tx rate (APRSIS) range error (5 - 1440)."},
        {{{FieldId::WU_normalrate, "0"}, {FieldId::Ntp_servername, std::string(32, 'n')}}, "NTP server - too long (max 31 characters)."},
        {{{FieldId::WU_rapidfirerate, "0"}, {FieldId::WU_normalrate, "0"}}, "WeatherUnderground normal send rate range error (1 - 240)."},
    };
    for (const auto& c : cases) {
        // A new field set for each case, as a bad value left from an earlier case could be
        // reported in place of this one's.
        MemoryFieldSet set(clock);
        for (const auto& [field, value] : c.bad) set.SetText(field, value);
        ScriptedDialogs boxes;
        EXPECT_FALSE(PackConfigImage(set, image, boxes, clock)) << c.message;
        ASSERT_EQ(boxes.shown.size(), 1u) << c.message;
        EXPECT_EQ(boxes.shown[0].text, c.message);
    }
}

TEST_F(PackOrder, RulesHoldWhateverTheEnableSwitchesSay) {
    fields.SetItemIndex(FieldId::APRSIS_enable, 0);
    fields.SetItemIndex(FieldId::WU_enable, 0);
    // Neither an empty message nor the switches set to 0 exempts this beacon, so its rate is still
    // checked.
    fields.SetText(BeaconMsg(6), "");
    fields.SetText(BeaconRate(6), "1441");
    EXPECT_FALSE(Pack());
    EXPECT_EQ(Message(), "Beacon 6 tx rate (APRSIS) range error (5 - 1440).");
}

// The text of the conversion error, or nullopt when none was thrown.
std::optional<std::string> ConversionMessage(FieldId field, std::string_view value) {
    FixedClock clock{UtcTime{2011, 5, 6, 7, 8, 9}, 0};
    MemoryFieldSet fields(clock);
    ScriptedDialogs dialogs;
    ConfigImage image;
    fields.SetText(field, value);
    try {
        // The result is dropped: nullopt says only that nothing was thrown, and a refusal with an
        // information box would give it too.
        PackConfigImage(fields, image, dialogs, clock);
    } catch (const FieldConversionError& e) {
        // The exception has to leave packing before any box is shown, or the user would see two
        // boxes for one mistake once the click handler reports it.
        EXPECT_TRUE(dialogs.shown.empty()) << "no information box on a conversion error";
        EXPECT_EQ(e.field(), field) << Field(field).name;
        return e.what();
    }
    return std::nullopt;
}

TEST(PackConversion, NumericTextThatDoesNotConvertThrows) {
    EXPECT_EQ(ConversionMessage(FieldId::Ssid, ""), "'' is not a valid integer value");
    // A trailing space makes the text invalid, although a leading one is accepted, as " 7" shows
    // in the range tests.
    EXPECT_EQ(ConversionMessage(FieldId::Ssid, "7 "), "'7 ' is not a valid integer value");
    // One or more fields from each numeric group, so that none of them quietly turns bad text into
    // zero or reads "12a" as 12.
    for (FieldId field : {BeaconRate(1), BeaconRate(8), Ipaddr(0), Ipmask(2), Ipgate(3), Ipdns(1), AprsisPort(2),
                          FieldId::Weather_txrate_aprsis, FieldId::Rtcyear, FieldId::Rtcmin, FieldId::telnet_port,
                          FieldId::WU_normalrate, FieldId::WU_rapidfirerate}) {
        EXPECT_EQ(ConversionMessage(field, "12a"), "'12a' is not a valid integer value") << Field(field).name;
    }
    // Only the APRS-IS ports may be empty.
    EXPECT_EQ(ConversionMessage(FieldId::telnet_port, ""), "'' is not a valid integer value");
    EXPECT_EQ(ConversionMessage(AprsisPort(3), ""), std::nullopt);
}

TEST(PackConversion, ReachesTheErrorBoxThroughTheClickHandler) {
    FixedClock clock{UtcTime{2011, 5, 6, 7, 8, 9}, 0};
    MemoryFieldSet fields(clock);
    ScriptedDialogs dialogs;
    ConfigImage image;
    fields.SetText(FieldId::Ssid, "x");
    // The lambda discards the PackResult, so the false result here stands for the exception and
    // not for a refused field.
    EXPECT_FALSE(RunClickHandler(dialogs, [&] { PackConfigImage(fields, image, dialogs, clock); }));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "error");
    // The box text ends with a full stop that the exception's own text lacks.
    EXPECT_EQ(dialogs.shown[0].text, "'x' is not a valid integer value.");
}

}  // namespace
}  // namespace nimbo::test
