/*
 * Checks the table ConfigFileLayout, which ties keys of the configuration file to fields, against
 * the field table. One walk over it proves that the fields are covered and that the value forms
 * suit their kinds; a second proves that the keys of a section stand together.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "configfile/ConfigFileLayout.h"
#include "fields/FieldTable.h"

namespace nimbo {
namespace {

TEST(ConfigFileLayout, CarriesEveryFieldButTheClockOnceInAFormFittingItsKind) {
    std::set<FieldId> carried;
    int counts[4] = {};
    for (const FileKey& key : ConfigFileLayout) {
        // The insertion fails for a field already in the set, which exposes a field carried by two
        // keys.
        EXPECT_TRUE(carried.insert(key.field).second) << key.key << " carries a field twice";
        ++counts[static_cast<int>(key.form)];
        const FieldKind kind = Field(key.field).kind;
        switch (key.form) {
            case ValueForm::Text:
            case ValueForm::Integer: EXPECT_TRUE(IsEdit(key.field)) << key.key; break;
            case ValueForm::Index: EXPECT_EQ(kind, FieldKind::Choice) << key.key; break;
            case ValueForm::Flag: EXPECT_EQ(kind, FieldKind::CheckBox) << key.key; break;
        }
    }
    // The opposite direction: a field without a key is found here, and so is a clock field that
    // has one.
    for (const FieldDef& def : kFieldTable) EXPECT_EQ(carried.count(def.id), IsClockField(def.id) ? 0u : 1u) << def.name;
    EXPECT_EQ(counts[static_cast<int>(ValueForm::Text)], 25);
    EXPECT_EQ(counts[static_cast<int>(ValueForm::Integer)], 31);
    EXPECT_EQ(counts[static_cast<int>(ValueForm::Index)], 18);
    EXPECT_EQ(counts[static_cast<int>(ValueForm::Flag)], 2);
}

TEST(ConfigFileLayout, SectionsFollowOneAnotherWithoutComingBack) {
    std::vector<std::string> order;
    for (const FileKey& key : ConfigFileLayout) {
        // A name is added when it differs from the one before, so a section that came back later
        // would appear twice in the list.
        if (order.empty() || order.back() != key.section) order.emplace_back(key.section);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Device", "Beacons", "Network", "APRS-IS", "APRSISWeather", "RTC",
                                               "Telnet", "Debug", "WeatherUnderground"}));
}

}  // namespace
}  // namespace nimbo
