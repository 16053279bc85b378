// The version check of a read image and the conversion of each stored field.
#include "ImageFixture.h"

#include "seams/Bytes.h"

namespace nimbo::test {
namespace {

// Writes chosen bytes straight into an image, unpacks it and checks the resulting fields, which
// reaches stored values that packing would refuse. SetUp stores only the version, which is enough:
// the checksum and end marker stay zero and unpacking still goes ahead. The version is checked
// before any field is touched, so a mismatch shows one box and changes nothing. After that, fields
// are converted without range checks, and the fields unpacking skips keep what the window held.
class Unpacking : public ImageTest {
protected:
    // A valid version and nothing else.
    void SetUp() override { Put(4, "v1.09"); }
};

std::string VersionMessage(std::string_view device) {
    return "Uncompatible configuration version:\nDevice: " + std::string(device) + "\nConfigurator: v1.09";
}

TEST_F(Unpacking, VersionCheck) {
    // A text that does not start with a small 'v' is reported as unknown. Otherwise at most seven
    // characters are shown, so "v1.10-beta" appears as "v1.10-b". Only the first five characters
    // have to match, which is why "v1.091" passes and "v1.0" does not.
    const struct {
        std::string stored;  // written at offset 4 over zeros
        std::optional<std::string> device;  // nullopt: the check passes
    } cases[] = {
        {std::string(6, '\0'), "unknown, config version control started in v1.08"},
        {"V1.09", "unknown, config version control started in v1.08"},
        {"v1.08", "v1.08"},
        {"v1.10-beta", "v1.10-b"},
        {"v", "v"},
        {"v1.0", "v1.0"},
        {"v1.09", std::nullopt},
        {"v1.091", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Put adds no terminator, so without clearing, a short text such as "v" would keep the
        // tail of the one before it.
        image.Clear();
        Put(4, c.stored);
        MemoryFieldSet target(clock);
        // Shows whether unpacking went past the version check: kept on a mismatch, replaced by the
        // empty stored callsign on success.
        target.SetText(FieldId::Callsign, "KEEP");
        ScriptedDialogs boxes;
        const bool result = UnpackConfigImage(image, target, boxes);
        if (c.device) {
            EXPECT_FALSE(result);
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].kind, "information");
            EXPECT_EQ(boxes.shown[0].text, VersionMessage(*c.device));
            EXPECT_EQ(target.Text(FieldId::Callsign), "KEEP");
        } else {
            EXPECT_TRUE(result);
            EXPECT_TRUE(boxes.shown.empty());
            EXPECT_EQ(target.Text(FieldId::Callsign), "");
        }
    }
}

TEST_F(Unpacking, VersionMismatchLeavesEveryFieldAlone) {
    image.Clear();
    Put(4, "v1.08");
    // Fills the callsign and the SSID byte behind it with values unlike the window's, so an early
    // write would show.
    Put(14, "SP9ABC4");
    image.Bytes()[240] = 0;
    const MemoryFieldSet before = fields;
    EXPECT_FALSE(Unpack());
    // Text, index and checked state are compared for each field whatever its kind, so a write
    // through the wrong property is noticed as well.
    for (const FieldDef& def : kFieldTable) {
        EXPECT_EQ(fields.Text(def.id), before.Text(def.id)) << def.name;
        EXPECT_EQ(fields.ItemIndex(def.id), before.ItemIndex(def.id)) << def.name;
        EXPECT_EQ(fields.Checked(def.id), before.Checked(def.id)) << def.name;
    }
    EXPECT_EQ(fields.clickReactions, 0);
}

TEST_F(Unpacking, SsidByteComesBackModulo256) {
    const struct {
        std::uint8_t byte;
        const char* text;
    } cases[] = {{0x30, "0"}, {0x39, "9"}, {0x3F, "15"}, {0x00, "208"}, {0x2F, "255"}, {0xFF, "207"}};
    for (const auto& c : cases) {
        image.Bytes()[20] = c.byte;
        ASSERT_TRUE(Unpack());
        EXPECT_EQ(fields.Text(FieldId::Ssid), c.text) << int{c.byte};
    }
}

TEST_F(Unpacking, ItemIndexBeyondTheListClearsTheSelection) {
    const struct {
        std::uint8_t byte;
        int index;
    } cases[] = {{10, 10}, {0, 0}, {11, -1}, {12, -1}, {255, -1}};
    for (const auto& c : cases) {
        image.Bytes()[44] = c.byte;
        image.Bytes()[983] = c.byte;
        ASSERT_TRUE(Unpack());
        EXPECT_EQ(fields.ItemIndex(FieldId::Weather_stationtype), c.index) << int{c.byte};
        // This list has only two items, so 10, valid for the station type, clears the selection
        // here.
        EXPECT_EQ(fields.ItemIndex(FieldId::Debug_ntp), c.byte <= 1 ? c.index : -1) << int{c.byte};
    }
}

TEST_F(Unpacking, DestinationOnlyChangesOnAKnownText) {
    const struct {
        std::string stored;
        int before;
        // The whole text must equal an item: "APQK02" is too short, and "BEACON0X" fills all eight
        // bytes without a zero. No match keeps the old selection, whatever it was, while a match
        // also replaces -1.
        int after;
    } cases[] = {{"BEACON0", 1, 0}, {"APQK020", 0, 1}, {"BEACON1", 1, 1}, {"BEACON1", 0, 0}, {"", 1, 1},
                 {"APQK02", 0, 0}, {"BEACON0X", 1, 1}, {"BEACON0", -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Clears all eight bytes, since the last case would otherwise still read "BEACON0X" from
        // the one before it.
        for (std::size_t at : {45u, 312u, 872u}) std::fill_n(image.Bytes().begin() + static_cast<std::ptrdiff_t>(at), 8, 0);
        Put(45, c.stored);
        Put(312, c.stored);
        Put(872, c.stored);
        for (FieldId id : {FieldId::Weather_dest, BeaconDest(1), BeaconDest(8)}) fields.SetItemIndex(id, c.before);
        ASSERT_TRUE(Unpack());
        for (FieldId id : {FieldId::Weather_dest, BeaconDest(1), BeaconDest(8)}) EXPECT_EQ(fields.ItemIndex(id), c.after) << Field(id).name;
    }
}

TEST_F(Unpacking, NumbersComeBackInPlainDecimal) {
    // Read as unsigned, so all bits set give 4294967295 and not -1.
    PutU32(image.Bytes(), 56, 0xFFFFFFFFu);
    PutU32(image.Bytes(), 164, 14580);
    // Above the limit packing sets for a port; unpacking shows it as it is, leaving the refusal to
    // the next packing.
    PutU32(image.Bytes(), 236, 65536);
    PutU16(image.Bytes(), 978, 65535);
    PutU32(image.Bytes(), 880, 1440);
    image.Bytes()[273] = 255;
    image.Bytes()[277] = 1;  // gateway before mask in the image
    image.Bytes()[281] = 2;
    image.Bytes()[288] = 7;
    image.Bytes()[1122] = 0;
    image.Bytes()[1123] = 200;
    ASSERT_TRUE(Unpack());
    EXPECT_EQ(fields.Text(FieldId::Weather_txrate_aprsis), "4294967295");
    EXPECT_EQ(fields.Text(AprsisPort(1)), "14580");
    EXPECT_EQ(fields.Text(AprsisPort(2)), "0");
    EXPECT_EQ(fields.Text(AprsisPort(3)), "65536");
    EXPECT_EQ(fields.Text(FieldId::telnet_port), "65535");
    EXPECT_EQ(fields.Text(BeaconRate(8)), "1440");
    EXPECT_EQ(fields.Text(Ipaddr(0)), "255");
    EXPECT_EQ(fields.Text(Ipgate(0)), "1");
    EXPECT_EQ(fields.Text(Ipmask(0)), "2");
    EXPECT_EQ(fields.Text(Ipdns(3)), "7");
    EXPECT_EQ(fields.Text(FieldId::WU_normalrate), "0");
    EXPECT_EQ(fields.Text(FieldId::WU_rapidfirerate), "200");
}

TEST_F(Unpacking, ClockFieldsAndUploadpctimeKeepTheirValues) {
    // The stored year and minute differ from the window's, so the test would fail if they were
    // copied.
    PutU32(image.Bytes(), 292, 1999);
    PutU32(image.Bytes(), 308, 59);
    fields.SetChecked(FieldId::Uploadpctime, false);
    ASSERT_TRUE(Unpack());
    EXPECT_EQ(fields.Text(FieldId::Rtcyear), "2011");
    EXPECT_EQ(fields.Text(FieldId::Rtcmin), "8");
    EXPECT_FALSE(fields.Checked(FieldId::Uploadpctime));
}

TEST_F(Unpacking, NtpFlagSetsTheCheckBoxAndItsClickReactionKeepsTheClockFieldsEnabledState) {
    // The box starts ticked, so a zero byte changes its state and runs the click reaction once.
    image.Bytes()[240] = 0;
    ASSERT_TRUE(Unpack());
    EXPECT_FALSE(fields.Checked(FieldId::Ntp_enable));
    EXPECT_EQ(fields.clickReactions, 1);
    EXPECT_FALSE(fields.Enabled(FieldId::Rtcyear));  // Uploadpctime is still ticked

    // A set byte need not be 1 to tick the box.
    image.Bytes()[240] = 0x80;
    ASSERT_TRUE(Unpack());
    EXPECT_TRUE(fields.Checked(FieldId::Ntp_enable));
    EXPECT_EQ(fields.clickReactions, 2);
    // Unpacking the same image again leaves the state as it is, so the count must not grow.
    ASSERT_TRUE(Unpack());
    EXPECT_EQ(fields.clickReactions, 2) << "same state runs nothing";
}

TEST_F(Unpacking, TextWithoutTerminatorEndsAtItsField) {
    // Each text below fills its field to the last byte, and the byte after it belongs to another
    // field. Reading up to the next zero would run on, so the read must stop at the field's width.
    Put(60, std::string(33, 'c'));   // Weather_comment, followed by APRSIS_enable
    image.Bytes()[93] = 'X';
    Put(241, std::string(32, 'n'));  // Ntp_servername, followed by the address octets
    Put(273, "\x07\x07");
    Put(96, std::string(17, 'u'));   // Aprsis_user runs straight into Aprsis_pass
    Put(113, "pass");
    Put(14, "ABCDEF");                // callsign runs into the SSID byte
    image.Bytes()[20] = '4';
    Put(22, "5221.60N");              // the latitude's zero byte overwritten
    image.Bytes()[30] = 'Z';
    Put(324, std::string(65, 'm'));   // beacon 1's message, followed by its flag
    image.Bytes()[389] = 1;
    ASSERT_TRUE(Unpack());
    // One character more than packing accepts, because the byte kept for the terminator is read as
    // text too.
    EXPECT_EQ(fields.Text(FieldId::Weather_comment), std::string(33, 'c'));
    EXPECT_EQ(fields.Text(FieldId::Ntp_servername), std::string(32, 'n'));
    EXPECT_EQ(fields.Text(FieldId::Aprsis_user), std::string(17, 'u'));
    EXPECT_EQ(fields.Text(FieldId::Aprsis_pass), "pass");
    EXPECT_EQ(fields.Text(FieldId::Callsign), "ABCDEF");
    // The latitude is the exception: its row has nine bytes, but no more than eight characters are
    // taken, so the 'Z' in place of the zero is dropped.
    EXPECT_EQ(fields.Text(FieldId::Latitude), "5221.60N");
    EXPECT_EQ(fields.Text(BeaconMsg(1)), std::string(65, 'm'));
}

TEST_F(Unpacking, CallsignIsCutAtAZeroAndKeepsItsSpaces) {
    Put(14, "AB1   ");
    ASSERT_TRUE(Unpack());
    EXPECT_EQ(fields.Text(FieldId::Callsign), "AB1   ");
    // The length 6 keeps the zero and the letters after it, which must not reach the field.
    Put(14, std::string("AB\0CD ", 6));
    ASSERT_TRUE(Unpack());
    EXPECT_EQ(fields.Text(FieldId::Callsign), "AB");
}

TEST_F(Unpacking, ImageZeroFromPage10OnGivesZeroValues) {
    fields.SetText(FieldId::Callsign, "sp9abc");
    fields.SetItemIndex(BeaconDest(2), 1);
    ASSERT_TRUE(Pack());
    // Page 10 starts at byte 320, inside beacon 1's record: its destination at 312 to 319
    // survives, while its rate and message become zero. The checksum is not computed again, and
    // the image is still accepted.
    std::fill(image.Bytes().begin() + 10 * 32, image.Bytes().end(), 0);

    MemoryFieldSet target(clock);
    // The two targets start with different selections, so keeping them cannot be mistaken for
    // setting both to one default.
    target.SetItemIndex(BeaconDest(2), 1);
    target.SetItemIndex(BeaconDest(3), 0);
    ASSERT_TRUE(UnpackConfigImage(image, target, dialogs));
    EXPECT_TRUE(dialogs.shown.empty());
    // Stored before page 10.
    EXPECT_EQ(target.Text(FieldId::Callsign), "SP9ABC");
    EXPECT_EQ(target.Text(FieldId::Ntp_servername), "pool.ntp.org");
    EXPECT_EQ(target.Text(Ipaddr(0)), "192");
    EXPECT_EQ(target.ItemIndex(BeaconDest(1)), 1);
    // Stored from page 10 on.
    EXPECT_EQ(target.Text(BeaconRate(1)), "0");
    EXPECT_EQ(target.Text(BeaconMsg(1)), "");
    // The source's choice for beacon 2 was wiped, so this 1 is the target's own selection, kept
    // because zeros match no destination.
    EXPECT_EQ(target.ItemIndex(BeaconDest(2)), 1);
    EXPECT_EQ(target.ItemIndex(BeaconDest(3)), 0);
    EXPECT_EQ(target.Text(FieldId::telnet_user), "");
    EXPECT_EQ(target.Text(FieldId::telnet_port), "0");
    // An index list differs from a destination here: zero is a valid index and selects the first
    // item.
    EXPECT_EQ(target.ItemIndex(FieldId::Debug_aprsis), 0);
    EXPECT_EQ(target.ItemIndex(FieldId::WU_sendmethod), 0);
    EXPECT_EQ(target.Text(FieldId::WU_normalserver), "");
    EXPECT_EQ(target.Text(FieldId::WU_rapidfirerate), "0");
}

}  // namespace
}  // namespace nimbo::test
