// Every control kind a window description can hold, driven as a user would.
#include "runtime/testing/window_test.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

using namespace vel;
using vel::testing::WindowTest;

namespace {

// RECORDER takes no arguments and reads its window description and hook from these variables,
// which begin must set before each h.open.
const WindowDesc* desc;
std::vector<Event> events;
std::function<void(Window&, const Event&)> onEvent;

// Records every event; onEvent may act on it.
QCoro::Task<> RECORDER() {
    // The loop never closes the window itself; it runs until the hook, the test or the harness
    // does.
    Window w(*desc);
    while (auto e = co_await w.accept()) {
        // The event is stored before the hook runs, so events holds it even when the hook closes
        // the window or changes the controls.
        events.push_back(e);
        if (onEvent) onEvent(w, e);
    }
}

// The copies keep their order of arrival, so back() is the latest event of that kind.
std::vector<Event> of(EventCode code) {
    std::vector<Event> out;
    for (const Event& e : events)
        if (e.code == code) out.push_back(e);
    return out;
}

// Keeps just the address of d, so the description must outlive the window; the ones here are
// constants at namespace scope. Leaving out the hook clears that of the test before, which may
// refer to locals that no longer exist.
void begin(const WindowDesc& d, std::function<void(Window&, const Event&)> hook = {}) {
    desc = &d;
    events.clear();
    onEvent = std::move(hook);
}

QString rule;
qint32 weekend;
qint32 height;
QString scanText;
qint32 tab;
qint32 startTime;

// Two variables have two controls each: height belongs to spin box 5 and combo 7, startTime to
// spin box 8 and list 9, so a change through one alters what the other is bound to. Times count
// hundredths of a second from midnight plus one, with 0 for blank. The range 1 to 8640000 is thus
// one whole day, and the step of 60000 is ten minutes.
const WindowDesc choices{.title = "Choices",
                         .at = {-1, -1, 220, 120},
                         .controls = {
                             {.number = 1,
                              .kind = ControlKind::Option,
                              .at = {4, 4, 100, 50},
                              .text = "Repeat",
                              .use = Binding(&rule)},
                             {.number = 2,
                              .kind = ControlKind::Radio,
                              .at = {8, 14, 90, 10},
                              .text = "&No Repeats",
                              .parent = 1},
                             {.number = 3,
                              .kind = ControlKind::Radio,
                              .at = {8, 26, 90, 10},
                              .text = "&Weekly",
                              .parent = 1},
                             {.number = 4,
                              .kind = ControlKind::Check,
                              .at = {110, 4, 100, 10},
                              .text = "Weekends",
                              .use = Binding(&weekend)},
                             {.number = 5,
                              .kind = ControlKind::Spin,
                              .at = {110, 20, 40, 12},
                              .picture = "@n2",
                              .use = Binding(&height),
                              .low = 6,
                              .high = 20,
                              .step = 2},
                             {.number = 6,
                              .kind = ControlKind::DropList,
                              .at = {110, 40, 60, 40},
                              .picture = "@s8",
                              .use = Binding(&scanText),
                              .items = "No Text|Booking|Client|Mixed",
                              .lines = 4},
                             {.number = 7,
                              .kind = ControlKind::DropCombo,
                              .at = {110, 60, 60, 40},
                              .picture = "@n3",
                              .use = Binding(&height),
                              .items = "6|8|10"},
                             {.number = 8,
                              .kind = ControlKind::Spin,
                              .at = {110, 80, 50, 12},
                              .picture = "@T3B",
                              .use = Binding(&startTime),
                              .low = 1,
                              .high = 8640000,
                              .step = 60000},
                             {.number = 9,
                              .kind = ControlKind::DropList,
                              .at = {110, 96, 40, 60},
                              .picture = "@T1B",
                              .use = Binding(&startTime),
                              .format = "30L~hh:mm~@s5@",
                              .items = "00:30|01:00|01:30"},
                         }};

} // namespace

TEST_F(WindowTest, OptionGroupTakesTheChosenRadiosTextAfterTheRadiosOwnEvent) {
    rule = "Weekly";
    std::vector<QString> seenRule;
    begin(choices, [&](Window&, const Event& e) {
        if (e.code == EventCode::Accepted) seenRule.push_back(rule);
    });
    h.open(RECORDER);
    // The choice is the radio's position in the group, not its control number: "Weekly" is the
    // second radio but control 3.
    EXPECT_EQ(h.choice(1), 2); // shown from the variable
    h.choose(1, "No Repeats"); // by the radio's text
    auto accepted = of(EventCode::Accepted);
    // One choice raises two Accepted events, the radio's and then the group's. The hook copies
    // rule at each, which shows when the variable changes.
    ASSERT_EQ(accepted.size(), 2u);
    EXPECT_EQ(accepted[0].control, 2);
    EXPECT_EQ(seenRule[0], "Weekly"); // the radio's event comes before the group changes
    EXPECT_EQ(accepted[1].control, 1);
    EXPECT_EQ(rule, "No Repeats");
}

TEST_F(WindowTest, CheckSpinAndDropListWriteTheirVariables) {
    weekend = 0;
    height = 8;
    scanText = "Client";
    begin(choices);
    h.open(RECORDER);
    EXPECT_EQ(h.text(5), "8");
    EXPECT_EQ(h.text(6), "Client");
    h.click(4);
    EXPECT_EQ(weekend, 1);
    h.press(Qt::Key_Up, 5); // one step of 2
    EXPECT_EQ(h.text(5), "10");
    // A step reports NewSelection, while typing a whole value, as below, ends in acceptance or
    // refusal.
    EXPECT_EQ(of(EventCode::NewSelection).back().control, 5);
    h.type(5, "12");
    EXPECT_EQ(height, 12);
    // 30 is above the spin box's limit of 20, so both the variable and the shown text go back to
    // 12.
    h.type(5, "30"); // out of range: refused
    EXPECT_EQ(height, 12);
    EXPECT_EQ(h.text(5), "12");
    EXPECT_EQ(of(EventCode::Rejected).back().control, 5);
    h.choose(6, "Mixed");
    EXPECT_EQ(scanText, "Mixed");
    // A combo also takes values missing from its list: 14 is not among 6, 8 and 10.
    h.type(7, "14");
    EXPECT_EQ(height, 14);
    h.choose(7, "10");
    EXPECT_EQ(height, 10);
}

TEST_F(WindowTest, SpinBoxStepsAndReadsThroughItsTimePicture) {
    // 8 * 360000 + 1: there are 360000 hundredths of a second in an hour.
    startTime = 2880001; // 08:00
    begin(choices);
    h.open(RECORDER);
    EXPECT_EQ(h.text(8), "08:00AM");
    h.press(Qt::Key_Up, 8); // ten minutes
    EXPECT_EQ(h.text(8), "08:10AM");
    h.type(8, "2:30pm");
    // Half past two is 5040000 + 180000 + 1 = 5220001.
    EXPECT_EQ(startTime, 14 * 360000 + 30 * 6000 + 1);
    h.choose(9, "01:30"); // a duration list under its "hh:mm" caption
    // The list reads "01:30" through its time picture, giving 540001, the same number as half past
    // one at night.
    EXPECT_EQ(startTime, 90 * 6000 + 1);
    // The caption needs a header, which a combo's usual popup list has not; a tree view as the
    // popup can show one.
    auto* combo = qobject_cast<QComboBox*>(h.w()->widget(9));
    ASSERT_NE(combo, nullptr);
    auto* tree = qobject_cast<QTreeView*>(combo->view());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(combo->model()->headerData(0, Qt::Horizontal).toString(), "hh:mm");
    // The list has just written to the same variable, so a known time is entered again before the
    // blank one is tried.
    h.type(8, "2:30pm");
    h.type(8, ""); // blank is 0: below the range, refused
    EXPECT_EQ(h.text(8), "02:30PM");
    EXPECT_EQ(startTime, 14 * 360000 + 30 * 6000 + 1);
}

namespace {
// Tabs belong to the sheet and other controls to a tab, each through its parent number. The
// variable holds the tab's position counted from 1, so control 12 is value 2.
const WindowDesc sheetWindow{
    .title = "Sheet",
    .at = {-1, -1, 200, 100},
    .controls = {
        {.number = 9, .kind = ControlKind::Sheet, .at = {2, 2, 196, 90}, .use = Binding(&tab)},
        {.number = 10, .kind = ControlKind::Tab, .text = "By Date", .parent = 9},
        {.number = 12, .kind = ControlKind::Tab, .text = "By Resource", .parent = 9},
        {.number = 11, .kind = ControlKind::Prompt, .at = {10, 30}, .text = "All", .parent = 10},
        {.number = 13,
         .kind = ControlKind::Entry,
         .at = {10, 30, 60, 12},
         .parent = 12,
         .flags = ControlFlag::Required},
    }};
} // namespace

TEST_F(WindowTest, SheetShowsOnlyTheControlsOfTheChosenTab) {
    tab = 1;
    begin(sheetWindow);
    h.open(RECORDER);
    EXPECT_TRUE(h.visible(11));
    EXPECT_FALSE(h.visible(13));
    // Choosing the tab swaps the visible controls, writes the variable and raises NewSelection
    // with the new position.
    h.click(12); // the tab
    EXPECT_FALSE(h.visible(11));
    EXPECT_TRUE(h.visible(13));
    EXPECT_EQ(tab, 2);
    EXPECT_EQ(of(EventCode::NewSelection).back().value, 2);
    h.choose(9, "By Date");
    EXPECT_EQ(tab, 1);
    // Checking all fields reaches the required entry on the tab not shown, and shows it.
    EXPECT_EQ(h.w()->validateAll(), 13);
    EXPECT_EQ(h.choice(9), 2);
    EXPECT_EQ(tab, 2);
    EXPECT_TRUE(h.visible(13));
    // Entry 13 was on the tab in front until now, so it disappears because its parent was hidden.
    h.w()->hide(12); // hiding the tab hides what it holds
    EXPECT_FALSE(h.visible(13));
}

namespace {
qint32 row;
// In a column format, "55L|~Short Name~@s10@" means width 55, left aligned, a border on the right,
// the heading between tildes and the picture between at signs. The next column follows directly:
// "120R(8)" is right aligned with an indent of 8, and the C after its heading centres that
// heading.
const WindowDesc listWindow{.title = "Lists",
                            .at = {-1, -1, 240, 150},
                            .controls = {
                                {.number = 1,
                                 .kind = ControlKind::List,
                                 .at = {4, 4, 150, 60},
                                 .use = Binding(&row),
                                 .format = "55L|~Short Name~@s10@120R(8)~Long Name~C@s30@"},
                                {.number = 2,
                                 .kind = ControlKind::PageList,
                                 .at = {4, 70, 150, 70},
                                 .format = "40L~Client~@s30@"},
                            }};
} // namespace

TEST_F(WindowTest, ListShowsFormatColumnsAndReportsSelections) {
    row = 0;
    begin(listWindow, [](Window& w, const Event& e) {
        if (e.code == EventCode::OpenWindow) {
            // A cell is plain text or text with two colours. Rows and columns are counted from 1
            // by the harness, so "Room two" is cell 2, 2.
            w.setRows(1, {{"R1", "Room one"}, {"R2", {"Room two", Qt::red, Qt::yellow}}});
            w.alert(1, QKeyCombination(Qt::Key_Insert).toCombined());
        }
    });
    h.open(RECORDER);
    const auto& cols = h.w()->columns(1);
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[0].width, 55);
    EXPECT_EQ(cols[0].heading, "Short Name");
    EXPECT_TRUE(cols[0].rightBorder);
    EXPECT_EQ(cols[1].align, Qt::AlignRight);
    EXPECT_EQ(cols[1].headingAlign, Qt::AlignHCenter);
    EXPECT_EQ(cols[1].indent, 8);
    // The picture keeps both of its at signs.
    EXPECT_EQ(cols[1].picture, "@s30@");
    EXPECT_EQ(h.rows(1), 2);
    EXPECT_EQ(h.cell(1, 2, 2), "Room two");
    // Selecting a row reports its number and writes it to the bound variable, which held 0 for no
    // row.
    h.choose(1, 2);
    EXPECT_EQ(of(EventCode::NewSelection).back().value, 2);
    EXPECT_EQ(row, 2);
    h.doubleClick(1, 1);
    // A double click is an Accepted event told apart by its key, so the program can treat it
    // differently from other ways of accepting.
    EXPECT_EQ(of(EventCode::Accepted).back().key, MouseLeft2);
    h.press(Qt::Key_Insert, 1);
    ASSERT_FALSE(of(EventCode::AlertKey).empty());
    EXPECT_EQ(of(EventCode::AlertKey).back().control, 1);
    // Alerts can be added while the window is open; from here on a right click on the list reaches
    // the program as an AlertKey event.
    h.w()->alert(1, MouseRight);
    h.rightClick(1, 2);
    EXPECT_EQ(of(EventCode::AlertKey).back().key, MouseRight);
    EXPECT_EQ(h.choice(1), 2); // the row under the pointer is selected first
    EXPECT_EQ(h.focused(), 1);
    // Typed characters go to the program (its locator), and the row stays where it was.
    h.choose(1, 1);
    // Both rows start with R, so a Qt list doing its own keyboard search could have moved to the
    // second row.
    h.typeKeys(1, "r");
    EXPECT_EQ(of(EventCode::AlertKey).back().value, int('r'));
    EXPECT_EQ(h.choice(1), 1);
}

TEST_F(WindowTest, PageLoadedListReportsEveryScrollGestureAndKeepsTheProgramsThumb) {
    // Plays the program's part: it supplies one screenful, selects the first row and sets the
    // thumb to 50. It answers the opening and thumb drags; the other scroll events are just
    // recorded, so the same rows stay in place.
    begin(listWindow, [](Window& w, const Event& e) {
        if (e.code == EventCode::OpenWindow || e.code == EventCode::ScrollDrag) {
            std::vector<Row> page;
            for (int i = 1; i <= w.rowsVisible(2); ++i)
                page.push_back({QString("Client %1").arg(i)});
            w.setRows(2, page);
            w.selectRow(2, 1);
            w.setThumb(2, 50);
        }
    });
    h.open(RECORDER);
    // The number of rows depends on the font, so it is asked for. With fewer than three the top
    // and bottom rows would not be distinct enough for the gestures below.
    const int n = h.w()->rowsVisible(2);
    ASSERT_GE(n, 3);
    EXPECT_EQ(h.rows(2), n);
    h.press(Qt::Key_Up, 2); // at the top row: the program must read one back
    h.press(Qt::Key_PageDown, 2);
    h.press(Qt::Key_PageUp, 2);
    h.press(QKeyCombination(Qt::ControlModifier, Qt::Key_Home).toCombined(), 2);
    h.press(Qt::Key_End, 2);
    // The wheel reports one event per notch: one up here, then two down, which gives the two
    // ScrollDown events before the one from the Down key.
    h.wheel(2, 1);
    h.wheel(2, -2);
    // Moves to the last row first, since an arrow key asks for more data just at the edge of the
    // page.
    h.choose(2, n);
    h.press(Qt::Key_Down, 2); // at the bottom row
    h.dragThumb(2, 40);
    std::vector<EventCode> scrolls;
    // The range test depends on the order of EventCode: the scroll codes must lie together from
    // ScrollUp to ScrollDrag. Selections and other events drop out.
    for (const Event& e : events)
        if (e.code >= EventCode::ScrollUp && e.code <= EventCode::ScrollDrag)
            scrolls.push_back(e.code);
    EXPECT_EQ(scrolls, (std::vector<EventCode>{EventCode::ScrollUp, EventCode::PageDown,
                                               EventCode::PageUp, EventCode::ScrollTop,
                                               EventCode::ScrollBottom, EventCode::ScrollUp,
                                               EventCode::ScrollDown, EventCode::ScrollDown,
                                               EventCode::ScrollDown, EventCode::ScrollDrag}));
    EXPECT_EQ(of(EventCode::ScrollDrag).back().value, 40);
    // The drag went to 40, but the hook answered it by setting 50 again: the program decides where
    // the thumb rests.
    EXPECT_EQ(h.w()->thumb(2), 50);
    // The rows really fit: the list shows them without a scroll bar of its own.
    QWidget* list = h.w()->widget(2);
    // Each row takes the font's height plus 4 pixels.
    EXPECT_LE(n * (QFontMetrics(list->font()).height() + 4), list->height());
}

namespace {
// Item 5 has no parent, so it sits on the menu bar beside the File menu, while items 2 and 4 are
// inside that menu. The button belongs to the toolbar, whose smaller font sets the size of the
// dialog units used for its position.
const WindowDesc frameWindow{
    .title = "Frame",
    .at = {-1, -1, 298, 15},
    .status = "Main Screen",
    .statusZones = {200, 1, 120, 45},
    .controls = {
        {.number = 1, .kind = ControlKind::Menu, .text = "&File"},
        {.number = 2,
         .kind = ControlKind::Item,
         .text = "P&rint Setup...",
         .parent = 1,
         .status = "Setup Printer"},
        {.number = 3, .kind = ControlKind::Separator, .parent = 1},
        {.number = 4, .kind = ControlKind::Item, .text = "E&xit", .parent = 1},
        {.number = 5, .kind = ControlKind::Item, .text = "Ca&lendars"},
        {.number = 10,
         .kind = ControlKind::Toolbar,
         .at = {0, 0, 298, 14},
         .font = "Small Fonts",
         .fontSize = 7},
        {.number = 11,
         .kind = ControlKind::Button,
         .at = {2, 1, 12, 12},
         .parent = 10,
         .tip = "Add a new booking",
         .status = "Add a Booking",
         .icon = "ADDASS"},
    }};
} // namespace

TEST_F(WindowTest, MenuItemsToolbarButtonsAndStatusZones) {
    begin(frameWindow);
    h.open(RECORDER);
    Window* w = h.w();
    auto* bar = static_cast<QMainWindow*>(w->widget())->menuBar();
    ASSERT_EQ(bar->actions().size(), 2); // "&File" and the item on the bar itself
    EXPECT_EQ(h.status(1), "Main Screen");
    h.click(2);
    EXPECT_EQ(of(EventCode::Accepted).back().control, 2);
    // An item placed on the bar itself is accepted like one inside a menu.
    h.click(5);
    EXPECT_EQ(of(EventCode::Accepted).back().control, 5);
    w->disable(4);
    EXPECT_FALSE(h.enabled(4));
    // The ampersand marks the access key and is not part of the text read back.
    w->setText(5, "&Zoom Out!");
    EXPECT_EQ(h.text(5), "Zoom Out!");
    h.click(11);
    EXPECT_EQ(of(EventCode::Accepted).back().control, 11);
    h.press(Qt::Key_Escape); // a window with a menu bar does not close on Escape
    EXPECT_EQ(h.windowCount(), 1);
    EXPECT_EQ(w->widget(11)->toolTip(), "Add a new booking");
    EXPECT_TRUE(qobject_cast<QToolButton*>(w->widget(11)));
    // Toolbar buttons are placed in the toolbar's own font.
    EXPECT_EQ(w->widget(11)->x(), DialogUnits(windowFont("Small Fonts", 7)).x(2));
    EXPECT_EQ(w->widget(11)->width(), DialogUnits(windowFont("Small Fonts", 7)).x(12));
    // Zone 1: the hovered item's text.
    bar->actions()[0]->menu()->actions()[0]->hover();
    EXPECT_EQ(h.status(1), "Setup Printer");
    w->setStatus(3, "Thursday, December 31, 2026");
    EXPECT_EQ(h.status(3), "Thursday, December 31, 2026");
    // Zone widths are dialog units of the window font.
    const DialogUnits du(windowFont("MS Sans Serif", 8));
    // Zones are counted from 1 but labels from 0: labels 0 and 3 are zones 1 and 4, described as
    // 200 and 45 wide. This needs the zones' labels to come first among the window's labels.
    auto labels = w->widget()->findChildren<QLabel*>();
    ASSERT_GE(labels.size(), 4);
    EXPECT_EQ(labels[0]->width(), du.x(200));
    EXPECT_EQ(labels[3]->width(), du.x(45));
}

namespace {
// The description starts a timer and has no controls; the tests that use it stop the timer at
// OpenWindow and create their controls while running.
const WindowDesc runtimeWindow{
    .title = "Runtime", .at = {-1, -1, 300, 200}, .timer = 1, .flags = WindowFlag::Scrollable};
} // namespace

TEST_F(WindowTest, ControlsAreCreatedHiddenDisabledMovedAndDestroyedByNumber) {
    begin(runtimeWindow, [](Window& w, const Event& e) {
        if (e.code != EventCode::OpenWindow) return;
        // Stops the timer so that its events do not mix with those the test causes.
        w.setTimer(0);
        // Makes regions 101 to 105 side by side at x 10, 50, 90, 130 and 170, each 38 wide with a
        // gap of 2.
        for (int i = 0; i < 5; ++i)
            w.create({.number = 101 + i,
                      .kind = ControlKind::Region,
                      .at = {10 + 40 * i, 10, 38, 20},
                      .fg = colorFromBgr(0x00FF0000)});
    });
    h.open(RECORDER);
    Window* w = h.w();
    EXPECT_TRUE(h.visible(103));
    EXPECT_EQ(w->widget(101)->palette().color(QPalette::WindowText).isValid(), true);
    // Both ends of the range are included: 102 and 104 vanish and 105 stays.
    w->hide(102, 104);
    EXPECT_FALSE(h.visible(102));
    EXPECT_FALSE(h.visible(104));
    EXPECT_TRUE(h.visible(105));
    // Region 103 must be visible again for the click and the hit test further down, as a hidden
    // widget receives neither.
    w->unhide(102, 104);
    w->disable(105);
    EXPECT_FALSE(h.enabled(105));
    w->setRect(101, {50, 50, 0, 0});
    EXPECT_EQ(w->widget(101)->x(), DialogUnits(windowFont("MS Sans Serif", 8)).x(50));
    h.click(103);
    EXPECT_EQ(of(EventCode::Accepted).back().control, 103);
    // A block's text lies over its frame and lets the click through to it.
    w->create(
        {.number = 1003, .kind = ControlKind::String, .at = {90, 10, 38, 20}, .text = "Staff"});
    QWidget* text = w->widget(1003);
    EXPECT_EQ(text->parentWidget()->childAt(text->geometry().center()), w->widget(103));
    // A page image fills its rectangle in proportion.
    w->create({.number = 17, .kind = ControlKind::Image, .at = {10, 40, 100, 100}});
    QImage page(850, 1100, QImage::Format_RGB32);
    page.fill(Qt::white);
    // The page is taller than wide and the rectangle is square, so paper may not reach the sides;
    // the test looks at the middle, which it covers either way.
    w->setImage(17, page);
    const QImage shown = w->widget(17)->grab().toImage();
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::white));
    // A control beyond the described size makes the scrollable contents grow.
    w->create({.number = 18, .kind = ControlKind::Box, .at = {10, 400, 20, 20}});
    // The box lies at 400 in a window described as 200 high. The contents must be at least as high
    // as its lower edge, or it could not be scrolled into view.
    EXPECT_GE(w->widget(18)->parentWidget()->minimumHeight(), w->widget(18)->geometry().bottom());
    // Again both ends count. Controls 17, 18 and 1003 lie outside the range and remain, so the
    // window still has children.
    w->destroy(101, 105);
    EXPECT_FALSE(w->has(103));
    EXPECT_TRUE(w->widget()->findChildren<QWidget*>().size() > 0);
}

TEST_F(WindowTest, TimerAndGainFocusWaitInTheQueueAtMostOnce) {
    begin(runtimeWindow, [](Window& w, const Event& e) {
        if (e.code != EventCode::OpenWindow) return;
        w.setTimer(0);
        // All nine events are posted before RECORDER can ask for the next one, so they wait
        // together. The repeated Timer and GainFocus events merge into one each, while the three
        // Posted events carry different values and all arrive.
        for (int i = 0; i < 3; ++i) {
            w.post(EventCode::Timer);
            w.post(EventCode::GainFocus);
            w.post(EventCode::Posted, 0, i);
        }
    });
    h.open(RECORDER);
    EXPECT_EQ(of(EventCode::Timer).size(), 1u);
    EXPECT_EQ(of(EventCode::GainFocus).size(), 1u);
    EXPECT_EQ(of(EventCode::Posted).size(), 3u); // the program's own events are all kept
}

TEST(ListFormat, ParsesWidthsAlignmentHeadingsAndPictures) {
    // The expected values describe the first column; the count covers the whole format. In
    // "120L(8)~Long Name (optional)~" the brackets after the letter are the indent, while those
    // between tildes belong to the heading.
    struct Case {
        const char* format;
        int columns, width0;
        const char* heading0;
        const char* picture0;
    } cases[] = {
        {"120L~Client~@s30@", 1, 120, "Client", "@s30@"},
        {"200L~Booking~C@s50@", 1, 200, "Booking", "@s50@"},
        {"30L~HH:MM~@T1@", 1, 30, "HH:MM", "@T1@"},
        {"55L|~Short Name~@s10@120L(8)~Long Name (optional)~@s30@", 2, 55, "Short Name", "@s10@"},
        {"52R~Actnumber~@n-13@40L~Day~@s4@", 2, 52, "Actnumber", "@n-13@"},
    };
    const auto durations = parseListFormat("30L~HH:MM~@T1@40R~Count~@n5@");
    // Each value is formatted through the picture of its own column. 540001 is 90 * 6000 + 1, an
    // hour and a half in hundredths of a second plus one, so it shows as "01:30".
    const Row r = rowOf(durations, {Value(qint64(540001)), Value(qint64(42))});
    EXPECT_EQ(r[0].text, "01:30");
    EXPECT_EQ(r[1].text, "42");
    for (const Case& c : cases) {
        const auto cols = parseListFormat(c.format);
        // Stops before the first column is read if the parser returned none.
        ASSERT_EQ(int(cols.size()), c.columns) << c.format;
        EXPECT_EQ(cols[0].width, c.width0) << c.format;
        EXPECT_EQ(cols[0].heading, c.heading0) << c.format;
        EXPECT_EQ(cols[0].picture, c.picture0) << c.format;
    }
}

namespace {
const WindowDesc narrowWindow{.title = "Narrow",
                              .at = {-1, -1, 120, 40},
                              .controls = {{.number = 1,
                                            .kind = ControlKind::Prompt,
                                            .at = {2, 2, 20, 10},
                                            .text = "Flag Weekends as Conflicts"},
                                           {.number = 2,
                                            .kind = ControlKind::Check,
                                            .at = {2, 14, 20, 10},
                                            .text = "Flag Weekends as Conflicts"}}};
} // namespace

TEST_F(WindowTest, CaptionsGrowToTheirTextInsteadOfClipping) {
    begin(narrowWindow);
    h.open(RECORDER);
    // The controls are described as 20 units wide, far less than their captions need, so the width
    // must come from the text.
    for (int n : {1, 2}) {
        QWidget* c = h.w()->widget(n);
        EXPECT_GE(c->width(), c->sizeHint().width()) << n;
    }
}

TEST(DialogUnits, ComeFromTheFontActuallyUsed) {
    const QFont f = windowFont("MS Sans Serif", 8);
    // QFontInfo names the font really found, not the one asked for. This check needs DejaVu Sans
    // to be installed and to stand in for the Windows font.
    EXPECT_EQ(QFontInfo(f).family(), "DejaVu Sans");
    const DialogUnits du(f);
    // A prompt sized for its text in dialog units does not clip.
    const QString text = "Client: (Required)";
    const int chars = int(text.size());
    // Four horizontal units make one average character, so the 18 characters get 72 units. The 2
    // pixels and the factor 9 / 10 leave room for a text wider than the average.
    EXPECT_GE(du.x(chars * 4) + 2, QFontMetrics(f).horizontalAdvance(text) * 9 / 10);
    // Eight vertical units make one line of the font.
    EXPECT_EQ(du.y(8), QFontMetrics(f).height());
}

// A scrollable window whose controls fit in it shows no scroll bars; one that
// grows past its size scrolls, and only in the direction it grew.
TEST_F(WindowTest, AScrollableWindowScrollsOnlyWhatDoesNotFit) {
    begin(runtimeWindow, [](Window& w, const Event& e) {
        if (e.code != EventCode::OpenWindow) return;
        w.setTimer(0);
        // The region is as high as the window's described 200 units and narrower than its 300, so
        // it just fits.
        w.create({.number = 1, .kind = ControlKind::Region, .at = {0, 0, 250, 200}});
    });
    h.open(RECORDER);
    auto* area = h.w()->widget()->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    // This region ends at 320, past the height of 200, but is still 250 wide. The 50 units to
    // spare leave room for the vertical bar, so it does not call up a horizontal one.
    h.w()->create({.number = 2, .kind = ControlKind::Region, .at = {0, 300, 250, 20}});
    // The layout is brought up to date by pending events, so the bars are checked after these have
    // run.
    h.settle();
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
}
