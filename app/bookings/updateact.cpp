// UPDATEACT: the booking form. A booking's name, client, notes, resources and
// the date and times of the occurrence being edited; "Repeat..." spreads it
// over more dates. OK checks every occurrence for conflicts, then saves the
// booking in one transaction. Each open form works on a session of its own.
#include "bookings/controls.h"
#include "bookings/enginefiles.h"
#include "bookings/formlogic.h"
#include "bookings/save.h"
#include "bookings/scope.h"
#include "bookings/session.h"
#include "bookings/summary.h"
#include "bookings/windows.h"
#include "calendar/lookupcal.h"
#include "core/dict/files.h"
#include "core/fileuse.h"
#include "core/lists/rules.h"
#include "core/messages/standardwarning.h"
#include "core/request.h"
#include "core/resourceselection.h"
#include "core/ri/ops.h"
#include "core/ri/ri.h"
#include "masterdata/browseclient.h"
#include "masterdata/resources.h"
#include "runtime/files.h"
#include "runtime/picture.h"
#include "runtime/text.h"
#include "runtime/window/cursor.h"
#include "runtime/window/message.h"
#include "runtime/window/procedure.h"
#include "runtime/window/window.h"

#include <functional>

namespace vel {

using namespace bookings;
using namespace dict;

namespace {

// The numbers tie a control described in formWindow to the events and calls that refer to it, so
// each must stay unique.
enum : int {
    NAME = 1,
    RESOURCES_GROUP = 2,
    RESOURCES_PROMPT = 3,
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
    CAL = 16,
    REPEAT = 17,
    DATE = 19,
    NOTES = 20,
    OK = 21,
    CANCEL = 22,
    HELP = 23,
    SINGLE = 29,
    SUMMARY = 30,
    COUNT = 31, // how many dates a repeated booking has
    STATUS = 33,
    NAME_PROMPT = 41,
    CLIENT_PROMPT = 42,
    START_PROMPT = 43,
    DURATION_PROMPT = 44,
    END_PROMPT = 45,
    DATE_PROMPT = 46,
    NOTES_GROUP = 47,
    WHEN_GROUP = 48,
};

const char* const kTitle = "Add or Update Booking";
const char* const kSafeguard = "Information Safeguard";

// UPDATEACT opens these files before it does anything else and releases them from the same table
// at its end. A file that the form or its helpers come to read belongs here too, or the read would
// depend on some other window having it open.
FileBlock* const kFiles[] = {&ACTIVITY, &CLIENT,         &CONTROL,  &DATES,      &DURLIST,
                             &GROUP,    &GROUPRESOURCES, &RESACT,   &ROUTINEACT, &SPECIAL,
                             &USERPREF, &WEEKDAY,        &RESOURCES};

// Every text a key field of a file holds, in key order.
std::vector<std::string> readColumn(FileBlock& f, TwlKeyDesc& key, std::size_t offset,
                                    std::size_t size) {
    std::vector<std::string> out;
    // The record buffer is shared with the rest of the program, so its content is set aside and
    // put back: the caller's current record survives the reading.
    const std::vector<uint8_t> keep(f.record, f.record + f.recordLength);
    rt::SetKeyStart(f, key);
    while (rt::errorCode() == 0) {
        rt::Next(f);
        // The end of the file arrives as an error code too, so this is the normal way out. A real
        // read error ends the loop in the same way and leaves the list with what was read so far.
        if (rt::errorCode() != 0) break;
        out.emplace_back(
            rt::clip(std::string_view(reinterpret_cast<const char*>(f.record) + offset, size)));
    }
    std::copy(keep.begin(), keep.end(), f.record);
    return out;
}

std::vector<Time> readDurations() {
    std::vector<Time> out;
    const int32_t keep = DUR.DURATION;
    rt::SetKeyStart(DURLIST, DUR.DURATION_KEY);
    while (rt::errorCode() == 0) {
        rt::Next(DURLIST);
        if (rt::errorCode() != 0) break;
        out.push_back(DUR.DURATION);
    }
    DUR.DURATION = keep;
    return out;
}

void readDayNames(BookingSession& s) {
    const std::vector<uint8_t> keep(WEEKDAY.record, WEEKDAY.record + WEEKDAY.recordLength);
    rt::SetKeyStart(WEEKDAY, WEE.DAYNUMBER_KEY);
    while (rt::errorCode() == 0) {
        rt::Next(WEEKDAY);
        if (rt::errorCode() != 0) break;
        // The array has eight places and place 0 stays unused. A number outside 1 to 7 is passed
        // over, since it would write past the end or into the unused place.
        if (WEE.DAYNUMBER >= 1 && WEE.DAYNUMBER <= 7)
            s.dayNames[WEE.DAYNUMBER] = rt::field(WEE.DAY);
    }
    std::copy(keep.begin(), keep.end(), WEEKDAY.record);
    static const char* const fallback[] = {"",         "Monday", "Tuesday",  "Wednesday",
                                           "Thursday", "Friday", "Saturday", "Sunday"};
    // A day that the file lacks still gets a name here, so the summary of a weekday rule has one
    // to show for each of the seven days.
    for (int n = 1; n <= 7; ++n)
        if (s.dayNames[static_cast<std::size_t>(n)].isEmpty())
            s.dayNames[static_cast<std::size_t>(n)] = fallback[n];
}

// The client of that name as stored (its spelling), or nothing.
std::optional<std::string> storedClient(std::string_view name) {
    // The lookup needs the file's own buffer, so the record in it is captured first and restored
    // last. The name found must be copied out between the two, because the restore overwrites it.
    ri::RecordCopy keep = ri::capture(CLIENT);
    ri::clearBuffer(CLIENT);
    rt::assign(CLI.CLIENT, name);
    rt::NoMemo(CLIENT);
    rt::GetByKey(CLIENT, CLI.CLIENT_KEY);
    std::optional<std::string> out;
    if (rt::errorCode() == 0) out = std::string(rt::clip(rt::view(CLI.CLIENT)));
    ri::restore(CLIENT, keep);
    return out;
}

bool resourceExists(const std::string& code) {
    ri::RecordCopy keep = ri::capture(RESOURCES);
    ri::clearBuffer(RESOURCES);
    rt::assign(RES.RESOURCE, code);
    rt::NoMemo(RESOURCES);
    rt::GetByKey(RESOURCES, RES.RESOURCE_KEY);
    // Any error counts as not there, a failed read as well as a missing record.
    const bool found = rt::errorCode() == 0;
    ri::restore(RESOURCES, keep);
    return found;
}

// The members of a group list.
std::vector<std::string> membersOf(const std::string& group) {
    std::vector<std::string> out;
    const std::vector<uint8_t> keep(GROUPRESOURCES.record,
                                    GROUPRESOURCES.record + GROUPRESOURCES.recordLength);
    ri::clearBuffer(GROUPRESOURCES);
    rt::assign(GRP.GROUP, group);
    // Starts at the group's place in the key, so the loop reads its members in a row. The key
    // order is what allows it to stop at the first record of another group.
    rt::SetKeyValue(GROUPRESOURCES, GRP.GROUP_KEY);
    const std::string want = rt::upper(group);
    while (rt::errorCode() == 0) {
        rt::Next(GROUPRESOURCES);
        // Both sides are put in upper case, so a group name typed in other letters still matches.
        // Without this comparison the loop would run on into the members of the next group.
        if (rt::errorCode() != 0 || !rt::equal(rt::upper(rt::view(GRP.GROUP)), want)) break;
        out.emplace_back(rt::clip(rt::view(GRP.RESOURCES)));
    }
    std::copy(keep.begin(), keep.end(), GROUPRESOURCES.record);
    return out;
}

// The time question of a scope change over irregular dates.
QCoro::Task<bool> askYesNo(QString question) {
    const int b = co_await Message(question, "", MessageIcon::Question, Button::Yes | Button::No,
                                   Button::Yes);
    // Any answer but Yes counts as No.
    co_return b == Button::Yes;
}

// The conflict window, as the check's decider: shows one conflict, returns the decision.
QCoro::Task<uint8_t> showConflict(BookingSession* s, const Conflict& c, bool loopMode) {
    s->conflict = c;
    s->conflictLoopMode = loopMode;
    // Set before the call, so that the answer to an earlier conflict cannot be taken for the
    // answer to this one.
    s->conflictDecision = AcceptThis;
    handOver(s);
    // The request and response codes are shared by all windows. They are put back after the call,
    // so the form's own codes stay as they were; the decision itself comes back through the
    // session.
    const int32_t request = RequestCode, response = ResponseCode;
    co_await call(CONFLDISP);
    RequestCode = request, ResponseCode = response;
    co_return s->conflictDecision;
}

// The fields are bound to the session by address: what the user types lands in the session and the
// handlers read it there. The session must therefore outlive the window and stay in one place
// while the window is open.
WindowDesc formWindow(BookingSession& s, const QStringList& names, const QStringList& durations) {
    WindowDesc d;
    d.name = "UPDATEACT$FORMWINDOW";
    d.title = kTitle;
    d.at = {-1, -1, 380, 230};
    d.help = "~UPACTDIAL";
    d.status = "Add or Update Booking in System";
    auto add = [&](ControlDesc c) { d.controls.push_back(std::move(c)); };
    // The choices depend on the preferences, which must have been read into the session before the
    // window is described. Start and end offer the same list.
    const QStringList times = timeChoices(s.prefs.beginDay, s.prefs.endDay, s.prefs.interval);

    add(prompt(NAME_PROMPT, {8, 8, 40, 10}, "&Booking:"));
    ControlDesc name = dropCombo(NAME, {52, 6, 240, 12}, "@s50", Binding::text(s.booking.act.NAME),
                                 10, "Name or Type of Booking", "120L@s50@");
    name.items = names.join('|');
    add(name);
    ControlDesc single = shown(SINGLE, {300, 8, 74, 10});
    single.flags = ControlFlag::Bold;
    add(single);
    // Not bound to a field: refreshRepeat writes this text, and those of SINGLE and SUMMARY, after
    // each change.
    add(shown(COUNT, {300, 24, 74, 10}));
    add(prompt(CLIENT_PROMPT, {8, 24, 40, 10}, "C&lient:"));
    add(entry(CLIENT_FIELD, {52, 22, 150, 12}, "@s30", Binding::text(s.booking.act.CLIENT),
              "Client for whom the booking is made"));
    add(button(CLIENT_LOOKUP, {206, 22, 20, 12}, "...", "Look up clients"));

    add(group(WHEN_GROUP, {6, 40, 368, 66}, "Date and time"));
    add(prompt(DATE_PROMPT, {14, 54, 36, 10}, "&Date:"));
    add(entry(DATE, {52, 52, 64, 12}, "@D3B", Binding(&s.current.date), "Date of the booking"));
    add(button(CAL, {120, 52, 26, 12}, "Cal", "Pick the date from a calendar"));
    add(prompt(START_PROMPT, {14, 70, 38, 10}, "&Start Time:"));
    ControlDesc start = dropCombo(START, {52, 68, 60, 12}, "@T3B", Binding(&s.current.start), 20,
                                  "Start of the booking");
    start.items = times.join('|');
    add(start);
    add(prompt(DURATION_PROMPT, {120, 70, 34, 10}, "D&uration:"));
    ControlDesc duration = dropCombo(DURATION, {156, 68, 48, 12}, "@T1B", Binding(&s.duration), 10,
                                     "Length of Booking", "30L~hh:mm~@s5@");
    duration.items = durations.join('|');
    add(duration);
    add(prompt(END_PROMPT, {212, 70, 36, 10}, "&End Time:"));
    ControlDesc end = dropCombo(END, {250, 68, 60, 12}, "@T3B", Binding(&s.current.end), 20,
                                "End of the booking");
    end.items = times.join('|');
    add(end);
    add(button(REPEAT, {14, 86, 56, 14}, "&Repeat...",
               "Specify when the booking is to be repeated"));
    add(shown(SUMMARY, {76, 88, 292, 10}));

    add(group(RESOURCES_GROUP, {6, 110, 172, 92}, "Resources used for this booking"));
    add(prompt(RESOURCES_PROMPT, {14, 122, 100, 10}, "Resources Selected Now: "));
    // The rows are not bound to the session's list. Whatever changes that list has to call
    // refreshResources, or the window goes on showing the old rows.
    add(list(RESOURCE_LIST, {14, 134, 94, 62}, "60L~Resource~@s10@", "Resources for Booking"));
    // The Insert key adds resources from anywhere in the form, as in every list.
    add(button(INSERT, {114, 122, 58, 13}, "Insert", "Add a Resource to this booking", 0,
               Qt::Key_Insert));
    add(button(ADD_GROUP, {114, 137, 58, 13}, "Add Group",
               "Add all resources in a Group list to this booking"));
    add(button(DELETE_GROUP, {114, 152, 58, 13}, "Delete Group",
               "Remove all Resources on a Group list from this booking"));
    add(button(CHANGE, {114, 167, 58, 13}, "Change", "Replace this Resource with another"));
    add(button(DELETE, {114, 182, 58, 13}, "Delete", "Remove highlighted Resource from Booking "));

    add(group(NOTES_GROUP, {184, 110, 190, 92}, "Notes:"));
    ControlDesc notes = control(ControlKind::Text, NOTES, {190, 122, 178, 74});
    // The size is passed along because the notes are 1000 characters filled up with blanks, with
    // no terminator to mark their end. maxLength has to agree with that size.
    notes.use = Binding::text(s.booking.notes.data(), s.booking.notes.size());
    notes.maxLength = 1000, notes.status = "Additional information about Booking";
    notes.flags = ControlFlag::VScroll;
    add(notes);

    add(shown(STATUS, {8, 212, 150, 10}));
    add(button(OK, {206, 208, 52, 14}, "OK", "", ControlFlag::Default));
    add(button(CANCEL, {264, 208, 52, 14}, "Cancel", "", ControlFlag::Cancel));
    add(button(HELP, {322, 208, 52, 14}, "Help", "", ControlFlag::HelpButton));
    return d;
}

// One open booking form: the handlers that the event loop in UPDATEACT calls, and what they share.
// It holds references to the session and the window, so it must be ended before either of them.
// The handlers change the session first and then the window; the loop calls refresh after each
// event to bring the rest of the window in line.
struct Form {
    BookingSession& s;
    Window& w;
    // Stays as it was read until the save, which compares the files with it to notice a change
    // made elsewhere. Edits go to the session, never here.
    AsRead read;
    ChangePlan plan; // what the save of a change writes, set by the OK's checks
    // Starts as cancelled, so a window closed in any way but after a successful save reports a
    // cancel to the caller.
    int32_t response = RESPONSE_CANCELLED;
    // Means that the form may close without a question. It is set after a save and also when the
    // save was refused because the booking changed elsewhere.
    bool saved = false;
    int lastSelected = 0;      // the control that had the focus last
    bool backToClient = false; // the form put the cursor there itself

    int32_t act() const { return s.booking.act.ACTNUMBER; }
    bool changeMode() const { return s.request == REQUEST_CHANGE; }

    void refreshResources() {
        std::vector<Row> rows;
        for (const ResourceEntry& r : s.resources)
            rows.push_back({Cell(rt::fromAnsi(r.code))});
        // The highlight is kept by row number. With row 3 of 3 deleted, the clamp moves it to row
        // 2; with no row chosen yet, 0 becomes 1. An empty list must skip the clamp, whose upper
        // limit 0 would lie below its lower limit 1.
        const int row = w.choice(RESOURCE_LIST);
        w.setRows(RESOURCE_LIST, std::move(rows));
        if (!s.resources.empty())
            w.selectRow(RESOURCE_LIST, std::clamp(row, 1, static_cast<int>(s.resources.size())));
    }

    void refreshRepeat() {
        const std::string_view stored = rt::clip(rt::view(s.booking.act.REPEATTYPE));
        const std::string_view type = shownRepeatType(stored, s.occurrences.size());
        // The display also changes the record: once the list is down to one date, the booking's
        // rule becomes "No Repeats", and a save writes that. The rule is assigned if it differs,
        // so the field is never copied onto itself.
        if (type != stored) rt::assign(s.booking.act.REPEATTYPE, type);
        w.setText(SINGLE, singleOrRepeated(type));
        RuleTexts t;
        t.repeatType = std::string(type);
        t.number = s.booking.act.REPNUMBER;
        t.week = std::string(s.booking.act.WEEK, 4);
        const int day = s.booking.act.WEEKDAY;
        // A weekday outside 1 to 7, such as the 0 of a booking without that rule, leaves the name
        // empty instead of reading outside the table.
        if (day >= 1 && day <= 7) t.dayName = s.dayNames[static_cast<std::size_t>(day)];
        for (std::size_t i = 0; i < 7; ++i)
            t.days[i] = s.booking.act.SETDAY[i] == 1;
        t.until = s.booking.act.REPEND;
        w.setText(SUMMARY, repeatSummary(t));
        // The current occurrence counts before it is put into the list.
        std::size_t dates = s.occurrences.size();
        if (s.currentPos == 0 && !findOccurrence(s.occurrences, s.current)) ++dates;
        // A new booking has an empty list and position 0, which gives 0 + 1 = 1 date, and no count
        // is shown. The text appears from two dates up.
        w.setText(COUNT, dates > 1 ? QString("%1 dates").arg(dates) : QString());
    }

    void refreshEnabling() {
        const bool hasResources = !s.resources.empty();
        auto toggle = [&](int control, bool on) {
            if (on)
                w.enable(control);
            else
                w.disable(control);
        };
        toggle(REPEAT, repeatEnabled(s.current.date, s.current.start, s.current.end, hasResources));
        toggle(OK, okEnabled(s.current.date, !rt::isBlank(rt::view(s.booking.act.NAME)),
                             s.current.start, s.current.end, hasResources,
                             !rt::isBlank(rt::view(s.booking.act.CLIENT))));
        // CHANGE and DELETE work on a highlighted row, so they are off while the list is empty.
        // INSERT and ADD_GROUP are left on, being the way to fill it.
        toggle(CHANGE, hasResources);
        toggle(DELETE, hasResources);
    }

    void refresh() {
        refreshRepeat();
        refreshEnabling();
        // The handlers write straight into the session's fields, so the controls bound to them are
        // shown again here. The resource list is not part of this.
        redisplay(w, {NAME, CLIENT_FIELD, DATE, START, DURATION, END, NOTES});
    }

    // Compares with the values at opening instead of noting that a field was touched, so times set
    // back to what they were clear the flag again.
    void noteTimes() {
        s.timesChanged =
            s.current.start != s.currentAtOpen.start || s.current.end != s.currentAtOpen.end;
    }

    // The last step of every change to the times, called by the start and duration handlers as
    // well. It works out the length from start and end and takes only that from the span, then
    // brings the flag and the two fields up to date.
    void endAccepted() {
        Span span{s.current.start, s.current.end, s.duration};
        span = endChosen(span, s.current.end);
        s.duration = span.duration;
        noteTimes();
        w.display(DURATION);
        w.display(END);
    }

    void startAccepted() {
        if (s.current.start == 0) return; // blank: nothing to follow from it
        // The length is kept and the end moves with the start. The field has already put the typed
        // time into s.current.start; the value startChosen returns replaces it, so the session
        // holds a start in its stored form.
        Span span = startChosen(s.current.start, s.duration);
        s.current.start = span.start;
        s.current.end = span.end;
        endAccepted();
        w.display(START);
    }

    void durationAccepted() {
        if (s.current.start == 0) return;
        // s.duration is passed twice because the field is bound to it: by the time this runs, it
        // already holds the new length. The start stays and the end moves.
        Span span = durationChosen({s.current.start, s.current.end, s.duration}, s.duration);
        s.current.end = span.end;
        endAccepted();
    }

    // The current occurrence into the list, in its sorted place.
    void putCurrent() {
        // The old place is given up first, or a moved date would be in the list twice, once as it
        // was and once as edited. Dates 3, 10 and 17 with the second one moved to 20 become 3 and
        // 17, then 3, 17 and 20, with the position going from 2 to 3. At position 0 there is
        // nothing to take out.
        if (s.currentPos >= 1 && s.currentPos <= s.occurrences.size())
            s.occurrences.erase(s.occurrences.begin() +
                                static_cast<std::ptrdiff_t>(s.currentPos - 1));
        // An occurrence equal to one already listed is not added again; the position then points
        // at the one that was there.
        if (!findOccurrence(s.occurrences, s.current)) insertSorted(s.occurrences, s.current);
        s.currentPos = findOccurrence(s.occurrences, s.current);
    }

    // Start not before end: said, the end set from the default length.
    QCoro::Task<bool> timesInOrder() {
        if (s.current.start < s.current.end && s.current.end <= kEndOfDay) co_return true;
        // Two cases are told apart. An end that is after the start but past midnight is left for
        // the user to correct. An end not later than the start is replaced by the start plus the
        // default length. Both return false, so the user sees the times and has to press OK or
        // Repeat again.
        if (s.current.end > kEndOfDay && s.current.start < s.current.end) {
            co_await Message("The booking must end by midnight.", kTitle, MessageIcon::Error);
        } else {
            co_await Message("End time must be later than Start time", kTitle, MessageIcon::Error);
            s.current.end = endAfter(chosenStart(s.current.start), s.prefs.duration);
            endAccepted();
        }
        w.display(END);
        w.select(END);
        co_return false;
    }

    // The cursor back to the client field: no new visit, the list stays closed.
    void toClient() {
        // The flag is used up by the next Selected event of the client field, which then does not
        // count as a visit.
        backToClient = true;
        w.select(CLIENT_FIELD);
    }

    QCoro::Task<bool> chooseClient() {
        const int32_t request = RequestCode, response = ResponseCode;
        RequestCode = REQUEST_SELECT;
        co_await call(BROWSECLIENT);
        // Read before the codes are put back, since the restore overwrites the window's answer.
        // The client itself comes from the CLI buffer, where the browse leaves the chosen record.
        const bool chosen = ResponseCode == RESPONSE_COMPLETED;
        if (chosen) rt::assign(s.booking.act.CLIENT, rt::clip(rt::view(CLI.CLIENT)));
        RequestCode = request, ResponseCode = response;
        w.display(CLIENT_FIELD);
        co_return chosen;
    }

    // The client named in the field, or the client list to pick one.
    QCoro::Task<> checkClient(bool accepted) {
        const std::string typed(rt::clip(rt::view(s.booking.act.CLIENT)));
        // Called with true when the field was accepted and with false when the cursor enters it. A
        // blank name is let through on accepting, so the user can leave the field; on entering, it
        // is looked up like any other name, and the list opens when nothing is found.
        if (accepted && rt::isBlank(typed)) co_return;
        if (auto stored = storedClient(typed)) {
            rt::assign(s.booking.act.CLIENT, *stored);
            w.display(CLIENT_FIELD);
            co_return;
        }
        const bool chosen = co_await chooseClient();
        // A name that is not stored, with the list cancelled, keeps the cursor in the field. On a
        // mere visit the user may go on, and the OK asks again.
        if (!chosen && accepted) toClient();
    }

    QCoro::Task<> tellCaseTwins(const std::vector<std::string>& twins) {
        if (twins.empty()) co_return;
        QString names;
        for (const std::string& t : twins)
            names += (names.isEmpty() ? "" : ", ") + rt::fromAnsi(t);
        co_await Message("A booking cannot hold two resources whose short names differ only in "
                         "letter case. Not added: " +
                             names + ".",
                         kTitle, MessageIcon::Error);
    }

    // Adds codes to the list; those refused for their letter case are said.
    QCoro::Task<> addCodes(const std::vector<std::string>& codes) {
        std::vector<std::string> twins;
        for (const std::string& code : codes) {
            std::string twin;
            switch (addResource(s.resources, code, act(), &twin)) {
            case ResourceAdd::Added:
                // Set for a code that was really added. Adding a group whose members are all
                // listed leaves the flag alone and so causes no new conflict check.
                s.resourcesChanged = true;
                break;
            case ResourceAdd::CaseTwin:
                twins.push_back(code + " (" + twin + " is listed)");
                break;
            default:
                break;
            }
        }
        // Shown before the message, so that the codes which were accepted are already in the list
        // while the refused ones are named together.
        refreshResources();
        co_await tellCaseTwins(twins);
    }

    QCoro::Task<std::optional<std::string>> chooseGroup() {
        const int32_t request = RequestCode, response = ResponseCode;
        RequestCode = REQUEST_SELECT;
        co_await call(BROWSEGROUPS);
        std::optional<std::string> out;
        if (ResponseCode == RESPONSE_COMPLETED) out = std::string(rt::clip(rt::view(GRO.GROUP)));
        RequestCode = request, ResponseCode = response;
        co_return out;
    }

    QCoro::Task<> insertResources() {
        // The selection is a list shared with the resource browse. It is emptied before the call,
        // so that an earlier choice is not added again, and after it, once the codes have been
        // copied.
        ResourceSelection.clear();
        const int32_t request = RequestCode, response = ResponseCode;
        RequestCode = REQUEST_SELECT;
        co_await call(BROWSERESOURCEM);
        const bool chosen = ResponseCode == RESPONSE_COMPLETED;
        RequestCode = request, ResponseCode = response;
        // The code is taken from the first ten characters of an entry, without trailing blanks.
        // After a cancel the vector stays empty and addCodes adds nothing.
        std::vector<std::string> codes;
        if (chosen)
            for (const std::string& e : ResourceSelection)
                codes.emplace_back(rt::clip(std::string_view(e).substr(0, 10)));
        ResourceSelection.clear();
        co_await addCodes(codes);
    }

    QCoro::Task<> changeResource() {
        const int row = w.choice(RESOURCE_LIST);
        if (row < 1 || row > static_cast<int>(s.resources.size())) co_return;
        // A copy, not a reference: the entry is removed from the list below, and its code and
        // number are still needed to put it back.
        const ResourceEntry old = s.resources[static_cast<std::size_t>(row - 1)];
        const int32_t request = RequestCode, response = ResponseCode;
        RequestCode = REQUEST_SELECT;
        co_await call(BROWSERESOURCE);
        const bool chosen = ResponseCode == RESPONSE_COMPLETED;
        const std::string code(rt::clip(rt::view(RES.RESOURCE)));
        RequestCode = request, ResponseCode = response;
        if (!chosen) co_return;
        // The old entry goes first, so that it cannot count as the case twin of its own
        // replacement: a code can be changed to the same letters in another case. If the new code
        // clashes with a different entry, the old one is added again.
        removeResource(s.resources, old.code, old.act);
        std::string twin;
        ResourceAdd added = addResource(s.resources, code, old.act, &twin);
        if (added == ResourceAdd::CaseTwin) {
            addResource(s.resources, old.code, old.act); // nothing changes
            refreshResources();
            std::vector<std::string> twins{code + " (" + twin + " is listed)"};
            co_await tellCaseTwins(twins);
            co_return;
        }
        s.resourcesChanged = true;
        refreshResources();
    }

    QCoro::Task<> repeat() {
        const bool inOrder = co_await timesInOrder();
        if (!inOrder) co_return;
        // REPEATACT works on the session's list, so the occurrence being edited has to be in it
        // before the call. The order of the times is checked first, to keep a wrong span out of
        // the list.
        putCurrent();
        const int32_t request = RequestCode, response = ResponseCode;
        RequestCode = REQUEST_INSERT;
        handOver(&s);
        co_await call(REPEATACT);
        RequestCode = request, ResponseCode = response;
        // The window may have changed both the list and the current occurrence, so everything that
        // depends on them is worked out again: the position, the two flags and the length.
        s.currentPos = findOccurrence(s.occurrences, s.current);
        s.dateChanged = s.current.date != s.currentAtOpen.date;
        // Measured from the chosen time. Taken from the stored start, which lies 400 later, the
        // length would come out 400 short.
        s.duration = lengthBetween(chosenStart(s.current.start), s.current.end);
        noteTimes();
    }

    bool occurrencesChanged() const {
        // The edited occurrence enters the form's list at Repeat or OK, not before. A copy with it
        // added is therefore compared, and the form's own list stays as it is.
        OccurrenceList now = s.occurrences;
        if (!findOccurrence(now, s.current)) insertSorted(now, s.current);
        if (s.currentPos >= 1 && s.currentPos <= s.occurrences.size() &&
            s.occurrences[s.currentPos - 1] != s.current)
            return true;
        // A change is compared with the rows that were read. For a new booking a single date is no
        // change in itself, since the form supplies the current occurrence; from two dates on, the
        // user has repeated it.
        return changeMode() ? now != s.datesAsRead : now.size() > 1;
    }

    bool edited() const {
        // The snapshot is the record as read, or a new one with the defaults filled in, so a form
        // opened and closed again counts as unedited in both modes.
        return !(s.booking == s.snapshot) || s.resourcesChanged || s.dateChanged ||
               s.timesChanged || occurrencesChanged();
    }

    // "Cancel, Erase Accepted": the occurrences as stored, nothing saved.
    void abandonOk() {
        // For a new booking nothing is stored, so the list becomes empty and the position 0; the
        // next OK puts the current occurrence in again.
        s.occurrences = s.datesAsRead;
        // The fields keep the edited values; the next OK puts them in place of
        // the occurrence the form was opened on.
        s.currentPos = findOccurrence(s.occurrences, s.currentAtOpen);
        // The flags follow the fields, which still show the edited values: the
        // next OK checks and applies them again.
        s.dateChanged = s.current.date != s.currentAtOpen.date;
        noteTimes();
        s.conflictDecision = AcceptThis;
        w.select(START);
    }

    QCoro::Task<> readError(const CheckError& e) {
        ri::setLastError(e.code);
        co_await StandardWarning(35, e.file);
    }

    // CHANGEREP: the scope chosen, nothing when it was cancelled.
    QCoro::Task<std::optional<Scope>> chooseScope() {
        const int32_t request = RequestCode, response = ResponseCode;
        handOver(&s);
        co_await call(CHANGEREP);
        RequestCode = request, ResponseCode = response;
        // The answer lies in the session, not in ResponseCode, so the shared codes can be put back
        // before it is looked at.
        if (s.scopeResponse != RESPONSE_COMPLETED) co_return std::nullopt;
        co_return scopeFromText(std::string_view(s.repeatScope.data(), s.repeatScope.size()));
    }

    // The conflict checks of an OK; false when the OK is abandoned.
    QCoro::Task<bool> checkConflictsOfOk() {
        // Four paths lead to the save. A new booking has every date checked; a changed booking
        // with one date has that one checked; with several dates and only dates moved, the moved
        // ones are checked; any other change asks for its scope. Each path leaves the dates to be
        // written either in s.occurrences or in the plan, and the end of the method handles errors
        // and an abandoned OK for all of them.
        EngineBookingFiles files;
        // One run serves all checks of this OK, with the resources as edited. The session is bound
        // into the decider, so the conflict window works for this form even when another one is
        // open. The run uses `files`, which must live as long as it does.
        CheckRun run(files, resourceCodes(s.resources, act()), s.prefs.weekends,
                     std::bind_front(&showConflict, &s));
        bool abandoned = false, scoped = false;
        if (!changeMode()) {
            LoopOutcome loop = co_await checkEveryOccurrence(run, s.occurrences);
            abandoned = loop.abandoned;
            // Nothing kept without an abandoned loop means that no date is left to write. The
            // form's list has not been replaced at this point, so the dates are still there for
            // the user to change.
            if (!abandoned && loop.kept.empty()) {
                if (run.error.code) co_await readError(run.error);
                co_await Message("Every date of this booking was skipped, so nothing was saved. "
                                 "Change the dates or the resources, or press Cancel.",
                                 kTitle, MessageIcon::Error);
                s.conflictDecision = AcceptThis;
                co_return false;
            }
            if (!abandoned) s.occurrences = std::move(loop.kept);
        } else if (s.occurrences.size() < 2) {
            // An untouched date is not checked again. The last condition covers an occurrence that
            // matches no stored row although no flag is set.
            if (s.dateChanged || s.timesChanged || s.resourcesChanged ||
                !findOccurrence(s.datesAsRead, s.current)) {
                const uint8_t decision = co_await checkConflicts(run, s.current, false);
                abandoned = decision == CancelErase;
            }
        } else {
            // Name and notes are what counts as text here. A new client alone asks for no scope
            // and goes to the whole booking.
            const bool sameText =
                std::equal(s.booking.act.NAME, s.booking.act.NAME + sizeof s.booking.act.NAME,
                           s.snapshot.act.NAME) &&
                s.booking.notes == s.snapshot.notes;
            if (sameText && !s.timesChanged && !s.resourcesChanged) {
                // Only dates moved: each moved or added occurrence is checked.
                std::vector<Candidate> moved = newEntries(s.occurrences, s.datesAsRead);
                // One moved date is checked in single mode. Several go through the loop, where
                // dates can be dropped, so the list is then replaced by what was kept. With none
                // moved there is nothing to check.
                if (moved.size() == 1) {
                    const uint8_t decision = co_await checkConflicts(run, moved[0].value, false);
                    abandoned = decision == CancelErase;
                } else if (!moved.empty()) {
                    LoopOutcome loop = co_await checkCandidates(run, s.occurrences, moved);
                    abandoned = loop.abandoned;
                    if (!abandoned) s.occurrences = std::move(loop.kept);
                }
            } else {
                const std::optional<Scope> scope = co_await chooseScope();
                // Cancelling the question ends the OK before the plan is touched. The edited
                // values stay in the form, so the user can press OK again.
                if (!scope) {
                    w.select(NAME);
                    co_return false;
                }
                ScopeServices services{&askYesNo, &takeBookingNumber};
                ScopeOutcome applied = co_await applyChangeScope(*scope, s, run, services);
                // The outcome is marked abandoned as well, so after the warning the common end
                // below puts the list back.
                if (applied.numberError) {
                    ri::setLastError(applied.numberError);
                    co_await StandardWarning(14);
                }
                abandoned = applied.abandoned;
                scoped = !abandoned;
                if (scoped) plan = std::move(applied.plan);
            }
        }
        // Built this late because the checks above may have shortened s.occurrences. The plan of a
        // scope must not be overwritten, since it holds the split-off booking.
        if (!scoped) plan = plainChange(s);
        s.conflictDecision = AcceptThis;
        // The checks report a read error through the run, whatever they return. Testing it once
        // here covers every path and keeps a booking that was not fully checked from being saved.
        if (run.error.code) {
            co_await readError(run.error);
            abandoned = true;
        }
        if (abandoned) {
            abandonOk();
            co_return false;
        }
        co_return true;
    }

    QCoro::Task<> save() {
        // A new booking is written straight from the session. A changed one is written from the
        // plan that the checks left, against the state that was read; without those checks the
        // plan would be empty.
        if (!changeMode()) {
            SaveResult r;
            {
                // Limited to this block, so the wait cursor is gone again before any message
                // opens.
                WaitCursor wait;
                r = co_await saveNewBooking(s.booking, s.occurrences, s.resources);
            }
            if (r.outcome == SaveResult::Saved) {
                saved = true;
                response = RESPONSE_COMPLETED;
                w.close();
                co_return;
            }
            // The form stays open with its number and all its entries, so the same OK can be tried
            // again.
            ri::setLastError(r.error);
            if (r.error == TWL_EDUPKEY && r.failedFile == "ACTIVITY")
                co_await StandardWarning(24, "ACT:Actnumber_key");
            else
                co_await StandardWarning(14);
            w.select(NAME);
            co_return;
        }
        SaveResult r;
        {
            WaitCursor wait;
            r = co_await saveChangedBooking(read, plan);
        }
        switch (r.outcome) {
        case SaveResult::Saved:
            saved = true;
            response = RESPONSE_COMPLETED;
            w.close();
            break;
        case SaveResult::ChangedElsewhere:
            co_await Message(QString::fromStdString(r.table) +
                                 " for this booking have been changed by another station or "
                                 "window since this window was opened. Transaction cancelled",
                             kSafeguard, MessageIcon::Error);
            s.occurrences.clear();
            s.resources.clear();
            // The shared buffers are emptied too, so no outdated record of this booking is left in
            // them for the caller.
            for (FileBlock* f : {&ACTIVITY, &DATES, &RESACT})
                ri::clearBuffer(*f);
            saved = true; // nothing to ask: the form closes
            response = RESPONSE_CANCELLED;
            w.close();
            break;
        case SaveResult::Failed:
            ri::setLastError(r.error);
            if (r.splitFailed) {
                // The split-off booking could not be added: nothing was
                // written, and the OK is abandoned as after "Cancel, Erase Accepted".
                co_await StandardWarning(14);
                abandonOk();
                break;
            }
            // Nothing was written: the form stays open, so that the user can try again.
            co_await Message(QString::fromStdString("Transaction cancelled - " + lastErrorText()),
                             kSafeguard, MessageIcon::Error);
            w.select(NAME);
            break;
        }
    }

    // Every field checked through its picture. The time pictures show minutes:
    // an unchanged text must not drop a start's offset (or an end's seconds).
    int validate() {
        // validateAll writes what the fields show back into the session, so the values from before
        // are needed for the comparison below.
        const Occurrence before = s.current;
        const qint32 length = s.duration;
        const int failed = w.validateAll();
        // (an end past midnight shows as its time of day: a whole day apart is the same text)
        auto sameMinute = [](Time a, Time b) {
            // The remainder is 0 for the same time and also for a whole day apart. An end one hour
            // past midnight is shown, and read back, as 1:00; the difference is exactly one day,
            // so the old value returns and timesInOrder can still tell that the booking runs past
            // midnight.
            return (chosenStart(a) - chosenStart(b)) % rt::kDay == 0;
        };
        if (sameMinute(s.current.start, before.start)) s.current.start = before.start;
        if (sameMinute(s.current.end, before.end)) s.current.end = before.end;
        if (sameMinute(s.duration, length)) s.duration = length;
        return failed;
    }

    // The client a booking names must be one of the clients: else the list
    // opens to pick one, and the OK waits for it.
    QCoro::Task<bool> clientStored() {
        const std::string typed(rt::clip(rt::view(s.booking.act.CLIENT)));
        if (auto stored = storedClient(typed)) {
            rt::assign(s.booking.act.CLIENT, *stored);
            co_return true;
        }
        // A client picked from the list lets the same OK go on. A cancelled list stops it, with
        // the cursor in the client field.
        const bool chosen = co_await chooseClient();
        if (!chosen) toClient();
        co_return chosen;
    }

    QCoro::Task<> ok() {
        // Each step works on what the ones before it have put right, and a failure ends the OK.
        // The fields come first, because everything later reads the session; the times are checked
        // before the occurrence enters the list; the conflicts come last, on the finished list.
        if (validate() != 0) co_return;
        const bool known = co_await clientStored();
        if (!known) co_return;
        const bool inOrder = co_await timesInOrder();
        if (!inOrder) co_return;
        putCurrent();
        removeDuplicates(s.occurrences);
        // Looked up again because removing duplicates can shift the entries. applyChangeScope
        // takes this position as the occurrence where the change starts.
        s.currentPos = findOccurrence(s.occurrences, s.current);
        const bool checked = co_await checkConflictsOfOk();
        if (!checked) co_return;
        co_await save();
    }
};

// Fills the session from the files. The caller must have the booking's record in the ACTIVITY
// buffer, and the row of the date it wants edited in the DATES buffer. False means that nothing
// could be read, which the user has been told.
QCoro::Task<bool> openForChange(Form& f) {
    BookingSession& s = f.s;
    // The occurrence the caller chose, before any read replaces the buffer.
    Occurrence chosen{DAT.ACTNUMBER, DAT.DATE, DAT.TIME, DAT.ENDTIME};
    const int32_t act = ACT.ACTNUMBER;
    if (int rc = readBooking(act, f.read)) {
        ri::setLastError(rc);
        co_await StandardWarning(35, "ACTIVITY");
        co_return false;
    }
    // Both copies start out equal, as do the two date lists below. One of each pair is edited and
    // the other stays for comparison.
    s.booking = s.snapshot = f.read.booking;
    s.recordNumber = f.read.recordNumber;
    s.occurrences = s.datesAsRead = f.read.dates;
    s.resourcesAsRead = f.read.resources;
    for (const ResourceEntry& r : f.read.resources)
        addResource(s.resources, r.code, r.act);
    // The DATES buffer may hold a row of another booking or one that is no longer stored. The
    // first date is taken instead, or, for a booking without dates, an occurrence with a blank
    // date and position 0.
    if (chosen.act != act || !findOccurrence(s.occurrences, chosen))
        chosen = s.occurrences.empty() ? Occurrence{act, 0, 0, 0} : s.occurrences.front();
    s.current = s.currentAtOpen = chosen;
    s.currentPos = findOccurrence(s.occurrences, chosen);
    s.duration = lengthBetween(chosenStart(s.current.start), s.current.end);
    std::copy(s.booking.notes.begin(), s.booking.notes.end(), s.workingNotes.begin());
    co_return true;
}

// Prepares a new booking from the preferences. The number is taken before the user has entered
// anything, in a transaction of its own, so a form that is then cancelled leaves a gap in the
// numbers.
QCoro::Task<bool> openForAdd(Form& f) {
    BookingSession& s = f.s;
    NumberResult n = co_await takeBookingNumber();
    if (n.error) {
        ri::setLastError(n.error);
        co_await StandardWarning(14);
        co_return false;
    }
    s.booking = BookingImage();
    dict::ACT_t& a = s.booking.act;
    a.ACTNUMBER = n.number;
    a.TYPE = 0;
    rt::assign(a.REPEATTYPE, kNoRepeats);
    rt::assign(a.NAME, s.prefs.name);
    rt::assign(a.CLIENT, s.prefs.client);
    s.duration = s.prefs.duration;
    // The date stays blank for the user to fill in. The end is worked out from the chosen time of
    // the start, so the default length is not stretched by the start's offset.
    s.current = {n.number, 0, s.prefs.startTime,
                 endAfter(chosenStart(s.prefs.startTime), s.prefs.duration)};
    s.currentAtOpen = s.current;
    // The preferences' default resource, while it exists.
    if (!s.prefs.resource.empty() && resourceExists(s.prefs.resource))
        addResource(s.resources, s.prefs.resource, n.number);
    // Copied after the defaults are in, so they do not count as edits. The default resource does
    // not set resourcesChanged either, and an untouched form closes without a question.
    s.snapshot = s.booking;
    co_return true;
}

} // namespace

// Runs the form from the caller's request to the response it gets back. The files are opened
// before the request is looked at, so every path, a refused request included, ends in the same
// release and the same response.
QCoro::Task<> UPDATEACT() {
    lists::OwnCodes own = lists::takeRequest();
    for (FileBlock* f : kFiles)
        co_await useFile(*f);
    if (own.request == REQUEST_DELETE ||
        (own.request != REQUEST_INSERT && own.request != REQUEST_CHANGE)) {
        // Bookings are deleted from the bookings browse, never through this form.
        if (own.request == REQUEST_DELETE) co_await StandardWarning(21);
        own.response = RESPONSE_CANCELLED;
    } else {
        BookingSession s;
        s.request = own.request;
        s.prefs = readPreferences();
        readDayNames(s);
        const QStringList names = [] {
            QStringList out;
            for (const std::string& n : readColumn(ROUTINEACT, ROU.NAME_KEY, 0, sizeof ROU.NAME))
                out << rt::fromAnsi(n);
            return out;
        }();
        const QStringList durations = durationChoices(readDurations());
        // Held as optionals so that they can be ended by hand, in the right order, before the
        // files are released.
        std::optional<Window> w;
        std::optional<Form> form;
        bool opened = false;
        {
            // The window exists from here on, so that the messages of the
            // opening have a parent.
            w.emplace(formWindow(s, names, durations));
            form.emplace(Form{s, *w, {}, {}});
            if (own.request == REQUEST_CHANGE) {
                const bool read = co_await openForChange(*form);
                opened = read;
            } else {
                const bool numbered = co_await openForAdd(*form);
                opened = numbered;
            }
        }
        if (opened) {
            Form& f = *form;
            Window& win = *w;
            win.setText(STATUS, own.request == REQUEST_INSERT ? "Record will be Added"
                                                              : "Record will be Changed");
            // Called on its own because refresh does not cover the resource list.
            f.refreshResources();
            f.refresh();
            win.select(NAME);
            while (auto e = co_await win.accept()) {
                switch (e.code) {
                case EventCode::Accepted:
                    switch (e.control) {
                    case START:
                        f.startAccepted();
                        break;
                    case DURATION:
                        f.durationAccepted();
                        break;
                    case END:
                        f.endAccepted();
                        break;
                    case DATE:
                        // The list itself is left alone here; putCurrent moves the occurrence to
                        // its new place at Repeat or OK.
                        s.dateChanged = s.current.date != s.currentAtOpen.date;
                        break;
                    case CAL: {
                        const int32_t picked = co_await pickDate();
                        // 0 means that no date was picked, and the field keeps what it had.
                        if (picked) {
                            s.current.date = picked;
                            win.display(DATE);
                            s.dateChanged = s.current.date != s.currentAtOpen.date;
                        }
                        break;
                    }
                    case NOTES:
                        std::copy(s.booking.notes.begin(), s.booking.notes.end(),
                                  s.workingNotes.begin());
                        break;
                    case CLIENT_FIELD:
                        co_await f.checkClient(true);
                        break;
                    case CLIENT_LOOKUP: {
                        const bool chosen = co_await f.chooseClient();
                        (void)chosen; // nothing changes when the list was cancelled
                        break;
                    }
                    case INSERT:
                        co_await f.insertResources();
                        break;
                    case ADD_GROUP: {
                        const std::optional<std::string> g = co_await f.chooseGroup();
                        if (g) co_await f.addCodes(membersOf(*g));
                        break;
                    }
                    case DELETE_GROUP: {
                        const std::optional<std::string> g = co_await f.chooseGroup();
                        if (g) {
                            // The flag is set for a member that was really removed, so a group
                            // with nothing in the list changes nothing.
                            for (const std::string& m : membersOf(*g))
                                if (removeResource(s.resources, m, f.act()))
                                    s.resourcesChanged = true;
                            f.refreshResources();
                        }
                        break;
                    }
                    case CHANGE:
                        co_await f.changeResource();
                        break;
                    case DELETE: {
                        const int row = win.choice(RESOURCE_LIST);
                        // Rows count from 1 and the list from 0. Row 0 means that nothing is
                        // highlighted.
                        if (row >= 1 && row <= static_cast<int>(s.resources.size())) {
                            s.resources.erase(s.resources.begin() + (row - 1));
                            s.resourcesChanged = true;
                            f.refreshResources();
                        }
                        break;
                    }
                    case REPEAT:
                        co_await f.repeat();
                        break;
                    case OK:
                        co_await f.ok();
                        break;
                    case CANCEL:
                        f.response = RESPONSE_CANCELLED;
                        // Closing leads to the CloseWindow case below, so Cancel asks about
                        // unsaved changes just as closing the window does.
                        win.close();
                        break;
                    default:
                        break;
                    }
                    break;
                case EventCode::Selected: {
                    // Focus coming back to the client field from a window it opened
                    // is no new visit: the client list would open again and again.
                    bool visit = e.control != f.lastSelected;
                    if (e.control == CLIENT_FIELD) {
                        if (f.backToClient) visit = false;
                        // Cleared on every arrival at the client field, so the flag covers one
                        // return and the next real visit opens the list again.
                        f.backToClient = false;
                    }
                    f.lastSelected = e.control;
                    if (e.control == CLIENT_FIELD && visit) co_await f.checkClient(false);
                    // A blank end is filled in as the cursor reaches it, from the start and the
                    // default length. Without a start there is nothing to count from.
                    if (e.control == END && s.current.end == 0 && s.current.start != 0) {
                        s.current.end = endAfter(chosenStart(s.current.start), s.prefs.duration);
                        f.endAccepted();
                    }
                    break;
                }
                case EventCode::CloseWindow: {
                    // Leaving the case without cancelClose lets the window close. No is the
                    // default answer, so a hasty Enter keeps the form and its entries.
                    if (f.saved || !f.edited()) break;
                    const int b = co_await Message("Discard the changes you made to this entry?",
                                                   "", MessageIcon::Question,
                                                   Button::Yes | Button::No, Button::No);
                    if (b != Button::Yes) {
                        win.cancelClose();
                        win.select(NAME);
                    }
                    break;
                }
                default:
                    break;
                }
                // A closing window is left alone; in every other case the event may have changed
                // the session, and the window has to follow.
                if (!win.closing()) f.refresh();
            }
            own.response = f.response;
        }
        // The form refers to the window, and the window's fields to the session, so they end in
        // that order: form, window, and last the session with this block.
        form.reset();
        w.reset();
    }
    for (FileBlock* f : kFiles)
        releaseFile(*f);
    lists::giveResponse(own);
}

} // namespace vel
