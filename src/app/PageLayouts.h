// The arrangement of the seven tab pages of the main window.
#pragma once
#include <vector>

#include "fields/FieldTable.h"

class QPushButton;
class QWidget;

namespace nimbo {

class WidgetFieldSet;

struct BuiltPage {
    QWidget* page = nullptr;
    std::vector<QWidget*> tabOrder;  // the page's controls in reading order
};

// Places the page's controls (taken from `fields`) on a new page widget, each label the
// buddy of its field; the page scrolls where the window is smaller than its layout. The beacon page also takes the "Special strings" button.
BuiltPage BuildPage(Page page, WidgetFieldSet& fields, QPushButton& specialStrings);

}  // namespace nimbo
