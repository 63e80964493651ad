// What a list window reads: a view over one file in the order of one key,
// with an optional filter. The page machinery (page.h) knows nothing else of
// files, so it can be driven by the engine-backed view or by a test's table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vel::browse {

// Error codes the machinery tells apart; anything else is a read failure.
inline constexpr int READ_OK = 0;
inline constexpr int READ_END = 33; // end of file met

// An opaque handle that lets the view find a record again (at most 512
// bytes); it must stay usable after that record was deleted or moved, so that
// a re-position lands where the record was.
using Position = std::string;

// One row of a page: the texts of its columns, the record's position, and
// the value of the first field of the view's key (for locators and thumbs).
struct Entry {
    std::vector<std::string> columns;
    Position position;
    std::string key;
};

// How a position is used to place the view; the next read then returns:
enum class Seek {
    AtOrAfter, // Next: the record at the position, or the first after it
    After,     // Next: the first record after the position
    Before,    // Previous: the last record before the position
};

class RecordSource {
public:
    virtual ~RecordSource() = default;

    // Open or re-open the view (file, key, filter). A view whose filter cannot
    // be used opens without it and returns the error; 0 otherwise.
    virtual int open() = 0;
    virtual void close() = 0;

    // Place the view so that Next reads the first record / Previous the last.
    virtual int setStart() = 0;
    virtual int setEnd() = 0;
    // Place the view so that Next reads the first record whose first key field
    // is at or after `value` (compared as the key compares).
    virtual int seekKey(std::string_view value) = 0;
    virtual int seek(const Position& position, Seek how) = 0;

    // Read the next / previous record that passes the filter into `out`
    // (every member set; `out` may hold an older entry whose storage is
    // reused): READ_OK, READ_END, or another error code.
    virtual int next(Entry& out) = 0;
    virtual int previous(Entry& out) = 0;

    // Around the reads of one movement: a view may keep its file's access
    // for the whole page instead of taking it again for every record.
    virtual void beginReads() {}
    virtual void endReads() {}
};

// Brackets one movement's reads.
class ReadBatch {
public:
    explicit ReadBatch(RecordSource& s) : s_(s) { s_.beginReads(); }
    ~ReadBatch() { s_.endReads(); }
    ReadBatch(const ReadBatch&) = delete;
    ReadBatch& operator=(const ReadBatch&) = delete;

private:
    RecordSource& s_;
};

} // namespace vel::browse
