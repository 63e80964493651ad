// The calendar options window, driven as a user would: what every period
// turns on and forces, when Print is off, and the report runs it starts.
#include "masterdata_fixture.h"
#include "whole_texts.h"

#include "calendar/calendarmain.h"
#include "calendar/calendaroptions.h"
#include "core/calendarglobals.h"
#include "core/frame/procedures.h"
#include "core/request.h"
#include "runtime/datetime.h"

#include <gtest/gtest.h>

using namespace mdtest;
using namespace vel::calendarmain;

namespace {

const rt::Date kToday = rt::dateOf(3, 10, 2027);

// What a report run saw: its own copy, taken when it started, and the globals
// as they were when it ended.
struct Globals {
    int32_t start = 0, end = 0;
    std::string choice, resource, group;
    int notes = -1;
    bool operator==(const Globals&) const = default;
};
void PrintTo(const Globals& g, std::ostream* os) {
    *os << g.start << "-" << g.end << " " << g.choice << " '" << g.resource << "' '" << g.group
        << "' notes " << g.notes;
}
Globals now() {
    return {Calstart,
            CalEnd,
            std::string(CalResourceChoice.text()),
            std::string(CalResource.text()),
            std::string(CalGroup.text()),
            CalIncludeNotes};
}
std::vector<Globals> runCopies, runEnds;

// A report stand-in: copies the globals as it starts, then waits in a window of
// its own until the test closes it.
QCoro::Task<> fakeReport() {
    Globals mine = now();
    runCopies.push_back(mine);
    WindowDesc d;
    d.name = "FAKEREPORT$WINDOW", d.title = "Fake Report", d.at = {-1, -1, 80, 30};
    Window w(d);
    while (co_await w.accept()) {
    }
    runEnds.push_back(now());
}

class CalendarOptions : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        rt::setFixedClock(kToday, rt::timeOf(9, 0));
        runCopies.clear();
        runEnds.clear();
        for (const auto& r : calendar::periodRules())
            overrideProcedure(std::string(r.report).c_str(), &fakeReport);
    }
    void TearDown() override {
        DataTest::TearDown();
        clearProcedureOverrides();
        rt::setClock({});
    }
    void openWindow() {
        h.open(CALENDARMAIN);
        ASSERT_NE(h.window("Calendar Options"), nullptr);
    }
    Window* options() { return h.window("Calendar Options"); }
    int fakeRuns() {
        int n = 0;
        for (Window* w : Window::all())
            n += w->title() == "Fake Report";
        return n;
    }
    void closeFakeRuns() {
        while (Window* w = h.window("Fake Report")) {
            h.target(w);
            h.closeBox();
        }
        h.target(nullptr);
    }
};

} // namespace

// Opening sets the six globals to their opening values whatever they held, the
// period is "Day" with one copy, and the focus is on the "Day" radio.
TEST_F(CalendarOptions, OpeningValues) {
    Calstart = 5, CalEnd = 6, CalResourceChoice = "Group", CalResource = "R1", CalGroup = "G1";
    CalIncludeNotes = 0;
    openWindow();
    EXPECT_EQ(now(), (Globals{kToday, 0, "All", "", "", 1}));
    EXPECT_EQ(h.choice(PERIOD), 1);
    EXPECT_EQ(h.choice(RESOURCE_CHOICE), 1);
    EXPECT_EQ(h.text(COPIES), "1");
    EXPECT_EQ(h.text(START_ENTRY), "Mar 10,2027");
    EXPECT_EQ(h.focused(), DAY);
    EXPECT_FALSE(h.visible(RESOURCE_BOX));
    EXPECT_FALSE(h.visible(GROUP_BOX));
    EXPECT_FALSE(h.visible(END_BOX));
    EXPECT_FALSE(h.visible(WEEK_PROMPT));
    EXPECT_TRUE(h.visible(START_PROMPT));
    EXPECT_TRUE(h.enabled(PRINT));
}

// Each period radio, chosen with a resource choice already made: the end-date
// box, Include Notes, the three resource radios, the choice it leaves, the label.
TEST_F(CalendarOptions, EveryPeriodSetsTheOtherControls) {
    struct Case {
        int period;
        int before; // resource radio chosen first
        bool end, notes, all, one, group;
        const char* after;
        bool week;
    };
    const Case cases[] = {
        {DAY, ONE, false, true, true, true, true, "One", false},
        {DAY_BY_RESOURCES, ONE, false, true, true, false, true, "All", false},
        {DAY_BY_RESOURCES, GROUP_RADIO, false, true, true, false, true, "Group", false},
        {WEEK, ONE, false, false, true, true, true, "One", true},
        {FLEXIBLE, GROUP_RADIO, true, false, true, true, true, "Group", false},
        {SCAN_GROUP, ALL, false, false, false, false, true, "Group", false},
        {SCAN_RESOURCE, GROUP_RADIO, false, false, false, true, false, "One", true},
    };
    openWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        h.click(DAY); // every radio usable again
        h.click(c.before);
        h.click(c.period);
        EXPECT_EQ(h.visible(END_BOX), c.end);
        EXPECT_EQ(h.visible(END_ENTRY), c.end);
        EXPECT_EQ(h.enabled(NOTES), c.notes);
        EXPECT_EQ(h.enabled(ALL), c.all);
        EXPECT_EQ(h.enabled(ONE), c.one);
        EXPECT_EQ(h.enabled(GROUP_RADIO), c.group);
        EXPECT_EQ(CalResourceChoice.text(), c.after);
        EXPECT_EQ(h.visible(WEEK_PROMPT), c.week);
        EXPECT_EQ(h.visible(START_PROMPT), !c.week);
        // The resource box of the choice, and only that one, shows.
        EXPECT_EQ(h.visible(RESOURCE_ENTRY), std::string(c.after) == "One");
        EXPECT_EQ(h.visible(GROUP_ENTRY), std::string(c.after) == "Group");
    }
}

// "Scan Group" forces "Group" and turns "All" and "One" off; "Day" turns them on
// again and leaves "Group" chosen.
TEST_F(CalendarOptions, DayAfterScanGroupKeepsGroup) {
    openWindow();
    h.click(SCAN_GROUP);
    EXPECT_EQ(h.choice(RESOURCE_CHOICE), 3);
    EXPECT_FALSE(h.enabled(ALL));
    h.click(DAY);
    EXPECT_TRUE(h.enabled(ALL));
    EXPECT_TRUE(h.enabled(ONE));
    EXPECT_EQ(CalResourceChoice.text(), "Group");
    EXPECT_EQ(h.choice(RESOURCE_CHOICE), 3);
}

// Print is off while the choice is incomplete, tested in the window's order.
TEST(CalendarPrintRule, WhenPrintIsOff) {
    using calendar::PrintBlock;
    struct Case {
        const char* period;
        const char* choice;
        const char* resource;
        const char* group;
        rt::Date start, end;
        PrintBlock want;
    };
    const Case cases[] = {
        {"Day", "All", "", "", 100, 0, PrintBlock::None},
        {"Day", "One", "", "", 100, 0, PrintBlock::NoResource},
        {"Day", "One", "R1", "", 100, 0, PrintBlock::None},
        {"Day", "Group", "R1", "", 100, 0, PrintBlock::NoGroup},
        {"Day", "Group", "", "G", 0, 0, PrintBlock::NoStart},
        {"Day", "One", "", "", 0, 0, PrintBlock::NoResource}, // the first that holds
        {"Flexible Period -", "All", "", "", 100, 0, PrintBlock::EndBeforeStart},
        {"Flexible Period -", "All", "", "", 100, 99, PrintBlock::EndBeforeStart},
        {"Flexible Period -", "All", "", "", 100, 100, PrintBlock::None},
        {"Week", "All", "", "", 100, 0, PrintBlock::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calendar::printBlock(c.period, c.choice, c.resource, c.group, c.start, c.end),
                  c.want)
            << c.period << "/" << c.choice << "/" << c.start << "-" << c.end;
}

// The same rule through the window: a flexible period needs an end date on or
// after its start; "One" needs a code typed or picked.
TEST_F(CalendarOptions, PrintFollowsWhatIsTyped) {
    openWindow();
    h.click(FLEXIBLE);
    EXPECT_FALSE(h.enabled(PRINT));
    h.type(END_ENTRY, "3/9/2027");
    EXPECT_EQ(CalEnd, kToday - 1);
    EXPECT_FALSE(h.enabled(PRINT));
    h.type(END_ENTRY, "3/10/2027");
    EXPECT_TRUE(h.enabled(PRINT));
    h.type(START_ENTRY, "");
    EXPECT_EQ(Calstart, 0);
    EXPECT_FALSE(h.enabled(PRINT));
    h.type(START_ENTRY, "3/1/2027");
    h.click(ONE);
    EXPECT_FALSE(h.enabled(PRINT));
    h.type(RESOURCE_ENTRY, "NOSUCH"); // taken as it stands
    EXPECT_EQ(CalResource.text(), "NOSUCH");
    EXPECT_TRUE(h.enabled(PRINT));
    EXPECT_TRUE(h.visible(PRINT));
}

// A period whose report is not there keeps Print visible and off.
TEST_F(CalendarOptions, PrintIsOffWhileTheReportIsMissing) {
    overrideProcedure("DAYPEO", nullptr);
    openWindow();
    EXPECT_TRUE(h.enabled(PRINT));
    h.click(DAY_BY_RESOURCES);
    EXPECT_TRUE(h.visible(PRINT));
    EXPECT_FALSE(h.enabled(PRINT));
    h.click(WEEK);
    EXPECT_TRUE(h.enabled(PRINT));
}

// Three copies start the period's report three times, each a window of its own;
// the options window stays open and usable, and copies go back to 1.
TEST_F(CalendarOptions, CopiesStartTheReportOncePerCopy) {
    openWindow();
    h.click(WEEK);
    h.type(COPIES, "3");
    h.click(PRINT);
    EXPECT_EQ(fakeRuns(), 3);
    ASSERT_NE(options(), nullptr);
    EXPECT_FALSE(h.blocked(options()));
    h.target(options());
    EXPECT_EQ(h.text(COPIES), "1");
    h.target(nullptr);
    closeFakeRuns();
    EXPECT_EQ(runCopies.size(), 3u);
}

// Every choice lands in the globals exactly, and a run keeps the values it
// started with while the window changes them afterwards.
TEST_F(CalendarOptions, RunsKeepTheirOwnCopy) {
    group("SALES");
    openWindow();
    h.click(NOTES); // off, while the period has Include Notes
    h.click(FLEXIBLE);
    h.type(START_ENTRY, "3/1/2027");
    h.type(END_ENTRY, "3/31/2027");
    h.click(GROUP_RADIO);
    h.focus(GROUP_ENTRY); // blank: the group list opens to pick one
    ASSERT_NE(h.window("Browse Group Lists"), nullptr);
    h.click(2);                   // Select the first, SALES
    h.type(GROUP_ENTRY, "sales"); // it exists: no list opens
    EXPECT_EQ(h.window("Browse Group Lists"), nullptr);
    h.type(GROUP_ENTRY, "SALES");
    const Globals printed{rt::dateOf(3, 1, 2027), rt::dateOf(3, 31, 2027), "Group", "", "SALES", 0};
    EXPECT_EQ(now(), printed);
    h.click(PRINT);
    ASSERT_EQ(runCopies.size(), 1u);
    EXPECT_EQ(runCopies[0], printed);

    h.target(options());
    h.click(DAY);
    h.click(ALL);
    h.click(NOTES);
    h.type(START_ENTRY, "4/1/2027");
    h.target(nullptr);
    closeFakeRuns();
    ASSERT_EQ(runEnds.size(), 1u);
    EXPECT_EQ(runEnds[0],
              (Globals{rt::dateOf(4, 1, 2027), rt::dateOf(3, 31, 2027), "All", "", "SALES", 1}));
    EXPECT_EQ(runCopies[0], printed);
}

// A group typed that does not exist opens the group list; a pick replaces it,
// a cancel leaves the focus on the entry, and the focus coming back from the list
// does not open it again.
TEST_F(CalendarOptions, UnknownGroupOpensTheGroupList) {
    group("SALES");
    group("STORES");
    openWindow();
    h.click(GROUP_RADIO);
    // The focus coming to the blank entry looks it up: no group is blank.
    h.focus(GROUP_ENTRY);
    ASSERT_NE(h.window("Browse Group Lists"), nullptr);
    h.press(Qt::Key_Escape);
    EXPECT_EQ(h.window("Browse Group Lists"), nullptr);
    EXPECT_EQ(h.focused(), GROUP_ENTRY);
    h.type(GROUP_ENTRY, "ST");
    ASSERT_NE(h.window("Browse Group Lists"), nullptr);
    h.choose(1, 2); // SALES, STORES
    h.click(2);     // Select
    EXPECT_EQ(h.window("Browse Group Lists"), nullptr);
    EXPECT_EQ(CalGroup.text(), "STORES");
    EXPECT_EQ(h.text(GROUP_ENTRY), "STORES");
    h.type(GROUP_ENTRY, "NONE");
    ASSERT_NE(h.window("Browse Group Lists"), nullptr);
    h.press(Qt::Key_Escape);
    EXPECT_EQ(h.window("Browse Group Lists"), nullptr);
    EXPECT_EQ(h.focused(), GROUP_ENTRY);
    EXPECT_EQ(CalGroup.text(), "NONE");
}

// "..." picks a resource from the resource list.
TEST_F(CalendarOptions, ResourcePickFillsTheEntry) {
    resource("ROOM1");
    resource("VAN");
    openWindow();
    h.click(ONE);
    h.click(RESOURCE_PICK);
    ASSERT_NE(h.window("Browse Resources"), nullptr);
    h.choose(1, 2);
    h.click(2); // Select
    EXPECT_EQ(CalResource.text(), "VAN");
    EXPECT_EQ(h.text(RESOURCE_ENTRY), "VAN");
    EXPECT_TRUE(h.enabled(PRINT));
}

// "Cal" takes the first day from the look-up calendar; Enter in the date entry
// completes it and moves to its "Cal" button.
TEST_F(CalendarOptions, CalAndEnter) {
    openWindow();
    h.click(START_CAL);
    ASSERT_NE(h.window("Look Up Calendar"), nullptr);
    h.click(8); // next month
    h.click(1); // OK
    EXPECT_EQ(Calstart, rt::dateOf(4, 10, 2027));
    EXPECT_EQ(h.text(START_ENTRY), "Apr 10,2027");
    h.click(START_CAL);
    h.click(12); // Cancel
    EXPECT_EQ(Calstart, rt::dateOf(4, 10, 2027));
    EXPECT_EQ(h.focused(), START_ENTRY);
    h.focus(START_ENTRY);
    h.press(QKeyCombination(Qt::ControlModifier, Qt::Key_A).toCombined());
    h.typeKeys(START_ENTRY, "5/2/2027");
    h.press(Qt::Key_Return);
    EXPECT_EQ(Calstart, rt::dateOf(5, 2, 2027));
    EXPECT_EQ(h.focused(), START_CAL);
}

// Enter in the end date completes it and moves on to the next control that takes
// the focus: Include Notes is off for a flexible period, so that is the copies.
TEST_F(CalendarOptions, EnterInTheEndDateMovesOnPastIncludeNotes) {
    openWindow();
    h.click(FLEXIBLE);
    ASSERT_FALSE(h.enabled(NOTES));
    h.focus(END_ENTRY);
    h.typeKeys(END_ENTRY, "3/31/2027");
    h.press(Qt::Key_Return);
    EXPECT_EQ(CalEnd, rt::dateOf(3, 31, 2027));
    EXPECT_EQ(h.text(END_ENTRY), "Mar 31,2027");
    EXPECT_EQ(h.focused(), COPIES);
    EXPECT_TRUE(h.enabled(PRINT));
    h.press(Qt::Key_Return);
    EXPECT_EQ(h.focused(), PRINT);
    // With Print off the focus stays on the copies, never on Close.
    h.click(ONE);
    h.focus(COPIES);
    h.press(Qt::Key_Return);
    EXPECT_EQ(h.focused(), COPIES);
    EXPECT_NE(options(), nullptr);
}

// Every prompt, radio and button shows its whole text, the bold "Week Includes:"
// included.
TEST_F(CalendarOptions, EveryTextShowsWhole) {
    openWindow();
    h.click(WEEK);
    EXPECT_EQ(cutTexts(*options(), PERIOD, START_PROMPT), "");
    h.click(FLEXIBLE);
    EXPECT_EQ(cutTexts(*options(), PERIOD, START_PROMPT), "");
}

// Opening the options again while they are open brings the open window to the
// front: the choices made there stay, globals included.
TEST_F(CalendarOptions, OpeningAgainKeepsTheOpenWindowsChoices) {
    openWindow();
    h.click(FLEXIBLE);
    h.click(GROUP_RADIO);
    h.type(START_ENTRY, "3/1/2027");
    h.type(END_ENTRY, "3/31/2027");
    const Globals chosen = now();
    h.open(CALENDARMAIN);
    int windows = 0;
    for (Window* w : Window::all())
        windows += w->title() == "Calendar Options";
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(now(), chosen);
    h.target(options());
    EXPECT_EQ(h.text(START_ENTRY), "Mar  1,2027");
    EXPECT_EQ(h.choice(RESOURCE_CHOICE), 3);
}
