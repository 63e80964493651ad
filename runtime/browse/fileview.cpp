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
    if (range_) return seekKey("");
    rt::SetKeyStart(file_, key_);
    return rt::errorCode();
}

int FileView::setEnd() {
    pending_.reset();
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
    fillKey(value);
    rt::SetKeyValue(file_, key_);
    return rt::errorCode();
}

int FileView::seek(const Position& position, Seek how) {
    pending_.reset();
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
    for (;;) {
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
        out.columns = columns_ ? columns_() : std::vector<std::string>{};
        out.position = rt::KeyPosition(file_, key_);
        out.key = keyText();
        return 0;
    }
}

int FileView::next(Entry& out) {
    if (pending_ && pendingForward_) {
        out = std::move(*pending_);
        pending_.reset();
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
    if (batchDepth_++ == 0) rt::BeginStream(file_);
}

void FileView::endReads() {
    if (--batchDepth_ == 0) {
        int keep = rt::errorCode();
        FileBlock* keepFile = rt::errorFile();
        rt::EndStream(file_);
        rt::setError(keep, keepFile);
    }
}

int FileView::reread(const Position& position, bool watch) {
    if (watch) rt::Watch(file_);
    rt::GetByKeyPosition(file_, key_, position);
    return rt::errorCode();
}

Position FileView::bufferPosition() {
    // After a form's write the file's current record is the one it wrote.
    return rt::KeyPosition(file_, key_);
}

} // namespace vel::browse
