// UPDATEGROUP2: a group list's name above the list of its members.
#include "core/dict/files.h"
#include "core/fileuse.h"
#include "core/lists/browsewindow.h"
#include "core/lists/rules.h"
#include "core/messages/standardwarning.h"
#include "core/request.h"
#include "core/resourceselection.h"
#include "core/ri/ops.h"
#include "core/ri/ri.h"
#include "masterdata/controls.h"
#include "masterdata/resources.h"
#include "runtime/browse/search.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "runtime/window/cursor.h"
#include "runtime/window/help.h"
#include "runtime/window/message.h"
#include "runtime/window/window.h"

#include <QKeyCombination>

namespace vel {

namespace {

using namespace masterdata;
using dict::GRO;
using dict::GRP;

// Edits a group's name and its members in one window, or deletes the group without opening one.
// UPDATEGROUP2 takes the request, claims both files and runs the event loop, while GroupForm
// carries out the actions. GRO is a shared buffer, so the edited group is kept in an EditedRecord:
// it is captured after an event and restored before the buffer is used again. A new group must be
// stored before it can take members. Names, additions and removals are written as they happen, not
// on closing.
enum : int { NAME = 11, MEMBERS = 12, INSERT = 13, DELETE = 14, CLOSE = 15, HELP = 16 };

WindowDesc window() {
    WindowDesc d;
    d.name = "UPDATEGROUP2$WINDOW";
    d.title = "Update Group Lists";
    d.at = {-1, -1, 170, 176};
    d.help = "~UPGROUPDIAL";
    d.controls = {
        prompt(10, {6, 8, 50, 10}, "Group List"),
        entry(NAME, {60, 6, 60, 12}, "@s10", Binding::text(GRO.GROUP), ""),
        pageList(MEMBERS, {6, 24, 104, 146}, "40L~Resources in Group~@s10@", "Browsing Records"),
        button(INSERT, {116, 24, 48, 14}, "Insert", "Add a Resource to Group"),
        button(DELETE, {116, 42, 48, 14}, "Delete", "Remove a Resource from the Group"),
        button(CLOSE, {116, 138, 48, 14}, "Close", "", ControlFlag::Cancel),
        button(HELP, {116, 156, 48, 14}, "Help"),
    };
    return d;
}

std::vector<std::string> memberColumns() {
    return {std::string(rt::clip(rt::view(GRP.RESOURCES)))};
}

// The view is ordered by GROUP_KEY: the group name limits the range, and the member name orders
// the rows inside it.
const browse::KeyField groupField{offsetof(dict::GRP_t, GROUP), sizeof GRP.GROUP, true};
const browse::KeyField memberField{offsetof(dict::GRP_t, RESOURCES), sizeof GRP.RESOURCES, true};

// Holds references to the window, the codes and the edited record, so all three must outlive it.
// The page in turn refers to the view, which is why the view is declared first.
struct GroupForm {
    Window& w;
    lists::OwnCodes& own;
    ri::EditedRecord& rec;
    browse::FileView view{dict::GROUPRESOURCES, dict::GRP_t::GROUP_KEY, memberField,
                          &memberColumns};
    // One row is a starting value; UPDATEGROUP2 sets the real number once the window exists.
    browse::Page page{view, browse::PageOptions{1, browse::ThumbMode::Prefix, true}};

    // Record number 0 marks a group that has not been added to the file yet.
    bool stored() const { return rec.recordNumber != 0; }

    // Copies the page's state to the list and sets the buttons by the name. It does not read the
    // file.
    void showMembers() {
        w.setRows(MEMBERS, lists::pageRows(page));
        if (page.selected() > 0) w.selectRow(MEMBERS, page.selected());
        w.setThumb(MEMBERS, page.thumb());
        // The name test below reads GRO, so the edited group has to be in the buffer first.
        ri::restore(dict::GROUP, rec.record);
        bool named = !rt::isBlank(rt::view(GRO.GROUP));
        if (named) {
            w.enable(INSERT);
            w.enable(DELETE);
        } else {
            w.disable(INSERT);
            w.disable(DELETE);
        }
    }

    // The members of the group as stored (its saved name), from the top.
    QCoro::Task<> readMembers() {
        if (stored()) {
            // Uses the saved key rather than the name in the entry, which may have been changed
            // but not yet stored.
            view.setRange(groupField, rec.savedKey);
            if (page.top() != 0) co_await StandardWarning(35, "GROUPRESOURCES");
        } else {
            // A new group has no saved name to search by, so the range is set to a name of the
            // single character 1, which stands for an empty list.
            view.setRange(groupField, std::string(1, '\x01')); // nothing yet
            page.top();
        }
        showMembers();
    }

    // The name was completed in the entry.
    QCoro::Task<> nameAccepted() {
        ri::restore(dict::GROUP, rec.record);
        bool blank = rt::isBlank(rt::view(GRO.GROUP));
        if (!stored()) {
            if (blank) {
                // No is the default button, so a hasty Enter keeps the form open.
                int b =
                    co_await Message("Group Name cannot be blank. Exit this procedure?", {},
                                     MessageIcon::Question, Button::Yes | Button::No, Button::No);
                if (b == Button::Yes)
                    w.close();
                else
                    w.select(NAME);
                co_return;
            }
            ri::RiResult r = co_await ri::RIAdd(rec);
            if (r.code == 0) {
                // The group now exists, so the request becomes a change, and the cursor moves on
                // to adding members.
                own.request = REQUEST_CHANGE;
                co_await readMembers();
                w.select(INSERT);
            } else {
                ri::setLastError(r.error);
                // A name already in use gets message 24, any other failure message 14. Both lead
                // back to the entry.
                co_await StandardWarning(r.error == TWL_EDUPKEY ? 24 : 14, "Name Order");
                w.select(NAME);
            }
            co_return;
        }
        if (blank) {
            co_await Message("Group Name can not be blank.", {}, MessageIcon::Error, Button::Ok);
            w.select(NAME);
            co_return;
        }
        // Repeats the update for as long as it fails and the user answers Yes to message 16. A
        // duplicate name leaves the loop at once, since the same name would fail again.
        for (;;) {
            ri::RiResult r;
            {
                // The inner block ends the wait cursor before a message can appear.
                WaitCursor wait;
                r = co_await ri::RIUpdate(rec);
            }
            if (r.code == 0) break; // the saved name is the new one now
            if (r.recordGone) {
                // Another station deleted the group (message 37): there is
                // nothing left to rename, and no retry may bring it back.
                w.close();
                co_return;
            }
            ri::setLastError(r.error);
            if (r.error == TWL_EDUPKEY) {
                co_await StandardWarning(24, "Name Order");
                w.select(NAME);
                co_return;
            }
            // The record was changed elsewhere since it was read. Merging that result into rec
            // comes before the question, so that a retry works from the merged record.
            if (r.error == TWL_ECHANGED) ri::mergeAfterConflict(rec, r);
            int b = co_await StandardWarning(16);
            if (b == Button::Yes) continue;
            // No gives up and closes the form; an answer other than Yes or No leaves it open with
            // the edit.
            if (b == Button::No) w.close();
            co_return;
        }
        // The range depends on the saved name, so the members are read again under the new one.
        co_await readMembers();
    }

    // Add what was marked in the multiple-select list, skipping members.
    QCoro::Task<> addMembers() {
        if (!stored()) co_return;
        // Emptied before the call so that old marks cannot be taken for new ones, and again
        // afterwards so that none are left for a later user.
        ResourceSelection.clear();
        RequestCode = REQUEST_SELECT;
        co_await call(BROWSERESOURCEM);
        std::vector<std::string> chosen;
        if (ResponseCode == RESPONSE_COMPLETED)
            for (const std::string& entry : ResourceSelection)
                chosen.emplace_back(std::string_view(entry).substr(0, 10));
        // The names have been copied into `chosen`, each cut to at most 10 characters: an entry of
        // 40 gives its first 10, one of 4 stays whole.
        ResourceSelection.clear();
        if (!chosen.empty()) {
            ri::RiResult r;
            {
                WaitCursor wait;
                r = co_await ri::RIAddMembers(rec, std::move(chosen));
            }
            if (r.recordGone) {
                // Another station deleted the group meanwhile (message 37):
                // nothing was added, and the form has no group left to show.
                w.close();
                co_return;
            }
        }
        // Runs after a cancelled choice as well, and puts the list back at the top.
        co_await readMembers();
        w.select(MEMBERS);
    }

    // Removes the highlighted member from the file first and from the page only if that worked.
    QCoro::Task<> removeMember() {
        const browse::Entry* e = page.selectedEntry();
        if (!e) co_return;
        // The row is read again by position so that GROUPRESOURCES holds that very record when
        // remove() is called. If the read fails, && keeps remove() from running on some other
        // record.
        if (view.reread(e->position, false) == 0 && ri::remove(dict::GROUPRESOURCES) == 0) {
            if (page.removeSelected() != 0) co_await StandardWarning(35, "GROUPRESOURCES");
        } else {
            // The row could not be read or removed, so the page is brought up to date instead of
            // dropping it.
            page.refresh();
        }
        showMembers();
        w.select(MEMBERS);
    }
};

// Asks once for confirmation, then tries until the delete succeeds or the user declines message
// 18. The response becomes completed only on success.
QCoro::Task<> deleteGroup(ri::EditedRecord& rec, lists::OwnCodes& own) {
    if (co_await StandardWarning(32) != Button::Ok) co_return;
    for (;;) {
        ri::RiResult r;
        {
            WaitCursor wait;
            r = co_await ri::RIDelete(rec);
        }
        if (r.code == 0) {
            own.response = RESPONSE_COMPLETED;
            co_return;
        }
        ri::setLastError(r.error);
        if (co_await StandardWarning(18) != Button::Yes) co_return;
    }
}

} // namespace

QCoro::Task<> UPDATEGROUP2() {
    lists::OwnCodes own = lists::takeRequest();
    std::vector<FileBlock*> files{&dict::GROUP, &dict::GROUPRESOURCES};
    if (!co_await useFiles(files)) {
        lists::giveResponse(own); // the user gave up waiting for a file: no window
        co_return;
    }
    // Must follow useFiles(), as both calls work on the GROUP file.
    ri::EditedRecord rec =
        own.request == REQUEST_INSERT ? ri::editNew(dict::GROUP) : ri::editCurrent(dict::GROUP);
    if (own.request == REQUEST_DELETE) {
        co_await deleteGroup(rec, own);
    } else {
        Window w(window());
        GroupForm g{w, own, rec};
        ri::EditedRecord* recp = &rec;
        // Puts the edited group into GRO before an event is handled, so that typed text lands in
        // the right record. rec is declared outside this block and so outlives the window that
        // holds the pointer.
        w.beforeEvent([recp] { ri::restore(dict::GROUP, recp->record); });
        // A page needs at least one row, even if the window reports none.
        g.page.setRows(std::max(1, w.rowsVisible(MEMBERS)));
        g.page.openView();
        // The member list's one-letter locator.
        for (int k = Qt::Key_Exclam; k <= Qt::Key_AsciiTilde; ++k) {
            w.alert(MEMBERS, k);
            // A shifted key has a code of its own, so both forms are registered: the 94 keys from
            // ! to ~ give 188 alerts.
            w.alert(MEMBERS, QKeyCombination(Qt::ShiftModifier, Qt::Key(k)).toCombined());
        }
        co_await g.readMembers();
        w.display();
        w.select(NAME);
        while (auto e = co_await w.accept()) {
            // Saves what the event wrote into GRO before a handler can wait and other code can
            // reuse the buffer.
            rec.record = ri::capture(dict::GROUP);
            int rc = 0;
            bool moved = true;
            switch (e.code) {
            case EventCode::Accepted:
                moved = false;
                if (e.control == NAME)
                    co_await g.nameAccepted();
                else if (e.control == INSERT)
                    co_await g.addMembers();
                else if (e.control == DELETE)
                    co_await g.removeMember();
                else if (e.control == CLOSE) {
                    // Cancelled is the response even if names or members were stored earlier;
                    // those writes stand.
                    own.response = RESPONSE_CANCELLED;
                    w.close();
                } else if (e.control == HELP)
                    showHelp(w.helpKeyword());
                break;
            case EventCode::ScrollUp:
                rc = g.page.lineUp();
                break;
            case EventCode::ScrollDown:
                rc = g.page.lineDown();
                break;
            case EventCode::PageUp:
                rc = g.page.pageUp();
                break;
            case EventCode::PageDown:
                rc = g.page.pageDown();
                break;
            case EventCode::ScrollTop:
                rc = g.page.top();
                break;
            case EventCode::ScrollBottom:
                rc = g.page.bottom();
                break;
            case EventCode::ScrollDrag:
                rc = g.page.thumbTo(e.value);
                break;
            case EventCode::NewSelection:
                // Falls back on the list's own choice when the event carries no row number.
                if (e.control == MEMBERS) g.page.select(e.value > 0 ? e.value : w.choice(MEMBERS));
                break;
            case EventCode::AlertKey:
                // Typed letters search only in a stored group, as a new one has no members to
                // find.
                if (char c = lists::typedCharacter(e); c && e.control == MEMBERS && g.stored())
                    rc = g.page.locate(browse::locatorValue(c));
                else
                    moved = false;
                break;
            default:
                moved = false;
                break;
            }
            // A nonzero result from moving the page is a file error: it is reported and the form
            // closes.
            if (rc != 0) {
                co_await StandardWarning(35, "GROUPRESOURCES");
                w.close();
            } else if (moved) {
                g.showMembers();
            } else if (!w.closing()) {
                g.showMembers();
            }
            ri::restore(dict::GROUP, rec.record);
        }
        // The view is closed while its file is still held; the files are released further down.
        g.page.closeView();
    }
    // Leaves the edited group in the buffer for the caller, on the delete path too.
    ri::restore(dict::GROUP, rec.record);
    releaseFile(dict::GROUPRESOURCES);
    releaseFile(dict::GROUP);
    lists::giveResponse(own);
}

} // namespace vel
