// The FieldSet seam: the values of the 81 configuration controls, whoever shows them.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "fields/FieldTable.h"
#include "seams/Clock.h"

namespace nimbo {

class FieldSet {
public:
    virtual ~FieldSet() = default;

    // Edit fields: 8-bit text. SetText keeps any length; the maximum limits typing only.
    virtual std::string Text(FieldId id) const = 0;
    virtual void SetText(FieldId id, std::string_view text) = 0;

    // Choice lists: the item index, -1 for no selection. An index outside the list
    // clears the selection.
    virtual int ItemIndex(FieldId id) const = 0;
    virtual void SetItemIndex(FieldId id, int index) = 0;

    // Check boxes: a change of state runs the click reaction (UploadpctimeClick);
    // setting the state the box already has runs nothing.
    virtual bool Checked(FieldId id) const = 0;
    virtual void SetChecked(FieldId id, bool checked) = 0;

    // Only the five clock fields are ever enabled or disabled.
    virtual bool Enabled(FieldId id) const = 0;
    virtual void SetEnabled(FieldId id, bool enabled) = 0;
};

// The click reaction of Uploadpctime and Ntp_enable: the clock fields are disabled
// when Uploadpctime is ticked and enabled otherwise.
void UploadpctimeClick(FieldSet& fields);

// Writes the current UTC date and time into the five clock fields, plain decimal
// without leading zeros; seconds are not used.
void FillClockFields(FieldSet& fields, const Clock& clock);

// Holds every value in memory; the command-line tool and the tests use it.
class MemoryFieldSet final : public FieldSet {
public:
    // The state of a freshly opened main window: the table's start values, the clock
    // fields filled from `clock` and disabled, both check boxes ticked.
    explicit MemoryFieldSet(const Clock& clock);

    std::string Text(FieldId id) const override;
    void SetText(FieldId id, std::string_view text) override;
    int ItemIndex(FieldId id) const override;
    void SetItemIndex(FieldId id, int index) override;
    bool Checked(FieldId id) const override;
    void SetChecked(FieldId id, bool checked) override;
    bool Enabled(FieldId id) const override;
    void SetEnabled(FieldId id, bool enabled) override;

    // How many times a check box's click reaction ran; tests look at it.
    int clickReactions = 0;

private:
    struct Value {
        std::string text;
        int index = -1;
        bool checked = false;
        bool enabled = true;
    };
    std::array<Value, kFieldCount> values_;
};

}  // namespace nimbo
