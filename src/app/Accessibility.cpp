/*
 * Gives Qt's accessibility layer its interfaces for two widget classes. A factory picks them by
 * class name: the choice list gets an interface of its own, the main window a stock one with the
 * window role. The choice list's interface stores no state and asks the combo box for its current
 * item on each call, so what it tells a reader cannot go stale.
 */
#include "app/Accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <algorithm>

#include "app/ChoiceBox.h"

namespace nimbo {

namespace {

// A choice list: named by its setting; its current item is both its value and, read-only,
// its text, which is what AT-SPI clients read of a closed combo box.
class ChoiceAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ChoiceAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast comes before the conversion to void*: the text interface is a second base at
        // its own address, and the caller turns the pointer straight back into that type.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Box()->currentText();
        return QAccessibleWidget::text(t);
    }

    // The drop-down list, whose items a reader can walk and select.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        // The popup's view is the only child, so only index 0 yields one; indexOfChild below is
        // the inverse and gives -1 for null or foreign objects.
        return index == 0 ? QAccessible::queryAccessibleInterface(Box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == Box()->view() ? 0 : -1;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) {
            Box()->showPopup();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

    // The text: the current item, read-only, with no caret or selection of its own.
    QString text(int startOffset, int endOffset) const override {
        const QString item = Box()->currentText();
        const int start = std::clamp(startOffset, 0, static_cast<int>(item.size()));
        // A negative end means the end of the item, and an end before the start gives an empty
        // text. For "BEACON0" (7 characters), offsets 2 and -1 give "ACON0", while 5 and 3 give
        // nothing.
        const int end = endOffset < 0 ? static_cast<int>(item.size()) : std::clamp(endOffset, start, static_cast<int>(item.size()));
        return item.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(Box()->currentText().size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // The whole item is reported as a single run without attributes.
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    // This name arrives only because ChoiceBox has Q_OBJECT; without it the meta-object would
    // report QComboBox.
    if (className == QLatin1String("nimbo::ChoiceBox")) return new ChoiceAccessible(static_cast<ChoiceBox*>(object));
    if (className == QLatin1String("nimbo::MainWindow")) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    // Null lets Qt go on to the base class names and its other factories.
    return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() { QAccessible::installFactory(&Factory); }

}  // namespace nimbo
