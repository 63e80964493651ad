// The page of a list window: the few rows it shows, read from a view one
// record at a time, and the movements over it. Every movement reads only the
// records that the new page needs, so a list stays quick on a large file.
//
// Movements return 0 or the error of a read that failed for another reason
// than the end of the file (the window then reports it and closes); the page
// keeps what it had read until then.
#pragma once

#include "runtime/browse/source.h"

#include <deque>
#include <string_view>

namespace vel::browse {

enum class ThumbMode {
    Ends,   // the thumb shows only top (0), middle (50) or bottom (100)
    Prefix, // the thumb follows the selected key through the prefix table
};

struct PageOptions {
    int rows = 1; // rows the list control can show
    ThumbMode thumb = ThumbMode::Ends;
    bool thumbUpper = false; // Prefix: compare keys ignoring case
};

enum class Direction { Forward, Backward };

class Page {
public:
    Page(RecordSource& source, PageOptions options);

    // Open the view: 0, or the error of a view that opened without its filter.
    int openView();
    void closeView();

    // Read up to `count` records past the last entry (forward) or before the
    // first (backward), from the start or the end when the page is empty,
    // dropping entries at the far end once the page is full. `unfilled`
    // receives how many could not be read because the file ended.
    int fill(Direction direction, int count, int* unfilled = nullptr);

    int lineDown();
    int lineUp();
    int pageDown();
    int pageUp();
    int top();
    int bottom();
    // A dragged thumb (0..100): the ends act as top and bottom; between them a
    // prefix list re-positions at the table entry, other lists do nothing.
    int thumbTo(double position);
    // Re-position so that the first record whose key is at or after `value`
    // is the selected row (the last record when none is).
    int locate(std::string_view value);
    // Re-position so that the record at `position` (or the next one, when it
    // is gone) is the selected row: after a form saved a record. It stands on
    // `row` when enough records lie before it (else as near to it as they allow).
    int locatePosition(const Position& position, int row = 1);
    // Read the page again from its first row, keeping the selected row.
    int refresh();
    // The selected record was deleted: drop its row, fill the page again and
    // keep the selection on a real row.
    int removeSelected();
    // The user chose a row (1-based; clamped to the page).
    void select(int row);

    const std::deque<Entry>& entries() const { return entries_; }
    int size() const { return static_cast<int>(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    int rows() const { return options_.rows; }
    void setRows(int rows);
    int selected() const { return selected_; }
    const Entry* selectedEntry() const;
    int thumb() const { return thumb_; }

private:
    enum class Short { None, Up, Down };
    int reposition(bool byKey, std::string_view value, const Position& position, int row = 1);
    void endsThumb(Short ran);
    void followThumb();

    RecordSource& source_;
    PageOptions options_;
    std::deque<Entry> entries_;
    // Entries dropped off the page: the next rows are read into their strings.
    std::vector<Entry> spares_;
    void dropEntries();
    Entry takeSpare();
    int selected_ = 0;
    int thumb_ = 0;
};

} // namespace vel::browse
