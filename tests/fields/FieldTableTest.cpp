/*
 * Guards the static table that describes every settings field, and the lookups built on it. The
 * first test walks the whole table for order, unique names and per-kind requirements; the others
 * spot-check the numbered-field helpers, the hints and item lists, and the names given to
 * assistive tools. A field added, removed or moved has to keep all of these in step.
 */
#include <gtest/gtest.h>

#include <set>

#include "fields/FieldTable.h"

namespace nimbo {
namespace {

TEST(FieldTable, RowsAreInEnumOrderWithUniqueNames) {
    std::set<std::string_view> names;
    int edits = 0, choices = 0, checks = 0;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const FieldDef& def = kFieldTable[i];
        // A row's position must equal its enum value, so that a FieldId can serve as the index of
        // its own row. FieldByName is then checked as the way back from name to id.
        EXPECT_EQ(Index(def.id), i) << def.name;
        EXPECT_TRUE(names.insert(def.name).second) << def.name;
        EXPECT_EQ(FieldByName(def.name), def.id);
        switch (def.kind) {
            case FieldKind::Edit:
            case FieldKind::MaskedEdit:
                ++edits;
                EXPECT_GT(def.maxLength, 0) << def.name;
                break;
            case FieldKind::Choice:
                ++choices;
                EXPECT_NE(def.items, ItemList::None) << def.name;
                break;
            case FieldKind::CheckBox: ++checks; break;
        }
    }
    // The totals are fixed on purpose: 61 + 18 + 2 makes 81 rows. Adding a field or changing its
    // kind means updating the matching number here.
    EXPECT_EQ(edits, 61);
    EXPECT_EQ(choices, 18);
    EXPECT_EQ(checks, 2);
}

// Helper numbers are the ones in the field names, so BeaconDest(3) is Beacon3_dest with no shift
// by one.
TEST(FieldTable, RepeatedFieldHelpersNameTheRightRows) {
    EXPECT_EQ(Field(BeaconDest(3)).name, "Beacon3_dest");
    EXPECT_EQ(Field(BeaconRate(8)).name, "Beacon8_txrate_aprsis");
    EXPECT_EQ(Field(BeaconMsg(1)).name, "Beacon1_msg");
    EXPECT_EQ(Field(AprsisServer(2)).name, "Aprsis2_servername");
    EXPECT_EQ(Field(AprsisPort(3)).name, "Aprsis3_port");
    EXPECT_EQ(Field(Ipmask(2)).name, "Ipmask2");
    EXPECT_EQ(Field(Ipdns(3)).name, "Ipdns3");
}

TEST(FieldTable, MaskedFieldsAndHints) {
    EXPECT_EQ(Field(FieldId::telnet_password).kind, FieldKind::MaskedEdit);
    EXPECT_EQ(Field(FieldId::Aprsis_pass).kind, FieldKind::MaskedEdit);
    EXPECT_EQ(Field(FieldId::WU_password).kind, FieldKind::MaskedEdit);
    EXPECT_EQ(Field(FieldId::Aprsis_pass).hint,
              "You login to APRS-IS network. If you don't know it, you should ask your local APRS-IS administrator.");
    EXPECT_TRUE(Field(FieldId::Aprsis1_port).hint.empty());
    EXPECT_EQ(Items(ItemList::SendMethod)[1], "\"Rapid fire\"");
    EXPECT_EQ(Items(ItemList::Station).size(), 11u);
}

// Octet fields count from 0 but their spoken names count from 1: Ipdns3 reads as "DNS octet 4".
TEST(FieldTable, AccessibleNamesSayWhichSettingEachFieldIs) {
    const std::pair<FieldId, const char*> cases[] = {
        {FieldId::Latitude, "Latitude"},
        {FieldId::WU_sendmethod, "Weather send method"},
        {FieldId::Weather_txrate_aprsis, "Report send rate [min]"},
        {FieldId::WU_rapidfireserver, "\"Rapid fire\" upload server"},
        {FieldId::Uploadpctime, "Upload PC system time on config write"},
        {FieldId::Ipaddr0, "IP Address octet 1"},
        {FieldId::Ipdns3, "DNS octet 4"},
        {FieldId::Debug_dns, "DNS debug messages"},
        {FieldId::Aprsis2_servername, "Server 2"},
        {FieldId::Aprsis2_port, "Server 2 port"},
        {FieldId::Beacon1_dest, "Beacon 1 destination"},
        {FieldId::Beacon3_txrate_aprsis, "Beacon 3 TX rate"},
        {FieldId::Beacon8_msg, "Beacon 8 message"},
        {FieldId::Ssid, "SSID"},
        {FieldId::Aprsis_pass, "APRS-IS password"},
        {FieldId::WU_password, "WeatherUnderground password"},
        {FieldId::telnet_password, "Telnet password"},
    };
    for (const auto& [id, name] : cases) EXPECT_EQ(AccessibleName(id), name) << Field(id).name;
    // Beyond the samples above, no two fields may share a spoken name, or a listener could not
    // tell them apart.
    std::set<std::string> names;
    for (const FieldDef& def : kFieldTable) EXPECT_TRUE(names.insert(AccessibleName(def.id)).second) << def.name;
}

}  // namespace
}  // namespace nimbo
