// The booking form through real events, on real engine files: a new weekly
// booking with two resources read back from the files, conflicts and their
// decisions, changes, the close check, bad input, and saves that fail at
// every write.
#include "bookings/save.h"
#include "bookings/windows.h"
#include "bookings_fixture.h"
#include "core/request.h"

#include <gtest/gtest.h>

using namespace bktest;

namespace {

enum {
    NAME = 1,
    RESOURCE_LIST = 4,
    INSERT = 5,
    ADD_GROUP = 6,
    DELETE_GROUP = 7,
    CHANGE = 8,
    DELETE = 9,
    CLIENT_FIELD = 10,
    CLIENT_LOOKUP = 11,
    START = 12,
    DURATION = 13,
    END = 14,
    REPEAT = 17,
    DATE = 19,
    NOTES = 20,
    OK = 21,
    CANCEL = 22,
    SINGLE = 29,
    SUMMARY = 30,
    STATUS = 33,
};
enum { FIXED_WEEKS = 5 };                        // REPEATACT
enum { RW_NUMBER = 2, RW_UNTIL = 5, RW_OK = 7 }; // REPWINDOW
enum { LIST = 1, SELECT = 2 };                   // the browses
enum { ACCEPT_THIS = 1, ACCEPT_ALL = 2, SKIP_DATE = 3, STOP_SAVE = 4, CANCEL_ERASE = 5 };
enum { SCOPE_ALL = 5, SCOPE_OK = 7 }; // CHANGEREP

int32_t request = 0;
int32_t answered = -1;
QCoro::Task<> bookingForm() {
    RequestCode = request;
    co_await call(UPDATEACT);
    answered = ResponseCode;
}

} // namespace

class BookingForm : public BookingTest {
protected:
    void SetUp() override {
        BookingTest::SetUp();
        answered = -1;
        client("Acme Ltd");
        client("Baker & Sons");
        resources({"ANNA", "BOB", "ROOM1"});
        group("SALES");
        member("SALES", "ANNA");
        member("SALES", "BOB");
    }
    Window* form() { return h.window("Add or Update Booking"); }
    void openAdd() {
        request = REQUEST_INSERT;
        h.open(bookingForm);
        ASSERT_NE(form(), nullptr);
        h.target(form());
    }
    // Change: the booking's number and the chosen occurrence in the buffers, as
    // the bookings browse leaves them.
    void openChange(int32_t act, Occurrence chosen) {
        ri::clearBuffer(ACTIVITY);
        ACT.ACTNUMBER = act;
        ri::clearBuffer(DATES);
        DAT.ACTNUMBER = chosen.act;
        DAT.DATE = chosen.date;
        DAT.TIME = chosen.start;
        DAT.ENDTIME = chosen.end;
        request = REQUEST_CHANGE;
        h.open(bookingForm);
        ASSERT_NE(form(), nullptr);
        h.target(form());
    }
    void pick(const char* title, std::vector<int> rows) {
        Window* w = h.window(title);
        ASSERT_NE(w, nullptr) << title;
        h.target(w);
        if (rows.size() > 1)
            h.mark(LIST, rows);
        else
            h.choose(LIST, rows[0]);
        h.click(SELECT);
        h.target(form());
    }
    // Client, name, resources and a date: what OK needs. Leaving the name for
    // the client field, whose name is no client's yet, opens the client list.
    void fill(const char* name, int clientRow, std::vector<int> resourceRows, const char* date) {
        h.type(NAME, name);
        pick("Browse Clients", {clientRow});
        h.click(INSERT);
        pick("Browse Resources - Multiple Select", resourceRows);
        h.type(DATE, date);
    }
    void weekly(const char* until) {
        h.click(REPEAT);
        h.target(h.window("Booking Repeats"));
        h.click(FIXED_WEEKS);
        h.target(h.window("Repeat Booking (Fixed Periods)"));
        h.type(RW_NUMBER, "1");
        h.type(RW_UNTIL, until);
        h.click(RW_OK);
        h.target(form());
    }
    // A stored booking of one date with its resources.
    void stored(int32_t act, const char* name, Date date, Time start, Time end,
                std::vector<const char*> res, const char* rule = "No Repeats") {
        ri::clearBuffer(ACTIVITY);
        ri::clearMemos(ACTIVITY);
        ACT.ACTNUMBER = act;
        rt::assign(ACT.NAME, name);
        rt::assign(ACT.CLIENT, "Acme Ltd");
        rt::assign(ACT.REPEATTYPE, rule);
        added(ACTIVITY);
        storedDate(act, date, start, end);
        for (const char* r : res) {
            ri::clearBuffer(RESACT);
            RAC.ACTNUMBER = act;
            rt::assign(RAC.RESOURCE, r);
            added(RESACT);
        }
        CON.NUMBER = act;
        added(CONTROL);
    }
    void storedDate(int32_t act, Date date, Time start, Time end) {
        ri::clearBuffer(DATES);
        DAT.ACTNUMBER = act;
        DAT.DATE = date;
        DAT.TIME = start;
        DAT.ENDTIME = end;
        added(DATES);
    }
    void on(const char* title) {
        Window* w = h.window(title);
        ASSERT_NE(w, nullptr) << title;
        h.target(w);
    }
};

// The main path: a weekly booking with two resources, read back from the files.
TEST_F(BookingForm, AddAWeeklyBookingWithTwoResources) {
    openAdd();
    EXPECT_EQ(h.text(STATUS), "Record will be Added");
    EXPECT_EQ(h.text(SINGLE), "SINGLE");
    EXPECT_FALSE(h.enabled(OK));
    EXPECT_FALSE(h.enabled(REPEAT));
    fill("Staff meeting", 1, {1, 3}, "Jan 5,2026");
    h.type(START, "10:00AM");
    EXPECT_EQ(h.text(END), "10:30AM"); // the default length
    EXPECT_EQ(h.text(DURATION), "00:30");
    h.type(NOTES, "Bring the figures");
    EXPECT_EQ(h.rows(RESOURCE_LIST), 2);
    EXPECT_TRUE(h.enabled(REPEAT));
    EXPECT_TRUE(h.enabled(OK));
    weekly("Jan 26,2026");
    EXPECT_EQ(h.text(SINGLE), "REPEATED");
    EXPECT_TRUE(h.text(SUMMARY).startsWith("Every 1 Weeks Until Jan 26,2026"))
        << h.text(SUMMARY).toStdString();
    h.click(OK);
    EXPECT_EQ(form(), nullptr);
    EXPECT_EQ(answered, RESPONSE_COMPLETED);

    reopenAll();
    EXPECT_EQ(bookings(), (Strings{"1:Acme Ltd/"}));
    ri::clearBuffer(ACTIVITY);
    ACT.ACTNUMBER = 1;
    find(ACTIVITY, ACT_t::ACTNUMBER_KEY);
    EXPECT_EQ(text(rt::view(ACT.NAME)), "Staff meeting");
    EXPECT_EQ(text(rt::view(ACT.REPEATTYPE)), "Fixed Weeks");
    EXPECT_EQ(ACT.REPEND(), d(1, 26));
    EXPECT_EQ(text(std::string_view(reinterpret_cast<const char*>(memoBytes(ACT.NOTES).data()),
                                    memoBytes(ACT.NOTES).size())),
              "Bring the figures");
    EXPECT_EQ(datesOfBooking(1),
              (Strings{"Jan  5,2026 10:00:04-10:30:00", "Jan 12,2026 10:00:04-10:30:00",
                       "Jan 19,2026 10:00:04-10:30:00", "Jan 26,2026 10:00:04-10:30:00"}));
    EXPECT_EQ(booked(), (Strings{"1:ANNA", "1:ROOM1"}));
    EXPECT_EQ(all(CONTROL, CON_t::NUMBER_KEY, [] { return std::to_string(CON.NUMBER()); }),
              (Strings{"1"}));
}

// OK stays off until the booking has a name, a client, a date, times and a resource.
TEST_F(BookingForm, OkNeedsEveryPart) {
    openAdd();
    h.type(NAME, "Review");
    on("Browse Clients"); // the client field was entered: its list opens
    h.click(6);           // Close: no client
    h.target(form());
    EXPECT_FALSE(h.enabled(OK));
    h.click(CLIENT_LOOKUP);
    pick("Browse Clients", {1});
    EXPECT_FALSE(h.enabled(OK));
    h.click(INSERT);
    pick("Browse Resources - Multiple Select", {2});
    EXPECT_FALSE(h.enabled(OK));     // no date yet
    EXPECT_FALSE(h.enabled(REPEAT)); // no repeats from day 0
    h.type(DATE, "Jan 5,2026");
    EXPECT_TRUE(h.enabled(OK));
    EXPECT_TRUE(h.enabled(REPEAT));
    h.type(NAME, "");
    EXPECT_FALSE(h.enabled(OK));
    h.type(NAME, "Review");
    h.click(DELETE);
    EXPECT_FALSE(h.enabled(OK));
    h.answer(Button::Yes);
    h.click(CANCEL);
}

// Choosing 10:00 stores 10:00:04; the end follows the length, the length the end.
TEST_F(BookingForm, StartDurationAndEnd) {
    stored(1, "Review", d(1, 5), t(10) + 400, t(10, 30), {"ANNA"});
    openChange(1, {1, d(1, 5), t(10) + 400, t(10, 30)});
    EXPECT_EQ(h.text(STATUS), "Record will be Changed");
    EXPECT_EQ(h.text(DURATION), "00:30");
    h.type(START, "12:00PM");
    EXPECT_EQ(h.text(END), "12:30PM");
    h.choose(DURATION, "01:30");
    EXPECT_EQ(h.text(END), "01:30PM");
    h.type(END, "1:45PM");
    EXPECT_EQ(h.text(DURATION), "01:45");
    h.type(END, "11:00AM"); // before the start
    h.click(OK);
    ASSERT_FALSE(h.messages.empty());
    EXPECT_EQ(h.messages.back().text, "End time must be later than Start time");
    EXPECT_EQ(h.focused(), END);
    EXPECT_NE(form(), nullptr);
    EXPECT_EQ(datesOfBooking(1), (Strings{"Jan  5,2026 10:00:04-10:30:00"}));
    h.click(OK);
    EXPECT_EQ(form(), nullptr);
    EXPECT_EQ(datesOfBooking(1), (Strings{"Jan  5,2026 12:00:04-12:30:00"}));
}

// Bad input: a wrong date and a wrong time are refused at the field; nothing saved.
TEST_F(BookingForm, BadInputIsRefusedAtTheField) {
    openAdd();
    fill("Review", 1, {1}, "Feb 30,2026");
    EXPECT_GT(h.beeps(), 0);
    EXPECT_EQ(h.text(DATE), "");
    h.type(DATE, "Jan 5,1700");
    EXPECT_EQ(h.text(DATE), "");
    h.type(START, "25:00");
    EXPECT_EQ(h.text(START), "12:00PM"); // the default start stays
    h.type(DATE, "Jan 5,2026");
    h.type(START, "11:45PM");
    h.choose(DURATION, "01:00");
    h.click(OK);
    ASSERT_FALSE(h.messages.empty());
    EXPECT_EQ(h.messages.back().text, "The booking must end by midnight.");
    EXPECT_EQ(dates(), Strings{});
    h.answer(Button::Yes);
    h.click(CANCEL);
}

// A new booking's date that clashes: each decision of the conflict window.
TEST_F(BookingForm, ConflictsOfANewBookingEachDecision) {
    struct Case {
        int button;
        Strings saved; // dates of the new booking once saved
        bool open;     // the form stays open
    };
    const Case cases[] = {
        {ACCEPT_THIS, {"Jan  5", "Jan 12", "Jan 19", "Jan 26"}, false},
        {ACCEPT_ALL, {"Jan  5", "Jan 12", "Jan 19", "Jan 26"}, false},
        {SKIP_DATE, {"Jan  5", "Jan 19", "Jan 26"}, false},
        {STOP_SAVE, {"Jan  5"}, false},
        {CANCEL_ERASE, {}, true},
    };
    int32_t act = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        for (FileBlock* f : {&ACTIVITY, &DATES, &RESACT}) { // the last case's bookings go
            rt::SetFileStart(*f);
            while (rt::Next(*f), rt::errorCode() == 0)
                rt::Delete(*f);
        }
        stored(act, "Course", d(1, 12), t(9) + 400, t(11), {"ROOM1"});
        storedDate(act, d(1, 19), t(9) + 400, t(11));
        openAdd();
        fill("Meeting", 1, {3}, "Jan 5,2026");
        h.type(START, "10:00AM");
        weekly("Jan 26,2026");
        h.click(OK);
        on("Booking Conflict");
        EXPECT_TRUE(h.enabled(SKIP_DATE)); // loop mode
        h.click(c.button);
        while (h.window("Booking Conflict")) { // the clash on the 19th, when still checked
            on("Booking Conflict");
            h.click(ACCEPT_THIS);
        }
        h.target(form());
        EXPECT_EQ(h.window("Booking Conflict"), nullptr);
        EXPECT_EQ(form() != nullptr, c.open);
        const int32_t mine = act + 1;
        Strings got;
        for (const std::string& s : datesOfBooking(mine))
            got.push_back(s.substr(0, 6));
        EXPECT_EQ(got, c.saved);
        if (c.open) {
            h.target(form());
            EXPECT_EQ(h.focused(), START);
            h.answer(Button::Yes);
            h.click(CANCEL);
        }
        act += 2;
    }
}

// Every date skipped: nothing is saved and the user is told so.
TEST_F(BookingForm, AllDatesSkippedSavesNothing) {
    stored(1, "Course", d(1, 5), t(9) + 400, t(11), {"ROOM1"});
    openAdd();
    fill("Meeting", 1, {3}, "Jan 5,2026");
    h.type(START, "10:00AM");
    h.click(OK);
    on("Booking Conflict");
    EXPECT_TRUE(h.enabled(SKIP_DATE)); // a new booking is checked in loop mode
    h.click(SKIP_DATE);
    h.target(form());
    ASSERT_FALSE(h.messages.empty());
    EXPECT_EQ(h.messages.back().text,
              "Every date of this booking was skipped, so nothing was saved. Change the dates or "
              "the resources, or press Cancel.");
    EXPECT_NE(form(), nullptr);
    EXPECT_EQ(datesOfBooking(2), Strings{});
    EXPECT_EQ(bookings(), (Strings{"1:Acme Ltd/"}));
    h.answer(Button::Yes);
    h.click(CANCEL);
}

// Touching bookings are no conflict: 09:00-10:00 and 10:00-11:00 on one resource.
TEST_F(BookingForm, TouchingBookingsSaveWithoutAWindow) {
    stored(1, "Early", d(1, 5), t(9) + 400, t(10), {"ROOM1"});
    openAdd();
    fill("Late", 1, {3}, "Jan 5,2026");
    h.type(START, "10:00AM");
    h.choose(DURATION, "01:00");
    h.click(OK);
    EXPECT_EQ(h.window("Booking Conflict"), nullptr);
    EXPECT_EQ(form(), nullptr);
    EXPECT_EQ(datesOfBooking(2), (Strings{"Jan  5,2026 10:00:04-11:00:00"}));
}

// A change that clashes is checked once, in single mode; cancel keeps the form open.
TEST_F(BookingForm, ChangeWithAConflict) {
    stored(1, "Course", d(1, 5), t(9) + 400, t(11), {"ROOM1"});
    stored(2, "Meeting", d(1, 5), t(14) + 400, t(15), {"ROOM1"});
    openChange(2, {2, d(1, 5), t(14) + 400, t(15)});
    h.type(START, "10:00AM");
    h.click(OK);
    on("Booking Conflict");
    EXPECT_FALSE(h.enabled(SKIP_DATE));
    EXPECT_FALSE(h.enabled(STOP_SAVE));
    h.click(CANCEL_ERASE);
    EXPECT_NE(form(), nullptr);
    EXPECT_EQ(datesOfBooking(2), (Strings{"Jan  5,2026 14:00:04-15:00:00"}));
    h.target(form());
    h.click(OK);
    on("Booking Conflict");
    h.click(ACCEPT_THIS);
    EXPECT_EQ(form(), nullptr);
    EXPECT_EQ(answered, RESPONSE_COMPLETED);
    EXPECT_EQ(datesOfBooking(2), (Strings{"Jan  5,2026 10:00:04-11:00:00"}));
}

// A change of the times of a weekly booking applies to all its occurrences,
// each checked; skipping one keeps its old time.
TEST_F(BookingForm, ChangeTimesOfARepeatedBookingAppliesToAll) {
    stored(1, "Course", d(1, 12), t(9) + 400, t(11), {"ROOM1"});
    stored(2, "Meeting", d(1, 5), t(14) + 400, t(15), {"ROOM1", "ANNA"}, "Fixed Weeks");
    for (int w = 1; w < 3; ++w)
        storedDate(2, d(1, 5 + 7 * w), t(14) + 400, t(15));
    openChange(2, {2, d(1, 5), t(14) + 400, t(15)});
    EXPECT_EQ(h.text(SINGLE), "REPEATED");
    h.type(START, "10:00AM");
    h.click(OK);
    on("Change Repeated Booking");
    h.click(SCOPE_ALL);
    h.click(SCOPE_OK);
    on("Booking Conflict"); // the 12th: the course holds the room
    EXPECT_TRUE(h.enabled(SKIP_DATE));
    h.click(SKIP_DATE);
    EXPECT_EQ(form(), nullptr);
    EXPECT_EQ(datesOfBooking(2),
              (Strings{"Jan  5,2026 10:00:04-11:00:00", "Jan 12,2026 14:00:04-15:00:00",
                       "Jan 19,2026 10:00:04-11:00:00"}));
    EXPECT_EQ(booked(), (Strings{"1:ROOM1", "2:ANNA", "2:ROOM1"}));
}

// Resources: a group adds its members, Delete Group removes them, Change
// replaces one; a code differing only in letter case is refused, never dropped silently.
TEST_F(BookingForm, ResourceListOperations) {
    resource("Room1"); // beside ROOM1: the resource keys tell them apart
    openAdd();
    h.click(ADD_GROUP);
    pick("Browse Group Lists", {2}); // ALL, SALES
    EXPECT_EQ(h.rows(RESOURCE_LIST), 2);
    EXPECT_EQ(h.cell(RESOURCE_LIST, 1), "ANNA");
    h.click(INSERT);
    pick("Browse Resources - Multiple Select", {3, 4}); // ROOM1, Room1
    ASSERT_FALSE(h.messages.empty());
    EXPECT_EQ(h.messages.back().text, "A booking cannot hold two resources whose short names "
                                      "differ only in letter case. Not added: Room1 (ROOM1 is "
                                      "listed).");
    EXPECT_EQ(h.rows(RESOURCE_LIST), 3);
    h.click(DELETE_GROUP);
    pick("Browse Group Lists", {2});
    EXPECT_EQ(h.rows(RESOURCE_LIST), 1);
    EXPECT_EQ(h.cell(RESOURCE_LIST, 1), "ROOM1");
    h.choose(RESOURCE_LIST, 1);
    h.click(CHANGE);
    pick("Browse Resources", {1}); // ANNA
    EXPECT_EQ(h.rows(RESOURCE_LIST), 1);
    EXPECT_EQ(h.cell(RESOURCE_LIST, 1), "ANNA");
    h.answer(Button::Yes);
    h.click(CANCEL);
}

// A client that is none of the clients: OK opens the client list first, and
// saves nothing while none is picked.
TEST_F(BookingForm, AnUnknownClientIsPickedBeforeTheSave) {
    openAdd();
    fill("Review", 1, {1}, "Jan 5,2026");
    h.type(CLIENT_FIELD, "Nobody Ltd");
    on("Browse Clients");
    h.click(6); // Close
    h.target(form());
    EXPECT_EQ(h.focused(), CLIENT_FIELD);
    h.click(OK);
    on("Browse Clients");
    h.click(6);
    h.target(form());
    EXPECT_EQ(bookings(), Strings{});
    h.click(OK);
    pick("Browse Clients", {2});
    EXPECT_EQ(form(), nullptr);
    EXPECT_EQ(bookings(), (Strings{"1:Baker & Sons/"}));
}

// Cancel after typing asks; the booking number stays used.
TEST_F(BookingForm, CancelAsksAndTheNumberStaysUsed) {
    openAdd();
    h.type(NAME, "Review");
    on("Browse Clients"); // the client field was entered
    h.click(6);           // Close
    h.target(form());
    h.answer(Button::No);
    h.click(CANCEL);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text, "Discard the changes you made to this entry?");
    EXPECT_EQ(h.messages[0].defaultButton, Button::No);
    EXPECT_NE(form(), nullptr);
    EXPECT_EQ(h.focused(), NAME);
    h.answer(Button::Yes);
    h.closeBox();
    EXPECT_EQ(form(), nullptr);
    EXPECT_EQ(answered, RESPONSE_CANCELLED);
    openAdd();
    h.click(CANCEL); // nothing typed: no question
    EXPECT_EQ(h.messages.size(), 2u);
    EXPECT_EQ(all(CONTROL, CON_t::NUMBER_KEY, [] { return std::to_string(CON.NUMBER()); }),
              (Strings{"1", "2"}));
    EXPECT_EQ(bookings(), Strings{});
}

// The delete request is refused: bookings are deleted from the bookings browse.
TEST_F(BookingForm, DeleteIsRefused) {
    request = REQUEST_DELETE;
    h.open(bookingForm);
    EXPECT_EQ(form(), nullptr);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].title, "Invalid Request");
    EXPECT_EQ(answered, RESPONSE_CANCELLED);
}

// The preferences are read when the form opens: a change made meanwhile is used.
TEST_F(BookingForm, PreferencesAreReadWhenTheFormOpens) {
    rt::SetFileStart(USERPREF);
    rt::Next(USERPREF);
    ASSERT_EQ(rt::errorCode(), 0);
    rt::assign(USP.NAME, "Weekly review");
    USP.STARTTIME = t(9) + 400;
    USP.DURATION = t(1);
    rt::assign(USP.RESOURCE, "BOB");
    rt::Put(USERPREF);
    ASSERT_EQ(rt::errorCode(), 0);
    openAdd();
    EXPECT_EQ(h.text(NAME), "Weekly review");
    EXPECT_EQ(h.text(START), "09:00AM");
    EXPECT_EQ(h.text(END), "10:00AM");
    EXPECT_EQ(h.text(DURATION), "01:00");
    EXPECT_EQ(h.rows(RESOURCE_LIST), 1); // the default resource
    EXPECT_EQ(h.cell(RESOURCE_LIST, 1), "BOB");
    h.click(CANCEL);
}

// A failing write at each step of a save leaves the three files as they were.
TEST_F(BookingForm, AFailedWriteAtAnyStepOfANewBookingWritesNothing) {
    openAdd();
    fill("Meeting", 1, {1, 2}, "Jan 5,2026");
    weekly("Jan 19,2026"); // 1 ACTIVITY + 3 DATES + 2 RESACT writes
    const std::string before = dump();
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(step);
        ri::testing::failWriteAfter(step);
        h.click(OK);
        ASSERT_NE(form(), nullptr);
        ASSERT_FALSE(h.messages.empty());
        EXPECT_EQ(h.messages.back().title, "Record Insert Error");
        EXPECT_EQ(dump(), before);
        h.target(form());
    }
    ri::testing::failWriteAfter(-1);
    h.click(OK);
    EXPECT_EQ(form(), nullptr);
    EXPECT_EQ(datesOfBooking(1).size(), 3u);
    EXPECT_EQ(booked(), (Strings{"1:ANNA", "1:BOB"}));
}

TEST_F(BookingForm, AFailedWriteAtAnyStepOfAChangeWritesNothing) {
    stored(1, "Meeting", d(1, 5), t(14) + 400, t(15), {"ROOM1", "ANNA"});
    storedDate(1, d(1, 12), t(14) + 400, t(15));
    openChange(1, {1, d(1, 5), t(14) + 400, t(15)});
    h.type(START, "10:00AM");
    h.type(NAME, "Planning");
    // PUT, 2 DATES deleted, 2 added, 2 RESACT deleted, 2 added.
    const std::string before = dump();
    for (int step = 0; step < 9; ++step) {
        SCOPED_TRACE(step);
        ri::testing::failWriteAfter(step);
        h.click(OK);
        on("Change Repeated Booking");
        h.click(SCOPE_ALL);
        h.click(SCOPE_OK);
        ASSERT_NE(form(), nullptr);
        ASSERT_FALSE(h.messages.empty());
        EXPECT_EQ(h.messages.back().title, "Information Safeguard");
        EXPECT_TRUE(h.messages.back().text.startsWith("Transaction cancelled - "))
            << h.messages.back().text.toStdString();
        EXPECT_EQ(dump(), before);
        h.target(form());
    }
    ri::testing::failWriteAfter(-1);
    h.click(OK);
    on("Change Repeated Booking");
    h.click(SCOPE_ALL);
    h.click(SCOPE_OK);
    EXPECT_EQ(form(), nullptr);
    EXPECT_EQ(datesOfBooking(1),
              (Strings{"Jan  5,2026 10:00:04-11:00:00", "Jan 12,2026 10:00:04-11:00:00"}));
}

// Each form has its own occurrence list: a second form never works on the first one's.
TEST_F(BookingForm, TwoFormsKeepTheirOwnLists) {
    openAdd();
    Window* first = form();
    fill("Weekly", 1, {1}, "Jan 5,2026");
    weekly("Jan 26,2026");
    request = REQUEST_INSERT;
    h.open(bookingForm); // a second form, started beside the first
    Window* second = nullptr;
    for (Window* w : Window::all())
        if (w != first && w->title() == "Add or Update Booking") second = w;
    ASSERT_NE(second, nullptr);
    h.target(second);
    EXPECT_EQ(h.text(SINGLE), "SINGLE");
    fill("Single", 2, {2}, "Jan 6,2026");
    h.target(second);
    h.click(OK);
    h.target(first);
    EXPECT_EQ(h.text(SINGLE), "REPEATED");
    h.click(OK);
    EXPECT_EQ(datesOfBooking(1).size(), 4u);
    EXPECT_EQ(datesOfBooking(2).size(), 1u);
    EXPECT_EQ(booked(), (Strings{"1:ANNA", "2:BOB"}));
}
