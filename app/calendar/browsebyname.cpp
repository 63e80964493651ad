// BROWSEBYNAME: bookings by name, with the dates and resources of the highlighted one.
//
// The three files are opened as every window opens them (CheckOpen, read and
// write, others may read and write): the lists read through views over those
// files and never open them in a mode of their own, so another station can go
// on booking while this window is open.
#include "calendar/browsebyname.h"

#include "calendar/bookingrecords.h"
#include "core/dict/files.h"
#include "core/fileuse.h"
#include "core/lists/browsewindow.h"
#include "core/lists/rules.h"
#include "core/messages/standardwarning.h"
#include "core/rangestep.h"
#include "core/ri/ri.h"
#include "runtime/browse/fileview.h"
#include "runtime/browse/page.h"
#include "runtime/files.h"
#include "runtime/picture.h"
#include "runtime/text.h"
#include "runtime/window/help.h"
#include "runtime/window/window.h"

#include <QKeyCombination>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

namespace vel {

namespace {

using namespace browsebyname;
using namespace vel::dict;

ControlDesc control(int number, ControlKind kind, Rect at, const char* text = "") {
    ControlDesc c;
    c.number = number, c.kind = kind, c.at = at, c.text = text;
    return c;
}

// Takes the column format and status text shared by the three lists. Their rows come from a
// browse::Page, a pageful at a time.
ControlDesc pageList(int number, Rect at, const char* format, const char* status) {
    ControlDesc c = control(number, ControlKind::PageList, at);
    c.format = format, c.status = status, c.flags = ControlFlag::VScroll;
    return c;
}

WindowDesc window() {
    WindowDesc d;
    d.name = "BROWSEBYNAME$WINDOW";
    d.title = "Browse Bookings By Booking Name";
    d.at = {-1, -1, 400, 208};
    d.help = "~BRWACTNAME";
    d.status = "Show Bookings by Booking Name";
    ControlDesc names = pageList(BOOKINGS, {4, 4, 252, 180},
                                 "120L~Booking~@s50@124L~Client~@s30@52R~Actnumber~@n-13@"
                                 "48L~Group~@s10@",
                                 "Bookings by Name");
    names.flags |= ControlFlag::HScroll;
    d.controls = {
        names,
        control(DATES_CAPTION, ControlKind::Prompt, {262, 4, 134, 10},
                "Dates and Times of Booking"),
        pageList(DATES_LIST, {262, 14, 134, 104}, "54L~Date~@D3@38L~Start~@T3B@38L~End~@T3B@",
                 "Dates and Times of Selected Booking"),
        control(RESOURCES_CAPTION, ControlKind::Prompt, {262, 124, 134, 10},
                "Resources For Booking "),
        pageList(RESOURCES_LIST, {262, 134, 70, 50}, "40L@s10@",
                 "Resources for the selected booking"),
    };
    ControlDesc close = control(CLOSE, ControlKind::Button, {290, 190, 50, 14}, "Close");
    close.flags = ControlFlag::Cancel;
    d.controls.push_back(close);
    d.controls.push_back(control(HELP, ControlKind::Button, {346, 190, 50, 14}, "&Help"));
    return d;
}

// Parsed pictures are kept by text, and references into the map stay valid as it grows. The text
// has to be a valid picture, because the result of parse is dereferenced directly.
const rt::Picture& picture(const char* text) {
    static std::map<std::string, rt::Picture> cache;
    auto it = cache.find(text);
    if (it == cache.end()) it = cache.emplace(text, *rt::Picture::parse(text)).first;
    return it->second;
}

// ---- what each list shows ---------------------------------------------------------

std::vector<std::string> bookingColumns() {
    // The order is fixed: bookingRows() reads these by index, and showBookings() takes the booking
    // number from index 2.
    return {std::string(rt::clip(rt::view(ACT.NAME))), std::string(rt::clip(rt::view(ACT.CLIENT))),
            std::to_string(ACT.ACTNUMBER()), std::string(rt::clip(rt::view(ACT.GROUP)))};
}

// Plain numbers, not formatted text: dateRows() turns them back with number() and applies the date
// and time pictures.
std::vector<std::string> dateColumns() {
    return {std::to_string(DAT.DATE()), std::to_string(DAT.TIME()), std::to_string(DAT.ENDTIME())};
}
// Stored as the entry's key, which dateThumb() and followBooking() parse back into a day number.
std::string dateKey() {
    return std::to_string(DAT.DATE());
}
// The reverse of dateKey(): "80000" sets day 80000 and an empty text sets 0. Just the date is set,
// not the time.
void setDateKey(std::string_view value) {
    DAT.DATE = value.empty() ? 0 : std::stoi(std::string(value));
}

std::vector<std::string> resourceColumns() {
    return {std::string(rt::clip(rt::view(RAC.RESOURCE)))};
}
std::string resourceKey() {
    return std::string(rt::clip(rt::view(RAC.RESOURCE)));
}

int32_t number(const std::string& s) {
    return s.empty() ? 0 : std::stoi(s);
}

// One open window.
struct ByName {
    Window& w;
    // Each source is declared ahead of the page that refers to it, and this order must be kept
    // because members are constructed from top to bottom.
    browse::FileView names{ACTIVITY, ACT_t::NAME_KEY,
                           browse::KeyField{offsetof(ACT_t, NAME), sizeof ACT.NAME, true},
                           &bookingColumns};
    browse::Page namePage{names, browse::PageOptions{1, browse::ThumbMode::Prefix, true}};
    // The dates in date and time order (DAT:ACTDATES_KEY), the resources in the
    // order they were booked (RAC:ACTIVITY_KEY).
    calendar::BookingRecords dates{{&DATES, &DAT_t::ACTDATES_KEY, offsetof(DAT_t, ACTNUMBER),
                                    &dateColumns, &dateKey, &setDateKey}};
    browse::Page datePage{dates, browse::PageOptions{1}};
    calendar::BookingRecords resources{{&RESACT, &RAC_t::ACTIVITY_KEY, offsetof(RAC_t, ACTNUMBER),
                                        &resourceColumns, &resourceKey, nullptr}};
    browse::Page resourcePage{resources, browse::PageOptions{1}};
    // The dates list's thumb: 100 dates from the booking's first to its last.
    std::array<int32_t, 100> dateSteps{};
    // What has been typed on the bookings list so far. Scrolling or choosing a row there clears
    // it, so the next character begins a new name.
    std::string locator;
    // The booking lists 2 and 3 now show. The starting -1 differs even from the 0 used for an
    // empty bookings list, so the first showBookings() always loads them.
    int32_t shownBooking = -1;
    bool closing = false;

    explicit ByName(Window& win) : w(win) {}

    std::vector<Row> bookingRows() const {
        std::vector<Row> out;
        for (const browse::Entry& e : namePage.entries())
            out.push_back({Cell(rt::fromAnsi(e.columns[0])), Cell(rt::fromAnsi(e.columns[1])),
                           Cell(picture("n-13").format(number(e.columns[2]))),
                           Cell(rt::fromAnsi(e.columns[3]))});
        return out;
    }
    std::vector<Row> dateRows() const {
        std::vector<Row> out;
        for (const browse::Entry& e : datePage.entries())
            out.push_back({Cell(picture("D3").format(number(e.columns[0]))),
                           Cell(picture("T3B").format(number(e.columns[1]))),
                           Cell(picture("T3B").format(number(e.columns[2])))});
        return out;
    }

    // The dates list's thumb: the first of its 100 dates not before the chosen one.
    int dateThumb() const {
        const browse::Entry* e = datePage.selectedEntry();
        // The scan gives the first step at or after the chosen date. If that is element 39 the
        // thumb is at 40; element 0 gives 0, not 1, and a date beyond all the steps gives 100. No
        // selection also gives 0.
        if (!e) return 0;
        const int32_t d = number(e->key);
        for (int i = 0; i < 100; ++i)
            if (dateSteps[size_t(i)] >= d) return i == 0 ? 0 : i + 1;
        return 100;
    }

    void showDates() {
        w.setRows(DATES_LIST, dateRows());
        if (!datePage.empty()) w.selectRow(DATES_LIST, datePage.selected());
        w.setThumb(DATES_LIST, dateThumb());
    }
    void showResources() {
        w.setRows(RESOURCES_LIST, lists::pageRows(resourcePage));
        if (!resourcePage.empty()) w.selectRow(RESOURCES_LIST, resourcePage.selected());
        w.setThumb(RESOURCES_LIST, resourcePage.thumb());
    }

    // Lists 2 and 3 from their first record, for the booking now highlighted.
    int followBooking(int32_t booking) {
        // Both sources need the new number before their pages are loaded, as the number decides
        // which records they read.
        shownBooking = booking;
        dates.setBooking(booking);
        resources.setBooking(booking);
        int rc = datePage.top();
        if (rc) return failed(DATES, rc);
        int32_t first = 0, last = 0;
        if (!datePage.empty()) {
            // The page was just loaded from the top, so its first entry is the booking's earliest
            // date. The latest may lie beyond the page and is read straight from the source,
            // backwards from the end, while the page keeps its rows.
            first = number(datePage.entries().front().key);
            browse::Entry e;
            if ((rc = dates.setEnd()) || (rc = dates.previous(e))) return failed(DATES, rc);
            last = number(e.key);
        }
        // RangeStepNext takes no arguments and continues from what RangeStepInit set up, so the
        // hundred calls must follow directly. A booking without dates uses the range 0 to 0.
        RangeStepInit(first, last);
        for (int32_t& step : dateSteps)
            step = static_cast<int32_t>(std::lround(RangeStepNext()));
        // Neither list is redrawn until the reads for both have succeeded.
        if ((rc = resourcePage.top())) return failed(RESACT, rc);
        showDates();
        showResources();
        return 0;
    }

    // Noted by failed() where the error occurs, which then returns the code unchanged, so that
    // moved() can name the right file in its message.
    FileBlock* failedFile = nullptr;
    int failed(FileBlock& f, int rc) {
        failedFile = &f;
        return rc;
    }

    // List 1 as the page now holds it; the ACTIVITY buffer holds its highlighted
    // booking, and lists 2 and 3 follow it when it changed.
    int showBookings() {
        w.setRows(BOOKINGS, bookingRows());
        if (!namePage.empty()) w.selectRow(BOOKINGS, namePage.selected());
        w.setThumb(BOOKINGS, namePage.thumb());
        int32_t booking = 0;
        if (const browse::Entry* e = namePage.selectedEntry()) {
            booking = number(e->columns[2]);
            // Loads the highlighted booking into the ACTIVITY buffer. A record deleted meanwhile
            // is tolerated and its row stays on the page; another error ends the window.
            if (int rc = names.reread(e->position, false); rc && rc != TWL_ENOTFOUNDREC)
                return failed(ACTIVITY, rc);
        } else {
            ri::clearBuffer(ACTIVITY);
        }
        // The dates and resources are read again only when the booking number differs, so a
        // movement that ends on the same booking keeps their place and selection.
        if (booking != shownBooking) return followBooking(booking);
        return 0;
    }

    // After a movement of any list: a read that failed shows message 35 with the
    // file's label and the window closes.
    QCoro::Task<> moved(int list, int rc) {
        if (rc) {
            // The list that moved decides which file is named. Errors found later, inside
            // showBookings(), have already named theirs.
            failed(list == BOOKINGS ? ACTIVITY : list == DATES_LIST ? DATES : RESACT, rc);
        } else if (list == BOOKINGS) {
            rc = showBookings();
        } else if (list == DATES_LIST) {
            showDates();
        } else {
            showResources();
        }
        if (rc == 0) co_return;
        co_await StandardWarning(35, failedFile ? ri::fileLabel(*failedFile) : "ACTIVITY");
        closing = true;
        w.close();
    }

    // Any other control number would give the resources page, so the event loop tests aList before
    // calling this.
    browse::Page& pageOf(int list) {
        return list == BOOKINGS ? namePage : list == DATES_LIST ? datePage : resourcePage;
    }

    // The typed name so far: list 1 starts at the first booking at or after it.
    QCoro::Task<> typed(const Event& e) {
        if (namePage.empty()) co_return;
        // Backspace is recognised by its key or by character 8. After "ABC" it leaves "AB" and the
        // list is located again from there; with nothing typed it does nothing.
        const bool back = e.key == Qt::Key_Backspace || e.value == 8;
        if (back) {
            if (locator.empty()) co_return;
            locator.pop_back();
        } else {
            const char c = lists::typedCharacter(e);
            if (!c) co_return;
            if (int(locator.size()) >= kLocatorLength) {
                beep(); // the whole field is typed
                co_return;
            }
            locator.push_back(c);
        }
        rt::assign(ACT.NAME, locator);
        // Goes to moved() directly, not through the event loop's `move` step, which would clear
        // the locator after each character.
        co_await moved(BOOKINGS, namePage.locate(locator));
    }

    // The counterpart of dateThumb(): position 40 goes to the date in element 39. The ends use
    // top() and bottom(), so they reach the first and last record whatever the steps hold.
    int dragDates(int position) {
        if (position <= 1) return datePage.top();
        if (position >= 100) return datePage.bottom();
        return datePage.locate(std::to_string(dateSteps[size_t(position - 1)]));
    }
};

FileBlock* const kFiles[] = {&ACTIVITY, &DATES, &RESACT};

} // namespace

QCoro::Task<> BROWSEBYNAME() {
    // Taken before the first co_await and handed back by giveResponse() as the last step, after
    // the files are released.
    lists::OwnCodes own = lists::takeRequest();
    for (FileBlock* f : kFiles)
        co_await useFile(*f);
    {
        Window w(window());
        ByName b(w);
        for (int list : {BOOKINGS, DATES_LIST, RESOURCES_LIST})
            w.alert(list, MouseLeft2);
        w.alert(BOOKINGS, Qt::Key_Backspace);
        // Covers the 95 codes from space to tilde, each alone and with Shift, because a key with a
        // modifier is a different combined value and needs its own alert.
        for (int k = Qt::Key_Space; k <= Qt::Key_AsciiTilde; ++k) {
            w.alert(BOOKINGS, k);
            w.alert(BOOKINGS, QKeyCombination(Qt::ShiftModifier, Qt::Key(k)).toCombined());
        }
        // The page sizes must be known before the first load, which also fills lists 2 and 3
        // through showBookings().
        b.namePage.setRows(std::max(1, w.rowsVisible(BOOKINGS)));
        b.datePage.setRows(std::max(1, w.rowsVisible(DATES_LIST)));
        b.resourcePage.setRows(std::max(1, w.rowsVisible(RESOURCES_LIST)));
        // A view that does not open gives a warning but does not end the procedure. Whether the
        // window closes depends on the load that follows.
        if (b.namePage.openView() != 0) co_await StandardWarning(36);
        co_await b.moved(BOOKINGS, b.namePage.top());
        if (!b.closing) w.select(BOOKINGS);
        while (auto e = co_await w.accept()) {
            if (b.closing && e.code != EventCode::CloseWindow) continue;
            const int list = e.control;
            const bool aList = list == BOOKINGS || list == DATES_LIST || list == RESOURCES_LIST;
            int rc = 0;
            bool move = false;
            switch (e.code) {
            case EventCode::OpenWindow:
            case EventCode::GainFocus:
                w.display();
                break;
            case EventCode::ScrollUp:
                if (aList) rc = b.pageOf(list).lineUp(), move = true;
                break;
            case EventCode::ScrollDown:
                if (aList) rc = b.pageOf(list).lineDown(), move = true;
                break;
            case EventCode::PageUp:
                if (aList) rc = b.pageOf(list).pageUp(), move = true;
                break;
            case EventCode::PageDown:
                if (aList) rc = b.pageOf(list).pageDown(), move = true;
                break;
            case EventCode::ScrollTop:
                if (aList) rc = b.pageOf(list).top(), move = true;
                break;
            case EventCode::ScrollBottom:
                if (aList) rc = b.pageOf(list).bottom(), move = true;
                break;
            case EventCode::ScrollDrag:
                // The dates list has its own hundred steps, so dragging there must use them to
                // agree with dateThumb(). The other lists leave the thumb to their page.
                if (list == DATES_LIST)
                    rc = b.dragDates(e.value), move = true;
                else if (aList)
                    rc = b.pageOf(list).thumbTo(e.value), move = true;
                break;
            case EventCode::NewSelection:
                if (aList) {
                    b.pageOf(list).select(e.value > 0 ? e.value : w.choice(list));
                    if (list == BOOKINGS) b.locator.clear();
                    co_await b.moved(list, 0);
                }
                break;
            case EventCode::AlertKey:
                // The double click is alerted on this list too, but it is not typing and must not
                // reach the locator.
                if (list == BOOKINGS && e.key != MouseLeft2) co_await b.typed(e);
                break;
            case EventCode::Accepted:
                if (list == CLOSE) {
                    b.closing = true;
                    w.close();
                } else if (list == HELP) {
                    showHelp("~BRWACTNAME");
                }
                break;
            default:
                break;
            }
            if (move) {
                if (list == BOOKINGS) b.locator.clear();
                co_await b.moved(list, rc);
            }
        }
        // The views are closed inside the block, while the files they read are still in use.
        for (browse::Page* p : {&b.namePage, &b.datePage, &b.resourcePage})
            p->closeView();
    }
    for (FileBlock* f : kFiles)
        releaseFile(*f);
    lists::giveResponse(own);
}

} // namespace vel
