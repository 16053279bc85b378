#include "app/WidgetFieldSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>

#include "app/Accessibility.h"
#include "app/ChoiceBox.h"
#include "app/QtText.h"
#include "app/TypedTextValidator.h"

namespace nimbo {

namespace {

QLineEdit* MakeEdit(const FieldDef& def, QWidget& owner, TypedTextValidator*& validator) {
    auto* edit = new QLineEdit(&owner);
    if (def.kind == FieldKind::MaskedEdit) edit->setEchoMode(QLineEdit::Password);
    validator = new TypedTextValidator(def.maxLength, edit);
    edit->setValidator(validator);
    // The validator judges a change against the text before it; keep that text current.
    QObject::connect(edit, &QLineEdit::textChanged, validator, &TypedTextValidator::Holds);
    return edit;
}

QComboBox* MakeChoice(const FieldDef& def, QWidget& owner) {
    auto* box = new ChoiceBox(&owner);
    for (std::string_view item : Items(def.items)) box->addItem(FromLatin1(item));
    return box;
}

// Shows a control's hint as a wrapped paragraph instead of one long line; the control's
// toolTip() keeps the hint's own text.
class WrappedHintFilter final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::ToolTip || widget == nullptr || widget->toolTip().isEmpty()) {
            return QObject::eventFilter(watched, event);
        }
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), WrappedToolTip(widget->toolTip()), widget);
        return true;
    }
};

}  // namespace

QString WrappedToolTip(const QString& hint) {
    // The toolkit lays a rich-text tip out about five wide to three high, which leaves a long
    // hint a few words a line. A hint up to about 60 characters of the tip's font stays on
    // one line; a longer one wraps at that width, which grows with the font.
    const QFontMetrics metrics(QToolTip::font());
    const int widest = kHintLineCharacters * metrics.averageCharWidth();
    const QString text = hint.toHtmlEscaped();
    if (metrics.horizontalAdvance(hint) <= widest) return QStringLiteral("<p style=\"white-space:nowrap\">") + text + QStringLiteral("</p>");
    return QStringLiteral("<table width=\"%1\" cellspacing=\"0\" cellpadding=\"0\"><tr><td>%2</td></tr></table>").arg(QString::number(widest), text);
}

WidgetFieldSet::WidgetFieldSet(QWidget& owner, const Clock& clock) {
    auto* hintFilter = new WrappedHintFilter(&owner);
    // Before any control exists: the toolkit may take a control's interface as it is built.
    InstallAccessibleInterfaces();
    for (const FieldDef& def : kFieldTable) {
        QWidget* widget = nullptr;
        switch (def.kind) {
            case FieldKind::Edit:
            case FieldKind::MaskedEdit:
                widget = MakeEdit(def, owner, validators_[Index(def.id)]);
                break;
            case FieldKind::Choice:
                widget = MakeChoice(def, owner);
                break;
            case FieldKind::CheckBox:
                widget = new QCheckBox(FromLatin1(def.label), &owner);
                break;
        }
        widget->setObjectName(FromLatin1(def.name));
        widget->setAccessibleName(FromLatin1(AccessibleName(def.id)));
        if (!def.hint.empty()) {
            widget->setToolTip(FromLatin1(def.hint));
            widget->setAccessibleDescription(FromLatin1(def.hint));
            widget->installEventFilter(hintFilter);
        }
        widgets_[Index(def.id)] = widget;
        if (IsEdit(def.id)) SetText(def.id, def.start);
        if (def.kind == FieldKind::CheckBox) CheckBox(def.id)->setChecked(def.startChecked);
    }
    FillClockFields(*this, clock);
    for (const FieldDef& def : kFieldTable) {
        if (def.kind == FieldKind::Choice) SetItemIndex(def.id, def.startIndex);
        if (IsClockField(def.id)) SetEnabled(def.id, false);
    }
    // Connected only now: building the window runs no click reaction.
    for (FieldId id : {FieldId::Uploadpctime, FieldId::Ntp_enable}) {
        QObject::connect(CheckBox(id), &QCheckBox::toggled, CheckBox(id), [this] {
            ++clickReactions_;
            UploadpctimeClick(*this);
        });
    }
}

QLineEdit* WidgetFieldSet::Edit(FieldId id) const { return static_cast<QLineEdit*>(Widget(id)); }
QComboBox* WidgetFieldSet::Choice(FieldId id) const { return static_cast<QComboBox*>(Widget(id)); }
QCheckBox* WidgetFieldSet::CheckBox(FieldId id) const { return static_cast<QCheckBox*>(Widget(id)); }

std::string WidgetFieldSet::Text(FieldId id) const { return ToLatin1(Edit(id)->text()); }

void WidgetFieldSet::SetText(FieldId id, std::string_view text) {
    const QString value = FromLatin1(text);
    // Lets the validator accept the program's text whatever its length.
    validators_[Index(id)]->ProgramSets(value);
    Edit(id)->setText(value);
}

int WidgetFieldSet::ItemIndex(FieldId id) const { return Choice(id)->currentIndex(); }

void WidgetFieldSet::SetItemIndex(FieldId id, int index) {
    QComboBox* box = Choice(id);
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

bool WidgetFieldSet::Checked(FieldId id) const { return CheckBox(id)->isChecked(); }

void WidgetFieldSet::SetChecked(FieldId id, bool checked) { CheckBox(id)->setChecked(checked); }

bool WidgetFieldSet::Enabled(FieldId id) const { return Widget(id)->isEnabled(); }

void WidgetFieldSet::SetEnabled(FieldId id, bool enabled) { Widget(id)->setEnabled(enabled); }

}  // namespace nimbo
