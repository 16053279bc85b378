/*
 * Keeps the values of the configuration controls in an array indexed by FieldId, and ties the
 * clock fields to the Uploadpctime box. The constructor copies the table's start values and then
 * fills in the time. Later calls read or overwrite one slot, except that a changed check box also
 * updates whether the clock fields are enabled.
 */
#include "fields/FieldSet.h"

#include <string>

namespace nimbo {

void UploadpctimeClick(FieldSet& fields) {
    const bool enable = !fields.Checked(FieldId::Uploadpctime);
    for (FieldId id : kClockFields) fields.SetEnabled(id, enable);
}

void FillClockFields(FieldSet& fields, const Clock& clock) {
    const UtcTime now = clock.NowUtc();
    fields.SetText(FieldId::Rtcyear, std::to_string(now.year));
    fields.SetText(FieldId::Rtcmonth, std::to_string(now.month));
    fields.SetText(FieldId::Rtcday, std::to_string(now.day));
    fields.SetText(FieldId::Rtchour, std::to_string(now.hour));
    fields.SetText(FieldId::Rtcmin, std::to_string(now.minute));
}

MemoryFieldSet::MemoryFieldSet(const Clock& clock) {
    for (const FieldDef& def : kFieldTable) {
        Value& v = values_[Index(def.id)];
        v.text = std::string(def.start);
        v.index = def.startIndex;
        v.checked = def.startChecked;
        v.enabled = !IsClockField(def.id);
    }
    // Must follow the loop, which would otherwise overwrite the clock texts with the table's empty
    // ones.
    FillClockFields(*this, clock);
}

std::string MemoryFieldSet::Text(FieldId id) const { return values_[Index(id)].text; }

void MemoryFieldSet::SetText(FieldId id, std::string_view text) { values_[Index(id)].text = std::string(text); }

int MemoryFieldSet::ItemIndex(FieldId id) const { return values_[Index(id)].index; }

void MemoryFieldSet::SetItemIndex(FieldId id, int index) {
    // A field without a choice list has a count of 0 here, so any index given for it ends as -1.
    const auto count = static_cast<int>(Items(Field(id).items).size());
    values_[Index(id)].index = (index >= 0 && index < count) ? index : -1;
}

bool MemoryFieldSet::Checked(FieldId id) const { return values_[Index(id)].checked; }

void MemoryFieldSet::SetChecked(FieldId id, bool checked) {
    Value& v = values_[Index(id)];
    if (v.checked == checked) return;
    // Stored before the reaction runs, because UploadpctimeClick reads the box back through
    // Checked.
    v.checked = checked;
    ++clickReactions;
    UploadpctimeClick(*this);
}

bool MemoryFieldSet::Enabled(FieldId id) const { return values_[Index(id)].enabled; }

void MemoryFieldSet::SetEnabled(FieldId id, bool enabled) { values_[Index(id)].enabled = enabled; }

}  // namespace nimbo
