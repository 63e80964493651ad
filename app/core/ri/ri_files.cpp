// RIUpdate, RIDelete and RIAdd of every master file: which dependants a
// change reaches, and in which transaction.
#include "core/dict/files.h"
#include "core/messages/standardwarning.h"
#include "core/ri/ops.h"
#include "core/ri/ri.h"
#include "core/ri/ri_common.h"
#include "runtime/text.h"

#include <cstddef>
#include <cstring>

namespace vel::ri {

using namespace vel::dict;
using detail::Field;
using detail::Run;

namespace {

// Referring fields, each with the key it is found through.
const Field actClient{offsetof(ACT_t, CLIENT), sizeof ACT.CLIENT, true, true};
const Field actGroup{offsetof(ACT_t, GROUP), sizeof ACT.GROUP, true, true};
// Booking numbers are compared as 4 raw bytes, in the form that number() produces.
const Field datNumber{offsetof(DAT_t, ACTNUMBER), 4, false, false};
const Field racNumber{offsetof(RAC_t, ACTNUMBER), 4, false, false};
const Field racResource{offsetof(RAC_t, RESOURCE), sizeof RAC.RESOURCE, true, true};
const Field grpGroup{offsetof(GRP_t, GROUP), sizeof GRP.GROUP, true, true};
const Field grpResource{offsetof(GRP_t, RESOURCES), sizeof GRP.RESOURCES, true, true};
const Field resResource{offsetof(RES_t, RESOURCE), sizeof RES.RESOURCE, true, true};

constexpr std::string_view kAll = "ALL";

std::string number(int32_t n) {
    return std::string(reinterpret_cast<const char*>(&n), 4);
}

// Another resource whose short name equals `name` ignoring case (the keys
// that refer to resources all ignore case). Error 40 when there is one.
bool uniqueResourceName(Run& run, std::string_view name, int32_t self) {
    // Walks the whole file in key order and skips the record `self`, so a rename from "room1" to
    // "Room1" does not collide with itself. A new resource passes 0, which no stored record has.
    // The scan leaves the RESOURCES buffer on some other record, so callers must load their own
    // again.
    int rc = setKeyStart(RESOURCES, RES.RESOURCE_KEY);
    while (rc == 0 && (rc = next(RESOURCES)) == 0) {
        if (detail::sameValue(resResource, detail::fieldValue(RESOURCES, resResource), name) &&
            currentRecordNumber(RESOURCES) != self)
            return run.failQuietly(TWL_EDUPKEY);
    }
    if (rc == TWL_ENORECORD) return true;
    return run.fail(rc, {35, "RESOURCES", {}});
}

// Every membership of a resource in any group list (GRP:GROUP_KEY leads with
// the group, so the whole file is read); whether one of them is in "ALL".
bool membershipsOf(Run& run, std::string_view name, std::vector<int32_t>& out, bool& inAll) {
    // Matches are added to `out` while inAll is reset, so the caller passes an empty list.
    // Reaching the end of the file is the normal way out; any other error fails the run.
    inAll = false;
    int rc = setKeyStart(GROUPRESOURCES, GRP.GROUP_KEY);
    while (rc == 0 && (rc = next(GROUPRESOURCES)) == 0) {
        if (!detail::sameValue(grpResource, detail::fieldValue(GROUPRESOURCES, grpResource), name))
            continue;
        out.push_back(currentRecordNumber(GROUPRESOURCES));
        if (detail::sameValue(grpGroup, detail::fieldValue(GROUPRESOURCES, grpGroup), kAll))
            inAll = true;
    }
    if (rc == TWL_ENORECORD) return true;
    return run.fail(rc, {35, "GROUPRESOURCES", {}});
}

// A resource's renamed memberships. A group that already lists the new name
// keeps that entry and loses the old one.
bool renameMemberships(Run& run, const std::vector<int32_t>& numbers, std::string_view to) {
    for (int32_t n : numbers) {
        int rc = getByRecordNumber(GROUPRESOURCES, n);
        if (rc != 0) return run.fail(rc, {35, "GROUPRESOURCES", {}});
        detail::setFieldValue(GROUPRESOURCES, grpResource, to);
        rc = put(GROUPRESOURCES);
        // Example: group "NORTH" lists both "VAN1" and "VAN2", and VAN1 is renamed to VAN2. The
        // write would make a second "NORTH"/"VAN2" entry and is refused, so the old entry is read
        // afresh and removed.
        if (rc == TWL_EDUPKEY) {
            if ((rc = getByRecordNumber(GROUPRESOURCES, n)) == 0) rc = remove(GROUPRESOURCES);
            if (rc != 0) return run.fail(rc, {17, "GROUPRESOURCES", {}});
        } else if (rc != 0) {
            return run.fail(rc, {15, "GROUPRESOURCES", {}});
        }
    }
    return true;
}

bool inAllGroup(std::string_view name) {
    clearBuffer(GROUPRESOURCES);
    rt::assign(GRP.GROUP, kAll);
    rt::assign(GRP.RESOURCES, name);
    return getByKey(GROUPRESOURCES, GRP.GROUP_KEY) == 0;
}

// A booking's dates and booked resources, then the booking itself (the
// booking at record `actRecord` of ACTIVITY).
bool deleteBooking(Run& run, int32_t actRecord) {
    int rc = getByRecordNumber(ACTIVITY, actRecord);
    if (rc == TWL_ENOTFOUNDREC) return true;
    if (rc != 0) return run.fail(rc, {35, "ACTIVITY", {}});
    // Taken out before the dependants are handled, since both lookups search by this number.
    std::string act = number(ACT.ACTNUMBER);
    std::vector<int32_t> dates, resources;
    if (!detail::collect(run, DATES, DAT.ACTNUMBER_KEY, datNumber, act, dates) ||
        !detail::removeAll(run, DATES, dates) ||
        !detail::collect(run, RESACT, RAC.ACTIVITY_KEY, racNumber, act, resources) ||
        !detail::removeAll(run, RESACT, resources))
        return false;
    // The booking goes last, after everything that refers to its number.
    return detail::removeAll(run, ACTIVITY, {actRecord});
}

// Write the form's record over the stored one; cascade a changed key.
bool updateBody(Run& run, EditedRecord& rec) {
    FileBlock& f = *rec.file;
    // The new key can only be read through the buffer, so the form's record is loaded once for
    // that and again before the write.
    restore(f, rec.record);
    const std::string newKey = keyText(f);
    const bool keyChanged = !rt::equal(newKey, rec.savedKey);
    // Done before checkUnchanged because the scan moves through RESOURCES; after it, the write
    // would no longer stand on the form's record.
    if (&f == &RESOURCES && keyChanged && !uniqueResourceName(run, newKey, rec.recordNumber))
        return false;
    if (!detail::checkUnchanged(run, rec)) return false;
    // checkUnchanged left the file positioned on the stored record with its old contents in the
    // buffer. The form's values now go over them, and put writes to that position.
    restore(f, rec.record);
    int rc = put(f);
    // No message here: the form names the duplicate key itself.
    if (rc == TWL_EDUPKEY) return run.failQuietly(rc);
    if (rc == TWL_ECHANGED) {
        // Changed between the check and the write: the form merges with it.
        int read = getByRecordNumber(f, rec.recordNumber);
        if (read == TWL_ENOTFOUNDREC) return detail::recordGone(run);
        if (read == 0) {
            run.result.stored = capture(f);
            run.result.storedExists = true;
        }
        return run.fail(rc, {15, "Record Changed by Another Station", {}});
    }
    if (rc != 0) return run.fail(rc, {15, detail::label(f), {}});

    // The master record is already written at this point, so its dependants are sought under the
    // old key and given the new one. A failure from here on also takes back the master's change,
    // through the rollback.
    const std::string& oldKey = rec.savedKey;
    if (&f == &CLIENT && keyChanged) {
        std::vector<int32_t> bookings;
        return detail::collect(run, ACTIVITY, ACT.CLIENT_KEY, actClient, oldKey, bookings) &&
               detail::rewrite(run, ACTIVITY, actClient, bookings, newKey);
    }
    if (&f == &GROUP && keyChanged) {
        std::vector<int32_t> bookings, members;
        return detail::collect(run, ACTIVITY, ACT.GROUP_KEY, actGroup, oldKey, bookings) &&
               detail::rewrite(run, ACTIVITY, actGroup, bookings, newKey) &&
               detail::collect(run, GROUPRESOURCES, GRP.GROUP_KEY, grpGroup, oldKey, members) &&
               detail::rewrite(run, GROUPRESOURCES, grpGroup, members, newKey);
    }
    if (&f == &RESOURCES) {
        if (!keyChanged) {
            // Without a rename no membership is touched; the form only learns whether "ALL" lists
            // the resource.
            run.result.allInStep = inAllGroup(newKey);
            return true;
        }
        std::vector<int32_t> booked, members;
        bool inAll = false;
        if (!detail::collect(run, RESACT, RAC.RESOURCE_KEY, racResource, oldKey, booked) ||
            !detail::rewrite(run, RESACT, racResource, booked, newKey) ||
            !membershipsOf(run, oldKey, members, inAll) || !renameMemberships(run, members, newKey))
            return false;
        // The rename carried an "ALL" entry along with the others, so what held for the old name
        // now holds for the new one.
        run.result.allInStep = inAll;
    }
    return true;
}

// Delete the stored record and whatever depends on it.
bool deleteBody(Run& run, EditedRecord& rec) {
    FileBlock& f = *rec.file;
    int rc = getByRecordNumber(f, rec.recordNumber);
    if (rc == TWL_ENOTFOUNDREC)
        return true; // another station deleted it already: nothing left to do
    if (rc != 0) return run.fail(rc, {35, detail::label(f), {}});
    // The dependants are found by the key as stored now.
    const std::string key = keyText(f);

    if (&f == &CLIENT) {
        std::vector<int32_t> bookings;
        if (!detail::collect(run, ACTIVITY, ACT.CLIENT_KEY, actClient, key, bookings)) return false;
        // The bookings were all collected first, so deleting them cannot upset the search that
        // found them. Each one takes its dates and booked resources with it.
        for (int32_t b : bookings)
            if (!deleteBooking(run, b)) return false;
    } else if (&f == &ACTIVITY) {
        return deleteBooking(run, rec.recordNumber);
    } else if (&f == &GROUP) {
        std::vector<int32_t> bookings, members;
        if (!detail::collect(run, ACTIVITY, ACT.GROUP_KEY, actGroup, key, bookings)) return false;
        // A group still used by bookings is kept. The run fails with code 1 but error 0, so a
        // caller must test the code and not the error.
        if (!bookings.empty()) return run.fail(0, {13, "ACTIVITY", {}});
        if (!detail::collect(run, GROUPRESOURCES, GRP.GROUP_KEY, grpGroup, key, members) ||
            !detail::removeAll(run, GROUPRESOURCES, members))
            return false;
    } else if (&f == &RESOURCES) {
        std::vector<int32_t> booked, members;
        if (!detail::collect(run, RESACT, RAC.RESOURCE_KEY, racResource, key, booked)) return false;
        // As with a group, a resource that is still booked is refused, before any membership is
        // removed.
        if (!booked.empty()) return run.fail(0, {13, "RESACT", {}});
        bool inAll = false;
        if (!membershipsOf(run, key, members, inAll) ||
            !detail::removeAll(run, GROUPRESOURCES, members))
            return false;
        run.result.allInStep = inAll;
    }
    // Read again by number so that remove acts on this record. If either the read or the removal
    // fails, message 17 is shown and the dependants come back with the rollback.
    if ((rc = getByRecordNumber(f, rec.recordNumber)) == 0) rc = remove(f);
    if (rc != 0) return run.fail(rc, {17, detail::label(f), {}});
    return true;
}

// A new resource and its "ALL" membership.
bool addResourceBody(Run& run, EditedRecord& rec) {
    restore(RESOURCES, rec.record);
    const std::string name = keyText(RESOURCES);
    if (!uniqueResourceName(run, name, 0)) return false;
    // The search for an equal name has overwritten the buffer that add is about to store.
    restore(RESOURCES, rec.record);
    if (int rc = add(RESOURCES)) return run.failQuietly(rc);
    rec.recordNumber = currentRecordNumber(RESOURCES);
    clearBuffer(GROUPRESOURCES);
    rt::assign(GRP.GROUP, kAll);
    rt::assign(GRP.RESOURCES, name);
    int rc = getByKey(GROUPRESOURCES, GRP.GROUP_KEY);
    if (rc == TWL_ENOTFOUNDREC) {
        clearBuffer(GROUPRESOURCES);
        rt::assign(GRP.GROUP, kAll);
        rt::assign(GRP.RESOURCES, name);
        rc = add(GROUPRESOURCES);
        // A membership that cannot be added does not fail the run: the resource is still stored,
        // and the form learns of it through allInStep.
        run.result.allInStep = rc == 0;
    } else {
        run.result.allInStep = false; // already there, or unreadable
    }
    return true;
}

// The group as stored under the form's saved name, then its new members.
bool addMembersBody(Run& run, EditedRecord& rec, const std::vector<std::string>& resources) {
    clearBuffer(GROUP);
    rt::assign(GRO.GROUP, rec.savedKey);
    int rc = getByKey(GROUP, GRO.GROUP_KEY);
    if (rc == TWL_ENOTFOUNDREC) {
        // Under another name now: changed by another station; else deleted.
        if (rec.recordNumber != 0 && getByRecordNumber(GROUP, rec.recordNumber) == 0)
            return run.fail(TWL_ECHANGED, {15, "Record Changed by Another Station", {}});
        return detail::recordGone(run);
    }
    if (rc != 0) return run.fail(rc, {35, "GROUP", {}});
    for (const std::string& r : resources) {
        clearBuffer(GROUPRESOURCES);
        rt::assign(GRP.GROUP, rec.savedKey);
        rt::assign(GRP.RESOURCES, r);
        rc = getByKey(GROUPRESOURCES, GRP.GROUP_KEY);
        if (rc == 0) continue; // a member already
        // Not finding the entry is what allows the add. Any other read error fails the run, and
        // members added earlier in this loop are rolled back with it.
        if (rc != TWL_ENOTFOUNDREC) return run.fail(rc, {35, "GROUPRESOURCES", {}});
        clearBuffer(GROUPRESOURCES);
        rt::assign(GRP.GROUP, rec.savedKey);
        rt::assign(GRP.RESOURCES, r);
        add(GROUPRESOURCES); // one that cannot be added is skipped
    }
    return true;
}

// Lists the files that updateBody reads or writes for this master. A cascade added there needs its
// file here too, or its changes would fall outside the transaction.
std::vector<FileBlock*> updateFiles(FileBlock& f) {
    if (&f == &CLIENT) return {&CLIENT, &ACTIVITY, &DATES};
    if (&f == &GROUP) return {&GROUP, &ACTIVITY, &DATES, &GROUPRESOURCES};
    if (&f == &RESOURCES) return {&RESOURCES, &RESACT, &GROUPRESOURCES};
    return {&f};
}

// The same for deleteBody. CLIENT needs DATES and RESACT because deleting a client deletes its
// bookings, and these two hold what hangs on a booking.
std::vector<FileBlock*> deleteFiles(FileBlock& f) {
    if (&f == &CLIENT) return {&CLIENT, &ACTIVITY, &DATES, &RESACT};
    if (&f == &ACTIVITY) return {&ACTIVITY, &DATES, &RESACT};
    if (&f == &GROUP) return {&GROUP, &ACTIVITY, &GROUPRESOURCES};
    if (&f == &RESOURCES) return {&RESOURCES, &RESACT, &GROUPRESOURCES};
    return {&f};
}

// After a successful write the form's values become the new base. Without this, a second save from
// the same form would compare with the old asRead, take its own first save for another station's
// change, and cascade from the old key.
void settled(EditedRecord& rec) {
    rec.asRead = rec.record;
    FileBlock& f = *rec.file;
    restore(f, rec.record);
    rec.savedKey = keyText(f);
}

} // namespace

QCoro::Task<RiResult> RIUpdate(EditedRecord& rec) {
    if (rec.recordNumber == 0) {
        // Not found when the form opened: a change never adds it again.
        RiResult r;
        r.code = 1;
        r.error = TWL_ENOTFOUNDREC;
        r.recordGone = true;
        setLastError(r.error);
        co_await StandardWarning(37);
        co_return r;
    }
    std::vector<FileBlock*> files = updateFiles(*rec.file);
    RiResult r = co_await detail::framed(rec, files, "Update", &updateBody);
    // Only on success: after error 89 mergeAfterConflict still needs the old asRead to find the
    // form's own changes.
    if (r.code == 0) settled(rec);
    co_return r;
}

QCoro::Task<RiResult> RIDelete(EditedRecord& rec) {
    std::vector<FileBlock*> files = deleteFiles(*rec.file);
    co_return co_await detail::framed(rec, files, "Delete", &deleteBody);
}

QCoro::Task<RiResult> RIAddMembers(EditedRecord& group, std::vector<std::string> resources) {
    std::vector<FileBlock*> files{&GROUP, &GROUPRESOURCES};
    // The body may hold `resources` by reference because the list is this coroutine's own
    // parameter and lives until framed has ended.
    detail::Body body = [&resources](Run& run, EditedRecord& rec) {
        return addMembersBody(run, rec, resources);
    };
    co_return co_await detail::framed(group, files, "Insert", body);
}

QCoro::Task<RiResult> RIAdd(EditedRecord& rec) {
    FileBlock& f = *rec.file;
    RiResult r;
    if (&f == &RESOURCES) {
        std::vector<FileBlock*> files{&RESOURCES, &GROUPRESOURCES};
        r = co_await detail::framed(rec, files, "Insert", &addResourceBody);
    } else {
        // A single add needs no transaction and no frame, so no message is shown here: the error
        // goes back to the form in the result.
        restore(f, rec.record);
        if (int rc = add(f)) {
            r.code = 1;
            r.error = rc;
        } else {
            rec.recordNumber = currentRecordNumber(f);
        }
    }
    if (r.code == 0) settled(rec);
    co_return r;
}

} // namespace vel::ri
