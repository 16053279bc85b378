#include <gtest/gtest.h>

#include "fields/FieldSet.h"

namespace nimbo {
namespace {

// The second number is the same instant as the calendar fields, 2026-03-07 09:05:42 UTC, in
// seconds since 1970; change both together.
const FixedClock kNineOhFive({2026, 3, 7, 9, 5, 42}, 1'772'874'342);

TEST(MemoryFieldSet, StartsAsAFreshWindow) {
    MemoryFieldSet f(kNineOhFive);
    EXPECT_EQ(f.ItemIndex(FieldId::Weather_stationtype), 5);
    EXPECT_EQ(f.ItemIndex(FieldId::Beacon1_dest), 1);
    EXPECT_EQ(f.ItemIndex(FieldId::Weather_dest), 1);
    for (int n = 2; n <= 8; ++n) EXPECT_EQ(f.ItemIndex(BeaconDest(n)), 0);
    for (FieldId id : {FieldId::Debug_aprsis, FieldId::Debug_ntp, FieldId::Debug_dns, FieldId::Debug_weather,
                       FieldId::Debug_wunderground})
        EXPECT_EQ(f.ItemIndex(id), 1);
    EXPECT_EQ(f.ItemIndex(FieldId::APRSIS_enable), 0);
    EXPECT_EQ(f.ItemIndex(FieldId::WU_enable), 0);
    EXPECT_EQ(f.ItemIndex(FieldId::WU_sendmethod), 0);
    EXPECT_EQ(f.Text(FieldId::telnet_password), "kzwpd");
    EXPECT_EQ(f.Text(FieldId::Aprsis_pass), "80716");
    EXPECT_TRUE(f.Checked(FieldId::Uploadpctime));
    EXPECT_TRUE(f.Checked(FieldId::Ntp_enable));
    // Filled at 9:05 UTC: no leading zeros.
    EXPECT_EQ(f.Text(FieldId::Rtcyear), "2026");
    EXPECT_EQ(f.Text(FieldId::Rtcmonth), "3");
    EXPECT_EQ(f.Text(FieldId::Rtcday), "7");
    EXPECT_EQ(f.Text(FieldId::Rtchour), "9");
    EXPECT_EQ(f.Text(FieldId::Rtcmin), "5");
    for (FieldId id : kClockFields) EXPECT_FALSE(f.Enabled(id));
    EXPECT_EQ(f.clickReactions, 0);
}

// An index past the end is stored as -1, not clamped to the last item. The station list has 11
// items, so 10 is kept and 12 becomes -1.
TEST(MemoryFieldSet, ItemIndexOutsideTheListReadsMinusOne) {
    MemoryFieldSet f(kNineOhFive);
    struct Case { FieldId id; int index; int expected; };
    for (Case c : {Case{FieldId::Weather_stationtype, 12, -1}, Case{FieldId::Debug_ntp, 5, -1},
                   Case{FieldId::WU_sendmethod, 255, -1}, Case{FieldId::Beacon2_dest, -1, -1},
                   Case{FieldId::Weather_stationtype, 10, 10}}) {
        f.SetItemIndex(c.id, c.index);
        EXPECT_EQ(f.ItemIndex(c.id), c.expected) << Field(c.id).name << " " << c.index;
    }
}

TEST(MemoryFieldSet, SetTextKeepsAnyLength) {
    MemoryFieldSet f(kNineOhFive);
    const std::string forty(40, 'n');
    f.SetText(FieldId::Ntp_servername, forty);
    EXPECT_EQ(f.Text(FieldId::Ntp_servername), forty);
    const std::string bytes("\xE9\x80\x01", 3);
    f.SetText(FieldId::Beacon2_msg, bytes);
    EXPECT_EQ(f.Text(FieldId::Beacon2_msg), bytes);
}

// clickReactions goes up only when the tick really changes: ticking an already ticked Ntp_enable
// leaves it at 0, and the four changes after that bring it to 4. Whichever box changed,
// Uploadpctime alone decides whether the clock fields are enabled.
TEST(MemoryFieldSet, CheckBoxesRunTheClickReactionOnlyOnChange) {
    MemoryFieldSet f(kNineOhFive);
    f.SetChecked(FieldId::Ntp_enable, true);
    EXPECT_EQ(f.clickReactions, 0);

    f.SetChecked(FieldId::Ntp_enable, false);  // Uploadpctime still ticked: stay disabled
    EXPECT_EQ(f.clickReactions, 1);
    for (FieldId id : kClockFields) EXPECT_FALSE(f.Enabled(id));

    f.SetChecked(FieldId::Uploadpctime, false);
    for (FieldId id : kClockFields) EXPECT_TRUE(f.Enabled(id));
    EXPECT_EQ(f.Text(FieldId::Rtchour), "9");  // texts do not change

    f.SetChecked(FieldId::Ntp_enable, true);  // re-applies what Uploadpctime dictates
    for (FieldId id : kClockFields) EXPECT_TRUE(f.Enabled(id));

    f.SetChecked(FieldId::Uploadpctime, true);
    for (FieldId id : kClockFields) EXPECT_FALSE(f.Enabled(id));
    EXPECT_EQ(f.clickReactions, 4);
}

}  // namespace
}  // namespace nimbo
