// The conflict check as tables of cases, run on an in-memory view of the
// booking files and on the real engine files alike, and the decisions of the
// conflict window as the loops of an OK act on them.
#include "bookings/conflicts.h"
#include "bookings/enginefiles.h"
#include "masterdata_fixture.h"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>

using namespace mdtest;
using namespace vel::bookings;
using rt::timeOf;

namespace {

// Two groups of tests share one in-memory description of bookings. The first runs findConflicts
// over a table of cases, once on plain vectors and once on engine records written from the same
// data, and expects the same conflicts in the same order. The second drives the loops that ask
// about conflicts, with a callback that takes decisions from a queue and records what it was
// asked. There a test sets the answers pointer and the job first, then opens the job in the window
// harness and lets it settle before reading results.
constexpr Time kOffset = 400; // a start chosen in the form is stored 4 seconds later

Date d(int month, int day) {
    return rt::dateOf(month, day, 2026);
}

// One row is one occurrence, and rows with the same act are dates of one booking. Such rows should
// repeat the name and the resources, because resourcesOf() takes the first matching row and
// bookingName() the last.
struct Other {
    int32_t act;
    const char* name;
    Date date;
    Time start, end;
    std::vector<std::string> resources;
};
struct Period {
    Date start, end;
    const char* description;
};

struct Files {
    std::vector<Other> others;
    std::vector<Period> specials;
};

// The booking files as plain tables.
class TableFiles : public BookingFiles {
public:
    explicit TableFiles(const Files& f) : f_(f) {}
    // Returns every period, whatever the date being checked; choosing those that cover it is left
    // to findConflicts. For Jan 6, Winter break, Epiphany and Fair all come back here, but only
    // the first two are expected as conflicts.
    int specialDays(std::vector<SpecialDay>& out) override {
        out.clear();
        for (const Period& p : f_.specials)
            out.push_back({p.start, p.end, p.description});
        std::stable_sort(out.begin(), out.end(), [](const SpecialDay& a, const SpecialDay& b) {
            return a.start < b.start;
        });
        return 0;
    }
    // Picks rows by day and by a start strictly earlier than the limit. It looks at neither the
    // end time, the resources nor the booking's own number, so the caller has to rule those out.
    // The sort matters because expected conflicts are compared in sequence: Review at 08:00 must
    // precede Staff meeting at 09:00, although it stands second in its case.
    int datesOn(Date day, Time before, std::vector<DateRow>& out) override {
        out.clear();
        for (const Other& o : f_.others)
            if (o.date == day && o.start < before) out.push_back({o.act, o.date, o.start, o.end});
        std::stable_sort(out.begin(), out.end(), [](const DateRow& a, const DateRow& b) {
            return std::tie(a.start, a.end) < std::tie(b.start, b.end);
        });
        ++dateReads;
        return 0;
    }
    int resourcesOf(int32_t act, std::vector<std::string>& out) override {
        out.clear();
        for (const Other& o : f_.others)
            if (o.act == act) {
                out = o.resources;
                break;
            }
        return 0;
    }
    int bookingName(int32_t act, std::string& out) override {
        out.clear();
        for (const Other& o : f_.others)
            if (o.act == act) out = o.name;
        return 0;
    }
    int bookingsHolding(const std::vector<std::string>& codes, std::vector<int32_t>& out) override {
        out.clear();
        for (const Other& o : f_.others)
            for (const std::string& r : o.resources)
                if (std::find(codes.begin(), codes.end(), r) != codes.end()) out.push_back(o.act);
        // A booking is pushed once for each row and matching code, so five weekly rows holding
        // ROOM1 give 7 five times. unique() drops only equal neighbours, which is why the sort has
        // to come first; the result is a single 7.
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return 0;
    }
    int dateReads = 0;

private:
    // Only a reference is kept, so the Files object must outlive this one.
    const Files& f_;
};

struct Case {
    const char* rule;
    Files files;
    bool weekends;
    Occurrence mine;
    std::vector<std::string> resources;
    std::vector<std::string> expected; // "clash:NAME", "special:TEXT", "weekend"
};

std::vector<std::string> shown(const std::vector<Conflict>& found) {
    std::vector<std::string> out;
    for (const Conflict& c : found) {
        switch (c.kind) {
        case ConflictKind::Clash:
            out.push_back("clash:" + c.description);
            break;
        case ConflictKind::SpecialDay:
            out.push_back("special:" + c.description);
            break;
        case ConflictKind::Weekend:
            out.push_back("weekend");
            break;
        }
    }
    return out;
}

const Time t9 = timeOf(9, 0), t10 = timeOf(10, 0), t11 = timeOf(11, 0), t12 = timeOf(12, 0);

std::vector<Case> cases() {
    // Holds ANNA and ROOM1 from four seconds past 09:00 to 10:00. The cases around its end fix the
    // limit of an overlap: a start at t10 - 1 passes and one at t10 - 2 clashes. Booking 20 is the
    // one checked, except in the case where 7 is checked against itself.
    const Other meeting{7, "Staff meeting", d(1, 6), t9 + kOffset, t10, {"ANNA", "ROOM1"}};
    return {
        {"touching bookings are no conflict (09:00-10:00 and 10:00-11:00)",
         {{meeting}, {}},
         false,
         {20, d(1, 6), t10 + kOffset, t11},
         {"ANNA"},
         {}},
        {"touching the other way round",
         {{meeting}, {}},
         false,
         {20, d(1, 6), timeOf(8, 0) + kOffset, t9},
         {"ANNA"},
         {}},
        {"a start one time unit before the other's end is no conflict",
         {{meeting}, {}},
         false,
         {20, d(1, 6), t10 - 1, t11},
         {"ANNA"},
         {}},
        {"two time units before the other's end is",
         {{meeting}, {}},
         false,
         {20, d(1, 6), t10 - 2, t11},
         {"ANNA"},
         {"clash:Staff meeting"}},
        {"an overlap with a shared resource",
         {{meeting}, {}},
         false,
         {20, d(1, 6), timeOf(9, 30) + kOffset, t11},
         {"BOB", "ROOM1"},
         {"clash:Staff meeting"}},
        {"an overlap sharing no resource",
         {{meeting}, {}},
         false,
         {20, d(1, 6), timeOf(9, 30) + kOffset, t11},
         {"BOB"},
         {}},
        {"codes that differ in letter case are different resources",
         {{meeting}, {}},
         false,
         {20, d(1, 6), timeOf(9, 30) + kOffset, t11},
         {"Room1"},
         {}},
        {"the booking's own occurrences never clash",
         {{meeting}, {}},
         false,
         {7, d(1, 6), timeOf(9, 30) + kOffset, t11},
         {"ANNA"},
         {}},
        {"another day is no clash",
         {{meeting}, {}},
         false,
         {20, d(1, 7), timeOf(9, 30) + kOffset, t11},
         {"ANNA"},
         {}},
        {"one window per overlapping occurrence, in time order",
         {{meeting,
           {8, "Review", d(1, 6), timeOf(8, 0) + kOffset, t12, {"ANNA"}},
           {9, "Lunch", d(1, 6), t12 + kOffset, timeOf(13, 0), {"ANNA"}}},
          {}},
         false,
         {20, d(1, 6), t9 + kOffset, t11},
         {"ANNA"},
         {"clash:Review", "clash:Staff meeting"}},
        {"two overlapping special periods: two windows",
         {{},
          {{d(1, 1), d(1, 10), "Winter break"},
           {d(1, 6), d(1, 6), "Epiphany"},
           {d(2, 1), d(2, 5), "Fair"}}},
         false,
         {20, d(1, 6), t9 + kOffset, t10},
         {"ANNA"},
         {"special:Winter break", "special:Epiphany"}},
        {"weekends reported: Saturday",
         {{}, {}},
         true,
         {20, d(1, 10), t9 + kOffset, t10},
         {"ANNA"},
         {"weekend"}},
        {"weekends reported: Sunday",
         {{}, {}},
         true,
         {20, d(1, 11), t9 + kOffset, t10},
         {"ANNA"},
         {"weekend"}},
        {"weekends reported: not on a Friday",
         {{}, {}},
         true,
         {20, d(1, 9), t9 + kOffset, t10},
         {"ANNA"},
         {}},
        {"weekends not reported", {{}, {}}, false, {20, d(1, 10), t9 + kOffset, t10}, {"ANNA"}, {}},
        {"weekend, then special days, then clashes",
         {{{7, "Stocktake", d(1, 10), t9 + kOffset, t12, {"ANNA"}}},
          {{d(1, 10), d(1, 10), "Open day"}}},
         true,
         {20, d(1, 10), t10 + kOffset, t11},
         {"ANNA"},
         {"weekend", "special:Open day", "clash:Stocktake"}},
    };
}

class ConflictTables : public DataTest {
protected:
    // The same files in the engine: ACTIVITY, DATES, RESACT and SPECIAL records.
    void store(const Files& f) {
        for (FileBlock* file : {&ACTIVITY, &DATES, &RESACT, &SPECIAL}) {
            rt::SetFileStart(*file);
            // Next() has to run before errorCode() is read, and the comma keeps that order; the
            // first error, such as the end of the file, ends the loop.
            while (rt::Next(*file), rt::errorCode() == 0)
                rt::Delete(*file);
        }
        // Numbers that already have their ACTIVITY and RESACT records. A further row with the same
        // number adds only its DATES record, so a booking on five dates would get one ACTIVITY
        // record.
        std::vector<int32_t> stored;
        for (const Other& o : f.others) {
            if (std::find(stored.begin(), stored.end(), o.act) == stored.end()) {
                stored.push_back(o.act);
                ri::clearBuffer(ACTIVITY);
                ri::clearMemos(ACTIVITY);
                ACT.ACTNUMBER = o.act;
                rt::assign(ACT.NAME, o.name);
                added(ACTIVITY);
                for (const std::string& r : o.resources) {
                    ri::clearBuffer(RESACT);
                    RAC.ACTNUMBER = o.act;
                    rt::assign(RAC.RESOURCE, r);
                    added(RESACT);
                }
            }
            ri::clearBuffer(DATES);
            DAT.ACTNUMBER = o.act;
            DAT.DATE = o.date;
            DAT.TIME = o.start;
            DAT.ENDTIME = o.end;
            added(DATES);
        }
        for (const Period& p : f.specials) {
            ri::clearBuffer(SPECIAL);
            SPE.STARTDATE = p.start;
            SPE.ENDDATE = p.end;
            rt::assign(SPE.DESCRIPTION, p.description);
            added(SPECIAL);
        }
    }
};

} // namespace

TEST_F(ConflictTables, OnTablesAndOnTheEngineAlike) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.rule);
        TableFiles tables(c.files);
        std::vector<Conflict> found;
        ASSERT_EQ(findConflicts(tables, c.mine, c.resources, c.weekends, found).code, 0);
        EXPECT_EQ(shown(found), c.expected) << "tables";

        store(c.files);
        EngineBookingFiles engine;
        // found still holds the result from the tables. The expectation below can hold for a case
        // with conflicts only if findConflicts replaces the old contents rather than adding to
        // them.
        ASSERT_EQ(findConflicts(engine, c.mine, c.resources, c.weekends, found).code, 0);
        EXPECT_EQ(shown(found), c.expected) << "engine";
    }
}

// A clash names the other booking's occurrence and every resource it holds.
TEST_F(ConflictTables, AClashCarriesWhatTheWindowShows) {
    Files f{{{7, "Staff meeting", d(1, 6), t9 + kOffset, t10, {"ANNA", "ROOM1"}}}, {}};
    store(f);
    EngineBookingFiles engine;
    std::vector<Conflict> found;
    ASSERT_EQ(findConflicts(engine, {20, d(1, 6), t9 + kOffset, t11}, {"ROOM1"}, false, found).code,
              0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].otherAct, 7);
    EXPECT_EQ(found[0].from, d(1, 6));
    EXPECT_EQ(found[0].start, t9 + kOffset);
    EXPECT_EQ(found[0].end, t10);
    EXPECT_EQ(found[0].otherResources, (std::vector<std::string>{"ANNA", "ROOM1"}));
    // The buffers are as the check found them.
    ri::clearBuffer(DATES);
    // No stored booking has number 99, so a buffer left at the clashing record would hold 7 here.
    DAT.ACTNUMBER = 99;
    ASSERT_EQ(findConflicts(engine, {20, d(1, 6), t9 + kOffset, t11}, {"ROOM1"}, false, found).code,
              0);
    EXPECT_EQ(DAT.ACTNUMBER(), 99);
}

// ---- decisions --------------------------------------------------------------

namespace {

// Answers each window from a queue (0 when it is empty) and records it.
struct Answers {
    std::deque<uint8_t> queue;
    std::vector<std::string> shown;
    std::vector<bool> loopModes;
};
// answer() is passed as a plain function and can capture nothing, so it finds its queue here. The
// pointer must be set to a live Answers before a job starts.
Answers* answers = nullptr;

QCoro::Task<uint8_t> answer(const Conflict& c, bool loopMode) {
    answers->shown.push_back(c.description + "@" + std::to_string(rt::dayOf(c.from)));
    answers->loopModes.push_back(loopMode);
    // An empty queue answers 0, accept this conflict, so a test need only list the decisions up to
    // the one that matters; windows beyond it still show up in the record.
    uint8_t a = 0;
    if (!answers->queue.empty()) {
        a = answers->queue.front();
        answers->queue.pop_front();
    }
    co_return a;
}

// Five weekly occurrences; the room is booked on each of them by "Course".
Files weekly() {
    Files f;
    // Day numbers run past the month: i = 4 gives Jan 33, which dateOf() carries over to Feb 2.
    // That is why the expected days end in 2.
    for (int i = 0; i < 5; ++i)
        f.others.push_back({7, "Course", d(1, 5 + 7 * i), t9 + kOffset, t11, {"ROOM1"}});
    return f;
}
OccurrenceList mine() {
    OccurrenceList l;
    for (int i = 0; i < 5; ++i)
        l.push_back({20, d(1, 5 + 7 * i), t10 + kOffset, t12});
    return l;
}

struct DecisionCase {
    const char* rule;
    // 0 accepts this conflict, 1 accepts all, 2 skips the date, 3 stops and 4 cancels.
    std::deque<uint8_t> decisions;
    bool abandoned;
    std::vector<int> keptDays; // day of month of each kept occurrence
    int windows;
};

std::vector<int> days(const OccurrenceList& l) {
    std::vector<int> out;
    for (const Occurrence& o : l)
        out.push_back(rt::dayOf(o.date));
    return out;
}

class ConflictDecisions : public vel::testing::WindowTest {
protected:
    // Runs checkEveryOccurrence to its end and returns the outcome. The job captures locals by
    // reference, and out is filled only when the coroutine finishes, so settle() has to succeed
    // before the function returns.
    LoopOutcome loop(Files& f, std::deque<uint8_t> decisions, Answers& a) {
        TableFiles files(f);
        a.queue = std::move(decisions);
        answers = &a;
        LoopOutcome out;
        CheckRun run{files, {"ROOM1"}, false, &answer};
        mdtest::job = [&]() -> QCoro::Task<> { out = co_await checkEveryOccurrence(run, mine()); };
        h.open(mdtest::runJob);
        EXPECT_TRUE(h.settle());
        return out;
    }
};

} // namespace

TEST_F(ConflictDecisions, EachDecisionInLoopMode) {
    // Each occurrence, 10:00 to 12:00, meets one Course that ends at 11:00, so the number of
    // windows tells how far the loop went on asking. With {0, 0, 3} the 5th and 12th are accepted
    // and the third window stops the loop, which leaves out the 19th and the later dates.
    const DecisionCase table[] = {
        {"accept this conflict each time: all five, five windows",
         {0, 0, 0, 0, 0},
         false,
         {5, 12, 19, 26, 2},
         5},
        {"accept all in the first window: no further window", {1}, false, {5, 12, 19, 26, 2}, 1},
        {"skip the second: 1, 3, 4, 5 are kept", {0, 2, 0, 0, 0}, false, {5, 19, 26, 2}, 5},
        {"stop at the third: the two before are kept", {0, 0, 3}, false, {5, 12}, 3},
        {"cancel at the fourth: nothing is kept", {0, 0, 0, 4}, true, {}, 4},
        {"skip, then accept all", {2, 1}, false, {12, 19, 26, 2}, 2},
    };
    for (const DecisionCase& c : table) {
        SCOPED_TRACE(c.rule);
        Files f = weekly();
        Answers a;
        LoopOutcome out = loop(f, c.decisions, a);
        EXPECT_EQ(out.abandoned, c.abandoned);
        EXPECT_EQ(days(out.kept), c.keptDays);
        EXPECT_EQ(static_cast<int>(a.shown.size()), c.windows);
        for (bool m : a.loopModes)
            EXPECT_TRUE(m);
    }
}

// "Skip This Date" for the second of five whose others have no conflict.
TEST_F(ConflictDecisions, SkipTheOnlyConflictSavesTheOtherFour) {
    Files f;
    f.others.push_back({7, "Course", d(1, 12), t9 + kOffset, t11, {"ROOM1"}});
    Answers a;
    LoopOutcome out = loop(f, {2}, a);
    EXPECT_FALSE(out.abandoned);
    EXPECT_EQ(days(out.kept), (std::vector<int>{5, 19, 26, 2}));
    EXPECT_EQ(a.shown, (std::vector<std::string>{"Course@12"}));
}

// In single mode the window is told so (Skip and Stop are not offered); accept
// goes on to the next conflict of the same occurrence, cancel abandons.
TEST_F(ConflictDecisions, SingleMode) {
    // The occurrence checked below, 10:00 to 12:00 on Jan 5, meets three conflicts: Course until
    // 11:00, Exam at the same hours, and Holiday.
    Files f{{{7, "Course", d(1, 5), t9 + kOffset, t11, {"ROOM1"}},
             {8, "Exam", d(1, 5), t10 + kOffset, t12, {"ROOM1"}}},
            {{d(1, 5), d(1, 5), "Holiday"}}};
    for (uint8_t first : {uint8_t(0), uint8_t(1), uint8_t(4)}) {
        SCOPED_TRACE(int(first));
        TableFiles files(f);
        Answers a;
        // One answer is enough: after a first 0 the queue is empty and the remaining two windows
        // get 0 as well, giving three. Both 1 and 4 end the check after one window.
        a.queue = {first};
        answers = &a;
        uint8_t decision = 99;
        CheckRun run{files, {"ROOM1"}, false, &answer};
        mdtest::job = [&]() -> QCoro::Task<> {
            decision = co_await checkConflicts(run, {20, d(1, 5), t10 + kOffset, t12}, false);
        };
        h.open(mdtest::runJob);
        ASSERT_TRUE(h.settle());
        EXPECT_EQ(decision, first);
        EXPECT_EQ(a.shown.size(), first == 0 ? 3u : 1u);
        for (bool m : a.loopModes)
            EXPECT_FALSE(m);
    }
}

// A change applied to all occurrences: accepted entries take the new times,
// skipped ones keep theirs, a stop leaves the rest as they were.
TEST_F(ConflictDecisions, CandidatesOfAChangeToAll) {
    Files f = weekly();
    // All five entries stay in the list here, and the decisions settle only which times they
    // carry. With {0, 3} the first week moves to 09:00, and the stop leaves the second and later
    // weeks at 10:00, whereas checkEveryOccurrence would drop them.
    const std::pair<std::deque<uint8_t>, std::vector<Time>> table[] = {
        {{0, 2, 0, 0, 0}, {t9, t10, t9, t9, t9}},
        {{0, 3}, {t9, t10, t10, t10, t10}},
        {{1}, {t9, t9, t9, t9, t9}},
    };
    for (const auto& [decisions, starts] : table) {
        TableFiles files(f);
        Answers a;
        a.queue = decisions;
        answers = &a;
        OccurrenceList list = mine();
        std::vector<Candidate> candidates;
        // Each candidate pairs a position in list with the changed copy, so an accepted change can
        // be tied to its old entry. The copies still end at 12:00 and now start at 09:00, which
        // overlaps the Course in each week.
        for (std::size_t i = 0; i < list.size(); ++i) {
            Occurrence moved = list[i];
            moved.start = t9;
            candidates.push_back({i, moved});
        }
        LoopOutcome out;
        CheckRun run{files, {"ROOM1"}, false, &answer};
        mdtest::job = [&]() -> QCoro::Task<> {
            out = co_await checkCandidates(run, list, candidates);
        };
        h.open(mdtest::runJob);
        ASSERT_TRUE(h.settle());
        ASSERT_EQ(out.kept.size(), 5u);
        std::vector<Time> got;
        // A moved start equals t9 exactly, as no offset was added; an unmoved one is t10 +
        // kOffset, and the offset is dropped here so that the table can use plain t10.
        for (const Occurrence& o : out.kept)
            got.push_back(o.start == t9 ? t9 : t10);
        // kept is sorted by date: the order of the weeks is unchanged
        EXPECT_EQ(got, starts);
    }
}
