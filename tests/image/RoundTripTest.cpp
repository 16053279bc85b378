// An image packed from a field set and unpacked into another gives the field set back,
// with only the differences the stored forms bring.
#include "ImageFixture.h"

namespace nimbo::test {
namespace {

using RoundTrip = ImageTest;

// Packs a source field set, unpacks the image into a separate target and compares the two field by
// field. The expected state starts as a copy of the source and is then changed only where storing
// alters a value or where unpacking leaves the target alone. The target starts out different from
// the source, so a field that unpacking forgets to write is noticed. Each field is compared by the
// property its kind uses: text, item index or checked state.
void ExpectSameFields(const FieldSet& actual, const FieldSet& expected) {
    for (const FieldDef& def : kFieldTable) {
        switch (def.kind) {
            case FieldKind::Edit:
            case FieldKind::MaskedEdit: EXPECT_EQ(actual.Text(def.id), expected.Text(def.id)) << def.name; break;
            case FieldKind::Choice: EXPECT_EQ(actual.ItemIndex(def.id), expected.ItemIndex(def.id)) << def.name; break;
            case FieldKind::CheckBox: EXPECT_EQ(actual.Checked(def.id), expected.Checked(def.id)) << def.name; break;
        }
    }
}

TEST_F(RoundTrip, FreshWindowComesBackWithTheUserNameInUpperCase) {
    ASSERT_TRUE(Pack());
    MemoryFieldSet target(clock);
    for (const FieldDef& def : kFieldTable) {
        // Clock fields are left out because unpacking never writes them: junk would stay there and
        // fail the comparison. They match without it, since both field sets are built from the
        // same clock.
        if (IsEdit(def.id) && !IsClockField(def.id)) target.SetText(def.id, "junk");
    }
    ASSERT_TRUE(UnpackConfigImage(image, target, dialogs));
    MemoryFieldSet expected = fields;
    expected.SetText(FieldId::Aprsis_user, "NOCALL");
    ExpectSameFields(target, expected);
}

TEST_F(RoundTrip, DifferencesAreOnlyThoseOfTheStoredForms) {
    // The source: values that change on their way through the image, and ordinary ones.
    fields.SetText(FieldId::Callsign, "ab1");
    fields.SetText(FieldId::Ssid, "$F");
    fields.SetText(FieldId::Aprsis_user, "sp9abc");
    fields.SetText(FieldId::Aprsis_pass, "MixedCase");
    fields.SetText(AprsisServer(1), "first.example");
    fields.SetText(AprsisPort(1), "");
    fields.SetText(AprsisServer(3), "third");
    // The sign is accepted but not stored, so the port comes back as "10152".
    fields.SetText(AprsisPort(3), "+10152");
    fields.SetText(Ipaddr(0), "007");
    fields.SetText(Ipmask(3), " 128");
    fields.SetText(FieldId::telnet_port, "$FFFF");
    fields.SetText(FieldId::Weather_comment, "~ weather ~");
    // The placeholder is stored as plain characters; neither packing nor unpacking expands it, so
    // the message is expected back unchanged.
    fields.SetText(BeaconMsg(8), "@<date>z last");
    fields.SetText(BeaconRate(8), "$5A0");
    fields.SetItemIndex(FieldId::Weather_dest, -1);
    fields.SetItemIndex(BeaconDest(4), -1);
    fields.SetItemIndex(BeaconDest(5), 1);
    // An index list with no selection survives the trip as 0xFF, so no adjustment is needed below,
    // unlike for the destinations.
    fields.SetItemIndex(FieldId::Weather_stationtype, -1);
    fields.SetItemIndex(FieldId::Debug_weather, -1);
    fields.SetItemIndex(FieldId::WU_sendmethod, 1);
    fields.SetItemIndex(FieldId::WU_enable, 1);
    fields.SetChecked(FieldId::Ntp_enable, false);
    fields.SetText(FieldId::WU_stationid, "IABCDEF1");
    ASSERT_TRUE(Pack());

    // The target: a window whose clock fields, Uploadpctime and destinations differ.
    FixedClock later{UtcTime{2024, 12, 31, 23, 59, 0}, 0};
    // Built from another clock, so that its date differs from the one stored in the image and an
    // overwrite would show.
    MemoryFieldSet target(later);
    target.SetChecked(FieldId::Uploadpctime, false);
    target.SetItemIndex(FieldId::Weather_dest, 0);
    target.SetItemIndex(BeaconDest(4), 1);
    ASSERT_TRUE(UnpackConfigImage(image, target, dialogs));
    EXPECT_TRUE(dialogs.shown.empty());

    MemoryFieldSet expected = fields;
    // The stored callsign has no terminator, so the three padding spaces come back as part of the
    // text.
    expected.SetText(FieldId::Callsign, "AB1   ");
    expected.SetText(FieldId::Ssid, "15");
    expected.SetText(FieldId::Aprsis_user, "SP9ABC");
    expected.SetText(AprsisPort(1), "0");
    expected.SetText(AprsisPort(3), "10152");
    expected.SetText(Ipaddr(0), "7");
    expected.SetText(Ipmask(3), "128");
    expected.SetText(FieldId::telnet_port, "65535");
    expected.SetText(BeaconRate(8), "1440");
    // These values are taken from the target itself, because unpacking skips the stored clock.
    for (FieldId id : kClockFields) expected.SetText(id, target.Text(id));
    expected.SetChecked(FieldId::Uploadpctime, false);
    // An unselected destination is stored as zeros, which match no list item, so the target keeps
    // the selections it had before unpacking.
    expected.SetItemIndex(FieldId::Weather_dest, 0);
    expected.SetItemIndex(BeaconDest(4), 1);
    ExpectSameFields(target, expected);
}

}  // namespace
}  // namespace nimbo::test
