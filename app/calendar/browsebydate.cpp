// BROWSEBYDATE: bookings by date, resource, group or client.
#include "calendar/browsebydate.h"

#include "calendar/bookingdates.h"
#include "calendar/lookupcal.h"
#include "core/dict/files.h"
#include "core/fileuse.h"
#include "core/frame/procedures.h"
#include "core/messages/standardwarning.h"
#include "core/request.h"
#include "core/ri/ri.h"
#include "masterdata/browseclient.h"
#include "masterdata/resources.h"
#include "runtime/browse/page.h"
#include "runtime/datetime.h"
#include "runtime/files.h"
#include "runtime/picture.h"
#include "runtime/text.h"
#include "runtime/window/help.h"
#include "runtime/window/procedure.h"
#include "runtime/window/window.h"

#include <QKeyCombination>
#include <algorithm>
#include <map>
#include <span>

namespace vel {

namespace {

using namespace browsebydate;
using namespace vel::dict;
using calendar::BookingDates;
using calendar::DateTab;

// Packs modifiers and key into the single integer that button keys, w.alert and Event::key share,
// so the constants below can be compared with e.key directly.
constexpr int key(Qt::KeyboardModifiers m, Qt::Key k) {
    return QKeyCombination(m, k).toCombined();
}
constexpr int kCtrlInsert = key(Qt::ControlModifier, Qt::Key_Insert);
constexpr int kCtrlEnter = key(Qt::ControlModifier, Qt::Key_Return);
// Qt reports Enter on the number pad as a different key with its own modifier, so it does not
// match kCtrlEnter on the Change button. The list alerts it separately and the AlertKey case turns
// it into CHANGE.
constexpr int kCtrlEnterPad = key(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter);
constexpr int kCtrlDelete = key(Qt::ControlModifier, Qt::Key_Delete);

// The window's own values, bound to its controls.
struct Values {
    // The controls are bound to these members by address, so the object must stay in place for as
    // long as the window lives. BROWSEBYDATE declares it ahead of the Window, which is therefore
    // destroyed first.
    qint32 displayFrom = 0;
    // Counted from 1 in the order the tabs are added in window(). applyFilter casts it to DateTab,
    // so the tab order and that enum must agree.
    qint32 tab = 1;
    // These three buffers have no initial value: they must be blanked before the window or
    // applyFilter reads them, as BROWSEBYDATE does on entry.
    char resource[10];
    char group[10];
    char client[30]; // the whole client name: a shorter entry would cut what it compares
};

ControlDesc control(int number, ControlKind kind, Rect at, const char* text = "", int parent = 0,
                    unsigned flags = 0) {
    ControlDesc c;
    c.number = number, c.kind = kind, c.at = at, c.text = text, c.parent = parent;
    c.flags = flags;
    return c;
}

ControlDesc button(int number, Rect at, const char* text, const char* tip = "", int key = 0,
                   int parent = 0) {
    ControlDesc c = control(number, ControlKind::Button, at, text, parent);
    c.tip = tip, c.key = key;
    return c;
}

ControlDesc entry(int number, Rect at, const char* picture, Binding use, const char* status,
                  int parent) {
    ControlDesc c = control(number, ControlKind::Entry, at, "", parent);
    c.picture = picture, c.use = std::move(use), c.status = status;
    return c;
}

WindowDesc window(Values& v) {
    WindowDesc d;
    d.name = "BROWSEBYDATE$WINDOW";
    d.title = "Browse Bookings";
    // Wider than the 366 units the window was drawn for: every column up to Group,
    // with whole booking and client names, fits beside the resources.
    d.at = {-1, -1, 490, 246};
    d.help = "~BRWDATEDIAL";
    d.status = "Browse Bookings by Date, Resource, Group or Client";
    auto add = [&](ControlDesc c) { d.controls.push_back(std::move(c)); };

    ControlDesc sheet = control(SHEET, ControlKind::Sheet, {4, 4, 482, 40});
    sheet.use = Binding(&v.tab);
    add(sheet);
    add(control(TAB_DATE, ControlKind::Tab, {}, "By Date  ", SHEET));
    add(control(TAB_RESOURCE, ControlKind::Tab, {}, "By Resource", SHEET));
    add(control(RESOURCE_PROMPT, ControlKind::Prompt, {12, 26, 40, 10},
                "&Resource:", TAB_RESOURCE));
    add(entry(RESOURCE_ENTRY, {54, 24, 60, 12}, "@s10", Binding::text(v.resource),
              "Name of Resource:", TAB_RESOURCE));
    add(button(RESOURCE_PICK, {116, 23, 18, 14}, "...", "Look up resource", 0, TAB_RESOURCE));
    add(control(TAB_GROUP, ControlKind::Tab, {}, "By Group  ", SHEET));
    add(control(GROUP_PROMPT, ControlKind::Prompt, {12, 26, 40, 10}, "&Group:", TAB_GROUP));
    add(entry(GROUP_ENTRY, {54, 24, 60, 12}, "@s10", Binding::text(v.group), "Name of Group",
              TAB_GROUP));
    add(button(GROUP_PICK, {116, 23, 18, 14}, "...", "Look up group", 0, TAB_GROUP));
    add(control(TAB_CLIENT, ControlKind::Tab, {}, "By Client", SHEET));
    add(control(CLIENT_PROMPT, ControlKind::Prompt, {12, 26, 40, 10}, "C&lient:", TAB_CLIENT));
    add(entry(CLIENT_ENTRY, {54, 24, 150, 12}, "@s30", Binding::text(v.client), "Name of Client",
              TAB_CLIENT));
    add(button(CLIENT_PICK, {206, 23, 18, 14}, "...", "Look up client", 0, TAB_CLIENT));

    add(control(DISPLAY_PROMPT, ControlKind::Prompt, {6, 51, 50, 10}, "Display &From:"));
    // Blank when cleared (no first day: every booking is listed), never the date 0 as a day.
    add(entry(DISPLAY_FROM, {58, 49, 56, 12}, "@D3B", Binding(&v.displayFrom),
              "No booking before this day is listed", 0));
    add(button(CAL, {116, 48, 22, 14}, "Cal", "Choose the first day from a calendar"));

    ControlDesc list = control(LIST, ControlKind::PageList, {4, 66, 412, 154});
    // The whole booking and client names (the columns' text is never cut short).
    list.format = "20L~Day~@s4@48L~&  Date~@s11@34L~Start~@T3@34L~End~@T3B@100L~Booking~@s50@"
                  "124L~Client~@s30@40L~Group~@s10@52R~Actnumber~@n-13@";
    list.status = "Browsing Bookings";
    list.flags = ControlFlag::VScroll | ControlFlag::HScroll;
    add(list);
    // The four captions occupy the same rectangle and differ in their parent tab, so the caption
    // follows the tab while the resource list below it stays. A fifth tab would need its own
    // caption here and a wider clamp in applyFilter.
    add(control(CAPTION_DATE, ControlKind::Prompt, {422, 66, 64, 18}, "All Resources\nFor Activity",
                TAB_DATE));
    add(control(CAPTION_RESOURCE, ControlKind::Prompt, {422, 66, 64, 18},
                "All Resources\nFor Booking", TAB_RESOURCE));
    add(control(CAPTION_GROUP, ControlKind::Prompt, {422, 66, 64, 18},
                "Group Resources\nfor Booking", TAB_GROUP));
    add(control(CAPTION_CLIENT, ControlKind::Prompt, {422, 66, 64, 18},
                "All Resources\nFor Booking", TAB_CLIENT));
    // A plain List, not a PageList like the bookings: showResources hands it all its rows at once,
    // so it needs no scroll handling in the event loop.
    ControlDesc resources = control(RESOURCE_LIST, ControlKind::List, {422, 86, 64, 134});
    resources.format = "40L@s10@";
    resources.status = "Viewing Resources For Activity";
    resources.flags = ControlFlag::VScroll | ControlFlag::Skip;
    add(resources);

    add(button(INSERT, {4, 226, 52, 14}, "&Insert", "Add a new booking", kCtrlInsert));
    add(button(CHANGE, {60, 226, 52, 14}, "&Change", "Change the highlighted booking", kCtrlEnter));
    add(button(DELETE, {116, 226, 52, 14}, "&Delete", "Delete the highlighted booking",
               kCtrlDelete));
    ControlDesc close = button(CLOSE, {378, 226, 52, 14}, "Close");
    close.flags = ControlFlag::Cancel;
    add(close);
    add(button(HELP, {434, 226, 52, 14}, "&Help"));
    return d;
}

// Each picture text is parsed on first use and kept for the life of the program. The returned
// reference stays valid because a std::map does not move its elements when others are added. The
// text must be a valid picture, since the parse result is dereferenced at once.
const rt::Picture& picture(const char* text) {
    static std::map<std::string, rt::Picture> cache;
    auto it = cache.find(text);
    if (it == cache.end()) it = cache.emplace(text, *rt::Picture::parse(text)).first;
    return it->second;
}

// Entries carry their columns as text, and this turns a numeric one back into its value: "80000"
// gives 80000, an empty text gives 0. std::stoi throws on text that does not start with a number,
// so pass only the number columns.
int32_t number(const std::string& s) {
    return s.empty() ? 0 : std::stoi(s);
}

// One open browse.
struct ByDate {
    Window& w;
    Values& v;
    // Must stay declared before page, which is built on a reference to it: members are constructed
    // in this order and destroyed in reverse.
    BookingDates source;
    browse::Page page{source, browse::PageOptions{1}};
    std::vector<browse::Position> resourceRows; // RAC:ACTIVITY_KEY positions of list 28
    // Set once the window is on its way out. From then on the event loop drops every event except
    // CloseWindow, so nothing reads the files again after a failure.
    bool closing = false;

    // The filter is set here so that the first page.top() already reads through it.
    ByDate(Window& win, Values& values) : w(win), v(values) { applyFilter(); }

    // Copies the window's values into the source. The page keeps its old rows until the caller
    // loads it again, so each caller follows this with a locate or another page read.
    void applyFilter() {
        calendar::DateFilter f;
        // Keeps the cast within the four tabs: 0 becomes 1 and 5 becomes 4.
        f.tab = static_cast<DateTab>(std::clamp<int>(v.tab, 1, 4));
        f.from = v.displayFrom;
        f.resource = std::string(rt::clip(rt::view(v.resource)));
        f.group = std::string(rt::clip(rt::view(v.group)));
        f.client = std::string(rt::clip(rt::view(v.client)));
        source.setFilter(std::move(f));
    }

    // The rows as shown: a day's name and date on its first row of the page only.
    std::vector<Row> rows() const {
        std::vector<Row> out;
        int32_t above = 0;
        bool first = true;
        for (const browse::Entry& e : page.entries()) {
            const int32_t date = number(e.columns[calendar::COL_DATE]);
            // With dates 80000, 80000 and 80001 on the page, rows 1 and 3 show their day and row 2
            // leaves it blank. The `first` flag is needed because `above` starts at 0, which would
            // otherwise hide the day of a first row dated 0. A page that begins in the middle of a
            // day still names that day on top.
            const bool showDay = first || date != above;
            first = false;
            above = date;
            Row r;
            r.push_back(showDay ? Cell(QString::fromStdString(calendar::dayName(date))) : Cell());
            r.push_back(showDay ? Cell(picture("D3").format(date)) : Cell());
            r.push_back(Cell(picture("T3").format(number(e.columns[calendar::COL_TIME]))));
            r.push_back(Cell(picture("T3B").format(number(e.columns[calendar::COL_ENDTIME]))));
            r.push_back(Cell(rt::fromAnsi(e.columns[calendar::COL_NAME])));
            r.push_back(Cell(rt::fromAnsi(e.columns[calendar::COL_CLIENT])));
            r.push_back(Cell(rt::fromAnsi(e.columns[calendar::COL_GROUP])));
            r.push_back(Cell(picture("n-13").format(number(e.columns[calendar::COL_ACTNUMBER]))));
            out.push_back(std::move(r));
        }
        return out;
    }

    void toggle(int control, bool on) {
        if (on)
            w.enable(control);
        else
            w.disable(control);
    }

    // The highlighted row's values go back into the record buffers.
    void highlight() {
        // Fills the buffers from the texts of the page's entry, without reading a file. These are
        // the values as the page last loaded them, so change() and remove() go through
        // rereadSelected() before a form works on the record.
        const browse::Entry* e = page.selectedEntry();
        if (!e) {
            ri::clearBuffer(DATES);
            return;
        }
        const int32_t date = number(e->columns[calendar::COL_DATE]);
        const int32_t booking = number(e->columns[calendar::COL_ACTNUMBER]);
        rt::assign(DAT.DAYNAME, calendar::dayName(date));
        rt::assign(DAT.DATETEXT, rt::toAnsi(picture("D3").format(date)));
        DAT.DATE = date;
        DAT.TIME = number(e->columns[calendar::COL_TIME]);
        DAT.ENDTIME = number(e->columns[calendar::COL_ENDTIME]);
        rt::assign(ACT.NAME, e->columns[calendar::COL_NAME]);
        rt::assign(ACT.CLIENT, e->columns[calendar::COL_CLIENT]);
        rt::assign(ACT.GROUP, e->columns[calendar::COL_GROUP]);
        DAT.ACTNUMBER = booking;
        ACT.ACTNUMBER = booking;
        // All three files' buffers end up naming the same booking, whatever record showResources()
        // read last.
        RAC.ACTNUMBER = booking;
    }

    // The highlighted booking's resources (on "By Group" only the group's members).
    int showResources() {
        std::vector<Row> rows;
        resourceRows.clear();
        const browse::Entry* e = page.selectedEntry();
        // With nothing highlighted the booking is 0, the reading is skipped and the list ends up
        // empty and disabled.
        const int32_t booking = e ? number(e->columns[calendar::COL_ACTNUMBER]) : 0;
        if (booking > 0) {
            // Key value for the start of the booking: its number with a blank resource, from which
            // Next walks the booking's records in key order.
            RAC.ACTNUMBER = booking;
            rt::blank(RAC.RESOURCE);
            rt::SetKeyValue(RESACT, RAC_t::ACTIVITY_KEY);
            for (;;) {
                rt::Next(RESACT);
                int rc = rt::errorCode();
                // Running off the end of the file is a normal finish, for the last booking in the
                // key. Another error code goes back through show() to moved(), which reports it
                // and closes the window.
                if (rc == TWL_ENORECORD) break;
                if (rc) return rc;
                // The key is ordered by booking number first, so the first record with another
                // number ends this booking.
                if (RAC.ACTNUMBER() != booking) break;
                const std::string code(rt::clip(rt::view(RAC.RESOURCE)));
                bool shown = true;
                // isMember answers through `shown`, while its return value is an error code. A
                // resource outside the group is skipped, not treated as a failure.
                if (v.tab == int(DateTab::ByGroup))
                    if ((rc = source.isMember(code, &shown))) return rc;
                if (!shown) continue;
                rows.push_back({Cell(rt::fromAnsi(code))});
                // Pushed together with the row, after the group test, so that list row r always
                // belongs to resourceRows[r - 1]. rereadSelected() relies on this.
                resourceRows.push_back(rt::KeyPosition(RESACT, RAC_t::ACTIVITY_KEY));
            }
            // The loop usually stops on a record of the next booking, which leaves that booking's
            // number in the buffer, so the number is put back.
            RAC.ACTNUMBER = booking;
        }
        const bool any = !rows.empty();
        w.setRows(RESOURCE_LIST, std::move(rows));
        if (any) w.selectRow(RESOURCE_LIST, 1);
        toggle(RESOURCE_LIST, any);
        return 0;
    }

    // Everything the page decides: rows, selection, thumb, buttons, buffers.
    int show() {
        // Brings the window into line with the page and is run by moved() after each successful
        // page operation. It does not move the page itself.
        w.setRows(LIST, rows());
        const bool empty = page.empty();
        if (!empty) w.selectRow(LIST, page.selected());
        w.setThumb(LIST, page.thumb());
        toggle(LIST, !empty);
        // The forms are looked up by name on each call, so a button is enabled only while its
        // procedure exists. Insert needs no highlighted row and stays available on an empty list.
        toggle(INSERT, findProcedure("UPDATEACT") != nullptr);
        toggle(CHANGE, !empty && findProcedure("UPDATEACT") != nullptr);
        toggle(DELETE, !empty && findProcedure("DELACT") != nullptr);
        // Runs before highlight(), because reading the resources changes the RESACT buffer that
        // highlight() then sets.
        int rc = showResources();
        highlight();
        return rc;
    }

    // After a movement: a read that failed shows message 35 and closes the window.
    QCoro::Task<> moved(int rc) {
        // A failed movement skips show(), and an error inside show() is handled the same way as
        // one from the page. Page operations pass their return code here so that there is one
        // place that reports and closes.
        if (rc == 0) rc = show();
        if (rc == 0) co_return;
        // The file to name in the message is the one the source noted, else the one the runtime
        // reports, else DATES.
        FileBlock* f = source.failedFile();
        if (!f) f = rt::errorFile();
        co_await StandardWarning(35, f ? ri::fileLabel(*f) : "DATES");
        closing = true;
        w.close();
    }

    // Tab, filter or a look-up changed: the highlighted record stays on its row
    // when it still passes, else the list goes on from where it stood.
    QCoro::Task<> refresh() {
        // The new filter must be in place before the reread below, since reread() tests the record
        // against it.
        applyFilter();
        const browse::Entry* e = page.selectedEntry();
        if (!e) {
            // With no row to hold on to, the list starts at the Display From day. A cleared day is
            // passed on as "0".
            co_await moved(page.locate(std::to_string(v.displayFrom)));
            co_return;
        }
        // Position and row are copied now, because `e` points at the page's own entry and the page
        // is about to be loaded again.
        const browse::Position pos = e->position;
        const int row = page.selected();
        bool admitted = false;
        int rc = source.reread(pos, &admitted);
        // A record deleted meanwhile is no error here: the list still continues from its old
        // position. Example: with row 5 highlighted, a record that passes the new filter stays on
        // row 5, while one that does not, or is gone, puts the list's new place on row 1.
        if (rc == 0 || rc == TWL_ENOTFOUNDREC) rc = page.locatePosition(pos, admitted ? row : 1);
        co_await moved(rc);
    }

    // "Display From" set: the list starts again at that day.
    QCoro::Task<> reposition() {
        w.display(DISPLAY_FROM);
        applyFilter();
        ri::clearBuffer(DATES);
        co_await moved(page.locate(std::to_string(v.displayFrom)));
    }

    // The highlighted DATES record, and the chosen one of its booking's RESACT
    // records, read again before a form works on them. False when it is gone.
    QCoro::Task<bool> rereadSelected() {
        const browse::Entry* e = page.selectedEntry();
        if (!e) co_return false;
        const browse::Position pos = e->position;
        // Any failure counts as gone. The page is then read again, so the screen shows the current
        // state, and the caller must stop without opening its form.
        if (source.reread(pos) != 0) {
            co_await moved(page.refresh());
            co_return false;
        }
        // The bounds test covers a list with no chosen row as well as one with no rows. Row 1 is
        // element 0 of resourceRows.
        const int r = w.choice(RESOURCE_LIST);
        if (r >= 1 && r <= int(resourceRows.size()))
            rt::GetByKeyPosition(RESACT, RAC_t::ACTIVITY_KEY, resourceRows[size_t(r - 1)]);
        // Takes the number from the DATES record just read, so that both buffers name the booking
        // the form is to work on.
        ACT.ACTNUMBER = DAT.ACTNUMBER();
        co_return true;
    }

    // After a form saved: around the DATES record it left in the buffer when the
    // list admits it, else on the row where the list was.
    QCoro::Task<> afterSave(int row) {
        // Has to come first: it takes the position from the buffer the form left, and the reread
        // below works on that same buffer. The row is raised to at least 1 because an insert can
        // start from an empty list.
        browse::Position saved = source.positionOfBuffer();
        bool admitted = false;
        if (!saved.empty() && source.reread(saved, &admitted) == 0 && admitted)
            co_await moved(page.locatePosition(saved, std::max(row, 1)));
        else
            co_await moved(page.refresh());
    }

    QCoro::Task<> insert() {
        // Checked again although show() disables the button, because the Insert key on the list
        // gets here without passing through the button.
        Procedure form = findProcedure("UPDATEACT");
        if (!form) co_return;
        // Remembered before the form runs, since afterSave() wants the saved record on the row
        // where the user was.
        const int row = page.selected();
        // The form starts from an empty DATES record, not from the highlighted booking that
        // highlight() left in the buffer.
        ri::clearBuffer(DATES);
        // RequestCode and ResponseCode are shared by all procedures. Set the request right before
        // the call and test the response right after it, before another call can change either.
        RequestCode = REQUEST_INSERT;
        co_await call(form);
        if (ResponseCode == RESPONSE_COMPLETED)
            co_await afterSave(row);
        else
            co_await moved(page.refresh());
        w.select(LIST);
    }

    QCoro::Task<> change() {
        Procedure form = findProcedure("UPDATEACT");
        // As in insert(), the list's own keys and the double click do not pass through the button,
        // so the empty list has to be caught here.
        if (!form || page.empty()) co_return;
        const int row = page.selected();
        if (!co_await rereadSelected()) co_return;
        RequestCode = REQUEST_CHANGE;
        co_await call(form);
        if (ResponseCode == RESPONSE_COMPLETED)
            co_await afterSave(row);
        else
            co_await moved(page.refresh());
        w.select(LIST);
    }

    QCoro::Task<> remove() {
        Procedure del = findProcedure("DELACT");
        if (!del || page.empty()) co_return;
        if (!co_await rereadSelected()) co_return;
        co_await call(del);
        // Whatever it deleted, the list is read again where it stands.
        co_await moved(page.refresh());
        w.select(LIST);
    }

    // A filter entry's value checked against its file: when there is no such
    // record, or when `pick` asks for it, its list opens to choose one. True
    // when a record was chosen.
    QCoro::Task<bool> lookUp(int entry, bool pick) {
        FileBlock* file = nullptr;
        TwlKeyDesc* k = nullptr;
        Procedure list = nullptr;
        // `field` looks into the file's record buffer and `filter` into the window's value, so
        // assigning through them changes those directly. The two switch targets differ, but the
        // steps after the switch are the same for each entry.
        std::span<char> field, filter;
        switch (entry) {
        case RESOURCE_ENTRY:
            file = &RESOURCES, k = &RES_t::RESOURCE_KEY, list = &BROWSERESOURCE;
            field = RES.RESOURCE, filter = v.resource;
            break;
        case GROUP_ENTRY:
            file = &GROUP, k = &GRO_t::GROUP_KEY, list = &BROWSEGROUPS;
            field = GRO.GROUP, filter = v.group;
            break;
        default:
            file = &CLIENT, k = &CLI_t::CLIENT_KEY, list = &BROWSECLIENT;
            field = CLI.CLIENT, filter = v.client;
            break;
        }
        // A value found in its file ends here with false: the filter has not changed, so the
        // caller need not reload. A blank entry gets no special treatment and is looked up like
        // any other value.
        if (!pick) {
            rt::assign(field, std::string_view(filter.data(), filter.size()));
            rt::GetByKey(*file, *k);
            if (rt::errorCode() == 0) co_return false;
        }
        RequestCode = REQUEST_SELECT;
        co_await call(list);
        // Leaving the list without a choice keeps the filter as it was, even if its value is in no
        // record.
        if (ResponseCode != RESPONSE_COMPLETED) co_return false;
        // The selection list leaves the chosen record in the file's buffer, and its key field
        // becomes the new filter value.
        rt::assign(filter, rt::clip(std::string_view(field.data(), field.size())));
        w.display(entry);
        co_return true;
    }

    // Shared by the buttons and by the list's alerted keys, so both routes run the same checks.
    QCoro::Task<> act(int control) {
        switch (control) {
        case INSERT:
            co_await insert();
            break;
        case CHANGE:
            co_await change();
            break;
        case DELETE:
            co_await remove();
            break;
        default:
            break;
        }
    }
};

// The entry whose lookup list a "..." button opens.
int entryOfPick(int control) {
    return control == RESOURCE_PICK ? RESOURCE_ENTRY
           : control == GROUP_PICK  ? GROUP_ENTRY
                                    : CLIENT_ENTRY;
}

bool isFilterEntry(int control) {
    return control == RESOURCE_ENTRY || control == GROUP_ENTRY || control == CLIENT_ENTRY;
}

// Includes the files behind the look-ups and the group test, not just those listed. BROWSEBYDATE
// takes them all in use before the window exists and releases the same set after it.
FileBlock* const kFiles[] = {&DATES,     &ACTIVITY, &RESACT, &GROUPRESOURCES,
                             &RESOURCES, &GROUP,    &CLIENT};

} // namespace

QCoro::Task<> BROWSEBYDATE() {
    Values v;
    v.displayFrom = rt::today();
    rt::blank(v.resource);
    rt::blank(v.group);
    rt::blank(v.client);
    for (FileBlock* f : kFiles)
        co_await useFile(*f);
    {
        // The inner block makes the window and the page go out of scope before the files are
        // released below.
        Window w(window(v));
        ByDate b(w, v);
        w.alert(LIST, Qt::Key_Insert);
        w.alert(LIST, Qt::Key_Delete);
        w.alert(LIST, kCtrlEnterPad);
        w.alert(LIST, MouseLeft2);
        // Enter completes an entry and moves on.
        for (int entry : {DISPLAY_FROM, RESOURCE_ENTRY, GROUP_ENTRY, CLIENT_ENTRY}) {
            w.alert(entry, Qt::Key_Return);
            w.alert(entry, Qt::Key_Enter);
        }
        // At least one row, even if the window reports none. The source is told the same number as
        // the page, and the two are kept in step again when the list is resized.
        b.page.setRows(std::max(1, w.rowsVisible(LIST)));
        b.source.setPageRows(b.page.rows());
        b.page.openView();
        // The first page is loaded before any event is handled. If that fails, `closing` is
        // already true when OpenWindow arrives, hence the test there.
        co_await b.moved(b.page.top());
        // A filter entry looks its value up once each time the focus comes to it;
        // the focus coming back from that look-up does not start another one.
        int lookedUpOn = 0;
        while (auto e = co_await w.accept()) {
            if (b.closing && e.code != EventCode::CloseWindow) continue;
            // The scroll cases record their result and set `move`, and the line after the switch
            // passes it to moved(). The other cases await moved() themselves and leave `move`
            // false.
            int rc = 0;
            bool move = false;
            switch (e.code) {
            case EventCode::OpenWindow:
                w.display();
                if (!b.closing) w.select(b.page.empty() ? DISPLAY_FROM : LIST);
                break;
            case EventCode::GainFocus:
                // Back in this window: what others changed meanwhile shows.
                w.display();
                co_await b.moved(b.page.refresh());
                break;
            case EventCode::ScrollUp:
                rc = b.page.lineUp(), move = true;
                break;
            case EventCode::ScrollDown:
                rc = b.page.lineDown(), move = true;
                break;
            case EventCode::PageUp:
                rc = b.page.pageUp(), move = true;
                break;
            case EventCode::PageDown:
                rc = b.page.pageDown(), move = true;
                break;
            case EventCode::ScrollTop:
                rc = b.page.top(), move = true;
                break;
            case EventCode::ScrollBottom:
                rc = b.page.bottom(), move = true;
                break;
            case EventCode::ScrollDrag:
                rc = b.page.thumbTo(e.value), move = true;
                break;
            case EventCode::RowsVisibleChanged:
                if (e.control == LIST) {
                    b.page.setRows(std::max(1, e.value));
                    b.source.setPageRows(b.page.rows());
                    co_await b.moved(b.page.refresh());
                }
                break;
            case EventCode::NewSelection:
                if (e.control == LIST) {
                    // When the event carries no row, the list is asked for its choice. The page is
                    // not read again: moved(0) just shows the new selection and its resources.
                    b.page.select(e.value > 0 ? e.value : w.choice(LIST));
                    co_await b.moved(0);
                } else if (e.control == SHEET) {
                    v.tab = e.value > 0 ? e.value : w.choice(SHEET);
                    co_await b.refresh();
                }
                break;
            case EventCode::Selected:
                // A focus change that a look-up overtook is no longer the user's.
                if (w.focused() != e.control) break;
                // The resource list does not keep the focus, which goes back to the bookings.
                if (e.control == RESOURCE_LIST) {
                    w.select(LIST);
                } else if (!isFilterEntry(e.control)) {
                    // Leaving for another control arms the look-up again. Example: entering
                    // RESOURCE_ENTRY stores 14 and looks up; the focus returning from the look-up
                    // finds 14 and does nothing; going to the list stores 0, so the next visit
                    // looks up again.
                    lookedUpOn = 0;
                } else if (lookedUpOn != e.control) {
                    lookedUpOn = e.control;
                    if (co_await b.lookUp(e.control, false)) co_await b.refresh();
                }
                break;
            case EventCode::AlertKey:
                if (e.control == LIST) {
                    if (e.key == Qt::Key_Insert)
                        co_await b.act(INSERT);
                    else if (e.key == Qt::Key_Delete)
                        co_await b.act(DELETE);
                    else if (e.key == kCtrlEnterPad || e.key == MouseLeft2)
                        co_await b.act(CHANGE);
                } else if (e.control == DISPLAY_FROM) {
                    w.select(CAL);
                } else if (isFilterEntry(e.control)) {
                    // Relies on the control numbers in the header: 14 is followed by 15, 19 by 20
                    // and 24 by 25. Keep each pick button right after its entry there.
                    w.select(e.control + 1); // its "..." button
                }
                break;
            case EventCode::Accepted:
                switch (e.control) {
                case DISPLAY_FROM:
                    co_await b.reposition();
                    break;
                case CAL:
                    // A day of 0 means none was picked, and the focus then returns to the entry
                    // with its value unchanged.
                    if (int32_t day = co_await pickDate()) {
                        v.displayFrom = day;
                        w.display(DISPLAY_FROM);
                        co_await b.reposition();
                    } else {
                        w.select(DISPLAY_FROM);
                    }
                    break;
                case RESOURCE_ENTRY:
                case GROUP_ENTRY:
                case CLIENT_ENTRY:
                    co_await b.refresh();
                    break;
                case RESOURCE_PICK:
                case GROUP_PICK:
                case CLIENT_PICK:
                    // Stored before the list opens, so that the focus landing on the entry
                    // afterwards does not start a second look-up.
                    lookedUpOn = entryOfPick(e.control);
                    if (co_await b.lookUp(entryOfPick(e.control), true)) co_await b.refresh();
                    break;
                case INSERT:
                case CHANGE:
                case DELETE:
                    co_await b.act(e.control);
                    break;
                case CLOSE:
                    b.closing = true;
                    w.close();
                    break;
                case HELP:
                    showHelp("~BRWDATEDIAL");
                    break;
                default:
                    break;
                }
                break;
            default:
                break;
            }
            if (move) co_await b.moved(rc);
        }
        // The view is closed while its files are still in use.
        b.page.closeView();
    }
    for (FileBlock* f : kFiles)
        releaseFile(*f);
}

} // namespace vel
