// Changes of a repeated booking through the real windows: CHANGEREP's three
// scopes on the first, third and last of five weekly dates with each kind of
// change, read back from the files and checked by `twl check` after each case;
// the split-off booking's resources; the conflict checks of each scope; and
// failures at every write, which leave the files as they were.
#include "bookings/save.h"
#include "bookings/windows.h"
#include "bookings_fixture.h"
#include "core/request.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>

using namespace bktest;

namespace {

enum { NAME = 1, INSERT = 5, CHANGE = 8, START = 12, DATE = 19, NOTES = 20, OK = 21, CANCEL = 22 };
enum { JUST_THIS_ONE = 4, ALL = 5, THIS_AND_FUTURE = 6, SCOPE_OK = 7, SCOPE_CANCEL = 8 };
enum { ACCEPT_THIS = 1, SKIP_DATE = 3, STOP_SAVE = 4, CANCEL_ERASE = 5 };
enum { LIST = 1, SELECT = 2 };

int32_t request = 0;
QCoro::Task<> bookingForm() {
    RequestCode = request;
    co_await call(UPDATEACT);
}

const char* const kScopeTitle = "Change Repeated Booking";

// One booking as the files hold it.
struct Stored {
    std::string name, rule, notes;
    int repNumber = 0;
    Date repEnd = 0;
    Strings dates;     // "Jan  5,2026 10:00:04-11:00:00", in DAT:ACTDATES_KEY order
    Strings resources; // in RAC:ACTRESOURCE_KEY order
};

} // namespace

class BookingScopes : public BookingTest {
protected:
    void SetUp() override {
        BookingTest::SetUp();
        client("Acme Ltd");
        resources({"ANNA", "BOB", "CAR", "ROOM1"});
    }
    Window* form() { return h.window("Add or Update Booking"); }
    void on(const char* title) {
        Window* w = h.window(title);
        ASSERT_NE(w, nullptr) << title;
        h.target(w);
    }
    static void emptyBookingFiles() {
        for (FileBlock* f : {&ACTIVITY, &DATES, &RESACT, &CONTROL}) {
            rt::SetFileStart(*f);
            while (rt::Next(*f), rt::errorCode() == 0)
                rt::Delete(*f);
        }
    }
    static Date weekDate(int occurrence) { return d(1, 5) + 7 * (occurrence - 1); }
    // Booking 1: "Course", every Monday Jan 5 to Feb 2 at 10:00-11:00, with
    // `res` and the notes "Weekly course".
    void weeklyBooking(std::vector<const char*> res = {"ANNA", "ROOM1"}, int weeks = 5,
                       const char* rule = "Fixed Weeks") {
        ri::clearBuffer(ACTIVITY);
        ri::clearMemos(ACTIVITY);
        ACT.ACTNUMBER = 1;
        rt::assign(ACT.NAME, "Course");
        rt::assign(ACT.CLIENT, "Acme Ltd");
        rt::assign(ACT.REPEATTYPE, rule);
        ACT.REPNUMBER = int16_t(1);
        ACT.REPEND = weekDate(weeks);
        rt::assign(std::span<char>(reinterpret_cast<char*>(memoBytes(ACT.NOTES).data()),
                                   memoBytes(ACT.NOTES).size()),
                   "Weekly course");
        added(ACTIVITY);
        for (int w = 1; w <= weeks; ++w)
            date(1, weekDate(w), t(10) + 400, t(11));
        for (const char* r : res)
            booked(1, r);
        CON.NUMBER = 1;
        added(CONTROL);
    }
    void date(int32_t act, Date day, Time start, Time end) {
        ri::clearBuffer(DATES);
        DAT.ACTNUMBER = act;
        DAT.DATE = day;
        DAT.TIME = start;
        DAT.ENDTIME = end;
        added(DATES);
    }
    void booked(int32_t act, const char* r) {
        ri::clearBuffer(RESACT);
        RAC.ACTNUMBER = act;
        rt::assign(RAC.RESOURCE, r);
        added(RESACT);
    }
    // Another booking that holds `res` on `day` from `from` to `to` o'clock.
    void other(int32_t act, const char* res, Date day, int from, int to) {
        ri::clearBuffer(ACTIVITY);
        ri::clearMemos(ACTIVITY);
        ACT.ACTNUMBER = act;
        rt::assign(ACT.NAME, "Other");
        rt::assign(ACT.CLIENT, "Acme Ltd");
        rt::assign(ACT.REPEATTYPE, "No Repeats");
        added(ACTIVITY);
        date(act, day, t(from) + 400, t(to));
        booked(act, res);
    }
    // The form opened on occurrence `n` of booking 1, as the bookings browse opens it.
    void openOn(int n, Time start = 0, Time end = 0) {
        ri::clearBuffer(ACTIVITY);
        ACT.ACTNUMBER = 1;
        ri::clearBuffer(DATES);
        DAT.ACTNUMBER = 1;
        DAT.DATE = weekDate(n);
        DAT.TIME = start ? start : t(10) + 400;
        DAT.ENDTIME = end ? end : t(11);
        request = REQUEST_CHANGE;
        h.open(bookingForm);
        ASSERT_NE(form(), nullptr);
        h.target(form());
    }
    void scope(int radio) {
        on(kScopeTitle);
        h.click(radio);
        h.click(SCOPE_OK);
        h.target(form());
    }
    void pick(const char* title, int row) {
        on(title);
        h.choose(LIST, row);
        h.click(SELECT);
        h.target(form());
    }

    static std::string memoText() {
        auto m = memoBytes(ACT.NOTES);
        return std::string(
            rt::clip(std::string_view(reinterpret_cast<const char*>(m.data()), m.size())));
    }
    // Every booking of the files, by number.
    std::map<int32_t, Stored> readBack() {
        std::map<int32_t, Stored> out;
        rt::SetKeyStart(ACTIVITY, ACT_t::ACTNUMBER_KEY);
        while (rt::Next(ACTIVITY), rt::errorCode() == 0) {
            Stored& s = out[ACT.ACTNUMBER()];
            s.name = text(rt::view(ACT.NAME));
            s.rule = text(rt::view(ACT.REPEATTYPE));
            s.notes = memoText();
            s.repNumber = ACT.REPNUMBER();
            s.repEnd = ACT.REPEND();
        }
        rt::SetKeyStart(DATES, DAT_t::ACTDATES_KEY);
        while (rt::Next(DATES), rt::errorCode() == 0)
            out[DAT.ACTNUMBER()].dates.push_back(
                rt::formatPicture("D3", DAT.DATE()).toStdString() + " " +
                rt::formatPicture("T4", DAT.TIME()).toStdString() + "-" +
                rt::formatPicture("T4", DAT.ENDTIME()).toStdString());
        rt::SetKeyStart(RESACT, RAC_t::ACTRESOURCE_KEY);
        while (rt::Next(RESACT), rt::errorCode() == 0)
            out[RAC.ACTNUMBER()].resources.push_back(text(rt::view(RAC.RESOURCE)));
        return out;
    }
    // `twl check` of the booking files: the faults it reports, empty when sound.
    std::string checked() {
        closeMore();
        closeAll();
        std::string faults;
        const std::string twl = std::string(VEL_TEST_BINARY_DIR) + "/tools/twl/twl";
        for (const char* f : {"ACTIVITY", "DATES", "RESACT", "CONTROL"}) {
            const std::string cmd =
                twl + " check " + dir.path().toStdString() + "/" + f + ".TWL >/dev/null 2>&1";
            if (std::system(cmd.c_str()) != 0) faults += std::string(f) + " ";
        }
        openAll();
        openMore();
        return faults;
    }
    // The booking files without CONTROL (which keeps every number taken).
    std::string bookingsDump() {
        std::string out;
        std::istringstream lines(dump());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("C ", 0) != 0) out += line + "\n";
        return out;
    }
    Strings numbers() {
        return all(CONTROL, CON_t::NUMBER_KEY, [] { return std::to_string(CON.NUMBER()); });
    }
};

namespace {

enum class Change { Time, DateAndNotes, Resource, Notes };
const char* changeName(Change c) {
    switch (c) {
    case Change::Time:
        return "time";
    case Change::DateAndNotes:
        return "date and notes";
    case Change::Resource:
        return "resource";
    case Change::Notes:
        return "notes";
    }
    return "";
}

struct ScopeCase {
    int radio; // JUST_THIS_ONE, ALL, THIS_AND_FUTURE
    int on;    // the occurrence the form is opened on, 1 to 5
    Change change;
    // The occurrences each booking holds afterwards, "*" marking those that
    // took the change of date or times; "-": the booking is gone; "": there
    // is no split-off booking.
    const char* own;
    const char* split;
};

// Booking 1 keeps `own`, booking 2 (the next number of CONTROL) is split off.
const ScopeCase kScopeCases[] = {
    // All: every date takes a change of the times; a date change moves only the date edited.
    {ALL, 1, Change::Time, "1* 2* 3* 4* 5*", ""},
    {ALL, 3, Change::Time, "1* 2* 3* 4* 5*", ""},
    {ALL, 5, Change::Time, "1* 2* 3* 4* 5*", ""},
    {ALL, 1, Change::DateAndNotes, "1* 2 3 4 5", ""},
    {ALL, 3, Change::DateAndNotes, "1 2 3* 4 5", ""},
    {ALL, 5, Change::DateAndNotes, "1 2 3 4 5*", ""},
    {ALL, 1, Change::Resource, "1 2 3 4 5", ""},
    {ALL, 3, Change::Resource, "1 2 3 4 5", ""},
    {ALL, 5, Change::Resource, "1 2 3 4 5", ""},
    {ALL, 1, Change::Notes, "1 2 3 4 5", ""},
    {ALL, 3, Change::Notes, "1 2 3 4 5", ""},
    {ALL, 5, Change::Notes, "1 2 3 4 5", ""},
    // Just This One: the edited date becomes "*Course", "No Repeats".
    {JUST_THIS_ONE, 1, Change::Time, "2 3 4 5", "1*"},
    {JUST_THIS_ONE, 3, Change::Time, "1 2 4 5", "3*"},
    {JUST_THIS_ONE, 5, Change::Time, "1 2 3 4", "5*"},
    {JUST_THIS_ONE, 1, Change::DateAndNotes, "2 3 4 5", "1*"},
    {JUST_THIS_ONE, 3, Change::DateAndNotes, "1 2 4 5", "3*"},
    {JUST_THIS_ONE, 5, Change::DateAndNotes, "1 2 3 4", "5*"},
    {JUST_THIS_ONE, 1, Change::Resource, "2 3 4 5", "1"},
    {JUST_THIS_ONE, 3, Change::Resource, "1 2 4 5", "3"},
    {JUST_THIS_ONE, 5, Change::Resource, "1 2 3 4", "5"},
    {JUST_THIS_ONE, 1, Change::Notes, "2 3 4 5", "1"},
    {JUST_THIS_ONE, 3, Change::Notes, "1 2 4 5", "3"},
    {JUST_THIS_ONE, 5, Change::Notes, "1 2 3 4", "5"},
    // This One and Future: the edited date and the later ones are split off
    // ("Irregular Dates" both); from the first date the emptied booking goes.
    {THIS_AND_FUTURE, 1, Change::Time, "-", "1* 2* 3* 4* 5*"},
    {THIS_AND_FUTURE, 3, Change::Time, "1 2", "3* 4* 5*"},
    {THIS_AND_FUTURE, 5, Change::Time, "1 2 3 4", "5*"},
    {THIS_AND_FUTURE, 1, Change::DateAndNotes, "-", "1* 2 3 4 5"},
    {THIS_AND_FUTURE, 3, Change::DateAndNotes, "1 2", "3* 4 5"},
    {THIS_AND_FUTURE, 5, Change::DateAndNotes, "1 2 3 4", "5*"},
    {THIS_AND_FUTURE, 1, Change::Resource, "-", "1 2 3 4 5"},
    {THIS_AND_FUTURE, 3, Change::Resource, "1 2", "3 4 5"},
    {THIS_AND_FUTURE, 5, Change::Resource, "1 2 3 4", "5"},
    {THIS_AND_FUTURE, 1, Change::Notes, "-", "1 2 3 4 5"},
    {THIS_AND_FUTURE, 3, Change::Notes, "1 2", "3 4 5"},
    {THIS_AND_FUTURE, 5, Change::Notes, "1 2 3 4", "5"},
};

// The dates of "1 2* 3": each occurrence at 10:00-11:00 on its Monday; a
// marked one at 12:00-13:00 (time change) or on the Tuesday (date change).
Strings expectedDates(const char* occurrences, Change change) {
    Strings out;
    std::istringstream in(occurrences);
    for (std::string item; in >> item;) {
        const bool marked = item.back() == '*';
        const int n = std::stoi(item);
        Date day = d(1, 5) + 7 * (n - 1);
        Time start = t(10) + 400, end = t(11);
        if (marked && change == Change::Time) start = t(12) + 400, end = t(13);
        if (marked && change == Change::DateAndNotes) day += 1;
        out.push_back(rt::formatPicture("D3", day).toStdString() + " " +
                      rt::formatPicture("T4", start).toStdString() + "-" +
                      rt::formatPicture("T4", end).toStdString());
    }
    return out;
}

} // namespace

// Each scope on the first, third and last of five weekly dates, with each
// kind of change: the split-off booking "*Course" holds exactly the dates the
// scope reaches, with the edited resources and notes; the booking keeps the
// rest as it was; the files check clean after every case.
TEST_F(BookingScopes, EveryScopeOnFirstThirdAndLastDateWithEachChange) {
    for (const ScopeCase& c : kScopeCases) {
        SCOPED_TRACE(std::string(c.radio == ALL             ? "All"
                                 : c.radio == JUST_THIS_ONE ? "Just This One"
                                                            : "This One and Future") +
                     " on " + std::to_string(c.on) + ", " + changeName(c.change));
        emptyBookingFiles();
        weeklyBooking();
        openOn(c.on);
        switch (c.change) {
        case Change::Time:
            h.type(START, "12:00PM");
            break;
        case Change::DateAndNotes:
            h.type(DATE, rt::formatPicture("D3", weekDate(c.on) + 1));
            h.type(NOTES, "Moved");
            break;
        case Change::Resource:
            h.click(INSERT);
            pick("Browse Resources - Multiple Select", 2); // BOB
            break;
        case Change::Notes:
            h.type(NOTES, "Moved");
            break;
        }
        h.click(OK);
        scope(c.radio);
        ASSERT_EQ(form(), nullptr)
            << (h.messages.empty() ? std::string() : h.messages.back().text.toStdString());

        const bool notesChanged = c.change == Change::DateAndNotes || c.change == Change::Notes;
        const Strings oldResources{"ANNA", "ROOM1"}, newResources{"ANNA", "BOB", "ROOM1"};
        std::map<int32_t, Stored> got = readBack();
        const bool ownGone = std::string(c.own) == "-";
        const bool split = *c.split != 0;
        EXPECT_EQ(got.size(), (ownGone ? 0u : 1u) + (split ? 1u : 0u));
        if (!ownGone) {
            const Stored& own = got[1];
            EXPECT_EQ(own.name, "Course");
            EXPECT_EQ(own.dates, expectedDates(c.own, c.change));
            if (c.radio == ALL) {
                EXPECT_EQ(own.rule, "Fixed Weeks");
                EXPECT_EQ(own.repEnd, weekDate(5));
                EXPECT_EQ(own.notes, notesChanged ? "Moved" : "Weekly course");
                EXPECT_EQ(own.resources,
                          c.change == Change::Resource ? newResources : oldResources);
            } else {
                // As read, but a booking that lost its later dates repeats irregularly.
                EXPECT_EQ(own.rule, c.radio == JUST_THIS_ONE ? "Fixed Weeks" : "Irregular Dates");
                EXPECT_EQ(own.repEnd, c.radio == JUST_THIS_ONE ? weekDate(5) : 0);
                EXPECT_EQ(own.repNumber, c.radio == JUST_THIS_ONE ? 1 : 0);
                EXPECT_EQ(own.notes, "Weekly course");
                EXPECT_EQ(own.resources, oldResources);
            }
        }
        if (split) {
            ASSERT_EQ(got.count(2), 1u);
            const Stored& s = got[2];
            EXPECT_EQ(s.name, "*Course");
            EXPECT_EQ(s.rule, c.radio == JUST_THIS_ONE ? "No Repeats" : "Irregular Dates");
            EXPECT_EQ(s.repEnd, 0);
            EXPECT_EQ(s.repNumber, 0);
            EXPECT_EQ(s.notes, notesChanged ? "Moved" : "Weekly course");
            EXPECT_EQ(s.dates, expectedDates(c.split, c.change));
            EXPECT_EQ(s.resources, c.change == Change::Resource ? newResources : oldResources);
            EXPECT_EQ(numbers(), (Strings{"1", "2"})); // its own number from CONTROL
        } else {
            EXPECT_EQ(numbers(), Strings{"1"});
        }
        EXPECT_EQ(checked(), "");
        h.messages.clear();
    }
}

// A change of the date alone moves that date and asks no scope.
TEST_F(BookingScopes, ADateChangeAloneAsksNoScope) {
    weeklyBooking();
    openOn(3);
    h.type(DATE, rt::formatPicture("D3", weekDate(3) + 1));
    h.click(OK);
    EXPECT_EQ(h.window(kScopeTitle), nullptr);
    EXPECT_EQ(form(), nullptr);
    EXPECT_EQ(readBack()[1].dates, expectedDates("1 2 3* 4 5", Change::DateAndNotes));
}

// Cancel (or the close box) in CHANGEREP: nothing is saved, the form stays
// with what was typed.
TEST_F(BookingScopes, CancelledScopeChangesNothing) {
    weeklyBooking();
    const std::string before = dump();
    openOn(2);
    h.type(START, "12:00PM");
    h.click(OK);
    on(kScopeTitle);
    EXPECT_EQ(h.text(JUST_THIS_ONE), "Just This One");
    EXPECT_EQ(h.status(1), "Scope of Repeat Changes");
    h.click(SCOPE_CANCEL);
    h.target(form());
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(h.focused(), NAME);
    EXPECT_EQ(h.text(START), "12:00PM");
    EXPECT_EQ(dump(), before);
    h.click(OK); // the close box cancels too
    on(kScopeTitle);
    h.closeBox();
    h.target(form());
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(dump(), before);
    h.answer(Button::Yes);
    h.click(CANCEL);
}

// A split of a booking with three resources: the split-off booking gets the
// three edited ones, the booking keeps the three it had.
TEST_F(BookingScopes, ASplitTakesTheEditedResourcesTheBookingKeepsItsOwn) {
    weeklyBooking({"ANNA", "BOB", "ROOM1"});
    openOn(3);
    h.choose(4, 2); // BOB in the form's resource list
    h.click(CHANGE);
    pick("Browse Resources", 3); // CAR
    h.click(OK);
    scope(JUST_THIS_ONE);
    ASSERT_EQ(form(), nullptr);
    std::map<int32_t, Stored> got = readBack();
    EXPECT_EQ(got[1].resources, (Strings{"ANNA", "BOB", "ROOM1"}));
    EXPECT_EQ(got[2].resources, (Strings{"ANNA", "CAR", "ROOM1"}));
    EXPECT_EQ(got[1].dates, expectedDates("1 2 4 5", Change::Notes));
    EXPECT_EQ(got[2].dates, expectedDates("3", Change::Notes));
    EXPECT_EQ(checked(), "");
}

// "All" with only the resources changed checks every date: a new resource
// booked elsewhere on one of them is reported, not double-booked silently.
TEST_F(BookingScopes, AllChecksEveryDateWhenOnlyTheResourcesChanged) {
    weeklyBooking();
    other(9, "BOB", weekDate(4), 10, 12);
    openOn(1);
    h.click(INSERT);
    pick("Browse Resources - Multiple Select", 2); // BOB
    const std::string before = dump();
    h.click(OK);
    scope(ALL);
    on("Booking Conflict");
    EXPECT_EQ(h.text(8), "Other");
    h.click(CANCEL_ERASE);
    h.target(form());
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(dump(), before);
    h.click(OK);
    scope(ALL);
    on("Booking Conflict");
    h.click(ACCEPT_THIS);
    EXPECT_EQ(form(), nullptr);
    EXPECT_EQ(readBack()[1].resources, (Strings{"ANNA", "BOB", "ROOM1"}));
}

// A date skipped, or reached after "Stop, Save Accepted", stays exactly as it
// was: under the booking's own number with its own times, never half changed.
TEST_F(BookingScopes, SkippedAndStoppedDatesStayAsTheyWere) {
    struct Case {
        int scopeRadio, on, decision;
        const char *own, *split;
    };
    const Case cases[] = {
        {THIS_AND_FUTURE, 2, SKIP_DATE, "1 4", "2* 3* 5*"},
        {THIS_AND_FUTURE, 2, STOP_SAVE, "1 4 5", "2* 3*"},
        {THIS_AND_FUTURE, 4, SKIP_DATE, "1 2 3 4", "5*"}, // the edited date itself
        {ALL, 2, SKIP_DATE, "1* 2* 3* 4 5*", ""},
        {ALL, 4, SKIP_DATE, "1* 2* 3* 4 5*", ""}, // the edited date keeps its time
        {ALL, 2, STOP_SAVE, "1* 2* 3* 4 5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scopeRadio) + " on " + std::to_string(c.on) + " decision " +
                     std::to_string(c.decision));
        emptyBookingFiles();
        weeklyBooking();
        other(9, "ROOM1", weekDate(4), 12, 14); // clashes with 12:00-13:00 on the 4th date
        openOn(c.on);
        h.type(START, "12:00PM");
        h.click(OK);
        scope(c.scopeRadio);
        on("Booking Conflict");
        EXPECT_TRUE(h.enabled(SKIP_DATE)); // loop mode
        h.click(c.decision);
        ASSERT_EQ(form(), nullptr);
        // The new number follows the highest one used: the other booking's 9.
        std::map<int32_t, Stored> got = readBack();
        EXPECT_EQ(got[1].dates, expectedDates(c.own, Change::Time));
        if (*c.split)
            EXPECT_EQ(got[10].dates, expectedDates(c.split, Change::Time));
        else
            EXPECT_EQ(got.count(10), 0u);
        EXPECT_EQ(checked(), "");
    }
}

// "Cancel, Erase Accepted" in the loop of "This One and Future": nothing is
// written, the form is back as before the OK; the number taken stays used.
TEST_F(BookingScopes, CancelEraseInTheFutureLoopAbandonsTheOk) {
    weeklyBooking();
    other(9, "ROOM1", weekDate(4), 12, 14);
    const std::string before = bookingsDump();
    openOn(2);
    h.type(START, "12:00PM");
    h.click(OK);
    scope(THIS_AND_FUTURE);
    on("Booking Conflict");
    h.click(CANCEL_ERASE);
    h.target(form());
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(h.focused(), START);
    EXPECT_EQ(bookingsDump(), before);
    EXPECT_EQ(numbers(), (Strings{"1", "10"})); // after the other booking's 9
    h.click(OK);                                // the same change again: a fresh number, saved
    scope(THIS_AND_FUTURE);
    on("Booking Conflict");
    h.click(ACCEPT_THIS);
    EXPECT_EQ(form(), nullptr);
    std::map<int32_t, Stored> got = readBack();
    EXPECT_EQ(got.count(10), 0u); // nothing was ever stored under the abandoned number
    EXPECT_EQ(got[11].dates, expectedDates("2* 3* 4* 5*", Change::Time));
    EXPECT_EQ(got[1].dates, expectedDates("1", Change::Time));
}

// Irregular dates: the scope asks whether the new times are for every date
// (All) or the later ones (This One and Future); No keeps theirs.
TEST_F(BookingScopes, IrregularDatesAskAboutTheTimes) {
    struct Case {
        int scopeRadio;
        int answer;
        const char *question, *own, *split;
    };
    const Case cases[] = {
        {ALL, Button::Yes, "for all occurrences.", "1* 2* 3* 4* 5*", ""},
        {ALL, Button::No, "for all occurrences.", "1 2* 3 4 5", ""},
        {THIS_AND_FUTURE, Button::Yes, "for the future occurrences.", "1", "2* 3* 4* 5*"},
        {THIS_AND_FUTURE, Button::No, "for the future occurrences.", "1", "2* 3 4 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question + std::to_string(c.answer));
        emptyBookingFiles();
        weeklyBooking({"ANNA", "ROOM1"}, 5, "Irregular Dates");
        openOn(2);
        h.type(START, "12:00PM");
        h.messages.clear();
        h.answer(c.answer);
        h.click(OK);
        scope(c.scopeRadio);
        ASSERT_EQ(h.messages.size(), 1u);
        EXPECT_EQ(h.messages[0].text.toStdString(),
                  std::string("Do you want to use 12:00PM and 01:00PM as start and end ") +
                      c.question);
        EXPECT_EQ(h.messages[0].defaultButton, Button::Yes);
        ASSERT_EQ(form(), nullptr);
        std::map<int32_t, Stored> got = readBack();
        EXPECT_EQ(got[1].dates, expectedDates(c.own, Change::Time));
        if (*c.split) {
            EXPECT_EQ(got[2].dates, expectedDates(c.split, Change::Time));
        }
    }
}

// The split-off booking cannot be added: the engine's message, the OK is
// abandoned as after "Cancel, Erase Accepted", and nothing is stored under a
// number without its booking; the next OK takes a new number and saves.
TEST_F(BookingScopes, AFailedAddOfTheSplitOffBookingAbandonsTheOk) {
    weeklyBooking();
    const std::string before = bookingsDump();
    openOn(3);
    h.type(START, "12:00PM");
    // Writes: the number into CONTROL, the booking's PUT, the split-off's ADD.
    ri::testing::failWriteAfter(2);
    h.click(OK);
    scope(JUST_THIS_ONE);
    ASSERT_NE(form(), nullptr);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].title, "Record Insert Error");
    EXPECT_TRUE(h.messages[0].text.contains(QString::fromStdString(rt::errorTextFor(5))))
        << h.messages[0].text.toStdString();
    EXPECT_EQ(h.focused(), START);
    EXPECT_EQ(bookingsDump(), before);
    EXPECT_EQ(numbers(), (Strings{"1", "2"}));
    ri::testing::failWriteAfter(-1);
    h.click(OK);
    scope(JUST_THIS_ONE);
    ASSERT_EQ(form(), nullptr);
    std::map<int32_t, Stored> got = readBack();
    EXPECT_EQ(got.count(2), 0u);
    EXPECT_EQ(got[1].dates, expectedDates("1 2 4 5", Change::Time));
    EXPECT_EQ(got[3].dates, expectedDates("3*", Change::Time));
    EXPECT_EQ(checked(), "");
}

// A failing write at each step of a split leaves all three files as they
// were (CONTROL keeps each number taken).
TEST_F(BookingScopes, AFailedWriteAtEachStepOfASplitWritesNothing) {
    weeklyBooking();
    const std::string before = bookingsDump();
    openOn(3);
    h.type(START, "12:00PM");
    h.type(NOTES, "Moved");
    // The number; PUT, ADD of the split-off; 5 DATES deleted, 5 added; 2
    // RESACT deleted, 4 added.
    const int writes = 1 + 2 + 10 + 6;
    for (int step = 0; step < writes; ++step) {
        SCOPED_TRACE(step);
        h.messages.clear();
        ri::testing::failWriteAfter(step);
        h.click(OK);
        scope(THIS_AND_FUTURE);
        ASSERT_NE(form(), nullptr);
        ASSERT_EQ(h.messages.size(), 1u);
        EXPECT_EQ(bookingsDump(), before);
    }
    ri::testing::failWriteAfter(-1);
    h.click(OK);
    scope(THIS_AND_FUTURE);
    ASSERT_EQ(form(), nullptr);
    std::map<int32_t, Stored> got = readBack();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].dates, expectedDates("1 2", Change::Time));
    const int32_t split = got.rbegin()->first;
    EXPECT_EQ(got[split].dates, expectedDates("3* 4* 5*", Change::Time));
    EXPECT_EQ(got[split].notes, "Moved");
    EXPECT_EQ(checked(), "");
}
