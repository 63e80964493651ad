/*
 * Copies records between the shared file buffers and the forms, and supplies the steps and the
 * transaction frame on which the integrity routines run. A form's EditedRecord begins in
 * editCurrent or editNew; framed later takes it through opening the files, beginning the
 * transaction, running a body, and commit or rollback. The steps a body calls return false after
 * noting the failure in Run, and framed turns that into a rollback and a warning. Every step works
 * in the one record buffer of its file, so a step that reads a file replaces whatever a caller had
 * put there.
 */
#include "core/ri/ri_common.h"

#include "core/dict/files.h"
#include "core/fileuse.h"
#include "core/messages/standardwarning.h"
#include "core/ri/ops.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <algorithm>
#include <cstring>

namespace vel::ri {

using namespace std::chrono_literals;

RecordCopy capture(const FileBlock& f) {
    RecordCopy c;
    c.image.assign(f.record, f.record + f.recordLength);
    // Memos lie outside the record image, each in its own buffer. One without a buffer still gets
    // a blank entry of full size, so that entry i of the copy stays memo i of the file and two
    // captures can be compared.
    for (int i = 0; i < f.memoCount; ++i) {
        const TwlMemoDesc* m = f.memos[i];
        c.memos.emplace_back(m->buffer
                                 ? std::string(reinterpret_cast<const char*>(m->buffer), m->size)
                                 : std::string(m->size, ' '));
    }
    return c;
}

void restore(FileBlock& f, const RecordCopy& copy) {
    // An image of another length is not copied at all, so an empty RecordCopy leaves the record
    // bytes as they stand.
    if (copy.image.size() == f.recordLength)
        std::memcpy(f.record, copy.image.data(), f.recordLength);
    for (int i = 0; i < f.memoCount && i < static_cast<int>(copy.memos.size()); ++i) {
        TwlMemoDesc* m = f.memos[i];
        if (!m->buffer) continue;
        // Blanked first so that a shorter text leaves no tail of the old one: "AB" put over "WXYZ"
        // in a memo of 4 bytes gives "AB" and two blanks.
        std::memset(m->buffer, ' ', m->size);
        std::memcpy(m->buffer, copy.memos[static_cast<std::size_t>(i)].data(),
                    std::min<std::size_t>(m->size, copy.memos[static_cast<std::size_t>(i)].size()));
    }
}

std::string keyText(const FileBlock& f) {
    if (f.keyCount == 0) return {};
    // The saved key is the first component of the file's primary (first) key.
    auto spans = detail::fieldSpans(f);
    const TwlKeyDesc* k = f.keys[0];
    for (int i = 0; i < f.keyCount; ++i)
        if (f.keys[i]->attrA & TWL_KEY_CARRY10) k = f.keys[i];
    // Components number the fields from 1, so component 3 is spans[2]. A number outside the fields
    // gives an empty key text, as does a file that engineFiles does not list.
    uint16_t no = k->components[0];
    if (no < 1 || no > spans.size()) return {};
    auto s = spans[no - 1];
    return std::string(
        rt::clip(std::string_view(reinterpret_cast<const char*>(f.record) + s.offset, s.size)));
}

namespace {

// The file's primary key, or its first key when it has none.
TwlKeyDesc* primaryKey(const FileBlock& f) {
    if (f.keyCount == 0) return nullptr;
    for (int i = 0; i < f.keyCount; ++i)
        if (f.keys[i]->attrA & TWL_KEY_CARRY10) return f.keys[i];
    return f.keys[0];
}

} // namespace

EditedRecord editCurrent(FileBlock& f) {
    EditedRecord r;
    r.file = &f;
    r.record = capture(f);
    r.asRead = r.record;
    r.savedKey = keyText(f);
    // The file's current record is normally the one in the buffer (the list
    // read it just now). When it is not, find the stored record by its key,
    // so that the form never writes over another record.
    int32_t n = rt::CurrentRecordNumber(f);
    bool same = false;
    // The position may no longer belong to the buffer, so a record number counts only when the
    // record read through it has the same key text. The form then keeps the buffer's values in
    // r.record, while r.asRead comes from storage.
    if (rt::errorCode() == 0 && n > 0 && getByRecordNumber(f, n) == 0) {
        same = keyText(f) == r.savedKey;
        if (same) r.asRead = capture(f);
    }
    if (!same) {
        // The read by number may have replaced the buffer, and getByKey takes its key from there.
        restore(f, r.record);
        TwlKeyDesc* k = primaryKey(f);
        // Only a unique key names one record.
        if (k && !(k->attrA & TWL_KEY_DUPLICATES) && getByKey(f, *k) == 0) {
            // The buffer held only the key (a list puts the chosen row's key
            // there): the form shows and edits the record as stored.
            n = rt::CurrentRecordNumber(f);
            r.asRead = capture(f);
            r.record = r.asRead;
            same = true;
        }
    }
    // With no stored record found the number is 0, which makes RIUpdate stop with recordGone
    // before it writes.
    r.recordNumber = same ? n : 0;
    restore(f, r.record);
    return r;
}

void clearBuffer(FileBlock& f) {
    std::memset(f.record, 0, f.recordLength);
    for (const auto& info : dict::engineFiles()) {
        if (info.block != &f) continue;
        // Fields are taken to follow each other without gaps, in the order listed, and an array
        // field counts as size times dim. A text of 30 followed by a text of 5 with dim 7 puts the
        // third field at 30 + 35 = 65.
        std::size_t at = 0;
        for (std::size_t i = 0; i < info.fieldCount; ++i) {
            const auto& s = info.fields[i];
            std::size_t n = static_cast<std::size_t>(s.size) * s.dim;
            if (s.type == TWL_T_STRING) std::memset(f.record + at, ' ', n);
            at += n;
        }
    }
}

void clearMemos(FileBlock& f) {
    for (int i = 0; i < f.memoCount; ++i)
        if (f.memos[i]->buffer) std::memset(f.memos[i]->buffer, ' ', f.memos[i]->size);
}

EditedRecord editNew(FileBlock& f) {
    clearBuffer(f);
    clearMemos(f);
    EditedRecord r;
    r.file = &f;
    r.record = capture(f);
    r.asRead = r.record;
    return r;
}

void mergeAfterConflict(EditedRecord& rec, const RiResult& conflict) {
    if (!conflict.storedExists) return; // deleted: nothing to merge with
    // The merge needs the old asRead to tell which fields the form changed, so asRead is replaced
    // only afterwards.
    rec.record =
        lists::mergeChanges(rec.asRead, rec.record, conflict.stored, detail::fieldSpans(*rec.file));
    rec.asRead = conflict.stored;
    // keyText reads only from the buffer, so the stored copy passes through it and the former
    // contents are put back. Without the new savedKey, another station's rename from "A1" to "B1"
    // would look like a key change made in this form, and the retry would cascade it.
    FileBlock& f = *rec.file;
    RecordCopy keep = capture(f);
    restore(f, conflict.stored);
    rec.savedKey = keyText(f);
    restore(f, keep);
}

void asNewRecord(EditedRecord& rec) {
    rec.recordNumber = 0;
    rec.asRead = rec.record;
    rec.savedKey.clear();
}

const char* fileLabel(const FileBlock& f) {
    return detail::label(f);
}

namespace detail {

const char* label(const FileBlock& f) {
    for (const auto& i : dict::engineFiles())
        if (i.block == &f) return i.label;
    return "";
}

std::vector<lists::FieldSpan> fieldSpans(const FileBlock& f) {
    std::vector<lists::FieldSpan> out;
    for (const auto& i : dict::engineFiles()) {
        if (i.block != &f) continue;
        std::size_t at = 0;
        for (std::size_t n = 0; n < i.fieldCount; ++n) {
            std::size_t size = static_cast<std::size_t>(i.fields[n].size) * i.fields[n].dim;
            out.push_back({at, size});
            at += size;
        }
    }
    return out;
}

std::string fieldValue(const FileBlock& f, Field field) {
    const char* p = reinterpret_cast<const char*>(f.record) + field.offset;
    if (field.text) return std::string(rt::clip(std::string_view(p, field.size)));
    // A number travels as its raw bytes, so it is compared byte for byte and never as digits.
    return std::string(p, field.size);
}

void setFieldValue(FileBlock& f, Field field, std::string_view value) {
    char* p = reinterpret_cast<char*>(f.record) + field.offset;
    if (field.text) {
        rt::assign(std::span<char>(p, field.size), value);
    } else {
        std::memset(p, 0, field.size);
        std::memcpy(p, value.data(), std::min(value.size(), field.size));
    }
}

bool sameValue(Field field, std::string_view a, std::string_view b) {
    if (!field.text) return a == b;
    if (field.nocase) return rt::equal(rt::upper(a), rt::upper(b));
    return rt::equal(a, b);
}

bool collect(Run& run, FileBlock& ref, TwlKeyDesc& key, Field field, std::string_view value,
             std::vector<int32_t>& out) {
    // With the other fields blank or zero, only the wanted value steers the seek.
    clearBuffer(ref);
    setFieldValue(ref, field, value);
    int rc = seekKey(ref, key);
    while (rc == 0) {
        rc = next(ref);
        if (rc != 0) break;
        if (!sameValue(field, fieldValue(ref, field), value)) return true;
        // Only numbers are gathered here. Changing or deleting records during the scan would
        // disturb the very key it walks along.
        out.push_back(currentRecordNumber(ref));
    }
    if (rc == TWL_ENORECORD) return true;
    return run.fail(rc, {35, label(ref), {}});
}

bool rewrite(Run& run, FileBlock& ref, Field field, const std::vector<int32_t>& numbers,
             std::string_view value) {
    // The first failure stops the loop; records already rewritten are undone by the rollback in
    // framed.
    for (int32_t n : numbers) {
        int rc = getByRecordNumber(ref, n);
        if (rc != 0) return run.fail(rc, {35, label(ref), {}});
        setFieldValue(ref, field, value);
        rc = put(ref);
        if (rc != 0) return run.fail(rc, {15, label(ref), {}});
    }
    return true;
}

bool removeAll(Run& run, FileBlock& ref, const std::vector<int32_t>& numbers) {
    for (int32_t n : numbers) {
        int rc = getByRecordNumber(ref, n);
        if (rc == TWL_ENOTFOUNDREC) continue; // already gone with an earlier step
        if (rc != 0) return run.fail(rc, {35, label(ref), {}});
        rc = remove(ref);
        if (rc != 0) return run.fail(rc, {17, label(ref), {}});
    }
    return true;
}

bool recordGone(Run& run) {
    run.result.storedExists = false;
    run.result.recordGone = true;
    return run.fail(TWL_ENOTFOUNDREC, {37, {}, {}});
}

bool checkUnchanged(Run& run, EditedRecord& rec) {
    FileBlock& f = *rec.file;
    // Watched, so that a change slipping in before the write still fails it.
    watch(f);
    int rc = getByRecordNumber(f, rec.recordNumber);
    if (rc == TWL_ENOTFOUNDREC) return recordGone(run);
    if (rc != 0) return run.fail(rc, {35, label(f), {}});
    RecordCopy now = capture(f);
    // The comparison takes in the memos as well as the record. The stored copy goes into the
    // result so that mergeAfterConflict has something to merge with.
    if (!(now == rec.asRead)) {
        run.result.stored = now;
        run.result.storedExists = true;
        return run.fail(TWL_ECHANGED, {15, "Record Changed by Another Station", {}});
    }
    return true;
}

QCoro::Task<RiResult> framed(EditedRecord& rec, std::vector<FileBlock*> files,
                             const char* operation, Body body) {
    Run run;
    if (!co_await useFiles(files)) {
        // The user gave up waiting for a file another station keeps locked
        // (message 31 said so): nothing was begun.
        restore(*rec.file, rec.record);
        setLastError(TWL_ELOCKED);
        run.failQuietly(TWL_ELOCKED);
        co_return run.result;
    }
    int rc = co_await beginTransaction(files, 2000ms);
    if (rc != 0) {
        rollback();
        run.fail(rc, {34, operation, label(*rec.file)});
    } else if (body(run, rec)) {
        rc = commit();
        if (rc != 0) {
            rollback();
            run.fail(rc, {15, label(*rec.file), {}});
        }
    } else {
        rollback();
    }
    // The shared buffer ends holding the form's record, as the form expects.
    restore(*rec.file, rec.record);
    if (run.warning) {
        // Set again here because the rollback and the restoring above come after the failure, and
        // the message reports the last error.
        setLastError(run.warning->error);
        co_await StandardWarning(run.warning->number, run.warning->a1, run.warning->a2);
    }
    for (FileBlock* f : files)
        releaseFile(*f);
    co_return run.result;
}

} // namespace detail
} // namespace vel::ri
