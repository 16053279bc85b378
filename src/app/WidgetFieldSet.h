// The FieldSet of the main window: one Qt control per configuration field.
#pragma once
#include <QString>
#include <array>

#include "fields/FieldSet.h"
#include "seams/Clock.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

namespace nimbo {

class TypedTextValidator;

// A hint as the rich text its tooltip shows: on one line up to about kHintLineCharacters
// characters of the tooltip font, wrapped at that width beyond.
inline constexpr int kHintLineCharacters = 60;
QString WrappedToolTip(const QString& hint);

class WidgetFieldSet final : public FieldSet {
public:
    // Creates the 81 controls as children of `owner` (the pages place them later), holding
    // their start values: the clock fields filled from `clock` and disabled, both check
    // boxes ticked. From then on a change of either check box runs UploadpctimeClick.
    WidgetFieldSet(QWidget& owner, const Clock& clock);

    QWidget* Widget(FieldId id) const { return widgets_[Index(id)]; }
    QLineEdit* Edit(FieldId id) const;
    QComboBox* Choice(FieldId id) const;
    QCheckBox* CheckBox(FieldId id) const;

    std::string Text(FieldId id) const override;
    void SetText(FieldId id, std::string_view text) override;
    int ItemIndex(FieldId id) const override;
    void SetItemIndex(FieldId id, int index) override;
    bool Checked(FieldId id) const override;
    void SetChecked(FieldId id, bool checked) override;
    bool Enabled(FieldId id) const override;
    void SetEnabled(FieldId id, bool enabled) override;

    // How many times a check box's click reaction ran.
    int ClickReactions() const { return clickReactions_; }

private:
    std::array<QWidget*, kFieldCount> widgets_{};
    std::array<TypedTextValidator*, kFieldCount> validators_{};
    int clickReactions_ = 0;
};

}  // namespace nimbo
