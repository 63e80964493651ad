// Deleting bookings through the real windows: DELACT as the bookings lists
// call it (the highlighted occurrence in the DATES buffer, through the
// frame's procedure registry) with each scope on a single and a repeated
// booking, and BATCHDELETE with its date rule, the clean-up of bookings left
// without dates and the compaction; failures at every write leave each
// booking whole.
#include "bookings/deletes.h"
#include "bookings/windows.h"
#include "bookings_fixture.h"
#include "core/frame/procedures.h"
#include "core/request.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

using namespace bktest;

namespace {

// DELACT
enum {
    SCOPE_TEXT = 2,
    JUST_THIS_ONE = 4,
    ALL = 5,
    THIS_AND_FUTURE = 6,
    WHAT = 12,
    NO = 14,
    YES = 15
};
// BATCHDELETE
enum { DATE = 2, STATUS_LINE = 3, OK = 5, CANCEL = 6 };

const char* const kDelete = "Delete Bookings";
const char* const kBatch = "Batch Delete Old Bookings";

Occurrence highlighted;
int32_t answered = -1;
// What the bookings list does on Delete: the highlighted DATES record read
// again into the buffer, then DELACT called by name.
QCoro::Task<> deleteFromList() {
    ri::clearBuffer(DATES);
    DAT.ACTNUMBER = highlighted.act;
    DAT.DATE = highlighted.date;
    DAT.TIME = highlighted.start;
    DAT.ENDTIME = highlighted.end;
    rt::GetByKey(DATES, DAT_t::ACTDATES_KEY);
    if (rt::errorCode() != 0) { // gone: the buffer still names it
        DAT.ACTNUMBER = highlighted.act;
        DAT.DATE = highlighted.date;
        DAT.TIME = highlighted.start;
        DAT.ENDTIME = highlighted.end;
    }
    ACT.ACTNUMBER = DAT.ACTNUMBER();
    Procedure del = findProcedure("DELACT");
    if (!del) co_return;
    co_await call(del);
    answered = ResponseCode;
}

QCoro::Task<> batchFromFrame() {
    Procedure batch = findProcedure("BATCHDELETE");
    if (!batch) co_return;
    co_await call(batch);
    answered = ResponseCode;
}

} // namespace

class BookingDeletes : public BookingTest {
protected:
    void SetUp() override {
        BookingTest::SetUp();
        answered = -1;
        client("Acme Ltd");
        resources({"ANNA", "BOB", "ROOM1"});
    }
    void TearDown() override {
        bookings::testing::batchRecordsPerTransaction = 20000;
        BookingTest::TearDown();
    }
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
    void booking(int32_t act, const char* name, std::vector<Date> days,
                 std::vector<const char*> res, const char* rule = "Fixed Weeks") {
        ri::clearBuffer(ACTIVITY);
        ri::clearMemos(ACTIVITY);
        ACT.ACTNUMBER = act;
        rt::assign(ACT.NAME, name);
        rt::assign(ACT.CLIENT, "Acme Ltd");
        rt::assign(ACT.REPEATTYPE, rule);
        auto memo = memoBytes(ACT.NOTES); // notes too: they go with the booking
        rt::assign(std::span<char>(reinterpret_cast<char*>(memo.data()), memo.size()),
                   std::string("Notes of ") + name);
        added(ACTIVITY);
        for (Date day : days) {
            ri::clearBuffer(DATES);
            DAT.ACTNUMBER = act;
            DAT.DATE = day;
            DAT.TIME = t(10) + 400;
            DAT.ENDTIME = t(11);
            added(DATES);
        }
        for (const char* r : res) {
            ri::clearBuffer(RESACT);
            RAC.ACTNUMBER = act;
            rt::assign(RAC.RESOURCE, r);
            added(RESACT);
        }
    }
    static std::vector<Date> weekly(Date first, int weeks) {
        std::vector<Date> out;
        for (int w = 0; w < weeks; ++w)
            out.push_back(first + 7 * w);
        return out;
    }
    // "act: dates / resources" of each booking, and of records without one.
    std::map<int32_t, std::string> state() {
        std::map<int32_t, std::string> out;
        std::set<int32_t> stored;
        for (const std::string& s : all(ACTIVITY, ACT_t::ACTNUMBER_KEY, [] {
                 return std::to_string(ACT.ACTNUMBER()) + " " + text(rt::view(ACT.REPEATTYPE));
             })) {
            const int32_t act = std::stoi(s);
            stored.insert(act);
            out[act] = s.substr(s.find(' ') + 1) + ":";
        }
        rt::SetKeyStart(DATES, DAT_t::ACTDATES_KEY);
        while (rt::Next(DATES), rt::errorCode() == 0)
            out[DAT.ACTNUMBER()] +=
                " " + rt::formatPicture("D3", DAT.DATE()).toStdString().substr(0, 6);
        for (auto& [act, s] : out)
            s += " /";
        rt::SetKeyStart(RESACT, RAC_t::ACTRESOURCE_KEY);
        while (rt::Next(RESACT), rt::errorCode() == 0)
            out[RAC.ACTNUMBER()] += " " + text(rt::view(RAC.RESOURCE));
        for (auto& [act, s] : out)
            if (!stored.count(act)) s = "NO BOOKING " + s;
        return out;
    }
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
    void openDelete(int32_t act, Date day) {
        highlighted = {act, day, t(10) + 400, t(11)};
        h.open(deleteFromList);
    }
    // Closes the fixture's own use of the booking files, as no window had them open.
    void releaseBookingFiles() {
        for (FileBlock* f : {&ACTIVITY, &DATES, &RESACT}) {
            useCountOf(*f) = 0;
            rt::Close(*f);
        }
    }
    void takeBookingFilesBack() {
        for (FileBlock* f : {&ACTIVITY, &DATES, &RESACT}) {
            if (useCountOf(*f) == 0) {
                rt::Open(*f);
                ASSERT_EQ(rt::errorCode(), 0) << ri::fileLabel(*f);
            }
            ++useCountOf(*f);
        }
    }
};

// ---- DELACT ------------------------------------------------------------------

// Each scope on the first, third and last of five weekly dates: "Just This
// One" takes the date alone, "All" the whole booking, "This One and Future"
// the date and the later ones, the whole booking from the first date. Another
// booking is never touched; the files check clean after each case.
TEST_F(BookingDeletes, DelactEachScopeOnARepeatedBooking) {
    struct Case {
        int radio, on;
        const char* left; // booking 1 afterwards
    };
    const std::string intact = "Fixed Weeks: Jan  5 Jan 12 Jan 19 Jan 26 Feb  2 / ANNA ROOM1";
    const Case cases[] = {
        {JUST_THIS_ONE, 1, "Fixed Weeks: Jan 12 Jan 19 Jan 26 Feb  2 / ANNA ROOM1"},
        {JUST_THIS_ONE, 3, "Fixed Weeks: Jan  5 Jan 12 Jan 26 Feb  2 / ANNA ROOM1"},
        {JUST_THIS_ONE, 5, "Fixed Weeks: Jan  5 Jan 12 Jan 19 Jan 26 / ANNA ROOM1"},
        {ALL, 1, ""},
        {ALL, 3, ""},
        {ALL, 5, ""},
        {THIS_AND_FUTURE, 1, ""},
        {THIS_AND_FUTURE, 3, "Fixed Weeks: Jan  5 Jan 12 / ANNA ROOM1"},
        {THIS_AND_FUTURE, 5, "Fixed Weeks: Jan  5 Jan 12 Jan 19 Jan 26 / ANNA ROOM1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.radio) + " on " + std::to_string(c.on));
        emptyBookingFiles();
        booking(1, "Course", weekly(d(1, 5), 5), {"ANNA", "ROOM1"});
        booking(2, "Other", weekly(d(1, 5), 2), {"ANNA"});
        ASSERT_EQ(state()[1], intact);
        openDelete(1, d(1, 5) + 7 * (c.on - 1));
        on(kDelete);
        EXPECT_TRUE(h.visible(SCOPE_TEXT));
        EXPECT_EQ(h.text(SCOPE_TEXT),
                  "This is a repeated booking.  Which occurrences do you want to delete? ");
        EXPECT_TRUE(h.text(WHAT).startsWith("Course, Mon ")) << h.text(WHAT).toStdString();
        h.click(c.radio);
        h.click(YES);
        EXPECT_EQ(h.window(kDelete), nullptr);
        EXPECT_EQ(answered, RESPONSE_COMPLETED);
        std::map<int32_t, std::string> now = state();
        EXPECT_EQ(now.count(1) ? now[1] : "", c.left);
        EXPECT_EQ(now[2], "Fixed Weeks: Jan  5 Jan 12 / ANNA");
        EXPECT_EQ(checked(), "");
    }
}

// A booking with one date: no scope question; Yes (the Y key) deletes the
// date, the resources and the booking.
TEST_F(BookingDeletes, DelactOnASingleBookingAsksNoScope) {
    booking(1, "Review", {d(1, 6)}, {"ANNA", "BOB"}, "No Repeats");
    booking(2, "Other", {d(1, 6)}, {"ANNA"}, "No Repeats");
    openDelete(1, d(1, 6));
    on(kDelete);
    EXPECT_FALSE(h.visible(SCOPE_TEXT));
    EXPECT_FALSE(h.visible(ALL));
    EXPECT_EQ(h.text(WHAT), "Review, Tue " + rt::formatPicture("D3", d(1, 6)) + " 10:00AM");
    h.press(Qt::Key_Y);
    EXPECT_EQ(h.window(kDelete), nullptr);
    EXPECT_EQ(answered, RESPONSE_COMPLETED);
    std::map<int32_t, std::string> now = state();
    EXPECT_EQ(now.count(1), 0u);
    EXPECT_EQ(now[2], "No Repeats: Jan  6 / ANNA");
    EXPECT_EQ(checked(), "");
}

// No, Escape and the close box delete nothing.
TEST_F(BookingDeletes, DelactNoDeletesNothing) {
    booking(1, "Course", weekly(d(1, 5), 3), {"ANNA"});
    const std::string before = dump();
    openDelete(1, d(1, 12));
    on(kDelete);
    h.click(ALL);
    h.click(NO);
    EXPECT_EQ(h.window(kDelete), nullptr);
    EXPECT_EQ(answered, RESPONSE_CANCELLED);
    openDelete(1, d(1, 12));
    on(kDelete);
    h.press(Qt::Key_Escape);
    EXPECT_EQ(h.window(kDelete), nullptr);
    openDelete(1, d(1, 12));
    on(kDelete);
    h.closeBox();
    EXPECT_EQ(h.window(kDelete), nullptr);
    EXPECT_EQ(answered, RESPONSE_CANCELLED);
    EXPECT_EQ(dump(), before);
}

// A date another station deleted meanwhile: said, and nothing deleted.
TEST_F(BookingDeletes, DelactOfADateDeletedMeanwhile) {
    booking(1, "Course", weekly(d(1, 5), 3), {"ANNA"});
    openDelete(1, d(1, 12));
    on(kDelete);
    ri::clearBuffer(DATES); // another station deletes it now
    DAT.ACTNUMBER = 1;
    DAT.DATE = d(1, 12);
    DAT.TIME = t(10) + 400;
    DAT.ENDTIME = t(11);
    find(DATES, DAT_t::ACTDATES_KEY);
    rt::Delete(DATES);
    const std::string before = dump();
    h.click(THIS_AND_FUTURE);
    h.click(YES);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text, "This record was deleted by another station.");
    EXPECT_EQ(h.window(kDelete), nullptr);
    EXPECT_EQ(dump(), before);
    // A booking whose dates are all gone: told at once, no question.
    emptyBookingFiles();
    h.messages.clear();
    openDelete(1, d(1, 12));
    EXPECT_EQ(h.window(kDelete), nullptr);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text, "This record was deleted by another station.");
}

// A failing write at each step of a deletion leaves all three files as they
// were; the question stays for another try.
TEST_F(BookingDeletes, DelactAFailedWriteAtEachStepDeletesNothing) {
    struct Case {
        int radio, on, writes;
    };
    // All: 3 DATES, 2 RESACT, the ACTIVITY record; This One and Future from
    // the second date: 2 DATES; from the first: as All.
    const Case cases[] = {{ALL, 2, 6}, {THIS_AND_FUTURE, 2, 2}, {THIS_AND_FUTURE, 1, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        emptyBookingFiles();
        booking(1, "Course", weekly(d(1, 5), 3), {"ANNA", "ROOM1"});
        const std::string before = dump();
        openDelete(1, d(1, 5) + 7 * (c.on - 1));
        on(kDelete);
        h.click(c.radio);
        for (int step = 0; step < c.writes; ++step) {
            SCOPED_TRACE(step);
            h.messages.clear();
            ri::testing::failWriteAfter(step);
            h.click(YES);
            ASSERT_EQ(h.messages.size(), 1u);
            EXPECT_EQ(h.messages[0].title, "Delete Operation Error");
            EXPECT_EQ(dump(), before);
            on(kDelete);
        }
        ri::testing::failWriteAfter(-1);
        h.click(YES);
        EXPECT_EQ(h.window(kDelete), nullptr);
        EXPECT_NE(dump(), before);
        EXPECT_EQ(checked(), "");
    }
}

// ---- BATCHDELETE ---------------------------------------------------------------

// Today is Jan 2, 2026 (the fixture's clock).
class BookingBatch : public BookingDeletes {
protected:
    // 1: old dates only; 2: old, today and later; 3: today only; 4: no date at
    // all; 5: one old date; 6: later only.
    void bookings() {
        booking(1, "Old course", {d(12, 1, 2025), d(12, 8, 2025)}, {"ANNA"});
        booking(2, "Running", {d(12, 15, 2025), d(1, 2), d(1, 9)}, {"ANNA", "BOB"});
        booking(3, "Today", {d(1, 2)}, {"ROOM1"}, "No Repeats");
        booking(4, "Empty", {}, {"BOB"}, "No Repeats");
        booking(5, "New Year", {d(12, 31, 2025)}, {"ANNA", "ROOM1"}, "No Repeats");
        booking(6, "Later", {d(2, 2)}, {"BOB"}, "No Repeats");
    }
    std::map<int32_t, std::string> expectedAfter(Date cutoff) {
        std::map<int32_t, std::string> out;
        if (cutoff <= d(12, 1, 2025))
            out[1] = "Fixed Weeks: Dec  1 Dec  8 / ANNA";
        else if (cutoff <= d(12, 8, 2025))
            out[1] = "Fixed Weeks: Dec  8 / ANNA";
        out[2] = cutoff <= d(12, 15, 2025) ? "Fixed Weeks: Dec 15 Jan  2 Jan  9 / ANNA BOB"
                                           : "Fixed Weeks: Jan  2 Jan  9 / ANNA BOB";
        out[3] = "No Repeats: Jan  2 / ROOM1";
        if (cutoff <= d(12, 31, 2025)) out[5] = "No Repeats: Dec 31 / ANNA ROOM1";
        out[6] = "No Repeats: Feb  2 / BOB";
        return out;
    }
    QString run(const QString& typed) {
        h.messages.clear();
        h.open(batchFromFrame);
        on(kBatch);
        EXPECT_EQ(h.text(DATE), rt::formatPicture("D3", d(1, 2))); // today
        if (!typed.isEmpty()) h.type(DATE, typed);
        h.click(OK);
        EXPECT_EQ(h.window(kBatch), nullptr);
        EXPECT_EQ(answered, RESPONSE_COMPLETED);
        return h.messages.empty() ? QString() : h.messages.back().text;
    }
};

// With today's date everything before today goes: bookings with a date today
// or later keep exactly those; bookings left without dates go with their
// resources, as does one that had no date before. The files are compacted.
TEST_F(BookingBatch, TodayDeletesEverythingBeforeTodayAndNothingLater) {
    bookings();
    releaseBookingFiles();
    const QString said = run("");
    EXPECT_EQ(said.toStdString(),
              "Deleted 4 booking dates before Jan  2,2026, and 3 bookings left without dates.\n\n"
              "Compacted: DATES, RESACT, ACTIVITY.");
    takeBookingFilesBack();
    EXPECT_EQ(state(), expectedAfter(d(1, 2)));
    EXPECT_EQ(checked(), "");
}

// An earlier day keeps that day's dates and the later ones.
TEST_F(BookingBatch, AnEarlierDayKeepsThatDay) {
    bookings();
    releaseBookingFiles();
    const QString said = run("Dec 8,2025");
    EXPECT_TRUE(said.startsWith("Deleted 1 booking date before Dec  8,2025, and 1 booking left "
                                "without dates."))
        << said.toStdString();
    takeBookingFilesBack();
    EXPECT_EQ(state(), expectedAfter(d(12, 8, 2025)));
}

// A later day than today is refused where it is typed, and OK then deletes
// nothing of today or later; the rule holds in the deletion itself too.
TEST_F(BookingBatch, FutureDatesAreNotAllowed) {
    bookings();
    h.open(batchFromFrame);
    on(kBatch);
    EXPECT_EQ(h.status(1), "Deletes all Bookings scheduled BEFORE the specified date.");
    h.type(DATE, "Jan 9,2026");
    EXPECT_EQ(h.text(STATUS_LINE), "Sorry, future dates are not allowed.");
    EXPECT_EQ(h.text(DATE), rt::formatPicture("D3", d(1, 2)));
    EXPECT_EQ(h.focused(), DATE);
    h.click(CANCEL);
    EXPECT_EQ(h.window(kBatch), nullptr);
    EXPECT_EQ(answered, RESPONSE_CANCELLED);

    EXPECT_EQ(batchCutoff(d(1, 9), d(1, 2)), d(1, 2));
    EXPECT_EQ(batchCutoff(d(12, 1, 2025), d(1, 2)), d(12, 1, 2025));
    BatchResult r;
    DataTest::run([&]() -> QCoro::Task<> { r = co_await batchDelete(d(3, 1), d(1, 2)); });
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(state(), expectedAfter(d(1, 2)));
}

// A second batch delete window while one is open is refused.
TEST_F(BookingBatch, OneBatchDeleteAtATime) {
    h.open(batchFromFrame);
    Window* first = h.window(kBatch);
    ASSERT_NE(first, nullptr);
    h.open(BATCHDELETE);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text, "The batch delete is already open in another window.");
    h.target(first);
    h.click(CANCEL);
    EXPECT_EQ(h.window(kBatch), nullptr);
}

// Another window of this program has DATES open: it is not compacted, the
// user is told which and why, and the deletions are done all the same.
TEST_F(BookingBatch, AFileOpenInAnotherWindowIsNotCompacted) {
    bookings();
    releaseBookingFiles();
    rt::Open(DATES); // as a bookings list holds it
    ++useCountOf(DATES);
    const QString said = run("");
    EXPECT_TRUE(said.endsWith("Compacted: RESACT, ACTIVITY.\n\nNot compacted (the deletions are "
                              "done):\nDATES: another Velmoran window has it open.\nClose the "
                              "file everywhere else and run the batch delete again to compact "
                              "it."))
        << said.toStdString();
    EXPECT_EQ(h.messages.back().icon, MessageIcon::Error);
    EXPECT_EQ(useCountOf(DATES), 1);
    takeBookingFilesBack();
    --useCountOf(DATES);
    EXPECT_EQ(state(), expectedAfter(d(1, 2)));
    EXPECT_EQ(checked(), "");
}

// A failing write at any step, one date per transaction: the batch stops and
// says so, and the files hold what the transactions before the failure left:
// the dates in date order, each booking deleted in the transaction of its
// last date, never dates without their booking nor a booking without dates.
TEST_F(BookingBatch, AFailedWriteAtAnyStepLeavesEveryBookingWhole) {
    bookings();
    std::map<int32_t, std::string> s = state();
    std::vector<std::map<int32_t, std::string>> states{s}; // after each commit, in order
    s[1] = "Fixed Weeks: Dec  8 / ANNA";                   // Dec 1
    states.push_back(s);
    s.erase(1); // Dec 8, the last date of 1: with its resource and itself
    states.push_back(s);
    s[2] = "Fixed Weeks: Jan  2 Jan  9 / ANNA BOB"; // Dec 15
    states.push_back(s);
    s.erase(5); // Dec 31: 5 with its two resources and itself
    states.push_back(s);
    s.erase(4); // the booking that had no date: its resource and itself
    states.push_back(s);
    ASSERT_EQ(states.back(), expectedAfter(d(1, 2)));
    // The writes of each transaction, and so the state a failure at each leaves.
    const int writes[] = {1, 3, 1, 4, 2};
    bookings::testing::batchRecordsPerTransaction = 1;
    int step = 0;
    for (std::size_t done = 0; done <= std::size(writes); ++done) {
        const int last = done < std::size(writes) ? writes[done] : 1;
        for (int k = 0; k < last; ++k, ++step) {
            SCOPED_TRACE(step);
            emptyBookingFiles();
            bookings();
            const bool fails = done < std::size(writes);
            ri::testing::failWriteAfter(fails ? step : -1);
            BatchResult r;
            DataTest::run([&]() -> QCoro::Task<> { r = co_await batchDelete(d(1, 2), d(1, 2)); });
            ri::testing::failWriteAfter(-1);
            EXPECT_EQ(r.error != 0, fails);
            EXPECT_EQ(state(), states[done]);
        }
    }
}
