/*
 * Builds the pages of one calendar in slices of time. Each booking line from reader_ goes to
 * printLine, which copies it into values_ and prints bands whose items read those fields. The
 * calendar by resource gathers entries instead, sorts them when reading ends and prints them
 * through printEntries. Callers run open, then step for as long as the status is More, then
 * finish; buildCalendar does all of this in one call.
 */
#include "reports/calendarbuilder.h"

#include "runtime/picture.h"

#include <QElapsedTimer>
#include <algorithm>

namespace vel::reports {

namespace {

std::unique_ptr<CalendarValues> valuesFor(const CalendarChoice& c) {
    auto v = std::make_unique<CalendarValues>();
    v->title = c.title();
    v->dayName = rt::dayName(rt::weekdayOf(c.start));
    v->start = c.start;
    v->end = c.end;
    v->today = c.today;
    return v;
}

report::ReportDesc descFor(CalendarKind kind, CalendarValues& v) {
    switch (kind) {
    case CalendarKind::Day:
        return dayReport(v);
    case CalendarKind::Week:
        return weekReport(v);
    case CalendarKind::Period:
        return periodReport(v);
    case CalendarKind::ByResource:
        return resourceReport(v);
    }
    return dayReport(v);
}

// Period never asks for notes, and its layout has no band for them. ByResource sets no width for
// the resources text, because printLine uses the booking's list of resources there and not the
// joined text.
BookingReader::Options optionsFor(CalendarKind kind, const CalendarChoice& c) {
    BookingReader::Options o;
    switch (kind) {
    case CalendarKind::Day:
        o.filter = "DAT:Date = Calstart";
        o.notes = c.notes;
        o.resourcesWidth = kDayResourcesWidth;
        break;
    case CalendarKind::Week:
        o.filter = "DAT:Date >= Calstart AND DAT:Date <= CalEnd";
        o.notes = c.notes;
        o.resourcesWidth = kWeekResourcesWidth;
        break;
    case CalendarKind::Period:
        o.filter = "DAT:Date >= Calstart AND DAT:Date <= CalEnd";
        o.resourcesWidth = kWeekResourcesWidth;
        break;
    case CalendarKind::ByResource:
        o.notes = c.notes;
        break;
    }
    return o;
}

// The single-day calendars read one day, whatever CalEnd holds.
CalendarChoice periodFor(CalendarKind kind, CalendarChoice c) {
    if (kind == CalendarKind::Day || kind == CalendarKind::ByResource) c.end = c.start;
    return c;
}

bool blank(const QString& s) {
    return s.trimmed().isEmpty();
}

} // namespace

// Members are initialised in the order the class declares them, and each one here uses those
// before it: values_ needs choice_, report_ binds to *values_, reader_ needs choice_. Keep that
// order in the class.
CalendarBuilder::CalendarBuilder(CalendarKind kind, CalendarChoice choice)
    : kind_(kind), choice_(periodFor(kind, std::move(choice))), values_(valuesFor(choice_)),
      report_(descFor(kind, *values_)), reader_(choice_, optionsFor(kind, choice_)) {}

CalendarBuilder::Status CalendarBuilder::open() {
    return reader_.open();
}

void CalendarBuilder::printLine(const BookingLine& l) {
    CalendarValues& v = *values_;
    // Counts booking lines, not entries: by resource, a booking with three resources adds one line
    // and three entries, and one without resources adds a line but no entry.
    ++lines_;
    if (kind_ == CalendarKind::ByResource) {
        for (const QString& r : l.booking->resources)
            entries_.push_back(
                {r, l.time, l.endTime, l.actNumber, l.booking->name, l.booking->notes});
        return;
    }
    // A new number for every line makes the layout's group on v.line change, which brings out the
    // booking header even when two bookings are otherwise alike.
    v.line = lines_;
    v.date = l.date;
    v.lineDayName = rt::dayName(rt::weekdayOf(l.date));
    v.time = l.time;
    v.endTime = l.endTime;
    v.name = l.booking->name;
    v.client = l.booking->client;
    v.resources = l.booking->resourcesText;
    v.notes = l.booking->notes;
    // All fields must be set before this call, as the bands take their contents from them.
    report_.print(RESOURCES_BAND);
    if (kind_ != CalendarKind::Period && choice_.notes && !blank(l.booking->notes))
        report_.print(NOTES_BAND);
}

// Goes on from printed_, so a day can be spread over several calls. The budget must be above zero:
// a call that stopped at entry 31 tests entry 31 again, and with a zero budget it would return
// there each time.
void CalendarBuilder::printEntries(std::chrono::milliseconds budget) {
    QElapsedTimer clock;
    clock.start();
    CalendarValues& v = *values_;
    for (; printed_ < entries_.size(); ++printed_) {
        if (printed_ % 32 == 31 && clock.elapsed() >= budget.count()) return;
        const Entry& e = entries_[printed_];
        // The entries are sorted, so comparing with the one before is enough to find a new
        // resource: A, A, B gives bars at entries 0 and 2. It looks in entries_ and not at a local
        // value, so it also holds when a slice starts in the middle of a resource.
        if (printed_ == 0 || entries_[printed_ - 1].resource != e.resource) {
            report_.print(SEPARATOR_BAND);
            v.resource = e.resource;
            report_.print(RESOURCE_BAND);
        }
        v.time = e.time;
        v.endTime = e.endTime;
        v.name = e.name;
        v.notes = e.notes;
        report_.print(BOOKING_BAND);
        if (choice_.notes && !blank(e.notes)) report_.print(NOTES_BAND);
    }
    // closed_ keeps a further call after the end from drawing this rule again.
    if (!closed_) report_.print(SEPARATOR_BAND); // ends the last resource, or an empty day
    closed_ = true;
}

CalendarBuilder::Status CalendarBuilder::step(std::chrono::milliseconds budget) {
    if (kind_ == CalendarKind::ByResource && collected_) {
        printEntries(budget);
        return printed_ < entries_.size() ? Status::More : Status::Done;
    }
    auto line = [this](const BookingLine& l) { printLine(l); };
    // By resource, the call that finishes reading also sorts and starts to print with a full
    // budget of its own, so that one step can take about twice the time asked for.
    const Status s = reader_.read(budget, line);
    if (s != Status::Done || kind_ != CalendarKind::ByResource) return s;
    collected_ = true;
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        if (a.resource != b.resource) return a.resource < b.resource;
        if (a.time != b.time) return a.time < b.time;
        if (a.endTime != b.endTime) return a.endTime < b.endTime;
        return a.actNumber < b.actNumber;
    });
    printEntries(budget);
    return printed_ < entries_.size() ? Status::More : Status::Done;
}

int CalendarBuilder::percent() const {
    // Once the entries are collected this counts printing instead of reading, so the figure may
    // drop between the two phases. With 31 of 124 entries printed it gives 25.
    if (kind_ == CalendarKind::ByResource && collected_)
        return entries_.empty() ? 100 : int(printed_ * 100 / entries_.size());
    return reader_.percentDone();
}

std::vector<report::PageModel> CalendarBuilder::finish() {
    return report_.finish();
}

CalendarPages buildCalendar(CalendarKind kind, const CalendarChoice& choice) {
    CalendarBuilder b(kind, choice);
    CalendarPages out;
    out.status = b.open();
    while (out.status == CalendarBuilder::Status::More)
        out.status = b.step(std::chrono::hours(1));
    out.lines = b.lines();
    // After a failure the pages stay empty, though lines still tells how many were handled before
    // it.
    if (out.status == CalendarBuilder::Status::Done) out.pages = b.finish();
    return out;
}

} // namespace vel::reports
