// What the scans read, over a small interface to the booking files, so that the
// windows, the printed scans, the tests and the benchmark all ask the same
// questions the same way.
//
//   EngineScanFiles files;                 // DATES, RESACT, ACTIVITY, GROUPRESOURCES open
//   std::vector<Placement> week;
//   if (int rc = readFreeWeek(files, "SALES", monday, week)) ...   // an engine error
//
// Every read goes by key: a week (or a day) of DATES in DAT:DATETIME_KEY order,
// for each booking date its RESACT records by RAC:ACTIVITY_KEY (or the one
// record by RAC:ACTRESOURCE_KEY), and a group's members once per scan by
// GRP:GROUP_KEY. Resource codes compare as their keys do, ignoring letter case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel::scans {

struct DateRow {
    int32_t act = 0;
    int32_t date = 0, start = 0, end = 0;
    bool operator==(const DateRow&) const = default;
};

// Each call returns 0 or the engine's error code.
class ScanFiles {
public:
    virtual ~ScanFiles() = default;
    // The members of a group (GRP:RESOURCES), in GRP:GROUP_KEY order.
    virtual int members(std::string_view group, std::vector<std::string>& out) = 0;
    // Every booking date from `from` to `to`, in DAT:DATETIME_KEY order.
    virtual int dates(int32_t from, int32_t to, std::vector<DateRow>& out) = 0;
    // The resources of a booking, in RAC:ACTIVITY_KEY order.
    virtual int resourcesOf(int32_t act, std::vector<std::string>& out) = 0;
    // Whether RESACT holds (act, resource).
    virtual int books(int32_t act, std::string_view resource, bool& out) = 0;
    // ACT:NAME and ACT:CLIENT of a booking, as stored; `found` false when the
    // booking has no ACTIVITY record (then both are blank and the result is 0).
    virtual int texts(int32_t act, std::string& name, std::string& client, bool& found) = 0;
};

// The engine's booking files, read through the runtime's file operations. The
// files must be open. The record buffers of DATES, RESACT, ACTIVITY (with its
// notes) and GROUPRESOURCES are put back as they were when the object goes, so
// a form that another window has open never finds its buffer changed by a scan.
class EngineScanFiles : public ScanFiles {
public:
    EngineScanFiles();
    ~EngineScanFiles() override;
    EngineScanFiles(const EngineScanFiles&) = delete;
    EngineScanFiles& operator=(const EngineScanFiles&) = delete;

    int members(std::string_view group, std::vector<std::string>& out) override;
    int dates(int32_t from, int32_t to, std::vector<DateRow>& out) override;
    int resourcesOf(int32_t act, std::vector<std::string>& out) override;
    int books(int32_t act, std::string_view resource, bool& out) override;
    int texts(int32_t act, std::string& name, std::string& client, bool& found) override;

    // The file of the last error ("DATES"), for the message that reports it.
    const char* failedFile() const { return failed_; }

private:
    struct Saved;
    Saved* saved_;
    const char* failed_ = "";
};

// Whether a group or a resource exists (GRO:GROUP_KEY, RES:RESOURCE_KEY); the
// record buffers of GROUP and RESOURCES are left as they were. GROUP or
// RESOURCES must be open.
bool groupExists(std::string_view group);
bool resourceExists(std::string_view resource);

// ---- the scans' questions -----------------------------------------------------------

// A booking date placed in a column of a scan.
struct Placement {
    int column = 0; // day 1 (Monday) .. 7, or member 1 ..
    DateRow row;
    bool operator==(const Placement&) const = default;
};
// A placement with the texts of its booking.
struct Block {
    Placement at;
    std::string name, client; // as stored (blank padded)
    bool found = true;        // false: the booking has no ACTIVITY record
};

// SCANFREE: every booking date of the week from `monday` on, placed once in its
// day's column for every member of the group it books (a booking of two of the
// group's resources counts twice), in DATES order.
int readFreeWeek(ScanFiles& f, std::string_view group, int32_t monday, std::vector<Placement>& out);
// SCANSINGLE and SCANRESRPT: every booking date of the week that books the
// resource, in its day's column, with its texts.
int readResourceWeek(ScanFiles& f, std::string_view resource, int32_t monday,
                     std::vector<Block>& out);
// SCANGROUP and SCANGROUPRPT: the group's members (column c is members[c - 1])
// and every booking date of the day in the column of each member it books.
int readGroupDay(ScanFiles& f, std::string_view group, int32_t date,
                 std::vector<std::string>& members, std::vector<Block>& out);

} // namespace vel::scans
