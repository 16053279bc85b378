// The choice lists of the window.
#pragma once
#include <QAccessible>
#include <QComboBox>

namespace nimbo {

// A choice list of the field set: a class of its own so that assistive tools get the
// interface of InstallAccessibleInterfaces for it rather than the toolkit's combo box one.
// That interface gives the current item as the list's text; a change of item is told as a
// change of that text.
class ChoiceBox final : public QComboBox {
    Q_OBJECT

public:
    explicit ChoiceBox(QWidget* parent) : QComboBox(parent) {
        connect(this, &QComboBox::currentTextChanged, this, [this](const QString& item) {
            if (QAccessible::isActive() && item != told_) {
                QAccessibleTextUpdateEvent changed(this, 0, told_, item);
                QAccessible::updateAccessibility(&changed);
            }
            told_ = item;
        });
    }

private:
    QString told_;
};

}  // namespace nimbo
