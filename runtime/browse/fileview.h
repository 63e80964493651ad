// A list's view over a real file: one key gives the order, an optional
// filter expression admits records, and an optional range keeps the view to
// the records whose leading key component holds one value (a group's members).
// Positions are the file's key positions, so a record is found again even
// after it moved or was deleted.
#pragma once

#include "runtime/browse/source.h"
#include "runtime/expr.h"
#include "twl/tarnwell.h"

#include <functional>
#include <optional>
#include <string>

namespace vel::browse {

// A field of the record buffer: where it is and how the key compares it.
struct KeyField {
    std::size_t offset = 0;
    std::size_t size = 0;
    bool nocase = false;
};

class FileView : public RecordSource {
public:
    // The texts of a row's columns, from the record buffer just read.
    using Columns = std::function<std::vector<std::string>()>;

    FileView(FileBlock& file, TwlKeyDesc& key, KeyField first, Columns columns,
             std::string filter = {});

    // Keep the view to records whose `field` (the key's component before the
    // list's own) equals `value`: a range of the key, read without scanning.
    void setRange(KeyField field, std::string value) {
        rangeField_ = field;
        range_ = std::move(value);
    }
    void clearRange() { range_.reset(); }

    int open() override;
    void close() override;
    int setStart() override;
    int setEnd() override;
    int seekKey(std::string_view value) override;
    int seek(const Position& position, Seek how) override;
    int next(Entry& out) override;
    int previous(Entry& out) override;
    void beginReads() override;
    void endReads() override;

    // Read the record at a position into the record buffer (and memos),
    // watched so that a later write notices another station's change.
    int reread(const Position& position, bool watch = true);
    // The position of the record now in the buffer (after a form saved it).
    Position bufferPosition();
    // The first key field of the record buffer.
    std::string keyText() const;

    // Records read since construction (for the benchmark).
    long reads() const { return reads_; }

private:
    int step(bool forward, Entry& out);
    bool standsOn(const Position& position, bool forward) const;
    // Around a call of the view's own that does not move the file.
    void keepStanding(uint64_t before);
    bool inRange() const;
    void fillKey(std::string_view value);

    FileBlock& file_;
    TwlKeyDesc& key_;
    KeyField first_;
    Columns columns_;
    std::string filterText_;
    rt::Expression filter_;
    KeyField rangeField_;
    std::optional<std::string> range_;
    // A record read ahead while placing the view, handed out by the next read
    // in its direction.
    std::optional<Entry> pending_;
    bool pendingForward_ = true;
    // Where the file stands: on the record this view read last (`standingAt_`,
    // read forward or backward), as long as the count of driver calls is
    // still `standingCalls_`. A page that goes on the way it came then reads
    // on from there, without placing the file again and reading that
    // record a second time.
    bool standing_ = false;
    bool standingForward_ = true;
    Position standingAt_;
    uint64_t standingCalls_ = 0;
    long reads_ = 0;
    int batchDepth_ = 0;
};

} // namespace vel::browse
