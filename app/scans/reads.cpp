/*
 * Reads bookings from the engine's files and places them in the columns of a scan. The three read
 * functions at the end work only through ScanFiles: they take the booking dates of the period, ask
 * for each one which resources it books, and keep those that match. EngineScanFiles answers with
 * keyed reads through the shared record buffers, so it saves those buffers before its first read
 * and restores them when it is destroyed. An error code goes straight back to the caller, and the
 * output may then be partial.
 */
#include "scans/reads.h"

#include "core/dict/files.h"
#include "core/ri/ri.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <unordered_map>
#include <unordered_set>

namespace vel::scans {

using namespace dict;

namespace {

// A code as its NOCASE key compares it: upper case, trailing blanks gone.
std::string keyOf(std::string_view code) {
    return rt::upper(rt::clip(code));
}

// Running off the end of a file is a normal end of the loops here, so TWL_ENORECORD becomes 0
// while other codes pass through.
int endOfRead(int rc) {
    return rc == TWL_ENORECORD ? 0 : rc;
}

} // namespace

// Copies of the four record buffers, taken as the object is built, before a stream starts or a
// read overwrites them.
struct EngineScanFiles::Saved {
    ri::RecordCopy dates = ri::capture(DATES), resact = ri::capture(RESACT),
                   activity = ri::capture(ACTIVITY), members = ri::capture(GROUPRESOURCES);
};

namespace {
FileBlock* const kStreamed[] = {&DATES, &RESACT, &ACTIVITY, &GROUPRESOURCES};
}

// The reads of one scan under one access of each file (a stream writes nothing
// here): one lock per file and scan instead of one per read. A scan never waits
// between its reads, so no other window reads these files in between.
EngineScanFiles::EngineScanFiles() : saved_(new Saved) {
    for (FileBlock* f : kStreamed)
        rt::BeginStream(*f);
    rt::clearError();
}

EngineScanFiles::~EngineScanFiles() {
    // Ending the streams could change the current error, so the code and file of the last read are
    // kept and set again.
    const int keep = rt::errorCode();
    FileBlock* keepFile = rt::errorFile();
    for (FileBlock* f : kStreamed)
        rt::EndStream(*f);
    rt::setError(keep, keepFile);
    ri::restore(DATES, saved_->dates);
    ri::restore(RESACT, saved_->resact);
    ri::restore(ACTIVITY, saved_->activity);
    ri::restore(GROUPRESOURCES, saved_->members);
    delete saved_;
}

int EngineScanFiles::members(std::string_view group, std::vector<std::string>& out) {
    out.clear();
    const std::string want = keyOf(group);
    // Clearing the buffer first keeps values of an earlier record out of the key.
    ri::clearBuffer(GROUPRESOURCES);
    rt::assign(GRP.GROUP, group);
    rt::SetKeyValue(GROUPRESOURCES, GRP.GROUP_KEY);
    int rc = rt::errorCode();
    while (rc == 0) {
        rt::Next(GROUPRESOURCES);
        // The error is tested first, so the buffer is compared only after a good read; a record of
        // another group ends the loop with rc 0.
        if ((rc = rt::errorCode()) != 0 || keyOf(rt::view(GRP.GROUP)) != want) break;
        out.emplace_back(rt::clip(rt::view(GRP.RESOURCES)));
    }
    if ((rc = endOfRead(rc)) != 0) failed_ = "GROUPRESOURCES";
    return rc;
}

// Both ends count: from 15 to 21 takes in seven days, and the first record dated 22 or later ends
// the loop.
int EngineScanFiles::dates(int32_t from, int32_t to, std::vector<DateRow>& out) {
    out.clear();
    ri::clearBuffer(DATES);
    DAT.DATE = from;
    rt::SetKeyValue(DATES, DAT.DATETIME_KEY);
    int rc = rt::errorCode();
    while (rc == 0) {
        rt::Next(DATES);
        if ((rc = rt::errorCode()) != 0 || DAT.DATE() > to) break;
        out.push_back({DAT.ACTNUMBER(), DAT.DATE(), DAT.TIME(), DAT.ENDTIME()});
    }
    if ((rc = endOfRead(rc)) != 0) failed_ = "DATES";
    return rc;
}

int EngineScanFiles::resourcesOf(int32_t act, std::vector<std::string>& out) {
    out.clear();
    ri::clearBuffer(RESACT);
    RAC.ACTNUMBER = act;
    rt::SetKeyValue(RESACT, RAC.ACTIVITY_KEY);
    int rc = rt::errorCode();
    while (rc == 0) {
        rt::Next(RESACT);
        if ((rc = rt::errorCode()) != 0 || RAC.ACTNUMBER() != act) break;
        out.emplace_back(rt::clip(rt::view(RAC.RESOURCE)));
    }
    if ((rc = endOfRead(rc)) != 0) failed_ = "RESACT";
    return rc;
}

// A missing record is an answer, not an error: out is false and the result 0. Other codes also
// give false but are returned.
int EngineScanFiles::books(int32_t act, std::string_view resource, bool& out) {
    ri::clearBuffer(RESACT);
    RAC.ACTNUMBER = act;
    rt::assign(RAC.RESOURCE, resource);
    rt::GetByKey(RESACT, RAC.ACTRESOURCE_KEY);
    const int rc = rt::errorCode();
    out = rc == 0;
    if (rc == 0 || rc == TWL_ENOTFOUNDREC) return 0;
    failed_ = "RESACT";
    return rc;
}

int EngineScanFiles::texts(int32_t act, std::string& name, std::string& client, bool& found) {
    ri::clearBuffer(ACTIVITY);
    ACT.ACTNUMBER = act;
    rt::NoMemo(ACTIVITY); // the notes are not shown
    rt::GetByKey(ACTIVITY, ACT.ACTNUMBER_KEY);
    const int rc = rt::errorCode();
    found = rc == 0;
    // Cleared again after a failed get, so that both texts come back blank.
    if (!found) ri::clearBuffer(ACTIVITY);
    name.assign(rt::view(ACT.NAME));
    client.assign(rt::view(ACT.CLIENT));
    if (rc == 0 || rc == TWL_ENOTFOUNDREC) return 0;
    failed_ = "ACTIVITY";
    return rc;
}

// The result is taken before the restore, and any error code counts as not found.
bool groupExists(std::string_view group) {
    const ri::RecordCopy keep = ri::capture(GROUP);
    ri::clearBuffer(GROUP);
    rt::assign(GRO.GROUP, group);
    rt::GetByKey(GROUP, GRO.GROUP_KEY);
    const bool found = rt::errorCode() == 0;
    ri::restore(GROUP, keep);
    return found;
}

bool resourceExists(std::string_view resource) {
    const ri::RecordCopy keep = ri::capture(RESOURCES);
    ri::clearBuffer(RESOURCES);
    rt::assign(RES.RESOURCE, resource);
    rt::NoMemo(RESOURCES);
    rt::GetByKey(RESOURCES, RES.RESOURCE_KEY);
    const bool found = rt::errorCode() == 0;
    ri::restore(RESOURCES, keep);
    return found;
}

namespace {

// Dates that divide by 7 are Sundays: 15 gives column 1, 20 gives 6 and 21 gives 7 rather than 0.
int dayColumnOf(int32_t date) {
    return date % 7 == 0 ? 7 : date % 7;
}

// Fills a block's texts, reading each booking once per scan.
class Texts {
public:
    explicit Texts(ScanFiles& f) : f_(f) {}
    // Asks the files only when a booking number is first met. A missing record is remembered too,
    // with found false; an error is not, and leaves b unchanged.
    int fill(Block& b) {
        auto it = seen_.find(b.at.row.act);
        if (it == seen_.end()) {
            Block t;
            if (int rc = f_.texts(b.at.row.act, t.name, t.client, t.found)) return rc;
            it = seen_.emplace(b.at.row.act, std::move(t)).first;
        }
        b.name = it->second.name;
        b.client = it->second.client;
        b.found = it->second.found;
        return 0;
    }

private:
    ScanFiles& f_;
    std::unordered_map<int32_t, Block> seen_;
};

} // namespace

// Member codes go into a set of keys, so that each resource of a booking is tested by one lookup.
// A group without members returns before DATES is read.
int readFreeWeek(ScanFiles& f, std::string_view group, int32_t monday,
                 std::vector<Placement>& out) {
    out.clear();
    std::vector<std::string> codes;
    if (int rc = f.members(group, codes)) return rc;
    if (codes.empty()) return 0;
    std::unordered_set<std::string> members;
    for (const std::string& c : codes)
        members.insert(keyOf(c));
    std::vector<DateRow> rows;
    if (int rc = f.dates(monday, monday + 6, rows)) return rc;
    std::vector<std::string> resources;
    for (const DateRow& r : rows) {
        if (int rc = f.resourcesOf(r.act, resources)) return rc;
        for (const std::string& res : resources)
            if (members.count(keyOf(res))) out.push_back({dayColumnOf(r.date), r});
    }
    return 0;
}

int readResourceWeek(ScanFiles& f, std::string_view resource, int32_t monday,
                     std::vector<Block>& out) {
    out.clear();
    if (rt::isBlank(resource)) return 0;
    std::vector<DateRow> rows;
    if (int rc = f.dates(monday, monday + 6, rows)) return rc;
    Texts texts(f);
    for (const DateRow& r : rows) {
        bool booked = false;
        // With one resource to test, a single keyed lookup replaces reading the booking's whole
        // resource list.
        if (int rc = f.books(r.act, resource, booked)) return rc;
        if (!booked) continue;
        Block b{{dayColumnOf(r.date), r}, {}, {}, true};
        if (int rc = texts.fill(b)) return rc;
        out.push_back(std::move(b));
    }
    return 0;
}

int readGroupDay(ScanFiles& f, std::string_view group, int32_t date,
                 std::vector<std::string>& members, std::vector<Block>& out) {
    out.clear();
    if (int rc = f.members(group, members)) return rc;
    if (members.empty()) return 0;
    std::unordered_map<std::string, int> column;
    // Columns count from 1 in member order; emplace keeps the first column if two codes give the
    // same key.
    for (size_t i = 0; i < members.size(); ++i)
        column.emplace(keyOf(members[i]), static_cast<int>(i) + 1);
    std::vector<DateRow> rows;
    if (int rc = f.dates(date, date, rows)) return rc;
    Texts texts(f);
    std::vector<std::string> resources;
    for (const DateRow& r : rows) {
        if (int rc = f.resourcesOf(r.act, resources)) return rc;
        for (const std::string& res : resources) {
            auto it = column.find(keyOf(res));
            if (it == column.end()) continue;
            // A booking of members 1 and 3 makes two blocks, in columns 1 and 3, with one read of
            // its texts.
            Block b{{it->second, r}, {}, {}, true};
            if (int rc = texts.fill(b)) return rc;
            out.push_back(std::move(b));
        }
    }
    return 0;
}

} // namespace vel::scans
