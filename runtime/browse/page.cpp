/*
 * Keeps a sliding window of consecutive entries over a record source, with a 1-based selected row
 * that is 0 when the window is empty. Movements open a ReadBatch, let fill() read past one edge
 * while entries fall off the other, then set the selection and the thumb. fill() places the source
 * from the window's own edge entries, so a movement does not depend on where the previous one left
 * it. Entries that fall off go to spares_ and serve as buffers for later reads. After a failed
 * read the rows gathered so far stay, while selection and thumb may not match them yet.
 */
#include "runtime/browse/page.h"

#include "runtime/browse/thumb.h"

#include <algorithm>

namespace vel::browse {

Page::Page(RecordSource& source, PageOptions options) : source_(source), options_(options) {
    // With 0 rows, fill() would take an empty page for a full one and pop from an empty deque.
    if (options_.rows < 1) options_.rows = 1;
}

void Page::dropEntries() {
    for (Entry& e : entries_)
        spares_.push_back(std::move(e));
    entries_.clear();
}

// A spare still holds the texts of the row it last showed, so whoever takes one must overwrite
// every member.
Entry Page::takeSpare() {
    if (spares_.empty()) return {};
    Entry e = std::move(spares_.back());
    spares_.pop_back();
    return e;
}

int Page::openView() {
    return source_.open();
}

void Page::closeView() {
    source_.close();
}

void Page::setRows(int rows) {
    options_.rows = std::max(rows, 1);
    // Shrinking drops rows at the bottom; growing reads nothing, so the extra rows stay blank
    // until a movement fills them.
    while (size() > options_.rows)
        entries_.pop_back();
    selected_ = std::min(selected_, size());
}

const Entry* Page::selectedEntry() const {
    if (selected_ < 1 || selected_ > size()) return nullptr;
    return &entries_[static_cast<std::size_t>(selected_ - 1)];
}

int Page::fill(Direction direction, int count, int* unfilled) {
    const bool forward = direction == Direction::Forward;
    int left = count;
    // Set before the source is placed, so an early error return reports the whole count as unread.
    if (unfilled) *unfilled = left;
    int rc;
    if (entries_.empty())
        rc = forward ? source_.setStart() : source_.setEnd();
    else
        rc = forward ? source_.seek(entries_.back().position, Seek::After)
                     : source_.seek(entries_.front().position, Seek::Before);
    if (rc != READ_OK) return rc;
    while (left > 0) {
        Entry e = takeSpare();
        rc = forward ? source_.next(e) : source_.previous(e);
        if (rc != READ_OK) {
            spares_.push_back(std::move(e));
            if (rc == READ_END) break;
            return rc;
        }
        // Room is made only after a successful read, so running into the end costs the page no
        // rows. selected_ stays a row number: on a full page of records 5 to 14 with row 10
        // chosen, one step forward leaves row 10 on record 15 instead of 14.
        if (size() >= options_.rows) {
            if (forward) {
                spares_.push_back(std::move(entries_.front()));
                entries_.pop_front();
            } else {
                spares_.push_back(std::move(entries_.back()));
                entries_.pop_back();
            }
        }
        if (forward)
            entries_.push_back(std::move(e));
        else
            entries_.push_front(std::move(e));
        --left;
        if (unfilled) *unfilled = left;
    }
    if (entries_.empty())
        selected_ = 0;
    else
        selected_ = std::clamp(selected_, 1, size());
    return READ_OK;
}

void Page::endsThumb(Short ran) {
    if (options_.thumb == ThumbMode::Prefix) {
        followThumb();
        return;
    }
    // A page that is not full gets 0; a full one gets 0 or 100 only when the movement ran out of
    // records on that side.
    if (size() < options_.rows)
        thumb_ = 0;
    else if (ran == Short::Up)
        thumb_ = 0;
    else if (ran == Short::Down)
        thumb_ = 100;
    else
        thumb_ = 50;
}

void Page::followThumb() {
    // In Ends mode the thumb keeps its last value.
    if (options_.thumb != ThumbMode::Prefix) return;
    const Entry* e = selectedEntry();
    thumb_ = e ? thumbForKey(e->key, options_.thumbUpper) : 0;
}

int Page::lineDown() {
    ReadBatch batch(source_);
    Short ran = Short::None;
    if (selected_ > 0 && selected_ < size()) {
        ++selected_;
    } else if (!entries_.empty()) {
        int unfilled = 0;
        if (int rc = fill(Direction::Forward, 1, &unfilled)) return rc;
        selected_ = size();
        if (unfilled > 0) ran = Short::Down;
    }
    endsThumb(ran);
    return READ_OK;
}

int Page::lineUp() {
    ReadBatch batch(source_);
    Short ran = Short::None;
    if (selected_ > 1) {
        --selected_;
    } else if (!entries_.empty()) {
        int unfilled = 0;
        if (int rc = fill(Direction::Backward, 1, &unfilled)) return rc;
        selected_ = 1;
        if (unfilled > 0) ran = Short::Up;
    }
    endsThumb(ran);
    return READ_OK;
}

int Page::pageDown() {
    ReadBatch batch(source_);
    int unfilled = 0;
    if (int rc = fill(Direction::Forward, options_.rows, &unfilled)) return rc;
    // The page scrolled by fewer rows than asked, so the selection moves the rest: with 10 rows,
    // row 3 chosen and 4 records left, unfilled is 6 and row 9 is chosen, 10 records on from the
    // old one.
    if (unfilled > 0 && !entries_.empty()) selected_ = std::min(selected_ + unfilled, size());
    endsThumb(unfilled > 0 ? Short::Down : Short::None);
    return READ_OK;
}

int Page::pageUp() {
    ReadBatch batch(source_);
    int unfilled = 0;
    if (int rc = fill(Direction::Backward, options_.rows, &unfilled)) return rc;
    if (unfilled > 0 && !entries_.empty()) selected_ = std::max(selected_ - unfilled, 1);
    endsThumb(unfilled > 0 ? Short::Up : Short::None);
    return READ_OK;
}

int Page::top() {
    ReadBatch batch(source_);
    dropEntries();
    selected_ = 0;
    if (int rc = fill(Direction::Forward, options_.rows)) return rc;
    selected_ = empty() ? 0 : 1;
    endsThumb(Short::None);
    return READ_OK;
}

int Page::bottom() {
    ReadBatch batch(source_);
    dropEntries();
    selected_ = 0;
    if (int rc = fill(Direction::Backward, options_.rows)) return rc;
    selected_ = size();
    endsThumb(Short::None);
    return READ_OK;
}

int Page::thumbTo(double position) {
    if (position <= 1) return top();
    if (position >= 100) return bottom();
    if (options_.thumb != ThumbMode::Prefix) return READ_OK;
    return locate(prefixAt(position));
}

int Page::reposition(bool byKey, std::string_view value, const Position& position, int row) {
    ReadBatch batch(source_);
    dropEntries();
    selected_ = 0;
    int rc = byKey ? source_.seekKey(value) : source_.seek(position, Seek::AtOrAfter);
    if (rc != READ_OK) return rc;
    // Read forward from the sought place without the start-of-file reset
    // that fill() makes for an empty page.
    int got = 0;
    while (got < options_.rows) {
        Entry e = takeSpare();
        rc = source_.next(e);
        if (rc != READ_OK) {
            spares_.push_back(std::move(e));
            if (rc == READ_END) break;
            return rc;
        }
        entries_.push_back(std::move(e));
        ++got;
    }
    if (got == 0) {
        // Nothing at or after it: show the end of the file, last row chosen.
        if ((rc = fill(Direction::Backward, options_.rows))) return rc;
        selected_ = size();
    } else {
        selected_ = 1;
        // Earlier records fill a short page, and put the record on its row.
        const int back = std::max(options_.rows - got, std::clamp(row, 1, options_.rows) - 1);
        if (back > 0) {
            // Filling backward drops rows at the end once the page is full.
            int unfilled = 0;
            if ((rc = fill(Direction::Backward, back, &unfilled))) return rc;
            // Each record put in front pushes the sought one down a row; near the start of the
            // file fewer arrive, so it stands higher than asked.
            selected_ = 1 + (back - unfilled);
        }
    }
    followThumb();
    return READ_OK;
}

int Page::locate(std::string_view value) {
    return reposition(true, value, {});
}

int Page::locatePosition(const Position& position, int row) {
    return reposition(false, {}, position, row);
}

int Page::refresh() {
    ReadBatch batch(source_);
    if (entries_.empty()) return top();
    int keep = selected_;
    // Copies, not references: re-positioning moves these entries into spares_ and reads new rows
    // into their strings.
    Position chosen = selectedEntry() ? selectedEntry()->position : Position{};
    Position first = entries_.front().position;
    if (int rc = locatePosition(first)) return rc;
    // The user's row stays chosen when it is still there, else the same line.
    selected_ = empty() ? 0 : std::clamp(keep, 1, size());
    for (int i = 0; i < size(); ++i)
        if (!chosen.empty() && entries_[static_cast<std::size_t>(i)].position == chosen)
            selected_ = i + 1;
    followThumb();
    return READ_OK;
}

int Page::removeSelected() {
    ReadBatch batch(source_);
    if (selected_ < 1 || selected_ > size()) return READ_OK;
    entries_.erase(entries_.begin() + (selected_ - 1));
    if (entries_.empty()) {
        // The page's only row is gone: show whatever is left before it.
        if (int rc = fill(Direction::Backward, options_.rows)) return rc;
        selected_ = size();
        followThumb();
        return READ_OK;
    }
    int keep = selected_;
    if (int rc = fill(Direction::Forward, options_.rows - size())) return rc;
    if (size() < options_.rows) {
        int before = size();
        if (int rc = fill(Direction::Backward, options_.rows - size())) return rc;
        // Rows added in front shift the others down: deleting row 4 of 10 at the end of the file
        // brings in one earlier record, and the selection goes from 4 to 5, still on the record
        // that followed the deleted one.
        keep += size() - before;
    }
    selected_ = std::clamp(keep, 1, size());
    followThumb();
    return READ_OK;
}

void Page::select(int row) {
    selected_ = entries_.empty() ? 0 : std::clamp(row, 1, size());
    followThumb();
}

} // namespace vel::browse
