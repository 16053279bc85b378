/*
 * Builds one tab page per call: BuildPage hands a bare widget to the layout function of that page
 * and wraps the filled result in a scroll area. The layout functions go through PageBuilder, whose
 * Place fetches an existing control from the field set, sizes it and appends it to the tab order.
 * The sequence of Place and Follow calls is therefore the reading order, whatever grid cell a
 * control lands in. Controls get their parent from the Qt layouts once these are attached to the
 * page.
 */
#include "app/PageLayouts.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

#include "app/QtText.h"
#include "app/WidgetFieldSet.h"

namespace nimbo {

namespace {

using enum FieldId;

// Edit fields up to this length get exactly their room; longer ones at least the room of
// their text (up to a cap) and more where a grid column stretches.
constexpr int kShortField = 9;
// Caps the minimum width only: a field of 20 characters asks for room for 20, one of 100 for 40.
constexpr int kLongFieldShownChars = 40;

// Keeps references to the field set and to the result being filled, so it must not outlive either.
class PageBuilder {
public:
    PageBuilder(WidgetFieldSet& fields, BuiltPage& built) : fields_(fields), built_(built) {
        built_.page = new QWidget;
    }

    QWidget* Page() const { return built_.page; }

    // The field's control, sized for its maximum length, next in the reading order.
    QWidget* Place(FieldId id) {
        QWidget* widget = fields_.Widget(id);
        // Controls that are not line edits keep the size their own hints give them.
        if (IsEdit(id)) SizeEdit(*fields_.Edit(id), Field(id).maxLength);
        Follow(widget);
        return widget;
    }

    // Only records the widget in the list; called directly for a control that is not a field.
    void Follow(QWidget* widget) { built_.tabOrder.push_back(widget); }

    QLabel* Label(std::string_view text, QWidget* buddy = nullptr) {
        auto* label = new QLabel;
        // Plain text shows markup characters literally, and lets an ampersand in the text mark the
        // buddy's shortcut key.
        label->setTextFormat(Qt::PlainText);
        label->setText(FromLatin1(text));
        if (buddy != nullptr) label->setBuddy(buddy);
        return label;
    }

    // The field's own label; call after Place so that the buddy is sized already.
    QLabel* LabelOf(FieldId id) { return Label(Field(id).label, fields_.Widget(id)); }

    // A grid row "label: field [field ...]", the fields side by side.
    void Row(QGridLayout& grid, int row, std::initializer_list<FieldId> ids) {
        auto* line = new QHBoxLayout;
        for (FieldId id : ids) line->addWidget(Place(id));
        line->addStretch(1);
        // The first field alone supplies the label and is its buddy, so `ids` must not be empty;
        // four address octets share the label of octet 0.
        grid.addWidget(LabelOf(*ids.begin()), row, 0);
        grid.addLayout(line, row, 1);
    }

    // Label and field in columns 2·k and 2·k+1 of `row`.
    void Pair(QGridLayout& grid, int row, int k, FieldId id) {
        // With k = 1 the label goes to column 2 and the field to column 3. The left alignment
        // keeps the field from being stretched across its cell.
        QWidget* widget = Place(id);
        grid.addWidget(LabelOf(id), row, 2 * k);
        grid.addWidget(widget, row, 2 * k + 1, Qt::AlignLeft);
    }

    // Installs the layout on the page. A widget takes one layout, so call this at most once per
    // page, and not where a page function sets its own.
    QVBoxLayout* Column() {
        auto* column = new QVBoxLayout(Page());
        return column;
    }

private:
    static void SizeEdit(QLineEdit& edit, int maxLength) {
        const QFontMetrics metrics = edit.fontMetrics();
        const int frame = 2 * edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8;
        if (maxLength <= kShortField) {
            // One digit more than the maximum leaves slack: a field of 5 characters gets the width
            // of six zeros plus the frame.
            edit.setFixedWidth(metrics.horizontalAdvance(QString(maxLength + 1, QLatin1Char('0'))) + frame);
        } else {
            edit.setMinimumWidth(metrics.averageCharWidth() * std::min(maxLength, kLongFieldShownChars) + frame);
        }
    }

    WidgetFieldSet& fields_;
    BuiltPage& built_;
};

// A page's content in a frameless scroll area: where the screen leaves the window less room
// than the page was laid out for, the page scrolls instead of the window growing past the
// screen, and the field that takes the focus is scrolled into view.
class PageScroller final : public QScrollArea {
public:
    explicit PageScroller(QWidget* content) {
        setFrameShape(QFrame::NoFrame);
        // The fields inside are the stops of the Tab chain, not the area around them.
        setFocusPolicy(Qt::NoFocus);
        // Lets the page grow with the viewport, so that its stretches take effect; otherwise it
        // would stay at its own size.
        setWidgetResizable(true);
        setWidget(content);
        // The tab page's own background shows through.
        viewport()->setAutoFillBackground(false);
        // Has to follow setWidget, which switches the content's background filling on.
        content->setAutoFillBackground(false);
        // Every scroller hears each focus change in the application, so it reacts only to widgets
        // inside its own page. `now` is null when the focus leaves the application. Passing `this`
        // as context ends the connection with the scroller.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now != nullptr && widget()->isAncestorOf(now)) ensureWidgetVisible(now);
        });
    }

    // The room of the whole page: the window is laid out for it where the screen allows.
    QSize sizeHint() const override {
        // QScrollArea bounds its own hint by the font height, which would make a large page scroll
        // even on a screen with room for it.
        const int frame = 2 * frameWidth();
        return widget()->sizeHint() + QSize(frame, frame);
    }
};

QGridLayout* FormGrid(QBoxLayout& column) {
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    column.addLayout(grid);
    return grid;
}

void DeviceSettings(PageBuilder& b) {
    QVBoxLayout* column = b.Column();
    QGridLayout* grid = FormGrid(*column);
    b.Row(*grid, 0, {Weather_stationtype});
    b.Row(*grid, 1, {Latitude});
    b.Row(*grid, 2, {Longitude});
    // Row 3 stays empty and serves as a gap, which is why the addresses start at row 4.
    grid->setRowMinimumHeight(3, grid->verticalSpacing() * 3);
    int row = 4;
    // Each entry is a function from octet index to field, giving rows 4 to 7 with four octets
    // each.
    for (FieldId (*octet)(int) : {&Ipaddr, &Ipmask, &Ipgate, &Ipdns}) {
        b.Row(*grid, row++, {octet(0), octet(1), octet(2), octet(3)});
    }
    column->addStretch(1);
}

void TelnetAccess(PageBuilder& b) {
    QVBoxLayout* column = b.Column();
    QGridLayout* login = FormGrid(*column);
    b.Row(*login, 0, {telnet_user});
    b.Row(*login, 1, {telnet_password});
    b.Row(*login, 2, {telnet_port});
    auto* group = new QGroupBox(QStringLiteral("Telnet debug messages (default state after connect):"));
    auto* grid = new QGridLayout(group);
    // The pairs use columns 0 to 3; the empty column 4 takes the spare width and keeps them
    // together at the left.
    grid->setColumnStretch(4, 1);
    grid->setColumnMinimumWidth(2, 90);
    // The pairs are placed down the left side and then down the right, so Tab runs by column here.
    b.Pair(*grid, 0, 0, Debug_aprsis);
    b.Pair(*grid, 1, 0, Debug_ntp);
    b.Pair(*grid, 2, 0, Debug_dns);
    b.Pair(*grid, 0, 1, Debug_weather);
    b.Pair(*grid, 1, 1, Debug_wunderground);
    column->addSpacing(grid->verticalSpacing() * 2);
    column->addWidget(group);
    column->addStretch(1);
}

void RtcNtpTime(PageBuilder& b) {
    QVBoxLayout* column = b.Column();
    column->addWidget(b.Place(Uploadpctime));
    auto* clock = new QGridLayout;
    clock->setColumnStretch(6, 1);
    b.Pair(*clock, 0, 0, Rtcyear);
    b.Pair(*clock, 0, 1, Rtcmonth);
    b.Pair(*clock, 0, 2, Rtcday);
    b.Pair(*clock, 1, 0, Rtchour);
    b.Pair(*clock, 1, 1, Rtcmin);
    column->addLayout(clock);
    column->addWidget(b.Place(Ntp_enable));
    QGridLayout* server = FormGrid(*column);
    b.Row(*server, 0, {Ntp_servername});
    column->addStretch(1);
    QLabel* note = b.Label(
        "Internal Real Time Clock is updated when the device exits config mode and enters normal mode. "
        "To get exact time please change to normal mode quickly after config write.");
    // Without wrapping, the long text would force the whole page to its single-line width.
    note->setWordWrap(true);
    column->addWidget(note);
}

void AprsisServers(PageBuilder& b) {
    auto* columns = new QHBoxLayout(b.Page());
    auto* servers = new QGridLayout;
    servers->setColumnStretch(1, 1);
    // Name and port are placed before their labels, since the labels need them as buddies; Tab
    // goes from each server's name to its port. Row 0 holds the headings, so server n sits in row
    // n.
    for (int n = 1; n <= 3; ++n) {
        QWidget* name = b.Place(AprsisServer(n));
        QWidget* port = b.Place(AprsisPort(n));
        if (n == 1) {
            servers->addWidget(b.Label("APRS-IS servers:", name), 0, 0, 1, 2);
            servers->addWidget(b.LabelOf(AprsisPort(n)), 0, 2);
        }
        servers->addWidget(b.LabelOf(AprsisServer(n)), n, 0);
        servers->addWidget(name, n, 1);
        servers->addWidget(port, n, 2);
    }
    servers->setRowStretch(4, 1);
    auto* login = new QGridLayout;
    login->setColumnStretch(1, 1);
    // Placed after all the servers, so Tab finishes the left block before entering the login.
    QWidget* user = b.Place(Aprsis_user);
    login->addWidget(b.Label("APRS-IS login:", user), 0, 0, 1, 2);
    login->addWidget(b.LabelOf(Aprsis_user), 1, 0);
    login->addWidget(user, 1, 1);
    QWidget* pass = b.Place(Aprsis_pass);
    login->addWidget(b.LabelOf(Aprsis_pass), 2, 0);
    login->addWidget(pass, 2, 1);
    login->setRowStretch(3, 1);
    columns->addLayout(servers, 3);
    columns->addSpacing(servers->horizontalSpacing() * 3);
    columns->addLayout(login, 2);
}

void AprsisWeather(PageBuilder& b) {
    QVBoxLayout* column = b.Column();
    QGridLayout* grid = FormGrid(*column);
    b.Row(*grid, 0, {APRSIS_enable});
    // Assembled by hand rather than with Row, because the second field needs its own label between
    // the two controls.
    auto* callsign = new QHBoxLayout;
    callsign->addWidget(b.Place(Callsign));
    QWidget* ssid = b.Place(Ssid);
    callsign->addWidget(b.LabelOf(Ssid));
    callsign->addWidget(ssid);
    callsign->addStretch(1);
    grid->addWidget(b.LabelOf(Callsign), 1, 0);
    grid->addLayout(callsign, 1, 1);
    b.Row(*grid, 2, {Weather_dest});
    b.Row(*grid, 3, {Weather_txrate_aprsis});
    b.Row(*grid, 4, {Weather_comment});
    column->addStretch(1);
}

void AprsisBeacons(PageBuilder& b, QPushButton& specialStrings) {
    auto* grid = new QGridLayout(b.Page());
    grid->setColumnStretch(2, 1);
    // The button stands above the table, so it is recorded before the first beacon field.
    b.Follow(&specialStrings);
    grid->addWidget(&specialStrings, 0, 2, Qt::AlignRight);
    for (int n = 1; n <= 8; ++n) {
        const FieldId row[] = {BeaconDest(n), BeaconRate(n), BeaconMsg(n)};
        for (int col = 0; col < 3; ++col) {
            QWidget* widget = b.Place(row[col]);
            // The headings come from the first beacon's fields and sit in row 1, below the button.
            // Beacon n goes to row n + 1, so the eight fill rows 2 to 9 and row 10 takes the spare
            // height.
            if (n == 1) grid->addWidget(b.LabelOf(row[col]), 1, col);
            grid->addWidget(widget, n + 1, col);
        }
    }
    grid->setRowStretch(10, 1);
}

void WeatherUnderground(PageBuilder& b) {
    QVBoxLayout* column = b.Column();
    QGridLayout* grid = FormGrid(*column);
    int row = 0;
    // The order of this list sets both the grid row and the Tab position.
    for (FieldId id : {WU_enable, WU_stationid, WU_password, WU_normalserver, WU_rapidfireserver, WU_sendmethod,
                       WU_normalrate, WU_rapidfirerate}) {
        b.Row(*grid, row++, {id});
    }
    column->addStretch(1);
}

}  // namespace

BuiltPage BuildPage(Page page, WidgetFieldSet& fields, QPushButton& specialStrings) {
    BuiltPage built;
    PageBuilder b(fields, built);
    switch (page) {
        case Page::DeviceSettings: DeviceSettings(b); break;
        case Page::TelnetAccess: TelnetAccess(b); break;
        case Page::RtcNtpTime: RtcNtpTime(b); break;
        case Page::AprsisServers: AprsisServers(b); break;
        case Page::AprsisWeather: AprsisWeather(b); break;
        case Page::AprsisBeacons: AprsisBeacons(b, specialStrings); break;
        case Page::WeatherUnderground: WeatherUnderground(b); break;
    }
    // Wrapping comes last because the layout functions install their layouts on the bare page. The
    // scroller takes ownership of that page and replaces it in the result; it has no parent
    // itself, so the caller must give it one or delete it.
    built.page = new PageScroller(built.page);
    return built;
}

}  // namespace nimbo
