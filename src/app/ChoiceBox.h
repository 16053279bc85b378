// The choice lists of the window.
#pragma once
#include <QComboBox>

namespace nimbo {

// A choice list of the field set: a class of its own so that assistive tools get the
// interface of InstallAccessibleInterfaces for it rather than the toolkit's combo box one.
class ChoiceBox final : public QComboBox {
    Q_OBJECT

public:
    explicit ChoiceBox(QWidget* parent) : QComboBox(parent) {}
};

}  // namespace nimbo
