#include "runtime/browse/fileview.h"

#include "runtime/browse/thumb.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <cstring>

namespace vel::browse {

FileView::FileView(FileBlock& file, TwlKeyDesc& key, KeyField first, Columns columns,
                   std::string filter)
    : file_(file), key_(key), first_(first), columns_(std::move(columns)),
      filterText_(std::move(filter)) {}

int FileView::open() {
    pending_.reset();
    standing_ = false;
    filter_ = rt::Expression::compile(filterText_);
    if (!filter_.ok()) {
        // The view goes on without its filter; the caller says so.
        filter_ = rt::Expression::compile("");
        return 801;
    }
    return 0;
}

void FileView::close() {
    pending_.reset();
    standing_ = false;
}

bool FileView::standsOn(const Position& position, bool forward) const {
    return standing_ && standingForward_ == forward && rt::callCount() == standingCalls_ &&
           standingAt_ == position;
}

void FileView::keepStanding(uint64_t before) {
    if (standing_ && before == standingCalls_) standingCalls_ = rt::callCount();
}

static std::string fieldText(const FileBlock& f, const KeyField& k) {
    const char* p = reinterpret_cast<const char*>(f.record) + k.offset;
    return std::string(rt::clip(std::string_view(p, k.size)));
}

static void setFieldText(FileBlock& f, const KeyField& k, std::string_view value) {
    rt::assign(std::span<char>(reinterpret_cast<char*>(f.record) + k.offset, k.size), value);
}

std::string FileView::keyText() const {
    return fieldText(file_, first_);
}

bool FileView::inRange() const {
    if (!range_) return true;
    return comparePadded(fieldText(file_, rangeField_), *range_, rangeField_.nocase) == 0;
}

void FileView::fillKey(std::string_view value) {
    // Components after the sought ones sort first when zero.
    std::memset(file_.record, 0, file_.recordLength);
    if (range_) setFieldText(file_, rangeField_, *range_);
    setFieldText(file_, first_, value);
}

int FileView::setStart() {
    pending_.reset();
    standing_ = false;
    if (range_) return seekKey("");
    rt::SetKeyStart(file_, key_);
    return rt::errorCode();
}

int FileView::setEnd() {
    pending_.reset();
    standing_ = false;
    if (!range_) {
        // Reading backward from the key's start reads its last entry.
        rt::SetKeyStart(file_, key_);
        return rt::errorCode();
    }
    // The range's end: read through it once and stand after its last record.
    int rc = seekKey("");
    if (rc) return rc;
    std::optional<Entry> last;
    Entry e;
    while ((rc = step(true, e)) == 0)
        last = e;
    if (rc != READ_END) return rc;
    if (last) {
        pending_ = std::move(last);
        pendingForward_ = false;
    }
    return 0;
}

int FileView::seekKey(std::string_view value) {
    pending_.reset();
    standing_ = false;
    fillKey(value);
    rt::SetKeyValue(file_, key_);
    return rt::errorCode();
}

int FileView::seek(const Position& position, Seek how) {
    pending_.reset();
    // Still on that record, read in that direction: the next read goes on from it.
    if (how != Seek::AtOrAfter && standsOn(position, how == Seek::After)) return 0;
    standing_ = false;
    rt::SetKeyPosition(file_, key_, position);
    int rc = rt::errorCode();
    if (rc || how == Seek::AtOrAfter) return rc;
    Entry e;
    rc = step(how == Seek::After, e);
    if (rc == READ_END) return 0; // nothing on that side: the next read that way ends too
    if (rc) return rc;
    if (e.position != position) {
        // The record at the position is gone; the one read stands in its place.
        pending_ = std::move(e);
        pendingForward_ = how == Seek::After;
    }
    return 0;
}

int FileView::step(bool forward, Entry& out) {
    standing_ = false;
    // A row shows fields only: memos are read when a form reads the record again.
    const bool skipMemos = file_.memoCount > 0 && filterText_.empty();
    for (;;) {
        if (skipMemos) rt::NoMemo(file_);
        if (forward)
            rt::Next(file_);
        else
            rt::Previous(file_);
        int rc = rt::errorCode();
        if (rc == TWL_ENORECORD) return READ_END;
        if (rc) return rc;
        ++reads_;
        if (!inRange()) return READ_END;
        if (!filter_.test()) continue;
        if (columns_)
            out.columns = columns_();
        else
            out.columns.clear();
        // Into the entry's own strings: a page hands back the entries it drops.
        rt::KeyPosition(file_, key_, out.position);
        const char* k = reinterpret_cast<const char*>(file_.record) + first_.offset;
        out.key.assign(rt::clip(std::string_view(k, first_.size)));
        standing_ = true;
        standingForward_ = forward;
        standingAt_.assign(out.position);
        standingCalls_ = rt::callCount();
        return 0;
    }
}

int FileView::next(Entry& out) {
    if (pending_ && pendingForward_) {
        out = std::move(*pending_);
        pending_.reset();
        if (standsOn(out.position, true)) return 0;
        standing_ = false;
        // The file's own position is just before the pending record's place.
        rt::SetKeyPosition(file_, key_, out.position);
        Entry skip;
        int rc = step(true, skip);
        return rc == READ_END ? 0 : rc;
    }
    pending_.reset();
    return step(true, out);
}

int FileView::previous(Entry& out) {
    if (pending_ && !pendingForward_) {
        out = std::move(*pending_);
        pending_.reset();
        if (standsOn(out.position, false)) return 0;
        standing_ = false;
        rt::SetKeyPosition(file_, key_, out.position);
        Entry skip;
        int rc = step(false, skip);
        return rc == READ_END ? 0 : rc;
    }
    pending_.reset();
    return step(false, out);
}

// One page's reads under one access of the file (stream mode), not one per
// record; nothing is written meanwhile, so nothing waits to be committed.
void FileView::beginReads() {
    if (batchDepth_++ == 0) {
        const uint64_t before = rt::callCount();
        rt::BeginStream(file_);
        keepStanding(before);
    }
}

void FileView::endReads() {
    if (--batchDepth_ == 0) {
        int keep = rt::errorCode();
        FileBlock* keepFile = rt::errorFile();
        const uint64_t before = rt::callCount();
        rt::EndStream(file_);
        keepStanding(before);
        rt::setError(keep, keepFile);
    }
}

int FileView::reread(const Position& position, bool watch) {
    standing_ = false;
    if (watch) rt::Watch(file_);
    rt::GetByKeyPosition(file_, key_, position);
    return rt::errorCode();
}

Position FileView::bufferPosition() {
    // After a form's write the file's current record is the one it wrote.
    return rt::KeyPosition(file_, key_);
}

} // namespace vel::browse
