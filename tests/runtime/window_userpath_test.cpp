// The window runtime under the events a user's keyboard, mouse and window
// manager send: keys with a held modifier, close requests while a field is
// being typed in, long status texts, menus whose items share a letter, and
// where a message box goes.
#include "runtime/testing/window_test.h"

#include "runtime/window/impl/dialogs_p.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>

using namespace vel;
using vel::testing::WindowTest;

namespace {

char name[10];
QString notes;
std::vector<Event> events;
std::vector<QString> nameAtEvent;

constexpr int ctrlEnter = QKeyCombination(Qt::ControlModifier, Qt::Key_Return).toCombined();

const WindowDesc form{
    .name = "FORM",
    .title = "Form",
    .at = {-1, -1, 200, 90},
    .controls = {
        {.number = 1,
         .kind = ControlKind::Entry,
         .at = {4, 4, 80, 12},
         .picture = "@s10",
         .use = Binding::text(name)},
        {.number = 2, .kind = ControlKind::Text, .at = {4, 20, 150, 40}, .use = Binding(&notes)},
        {.number = 3,
         .kind = ControlKind::Button,
         .at = {4, 66, 40, 14},
         .text = "&Cancel",
         .flags = ControlFlag::Cancel},
    }};

QCoro::Task<> FORM() {
    Window w(form);
    w.alert(1, ctrlEnter);
    while (auto e = co_await w.accept()) {
        events.push_back(e);
        nameAtEvent.push_back(QString::fromLatin1(name, sizeof name).trimmed());
        if (e.code == EventCode::Accepted && e.control == 3) w.close();
    }
}

void reset() {
    std::memcpy(name, "Old       ", 10);
    notes.clear();
    events.clear();
    nameAtEvent.clear();
}

// The codes of the events from the first CloseWindow back to the last event before it
// that is not a focus change.
std::vector<std::pair<EventCode, int>> codes() {
    std::vector<std::pair<EventCode, int>> out;
    for (const Event& e : events)
        if (e.code != EventCode::Selected && e.code != EventCode::OpenWindow &&
            e.code != EventCode::GainFocus)
            out.emplace_back(e.code, e.control);
    return out;
}

} // namespace

// A key pressed while Ctrl is held arrives: QTest, like a keyboard, sends the Ctrl press
// first, and both presses may sit at the same address.
TEST_F(WindowTest, AKeyWithAHeldModifierIsNotTakenForARepeat) {
    reset();
    h.open(FORM);
    QTest::keyClick(h.w()->widget(1), Qt::Key_Return, Qt::ControlModifier);
    h.settle();
    ASSERT_EQ(codes().size(), 1u);
    EXPECT_EQ(events.back().code, EventCode::AlertKey);
    EXPECT_EQ(events.back().key, ctrlEnter);
}

// A close request (close box, Alt+F4 through the window manager, Escape pressing Cancel)
// completes what was typed into the focused field first, entry or memo: the procedure
// sees the field's Accepted, with the text in its variable, before the close.
TEST_F(WindowTest, ACloseCompletesTheFieldBeingTypedIn) {
    struct Case {
        const char* how;
        int field;
        std::vector<std::pair<EventCode, int>> expected;
    };
    const std::vector<Case> cases = {
        {"close box", 1, {{EventCode::Accepted, 1}, {EventCode::CloseWindow, 0}}},
        {"close box", 2, {{EventCode::Accepted, 2}, {EventCode::CloseWindow, 0}}},
        {"Escape", 1,
         {{EventCode::Accepted, 1}, {EventCode::Accepted, 3}, {EventCode::CloseWindow, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + std::to_string(c.field));
        reset();
        h.open(FORM);
        h.typeKeys(c.field, "Typed");
        if (std::string(c.how) == "Escape")
            h.press(Qt::Key_Escape);
        else
            h.closeBox();
        EXPECT_EQ(codes(), c.expected);
        if (c.field == 1) {
            EXPECT_EQ(nameAtEvent.back(), "OldTyped");
        } else {
            EXPECT_EQ(notes, "Typed");
        }
        EXPECT_EQ(h.windowCount(), 0);
    }
}

namespace {
const WindowDesc zoned{
    .name = "ZONED",
    .title = "Zoned",
    .at = {-1, -1, 298, 15},
    .statusZones = {200, 1, 120, 45},
};
const WindowDesc listLike{
    .name = "LISTLIKE",
    .title = "List",
    .at = {-1, -1, 120, 60},
    .controls = {{.number = 1,
                  .kind = ControlKind::PageList,
                  .at = {4, 4, 100, 50},
                  .status = "Browsing People"}},
};
QCoro::Task<> ZONED() {
    Window w(zoned);
    w.setStatus(3, "Wednesday, September 30, 2026");
    while (co_await w.accept()) {
    }
}
QCoro::Task<> LISTLIKE() {
    Window w(listLike);
    while (co_await w.accept()) {
    }
}
QList<QLabel*> zonesOf(Window* w) {
    QStatusBar* bar = w->widget()->findChild<QStatusBar*>();
    if (!bar) return {};
    QList<QLabel*> out = bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    std::sort(out.begin(), out.end(),
              [](QLabel* a, QLabel* b) { return a->geometry().left() < b->geometry().left(); });
    return out;
}
} // namespace

// A status text longer than its zone ends in "..." inside the zone: the zone keeps its
// width and never runs into the next one; the whole text is its tool tip.
TEST_F(WindowTest, StatusZonesKeepTheirWidthAndElideLongTexts) {
    h.open(ZONED);
    QList<QLabel*> zones = zonesOf(h.w());
    ASSERT_EQ(zones.size(), 4);
    const int width = zones[0]->width();
    const QString text = "Print Full Calendar for Today (All Resources) and a good deal more";
    h.w()->setStatus(1, text);
    h.settle();
    zones = zonesOf(h.w());
    EXPECT_EQ(zones[0]->width(), width);
    for (int i = 0; i + 1 < zones.size(); ++i)
        EXPECT_LE(zones[i]->geometry().right(), zones[i + 1]->geometry().left())
            << "zone " << i + 1 << " runs into zone " << i + 2;
    EXPECT_EQ(h.status(1), text);
    EXPECT_EQ(zones[0]->toolTip(), text);
    // What the zone shows fits it.
    EXPECT_LE(zones[0]->fontMetrics().horizontalAdvance(
                  zones[0]->fontMetrics().elidedText(text, Qt::ElideRight, width)),
              width);
    EXPECT_TRUE(zones[2]->toolTip().isEmpty()) << "the date fits its zone";
    EXPECT_GE(h.w()->widget()->width(), zones.back()->geometry().right());
}

// A window whose controls have status texts has a status bar for them, of the font's
// height, though the window names no status text itself.
TEST_F(WindowTest, AControlsStatusTextHasItsStatusBar) {
    h.open(LISTLIKE);
    QList<QLabel*> zones = zonesOf(h.w());
    ASSERT_EQ(zones.size(), 1);
    h.focus(1);
    EXPECT_EQ(h.status(1), "Browsing People");
    EXPECT_GE(zones[0]->height(), zones[0]->fontMetrics().height());
    EXPECT_GE(zones[0]->width(), zones[0]->fontMetrics().horizontalAdvance("Browsing People"));
}

namespace {
bool rebuildEnabled = true;
std::vector<int> chosen;
WindowDesc menuWindow() {
    return {.name = "MENUS",
            .title = "Menus",
            .at = {-1, -1, 120, 20},
            .controls = {
                {.number = 100, .kind = ControlKind::Menu, .text = "&File"},
                {.number = 101, .kind = ControlKind::Item, .text = "P&rint Setup...", .parent = 100},
                {.number = 102, .kind = ControlKind::Item, .text = "&User Preferences", .parent = 100},
                {.number = 103,
                 .kind = ControlKind::Item,
                 .text = "&Rebuild File Keys",
                 .parent = 100,
                 .flags = rebuildEnabled ? 0u : unsigned(ControlFlag::Disabled)},
            }};
}
QCoro::Task<> MENUS() {
    Window w(menuWindow());
    while (auto e = co_await w.accept())
        if (e.code == EventCode::Accepted) chosen.push_back(e.control);
}
QMenu* openFileMenu(Window* w) {
    auto* bar = w->widget()->findChild<QMenuBar*>();
    QMenu* menu = bar ? bar->actions().value(0)->menu() : nullptr;
    if (!menu) return nullptr;
    bar->setActiveAction(bar->actions().value(0));
    QApplication::processEvents();
    return menu->isVisible() ? menu : nullptr;
}
} // namespace

// Two items marked with the same letter take the highlight in turn, and Enter chooses the
// highlighted one; when only one of them can be chosen, the letter chooses it at once.
TEST_F(WindowTest, ALetterSharedByTwoMenuItemsCyclesBetweenThem) {
    rebuildEnabled = true;
    chosen.clear();
    h.open(MENUS);
    QMenu* menu = openFileMenu(h.w());
    ASSERT_NE(menu, nullptr);
    menu->setActiveAction(nullptr);
    QTest::keyClick(menu, Qt::Key_R);
    ASSERT_NE(menu->activeAction(), nullptr);
    EXPECT_EQ(menu->activeAction()->text(), "P&rint Setup...");
    QTest::keyClick(menu, Qt::Key_R);
    EXPECT_EQ(menu->activeAction()->text(), "&Rebuild File Keys");
    QTest::keyClick(menu, Qt::Key_R);
    EXPECT_EQ(menu->activeAction()->text(), "P&rint Setup...");
    EXPECT_TRUE(chosen.empty());
    QTest::keyClick(menu, Qt::Key_R);
    QTest::keyClick(menu, Qt::Key_Return);
    h.settle();
    EXPECT_EQ(chosen, (std::vector<int>{103}));
    h.closeDown();

    rebuildEnabled = false;
    chosen.clear();
    h.open(MENUS);
    menu = openFileMenu(h.w());
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_R);
    h.settle();
    EXPECT_EQ(chosen, (std::vector<int>{101}));
    EXPECT_FALSE(menu->isVisible());
}

// A box goes centred on the window that asked unless that hides the row it asks about;
// then below the row, or above it when below does not fit on the screen.
TEST(BoxPlacement, CentredUnlessItHidesTheRow) {
    const QRect screen(0, 0, 1000, 800);
    struct Case {
        const char* what;
        QRect owner;
        QSize box;
        QRect keep;
        QPoint expected;
    };
    const QRect owner(300, 200, 400, 400); // centre (500, 400)
    const Case cases[] = {
        {"nothing to keep", owner, {200, 100}, {}, {400, 350}},
        {"row clear of the centre", owner, {200, 100}, QRect(310, 220, 380, 16), {400, 350}},
        {"row under the centre", owner, {200, 100}, QRect(310, 392, 380, 16), {400, 412}},
        {"no room below", QRect(300, 500, 400, 300), {200, 150}, QRect(310, 700, 380, 16),
         {400, 546}},
        {"window off the screen's corner", QRect(-300, -100, 200, 200), {200, 100}, {}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint at = detail::placeBox(c.box, c.owner, c.keep, screen);
        EXPECT_EQ(at, c.expected);
        EXPECT_FALSE(QRect(at, c.box).intersects(c.keep));
        EXPECT_TRUE(screen.contains(QRect(at, c.box)));
    }
}
