// REPEATACT: how a booking repeats. The user picks a rule; the fixed-period,
// set-day and weekday rules ask their parameters in REPWINDOW, REPWINDOW3 or
// REPWINDOW2 and then replace the occurrences from the current one on;
// irregular dates are typed one by one. Works on the calling form's session.
#include "bookings/controls.h"
#include "bookings/formlogic.h"
#include "bookings/repeat.h"
#include "bookings/session.h"
#include "bookings/summary.h"
#include "bookings/windows.h"
#include "calendar/lookupcal.h"
#include "core/lists/rules.h"
#include "core/request.h"
#include "runtime/picture.h"
#include "runtime/text.h"
#include "runtime/window/help.h"
#include "runtime/window/message.h"
#include "runtime/window/procedure.h"
#include "runtime/window/window.h"

#include <QKeyCombination>
#include <cstring>
#include <optional>

namespace vel {

using namespace bookings;

namespace {

// Control numbers: the option group and its radios, then one range per group
// (a group is shown or hidden with everything in its range).
enum : int {
    // The numbers carry meaning. REPEATACT tests NO_REPEATS to SPECIFIC_WEEKDAY as one range, and
    // refresh hides and shows from a group's first number to its last, such as FIXED_GROUP to
    // FIXED_CHANGE. A control added to a group needs a number inside that range, or the range must
    // be extended in refresh.
    RULE = 1,
    NO_REPEATS = 2,
    IRREGULAR = 3,
    FIXED_DAYS = 4,
    FIXED_WEEKS = 5,
    FIXED_MONTHS = 6,
    SET_DAYS = 7,
    SPECIFIC_WEEKDAY = 8,
    FIXED_GROUP = 10,
    FIXED_EVERY = 11,
    FIXED_NUMBER = 12,
    FIXED_UNIT = 13,
    FIXED_UNTIL_PROMPT = 14,
    FIXED_UNTIL = 15,
    FIXED_CHANGE = 16,
    WEEKDAY_GROUP = 20,
    WEEKDAY_THE = 21,
    WEEKDAY_WEEK = 22,
    WEEKDAY_NAME = 23,
    WEEKDAY_UNTIL_PROMPT = 24,
    WEEKDAY_UNTIL = 25,
    WEEKDAY_CHANGE = 26,
    SETDAYS_GROUP = 30,
    SETDAYS_TEXT = 31,
    SETDAYS_CHANGE = 32,
    DATES_GROUP = 40,
    DATES_LIST = 41,
    DATES_INSERT = 42,
    DATES_DELETE = 43,
    ENTRY_GROUP = 50,
    ENTRY_START_PROMPT = 51,
    ENTRY_START = 52,
    ENTRY_END_PROMPT = 53,
    ENTRY_END = 54,
    ENTRY_DATE_PROMPT = 55,
    ENTRY_DATE = 56,
    ENTRY_CAL = 57,
    OK = 60,
    CANCEL = 61,
    HELP = 62,
};

const char* const kTitle = "Booking Repeats";

// Ties a radio to the rule text it stands for; REPEATACT looks up the accepted control here and
// passes the text on to Repeat::chosen.
struct RuleRadio {
    int control;
    std::string_view type;
    const char* tip;
};
// The order is the order on screen: repeatWindow starts at y = 18 and goes down 15 units per
// entry, so the seventh radio sits at 108.
const RuleRadio kRadios[] = {
    {NO_REPEATS, kNoRepeats, "Remove all repeats"},
    {IRREGULAR, kIrregular, "Schedule date and time individually for each repeat"},
    {FIXED_DAYS, kFixedDays, "Schedule repeats a specified number of days apart"},
    {FIXED_WEEKS, kFixedWeeks, "Schedule repeats a specified number of weeks apart"},
    {FIXED_MONTHS, kFixedMonths, "Schedule repeats a specified number of months apart"},
    {SET_DAYS, kSetDays, "Schedule repeats on specified days of the week"},
    {SPECIFIC_WEEKDAY, kSpecificWeekday, "e.g., second Tuesday of every month"},
};

// Returns a copy, so a caller can keep the old rule while the record changes. Clipping lets the
// fixed-width field compare equal to the rule constants.
std::string typeOf(const BookingSession& s) {
    return std::string(rt::clip(rt::view(s.booking.act.REPEATTYPE)));
}

void setType(BookingSession& s, std::string_view type) {
    rt::assign(s.booking.act.REPEATTYPE, type);
}

// Builds the description with controls bound straight to the session's record and current
// occurrence, so the session must outlive the window and edits land in it without a copying step.
// The four rule groups share the corner (116, 4); refresh shows at most one of them at a time.
WindowDesc repeatWindow(BookingSession& s) {
    dict::ACT_t& act = s.booking.act;
    WindowDesc d;
    d.name = "REPEATACT$WINDOW";
    d.title = kTitle;
    d.at = {-1, -1, 304, 198};
    d.help = "~REPACTDIAL";
    d.status = "Options For Repeating a Booking ";
    auto add = [&](ControlDesc c) { d.controls.push_back(std::move(c)); };
    ControlDesc opt =
        control(ControlKind::Option, RULE, {6, 4, 104, 124}, "Select how booking is to repeat");
    // Choosing a radio puts its text into REPEATTYPE through this binding, also when the user then
    // declines the change. REPEATACT corrects the field afterwards from the result of
    // Repeat::chosen.
    opt.use = Binding::text(act.REPEATTYPE);
    add(opt);
    int y = 18;
    for (const RuleRadio& r : kRadios) {
        ControlDesc c = control(ControlKind::Radio, r.control, {14, y, 90, 12});
        // The radio's text is the stored rule name itself, so no separate value is set here,
        // unlike the radios of REPWINDOW2.
        c.text = QString::fromLatin1(r.type.data(), static_cast<int>(r.type.size()));
        c.parent = RULE, c.tip = r.tip;
        add(c);
        y += 15;
    }

    add(group(FIXED_GROUP, {116, 4, 182, 58}, "Repeated on a fixed period"));
    add(prompt(FIXED_EVERY, {124, 20, 58, 10}, "Repeated every "));
    add(shown(FIXED_NUMBER, {184, 20, 16, 10}, Binding::int16(act.REPNUMBER.bytes), "@n2"));
    // Has no binding: the unit word is not a field of its own, and refresh derives it from the
    // rule name.
    add(shown(FIXED_UNIT, {204, 20, 40, 10}));
    add(prompt(FIXED_UNTIL_PROMPT, {124, 36, 24, 10}, "until"));
    add(shown(FIXED_UNTIL, {150, 36, 60, 10}, Binding::int32(act.REPEND.bytes), "@D3"));
    add(button(FIXED_CHANGE, {240, 42, 50, 14}, "Change", "Change the period and the last date"));

    add(group(WEEKDAY_GROUP, {116, 4, 182, 58}, "Repeated on a weekday of the month"));
    add(prompt(WEEKDAY_THE, {124, 20, 48, 10}, "Repeated the"));
    add(shown(WEEKDAY_WEEK, {174, 20, 20, 10}, Binding::text(act.WEEK), "@s4"));
    add(shown(WEEKDAY_NAME, {196, 20, 60, 10}));
    add(prompt(WEEKDAY_UNTIL_PROMPT, {124, 36, 64, 10}, "of the month until"));
    add(shown(WEEKDAY_UNTIL, {190, 36, 60, 10}, Binding::int32(act.REPEND.bytes), "@D3B"));
    add(button(WEEKDAY_CHANGE, {240, 42, 50, 14}, "Change",
               "Change the weekday and the last date"));

    add(group(SETDAYS_GROUP, {116, 4, 182, 58}, "Repeated on set days of the week"));
    add(control(ControlKind::Text, SETDAYS_TEXT, {124, 16, 166, 24}, "",
                ControlFlag::ReadOnly | ControlFlag::Skip));
    add(button(SETDAYS_CHANGE, {240, 42, 50, 14}, "Change", "Change the days and the last date"));

    add(group(DATES_GROUP, {116, 4, 182, 84}, "Repeated on these Irregular Dates"));
    add(list(DATES_LIST, {124, 16, 104, 66}, "60L~Dates~@D3B@", "Dates for Booking"));
    add(button(DATES_INSERT, {236, 16, 54, 14}, "Insert", "Add a date (I)"));
    add(button(DATES_DELETE, {236, 34, 54, 14}, "Delete", "Remove the highlighted date (D)"));

    // Both time lists offer the same choices, built from the day's begin, end and interval in the
    // preferences.
    const QStringList times = timeChoices(s.prefs.beginDay, s.prefs.endDay, s.prefs.interval);
    add(group(ENTRY_GROUP, {116, 92, 182, 72}, "Enter date and times of an Irregular Repeat",
              ControlFlag::Hidden));
    add(prompt(ENTRY_START_PROMPT, {124, 106, 44, 10}, "Start Time:"));
    // Bound to s.current, as are the end and the date below. dateTyped therefore finds all three
    // values in s.current, and loadRow fills the fields by replacing that one occurrence.
    ControlDesc start = dropCombo(ENTRY_START, {172, 104, 64, 12}, "@T3B",
                                  Binding(&s.current.start), 20, "Start of this repeat");
    start.items = times.join('|');
    add(start);
    add(prompt(ENTRY_END_PROMPT, {124, 122, 44, 10}, "End Time:"));
    ControlDesc end = dropCombo(ENTRY_END, {172, 120, 64, 12}, "@T3B", Binding(&s.current.end), 20,
                                "End of this repeat");
    end.items = times.join('|');
    add(end);
    add(prompt(ENTRY_DATE_PROMPT, {124, 138, 44, 10}, "Date:"));
    add(entry(ENTRY_DATE, {172, 136, 64, 12}, "@D3B", Binding(&s.current.date),
              "Date of this repeat", "Type the date; it is added with the times above"));
    add(button(ENTRY_CAL, {240, 136, 30, 12}, "Cal", "Pick the date from a calendar"));

    add(button(OK, {116, 172, 56, 14}, "OK", "", ControlFlag::Default));
    add(button(CANCEL, {178, 172, 56, 14}, "Cancel", "", ControlFlag::Cancel));
    add(button(HELP, {240, 172, 56, 14}, "Help", "", ControlFlag::HelpButton));
    return d;
}

// The repeat fields of the record (ACT:REPEATTYPE to ACT:REPEND), kept across
// a parameter window so that a cancel returns the rule as it was.
struct RepeatBytes {
    // 36 bytes, record offsets 95 to 130. saveRule and restoreRule use the same start and this
    // size, so a change to the record layout must be carried through all three places.
    uint8_t bytes[131 - 95];
};
RepeatBytes saveRule(const BookingSession& s) {
    RepeatBytes b;
    std::memcpy(b.bytes, s.booking.act.bytes() + 95, sizeof b.bytes);
    return b;
}
// Writes the raw bytes back over whatever the parameter window left in them; the save must come
// from the same session's record.
void restoreRule(BookingSession& s, const RepeatBytes& b) {
    std::memcpy(s.booking.act.bytes() + 95, b.bytes, sizeof b.bytes);
}

// What the open window needs between events. It holds references, so the session and the Window
// must outlive it, and its coroutines use `this` across their waits; REPEATACT keeps it in its own
// frame and awaits each call.
struct Repeat {
    BookingSession& s;
    Window& w;
    bool entryShown = false;
    // Starts as cancelled, so a window that closes without OK and without generated occurrences
    // reports a cancel.
    int32_t response = RESPONSE_CANCELLED;
    // The date to put back when the date field is accepted empty; set when the field is selected
    // and when a calendar date is picked.
    Date dateBeforeTyping = 0;

    // Brings the window in line with the session: hides all rule groups, shows the one the stored
    // rule calls for, then redraws the bound fields. It works from the session and entryShown, not
    // from what was visible before, so it can run after any event. No Repeats matches no branch
    // and leaves the right side empty.
    void refresh() {
        const std::string type = typeOf(s);
        w.hide(FIXED_GROUP, FIXED_CHANGE);
        w.hide(WEEKDAY_GROUP, WEEKDAY_CHANGE);
        w.hide(SETDAYS_GROUP, SETDAYS_CHANGE);
        w.hide(DATES_GROUP, DATES_DELETE);
        if (type != kIrregular) entryShown = false;
        if (entryShown)
            w.unhide(ENTRY_GROUP, ENTRY_CAL);
        else
            w.hide(ENTRY_GROUP, ENTRY_CAL);
        if (auto unit = fixedUnitOf(type)) {
            w.unhide(FIXED_GROUP, FIXED_CHANGE);
            // data() may be used without a length because unitText returns views of string
            // literals, which end in a zero byte.
            w.setText(FIXED_UNIT, QString::fromLatin1(unitText(*unit).data()));
        } else if (type == kSpecificWeekday) {
            w.unhide(WEEKDAY_GROUP, WEEKDAY_CHANGE);
            // The name table is read at 1 (Monday) to 7 (Sunday). A record that has no weekday yet
            // holds a number outside this range and shows a blank name.
            const int day = s.booking.act.WEEKDAY;
            w.setText(WEEKDAY_NAME, day >= 1 && day <= 7 ? s.dayNames[day] : QString());
        } else if (type == kSetDays) {
            w.unhide(SETDAYS_GROUP, SETDAYS_CHANGE);
            std::array<bool, 7> days{};
            // Only the value 1 counts as ticked, the same test REPWINDOW3 uses in anyDay.
            for (std::size_t i = 0; i < 7; ++i)
                days[i] = s.booking.act.SETDAY[i] == 1;
            w.setText(SETDAYS_TEXT, setDaysText(days, s.booking.act.REPEND));
        } else if (type == kIrregular) {
            w.unhide(DATES_GROUP, DATES_DELETE);
            std::vector<Row> rows;
            for (const Occurrence& o : s.occurrences)
                rows.push_back({Cell(rt::formatPicture("D3B", o.date))});
            w.setRows(DATES_LIST, std::move(rows));
            // Both sides count rows from 1, so the position passes unchanged. A result of 0 means
            // the fields hold something not listed, such as a changed time, and no row is
            // selected.
            if (std::size_t at = findOccurrence(s.occurrences, s.current))
                w.selectRow(DATES_LIST, static_cast<int>(at));
        }
        // A booking must keep at least one occurrence. deleteHighlighted tests this again because
        // the D key reaches it without the button.
        if (s.occurrences.size() < 2)
            w.disable(DATES_DELETE);
        else
            w.enable(DATES_DELETE);
        redisplay(w, {RULE, FIXED_NUMBER, FIXED_UNTIL, WEEKDAY_WEEK, WEEKDAY_UNTIL, ENTRY_START,
                      ENTRY_END, ENTRY_DATE});
    }

    // The list's highlighted entry into the date and time fields.
    void loadRow(int row) {
        // Rows count from 1: row 3 is element 2. A row of 0 or one past the end changes nothing.
        // The fields are not redrawn here; the refresh after the event does that.
        if (row < 1 || row > static_cast<int>(s.occurrences.size())) return;
        s.current = s.occurrences[static_cast<std::size_t>(row - 1)];
    }

    // A parameter window for `unit`; true when it completed. A cancel puts the
    // rule back as it was.
    QCoro::Task<bool> askParameters(RepeatUnit unit, Procedure window) {
        // The copy is taken before the window opens because REPWINDOW3 ticks its days directly in
        // the record. Without it a cancelled window would leave those ticks behind.
        const RepeatBytes before = saveRule(s);
        s.repeatUnit = unit;
        // Set before the call, so a window that ends without reaching its OK or Cancel code still
        // counts as cancelled. The unit must be set by now too, since REPWINDOW reads it on
        // opening.
        s.repeatResponse = RESPONSE_CANCELLED;
        handOver(&s);
        co_await call(window);
        if (s.repeatResponse == RESPONSE_COMPLETED) co_return true;
        restoreRule(s, before);
        co_return false;
    }

    // GenerateOccurrences; true when the occurrences were replaced (the window then closes).
    QCoro::Task<bool> generate(RepeatUnit unit) {
        // With a single occurrence there are no repeats to lose and no question is asked. The
        // default answer is No, and anything but Yes leaves the list alone.
        if (s.occurrences.size() > 1) {
            const int b =
                co_await Message("Any repeats of this booking scheduled for after this "
                                 "occurrence of the activity may be changed.  Continue?",
                                 "", MessageIcon::Question, Button::Yes | Button::No, Button::No);
            if (b != Button::Yes) co_return false;
        }
        // The base is repeatSaved, the occurrence REPEATACT was opened with, because s.current
        // follows the highlighted row and the entry fields and may hold another date by now.
        Generated g = generateOccurrences(ruleOf(s.booking.act, unit), s.repeatSaved, s.occurrences,
                                          rt::today());
        // Tested before anything is stored: on a refusal the session keeps its occurrences and the
        // window stays open.
        if (g.tooMany) {
            co_await Message(QString("This rule gives more than %1 dates. Choose an earlier "
                                     "until date or a longer period.")
                                 .arg(kMaxOccurrences),
                             kTitle, MessageIcon::Error);
            co_return false;
        }
        // Only the list is moved out of g, so g.repeatType is still valid on the next line. The
        // session is complete before the response is set and the window closes.
        s.occurrences = std::move(g.list);
        setType(s, g.repeatType);
        s.current = s.repeatSaved;
        response = RESPONSE_COMPLETED;
        w.close();
        co_return true;
    }

    // A rule that asks for parameters: its window, then the generation. False
    // when either was declined: the fields show the current occurrence again.
    QCoro::Task<bool> parametersThenGenerate(RepeatUnit unit, Procedure window) {
        // Generation runs only after completed parameters, since it reads the rule back from the
        // record that the parameter window has just filled.
        bool done = co_await askParameters(unit, window);
        if (done) done = co_await generate(unit);
        // Undoes what row selection or typing did to s.current, so the fields match the occurrence
        // the window was opened for.
        if (!done) s.current = s.repeatSaved;
        co_return done;
    }

    // The choice follows the unit; days, weeks and months share REPWINDOW, which reads the exact
    // unit from the session.
    static Procedure windowFor(RepeatUnit u) {
        if (u == RepeatUnit::Weekday) return &REPWINDOW2;
        if (u == RepeatUnit::SetDays) return &REPWINDOW3;
        return &REPWINDOW;
    }

    // A radio chosen: the rule the option group is to hold afterwards.
    QCoro::Task<std::string> chosen(std::string_view type) {
        // The result is returned instead of stored, because the option group still has to write
        // the radio's text into the record. Returning `before` is how a declined choice goes back
        // to the old rule.
        const std::string before = typeOf(s);
        if (type == kNoRepeats) {
            // With no repeats there is nothing to erase, so the rule changes without a question.
            if (s.occurrences.size() < 2) co_return std::string(kNoRepeats);
            if (co_await Message("Selecting No Repeats will erase all occurrences of this booking "
                                 "except the one you originally selected. Do you want to "
                                 "continue?",
                                 "", MessageIcon::Question,
                                 Button::Yes | Button::No) != Button::Yes)
                co_return before;
            // The occurrence kept is the one the window was opened with, not the highlighted one.
            // s.current is set to it as well, so the fields do not show an erased date.
            s.occurrences.clear();
            insertSorted(s.occurrences, s.repeatSaved);
            s.current = s.repeatSaved;
            co_return std::string(kNoRepeats);
        }
        // Irregular dates need no parameter window, and choosing the rule already in force does
        // not open one again; the group's Change button does that.
        if (type == kIrregular || type == before) co_return std::string(type);
        // The starting value is the answer for Set Days, the one remaining rule that neither test
        // below matches.
        RepeatUnit unit = RepeatUnit::SetDays;
        if (auto fixed = fixedUnitOf(type))
            unit = *fixed;
        else if (type == kSpecificWeekday)
            unit = RepeatUnit::Weekday;
        const bool done = co_await parametersThenGenerate(unit, windowFor(unit));
        co_return done ? std::string(type) : before;
    }

    QCoro::Task<> dateTyped() {
        // Works on a copy that carries the booking number, because addIrregular compares whole
        // occurrences: with another number the same date and times would not be recognised as
        // listed. s.current takes the copy only once it has been added.
        Occurrence o = s.current;
        o.act = s.booking.act.ACTNUMBER;
        std::size_t at = 0;
        switch (addIrregular(s.occurrences, o, &at)) {
        case IrregularAdd::Added:
            s.current = o;
            break;
        case IrregularAdd::NoDate:
            // The variable was emptied along with the field. It gets the earlier date back before
            // the message, so s.current does not stay dateless.
            s.current.date = dateBeforeTyping;
            co_await Message("Type the date of this repeat, or pick it with Cal.", kTitle,
                             MessageIcon::Error);
            w.select(ENTRY_DATE);
            break;
        case IrregularAdd::MissingTimes:
            // The typed date stays in s.current, and the cursor goes to the start time. The date
            // has to be accepted again once the times are right.
            co_await Message("Missing or Wrong Times", kTitle, MessageIcon::Error);
            w.select(ENTRY_START);
            break;
        case IrregularAdd::AlreadyListed:
            co_await Message("This date is listed already with these times.", kTitle,
                             MessageIcon::Error);
            w.select(ENTRY_DATE);
            break;
        }
    }

    QCoro::Task<> deleteHighlighted() {
        // Serves both the Delete button and the D key. No row highlighted gives a row below 1 and
        // ends here.
        const int row = w.choice(DATES_LIST);
        if (row < 1 || row > static_cast<int>(s.occurrences.size())) co_return;
        if (s.occurrences.size() < 2) {
            beep(); // a booking keeps one date
            co_return;
        }
        // Copied before the erase, which would leave a reference pointing at another entry or past
        // the end. Afterwards the row that moved up is loaded: removing row 1 of 3 loads the
        // former row 2, and removing row 3 loads row 2, since min(3, 2) is 2.
        const Occurrence gone = s.occurrences[static_cast<std::size_t>(row - 1)];
        s.occurrences.erase(s.occurrences.begin() + (row - 1));
        // The fields never show a date that is gone: it would come back on OK.
        if (gone == s.current) loadRow(std::min(row, static_cast<int>(s.occurrences.size())));
    }
};

} // namespace

// Runs the window on the session handed over by the booking form. Bound fields and the Repeat
// methods change the session directly; the loop routes events to them and refreshes the window
// after each one, unless it is closing. The request is taken at the start, and both ways out give
// a response, so the caller gets one even without a session.
QCoro::Task<> REPEATACT() {
    BookingSession* sp = takeOver();
    lists::OwnCodes own = lists::takeRequest();
    if (!sp) {
        lists::giveResponse(own);
        co_return;
    }
    BookingSession& s = *sp;
    // Must come before loadRow, which overwrites s.current. This copy is the base for generation,
    // the survivor under No Repeats and the start date of the parameter windows.
    s.repeatSaved = s.current;
    Window w(repeatWindow(s));
    Repeat r{s, w};
    if (typeOf(s) == kIrregular && !s.occurrences.empty()) {
        // The first date is highlighted and shown in the fields.
        r.loadRow(1);
    }
    w.alert(DATES_LIST, Qt::Key_I);
    w.alert(DATES_LIST, Qt::Key_D);
    std::optional<std::string> afterChoice; // what the option group takes next
    bool generated = false;                 // the window is closing with new occurrences
    r.refresh();
    while (auto e = co_await w.accept()) {
        switch (e.code) {
        case EventCode::Accepted: {
            if (e.control >= NO_REPEATS && e.control <= SPECIFIC_WEEKDAY) {
                for (const RuleRadio& radio : kRadios) {
                    if (radio.control != e.control) continue;
                    // This may open further windows and, after generation, close this one. The
                    // text is kept for the group's own event, handled under RULE.
                    const std::string after = co_await r.chosen(radio.type);
                    afterChoice = after;
                }
                break;
            }
            switch (e.control) {
            case RULE:
                // The group took the radio's text; it holds what the choice left.
                if (afterChoice) setType(s, *afterChoice);
                afterChoice.reset();
                break;
            case FIXED_CHANGE:
                // The record's rule tells which fixed unit the button changes; for a rule without
                // a fixed unit nothing happens.
                if (auto unit = fixedUnitOf(typeOf(s)))
                    generated = co_await r.parametersThenGenerate(*unit, &REPWINDOW);
                break;
            case WEEKDAY_CHANGE:
                generated = co_await r.parametersThenGenerate(RepeatUnit::Weekday, &REPWINDOW2);
                break;
            case SETDAYS_CHANGE:
                generated = co_await r.parametersThenGenerate(RepeatUnit::SetDays, &REPWINDOW3);
                break;
            // Adds nothing yet: it opens the entry fields and puts the cursor on the date. The
            // occurrence is added when the date is accepted.
            case DATES_INSERT:
                r.entryShown = true;
                r.refresh();
                w.select(ENTRY_DATE);
                break;
            case DATES_DELETE:
                co_await r.deleteHighlighted();
                break;
            case ENTRY_DATE:
                co_await r.dateTyped();
                break;
            case ENTRY_END:
                // An end equal to the start is refused as well. The replacement is worked out from
                // the start and the preferred duration, so the field is left with a usable
                // proposal instead of the refused time.
                if (s.current.end <= s.current.start) {
                    co_await Message("End time must be later than Start time", kTitle,
                                     MessageIcon::Error);
                    s.current.end = endAfter(chosenStart(s.current.start), s.prefs.duration);
                    w.display(ENTRY_END);
                    w.select(ENTRY_END);
                }
                break;
            case ENTRY_CAL: {
                // A picked date goes the same way as a typed one: the old date is remembered
                // first, then dateTyped checks and adds the new one. A pick of 0 means no date was
                // chosen and leaves everything as it was.
                const Date before = s.current.date;
                const int32_t picked = co_await pickDate();
                if (picked != 0) {
                    r.dateBeforeTyping = before;
                    s.current.date = picked;
                    w.display(ENTRY_DATE);
                    co_await r.dateTyped();
                }
                break;
            }
            case OK:
                // The session already holds the rule and the dates, so only the response has to
                // change. Cancel leaves it at its starting value.
                r.response = RESPONSE_COMPLETED;
                w.close();
                break;
            case CANCEL:
                w.close();
                break;
            default:
                break;
            }
            break;
        }
        case EventCode::NewSelection:
            // Uses the row that came with the event and falls back on the list's own choice when
            // that is not positive.
            if (e.control == DATES_LIST) r.loadRow(e.value > 0 ? e.value : w.choice(DATES_LIST));
            break;
        case EventCode::AlertKey:
            if (e.control == DATES_LIST && e.key == Qt::Key_I) {
                r.entryShown = true;
                r.refresh();
                w.select(ENTRY_DATE);
            } else if (e.control == DATES_LIST && e.key == Qt::Key_D) {
                co_await r.deleteHighlighted();
            }
            break;
        case EventCode::Selected:
            if (e.control == ENTRY_DATE) {
                // The field is emptied for the new date; the variable keeps the old
                // one until a date is typed.
                r.dateBeforeTyping = s.current.date;
                // The continue below skips the refresh at the end of the loop, which would redraw
                // ENTRY_DATE from the variable and bring the old date back into the emptied field.
                w.setText(ENTRY_DATE, QString());
                continue;
            }
            break;
        default:
            break;
        }
        // After generation the window is on its way out, and there is nothing left to redraw.
        if (!generated && !w.closing()) r.refresh();
    }
    own.response = r.response;
    lists::giveResponse(own);
}

// ---- REPWINDOW: every N days, weeks or months until a date ------------------

namespace {

enum : int {
    RW_EVERY = 1,
    RW_NUMBER = 2,
    RW_UNIT = 3,
    RW_UNTIL_PROMPT = 4,
    RW_UNTIL = 5,
    RW_CAL = 6,
    RW_OK = 7,
    RW_CANCEL = 8,
    RW_HELP = 9,
};

// An until date not later than the start is refused when accepted: a beep,
// and the cursor goes back to it.
bool untilRefused(Window& w, int control, Date until, Date start) {
    // An empty date (0) is not refused here, so the user can leave the field blank; the callers'
    // OK conditions deal with it. The start day itself is refused: the first date that passes is
    // start + 1.
    if (until == 0 || until > start) return false;
    beep();
    w.select(control);
    return true;
}

// A day the months ahead may lack: asked once, when the number is given (or at OK).
QCoro::Task<int> askShortMonths() {
    // Returns the button pressed, with No as default; the callers go on only for Yes.
    const int b = co_await Message("Warning: If a month does not have enough days, the activity "
                                   "will scheduled for the next month. Continue?",
                                   "", MessageIcon::Question, Button::Yes | Button::No, Button::No);
    co_return b;
}

// Returns 0 and leaves the variable alone when no date was picked. The reference is used after a
// wait, so it must name something that lives on, such as a local of the awaiting coroutine.
QCoro::Task<int32_t> calendarInto(Window& w, int field, qint32& variable) {
    int32_t picked = co_await pickDate();
    if (picked != 0) {
        variable = picked;
        w.display(field);
    }
    co_return picked;
}

} // namespace

// Edits local copies of the number and the until date and writes them to the record only at OK, so
// any other way of closing leaves the record as it was. askParameters reads the outcome from
// s.repeatResponse.
QCoro::Task<> REPWINDOW() {
    BookingSession* sp = takeOver();
    if (!sp) co_return;
    BookingSession& s = *sp;
    const Date start = s.repeatSaved.date;
    const RepeatUnit unit = s.repeatUnit;
    // The stored number and date are offered only when the record already has this rule. A booking
    // on Fixed Weeks with 2 shows 2 under Change, but choosing Fixed Months starts with 0 and an
    // empty date.
    const bool sameRule = typeOf(s) == repeatTypeOf(unit);
    qint32 number = sameRule ? s.booking.act.REPNUMBER() : 0;
    qint32 until = sameRule ? s.booking.act.REPEND() : 0;
    // Every month has a 28th, so only starts on the 29th to 31st can meet a month that is too
    // short. The test against 0 keeps dayOf from being asked about an empty date.
    const bool shortMonths = unit == RepeatUnit::Months && start != 0 && rt::dayOf(start) >= 29;
    bool warned = false;

    WindowDesc d;
    d.name = "REPWINDOW$WINDOW";
    d.title = "Repeat Booking (Fixed Periods)";
    d.at = {-1, -1, 210, 62};
    d.help = "~REPACT";
    ControlDesc spin = control(ControlKind::Spin, RW_NUMBER, {96, 6, 34, 12});
    spin.picture = "@N4", spin.low = 1, spin.high = 99, spin.step = 1;
    spin.use = Binding(&number), spin.tip = "How many days, weeks, or months   ";
    d.controls = {
        prompt(RW_EVERY, {6, 8, 86, 10}, "Repeat Booking Every "),
        spin,
        shown(RW_UNIT, {136, 8, 40, 10}),
        prompt(RW_UNTIL_PROMPT, {6, 26, 86, 10}, "Until"),
        entry(RW_UNTIL, {96, 24, 64, 12}, "@D3B", Binding(&until), "Last date of the repeats",
              "Must be later than start date"),
        button(RW_CAL, {166, 24, 30, 12}, "Cal", "Pick the date from a calendar"),
        button(RW_OK, {6, 44, 60, 14}, "OK", "", ControlFlag::Default),
        button(RW_CANCEL, {72, 44, 60, 14}, "Cancel", "", ControlFlag::Cancel),
        button(RW_HELP, {138, 44, 60, 14}, "Help", "", ControlFlag::HelpButton),
    };
    Window w(d);
    w.setText(RW_UNIT, QString::fromLatin1(unitText(unit).data()));
    auto enableOk = [&] {
        // A number of 0, the value for a new rule, keeps OK off although the spin itself starts at
        // 1. The until date must be later than the start and not before today.
        if (until >= rt::today() && number >= 1 && until > start)
            w.enable(RW_OK);
        else
            w.disable(RW_OK);
    };
    enableOk();
    while (auto e = co_await w.accept()) {
        // Stepping the spin arrives as NewSelection, not Accepted; the update is there so that
        // `number` is current when enableOk tests it below.
        if (e.code == EventCode::NewSelection && e.control == RW_NUMBER) w.update(RW_NUMBER);
        if (e.code == EventCode::Accepted) {
            switch (e.control) {
            case RW_NUMBER:
                // Only Yes sets `warned`. After No the cursor returns to the number, and the
                // question comes again at the next acceptance or at OK.
                if (shortMonths && !warned) {
                    const int b = co_await askShortMonths();
                    warned = b == Button::Yes;
                    if (!warned) w.select(RW_NUMBER);
                }
                break;
            // The result is not needed: enableOk keeps OK off as long as the date is not later
            // than the start.
            case RW_UNTIL:
                untilRefused(w, RW_UNTIL, until, start);
                break;
            case RW_CAL: {
                const int32_t picked = co_await calendarInto(w, RW_UNTIL, until);
                if (picked) untilRefused(w, RW_UNTIL, until, start);
                break;
            }
            case RW_OK:
                // Asked here as well, because OK can be reached without the number ever being
                // accepted. After No the inner break leaves the switch before anything is written,
                // and the window stays open.
                if (shortMonths && !warned) {
                    const int b = co_await askShortMonths();
                    warned = b == Button::Yes;
                    if (!warned) {
                        w.select(RW_NUMBER);
                        break;
                    }
                }
                s.booking.act.REPEND = until;
                s.booking.act.REPNUMBER = static_cast<int16_t>(number);
                s.repeatResponse = RESPONSE_COMPLETED;
                w.close();
                break;
            case RW_CANCEL:
                s.repeatResponse = RESPONSE_CANCELLED;
                w.close();
                break;
            default:
                break;
            }
        }
        if (!w.closing()) enableOk();
    }
}

// ---- REPWINDOW2: the Nth (or last) weekday of each month --------------------

namespace {

enum : int {
    RW2_TEXT1 = 1,
    RW2_TEXT2 = 2,
    RW2_WHICH = 3,
    RW2_FIRST = 4, // .. 8: 1st, 2nd, 3rd, 4th, Last
    RW2_DAYS = 10,
    RW2_UNTIL_PROMPT = 11,
    RW2_UNTIL = 12,
    RW2_CAL = 13,
    RW2_OK = 14,
    RW2_CANCEL = 15,
    RW2_HELP = 16,
};

} // namespace

// Asks for week, weekday and until date in local copies, which reach the record together at OK.
// The start date comes from repeatSaved, so highlighting another row in REPEATACT does not move
// the limit.
QCoro::Task<> REPWINDOW2() {
    BookingSession* sp = takeOver();
    if (!sp) co_return;
    BookingSession& s = *sp;
    const Date start = s.repeatSaved.date;
    // The occurrence is held as ACT:WEEK stores it ("1st " .. "Last"), from the
    // window's opening to its OK.
    QString which = rt::fromAnsi(std::string_view(s.booking.act.WEEK, 4));
    // The trailing blank matters: the value must equal one of the four-character radio values
    // below for that radio to be marked.
    if (which.trimmed().isEmpty()) which = "1st ";
    qint32 until = s.booking.act.REPEND;
    // Falls back to 1, Monday, when the record holds no valid weekday, so a row is selected from
    // the start.
    int weekday =
        s.booking.act.WEEKDAY >= 1 && s.booking.act.WEEKDAY <= 7 ? s.booking.act.WEEKDAY : 1;

    WindowDesc d;
    d.name = "REPWINDOW2$WINDOW";
    d.title = "Specific Weekday";
    d.at = {-1, -1, 250, 160};
    d.help = "~REPACT";
    d.status = "Repeat on Specific Weekday of Month";
    d.controls = {
        prompt(RW2_TEXT1, {6, 4, 238, 10}, "Booking will be repeated on the specified weekday"),
        prompt(RW2_TEXT2, {6, 14, 238, 10}, "of each month. (e.g., 2nd Tueday of the month) "),
    };
    ControlDesc opt =
        control(ControlKind::Option, RW2_WHICH, {6, 28, 108, 90}, "Which occurrence in the month");
    opt.use = Binding(&which);
    d.controls.push_back(opt);
    // Cut to four characters these give the stored values: "Last " becomes "Last", and "1st "
    // stays as it is. weekOrdinal reads the same four characters back.
    const char* const texts[] = {"1st ", "2nd ", "3rd ", "4th ", "Last "};
    for (int i = 0; i < 5; ++i) {
        ControlDesc r = control(ControlKind::Radio, RW2_FIRST + i, {14, 42 + 14 * i, 60, 12});
        r.text = texts[i], r.parent = RW2_WHICH;
        r.value = QString(texts[i]).left(4); // what ACT:WEEK holds
        d.controls.push_back(r);
    }
    ControlDesc days = list(RW2_DAYS, {122, 28, 120, 90}, "80L~Day of the Week~@s9@");
    days.tip = "Which day of the week.";
    d.controls.push_back(days);
    d.controls.push_back(prompt(RW2_UNTIL_PROMPT, {6, 126, 30, 10}, "Until:"));
    d.controls.push_back(entry(RW2_UNTIL, {40, 124, 64, 12}, "@D3B", Binding(&until),
                               "Last date of the repeats", "Must be Later than Start Date"));
    d.controls.push_back(
        button(RW2_CAL, {108, 124, 30, 12}, "Cal", "Pick the date from a calendar"));
    d.controls.push_back(button(RW2_OK, {6, 142, 74, 14}, "OK", "", ControlFlag::Default));
    d.controls.push_back(button(RW2_CANCEL, {88, 142, 74, 14}, "Cancel", "", ControlFlag::Cancel));
    d.controls.push_back(button(RW2_HELP, {170, 142, 74, 14}, "Help", "", ControlFlag::HelpButton));
    Window w(d);
    // Rows follow the weekday numbers, Monday in row 1 to Sunday in row 7, so a row number can be
    // stored as WEEKDAY without conversion.
    std::vector<Row> rows;
    for (int n = 1; n <= 7; ++n)
        rows.push_back({Cell(s.dayNames[static_cast<std::size_t>(n)])});
    w.setRows(RW2_DAYS, std::move(rows));
    w.selectRow(RW2_DAYS, weekday);
    // Compares with today only; an until date that is not later than the start is caught when OK
    // is accepted.
    auto enableOk = [&] {
        if (until >= rt::today())
            w.enable(RW2_OK);
        else
            w.disable(RW2_OK);
    };
    enableOk();
    w.display();
    while (auto e = co_await w.accept()) {
        if (e.code == EventCode::NewSelection && e.control == RW2_DAYS)
            weekday = e.value > 0 ? e.value : w.choice(RW2_DAYS);
        if (e.code == EventCode::Accepted) {
            switch (e.control) {
            case RW2_UNTIL:
                untilRefused(w, RW2_UNTIL, until, start);
                break;
            case RW2_CAL: {
                const int32_t picked = co_await calendarInto(w, RW2_UNTIL, until);
                if (picked) untilRefused(w, RW2_UNTIL, until, start);
                break;
            }
            case RW2_OK:
                // Must come before the writes: enableOk does not look at the start, so a booking
                // that starts in the future can get here with an earlier until date. The break
                // keeps the window open and the record unchanged.
                if (untilRefused(w, RW2_UNTIL, until, start)) break;
                rt::assign(s.booking.act.WEEK, rt::toAnsi(which.left(4)));
                s.booking.act.WEEKDAY = static_cast<uint8_t>(weekday);
                s.booking.act.REPEND = until;
                s.repeatResponse = RESPONSE_COMPLETED;
                w.close();
                break;
            case RW2_CANCEL:
                s.repeatResponse = RESPONSE_CANCELLED;
                w.close();
                break;
            default:
                break;
            }
        }
        if (!w.closing()) enableOk();
    }
}

// ---- REPWINDOW3: set days of every week ----------------------------------------

namespace {

enum : int {
    RW3_EVERY = 1,
    RW3_MONDAY = 2, // .. 8 Sunday
    RW3_UNTIL_PROMPT = 10,
    RW3_UNTIL = 11,
    RW3_CAL = 12,
    RW3_OK = 13,
    RW3_CANCEL = 14,
    RW3_HELP = 15,
};

} // namespace

// The until date is a local copy, but the day boxes write straight into the record. OK therefore
// only has to store the date, and a cancel relies on askParameters to put the ticks back.
QCoro::Task<> REPWINDOW3() {
    BookingSession* sp = takeOver();
    if (!sp) co_return;
    BookingSession& s = *sp;
    const Date start = s.repeatSaved.date;
    qint32 until = s.booking.act.REPEND;
    WindowDesc d;
    d.name = "REPWINDOW3$WINDOW";
    d.title = "Repeat Set Days Every Week ";
    d.at = {-1, -1, 214, 98};
    d.help = "~REPACT";
    d.controls.push_back(prompt(RW3_EVERY, {6, 6, 60, 10}, "Repeat every"));
    const char* const names[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                 "Friday", "Saturday", "Sunday"};
    // Index 0 is Monday and 6 is Sunday, the order of SETDAY and of the control numbers 2 to 8.
    // Saturday (5) lands in the second column at y = 18.
    for (int i = 0; i < 7; ++i) {
        // Two columns: Monday to Thursday, then Friday to Sunday.
        Rect at = i < 4 ? Rect{70, 6 + 12 * i, 64, 10} : Rect{140, 6 + 12 * (i - 4), 64, 10};
        ControlDesc c = control(ControlKind::Check, RW3_MONDAY + i, at, names[i]);
        c.use = Binding::uint8(&s.booking.act.SETDAY[i]);
        d.controls.push_back(c);
    }
    d.controls.push_back(prompt(RW3_UNTIL_PROMPT, {6, 60, 60, 10}, "Until:"));
    d.controls.push_back(entry(RW3_UNTIL, {70, 58, 64, 12}, "@D3B", Binding(&until),
                               "Last date of the repeats", "Must be later than the start date"));
    d.controls.push_back(
        button(RW3_CAL, {140, 58, 30, 12}, "Cal", "Pick the date from a calendar"));
    d.controls.push_back(button(RW3_OK, {6, 78, 62, 14}, "OK", "", ControlFlag::Default));
    d.controls.push_back(button(RW3_CANCEL, {74, 78, 62, 14}, "Cancel", "", ControlFlag::Cancel));
    d.controls.push_back(button(RW3_HELP, {142, 78, 62, 14}, "Help", "", ControlFlag::HelpButton));
    Window w(d);
    // Reads the record, which the boxes keep up to date, so a tick takes effect at the next
    // enableOk.
    auto anyDay = [&] {
        for (int i = 0; i < 7; ++i)
            if (s.booking.act.SETDAY[i] == 1) return true;
        return false;
    };
    // OK starts on only for an until date after the start; then it is off while
    // the date lies before today (or no day is ticked).
    bool okOn = until > start;
    auto enableOk = [&] {
        if (okOn && until >= rt::today() && anyDay())
            w.enable(RW3_OK);
        else
            w.disable(RW3_OK);
    };
    enableOk();
    while (auto e = co_await w.accept()) {
        if (e.code == EventCode::Accepted) {
            switch (e.control) {
            case RW3_UNTIL:
                // The second test is needed for an emptied field: untilRefused lets 0 pass, but 0
                // is not later than the start, so OK goes off.
                okOn = !untilRefused(w, RW3_UNTIL, until, start) && until > start;
                break;
            case RW3_CAL: {
                const int32_t picked = co_await calendarInto(w, RW3_UNTIL, until);
                // When no date was picked okOn keeps its value, as the until date has not changed.
                if (picked) okOn = !untilRefused(w, RW3_UNTIL, until, start) && until > start;
                break;
            }
            case RW3_OK:
                s.booking.act.REPEND = until;
                s.repeatResponse = RESPONSE_COMPLETED;
                w.close();
                break;
            case RW3_CANCEL:
                s.repeatResponse = RESPONSE_CANCELLED;
                w.close();
                break;
            default:
                break;
            }
        }
        // Runs after each event that leaves the window open, so ticking a box is enough to switch
        // OK on or off.
        if (!w.closing()) enableOk();
    }
}

} // namespace vel
