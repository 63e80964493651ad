// Data records: reading, Add / Append, Put, Delete, reading by number.
#include "records/table.h"
#include "sharing/tableops.h"

#include <algorithm>

namespace twl {

Status loadRecord(TableHandle& h, uint32_t recno, const Entry& data) {
    share::releaseHold(h);
    h.currentRecNo = 0;
    // A refused hold ends the read with 43 and keeps the request for the retry.
    if (h.flags & TF_HOLD_NEXT)
        if (Status s = share::holdForRead(h, recno); !s) return s;
    toApp(h, data.data(), h.record);
    std::copy_n(h.record, h.recordLength, h.lastRead.data());
    h.currentRecNo = recno;
    h.flags &= uint8_t(~TF_WATCHED); // a watch lasts for the record read with it
    if (h.flags & TF_WATCH_NEXT) {
        h.flags |= TF_WATCHED;
        share::watchRead(h, recno);
    }
    Status s;
    if (h.flags & TF_SKIP_MEMOS) {
        h.flags |= TF_MEMOS_UNREAD;
    } else {
        h.flags &= uint8_t(~TF_MEMOS_UNREAD);
        s = readMemos(h, recno);
    }
    h.flags &= uint8_t(~(TF_HOLD_NEXT | TF_WATCH_NEXT | TF_SKIP_MEMOS));
    return s;
}

bool peekRecord(TableHandle& h, uint32_t recno, uint8_t* out) {
    Entry e;
    if (!h.file->exact(dataKey(h.tableId, recno), &e)) return false;
    toApp(h, e.data(), out);
    return true;
}

Status recordGetByNumber(TableHandle& h, uint32_t recno) {
    Entry e;
    if (recno == 0 || recno >= 0x80000000u || !h.file->exact(dataKey(h.tableId, recno), &e))
        return TWL_ENOTFOUNDREC;
    return loadRecord(h, recno, e);
}

Status recordAdd(TableHandle& h, bool append) {
    if (Status s = h.file->beginWrite(); !s) return s;
    Stats table;
    if (!readStats(h, TR_DATA, &table)) {
        // The table was removed or emptied by another station meanwhile.
        deleteTableRecords(*h.file, h.tableId);
        return TWL_EACCESS;
    }
    uint32_t recno = 0;
    if (Status s = issueNumberAbove(*h.file, h.numbersInUse, &recno); !s) return s;
    if (Status s = maintainKeys(h, nullptr, h.record, recno, append); !s) return s;
    h.flags &= uint8_t(~TF_HELD);
    std::copy_n(h.record, h.recordLength, h.lastRead.data());
    std::string stored;
    toStored(h, h.record, &stored);
    const std::string key = dataKey(h.tableId, recno);
    h.file->insertAt(h.addHint.get(), key, stored);
    h.currentRecNo = recno;
    ++table.count;
    writeStats(h, TR_DATA, table);
    h.flags &= uint8_t(~TF_MEMOS_UNREAD);
    return writeMemos(h, recno, true);
}

Status recordPut(TableHandle& h) {
    if (Status s = h.file->beginWrite(); !s) return s;
    if (!h.currentRecNo) return TWL_ENORECORD;
    share::ChangeLock lock(h, TWL_EACCESS); // another station holds it: 5
    if (!lock.status()) return lock.status();
    const std::string key = dataKey(h.tableId, h.currentRecNo);
    Entry e;
    if (!h.file->exact(key, &e)) return TWL_ENORECORD;
    toApp(h, e.data(), h.scratch.data());
    // Watch compares the memos too: another station's memo change is not lost.
    if ((h.flags & TF_WATCHED) &&
        (!std::equal(h.lastRead.begin(), h.lastRead.end(), h.scratch.begin()) || share::memosChanged(h)))
        return TWL_ECHANGED;
    if (!std::equal(h.record, h.record + h.recordLength, h.scratch.begin())) {
        if (Status s = maintainKeys(h, h.scratch.data(), h.record, h.currentRecNo, false); !s)
            return s;
        std::copy_n(h.record, h.recordLength, h.lastRead.data());
        std::string stored;
        toStored(h, h.record, &stored);
        if (stored != e.data()) {
            h.file->erase(key);
            h.file->insert(key, stored);
        }
    }
    Status s;
    if (!(h.flags & TF_MEMOS_UNREAD)) s = writeMemos(h, h.currentRecNo, false);
    h.flags &= uint8_t(~TF_WATCHED);
    if (s) lock.succeeded();
    return s;
}

Status recordPutNumber(TableHandle& h, uint32_t recno) {
    share::releaseHold(h);
    h.currentRecNo = recno < 0x80000000u ? recno : 0;
    return recordPut(h);
}

Status recordDelete(TableHandle& h) {
    if (Status s = h.file->beginWrite(); !s) return s;
    if (!h.currentRecNo) return TWL_ENORECORD;
    // Held by another station: the hold error, not "no record".
    share::ChangeLock lock(h, TWL_EHELD);
    if (!lock.status()) return lock.status();
    const uint32_t recno = h.currentRecNo;
    const std::string key = dataKey(h.tableId, recno);
    Entry e;
    if (!h.file->exact(key, &e)) return TWL_ENORECORD;
    // Old key entries come from the stored bytes in application form, so an OEM
    // table builds them exactly as Add and Put did.
    toApp(h, e.data(), h.lastRead.data());
    h.file->erase(key);
    if (Status s = maintainKeys(h, h.lastRead.data(), nullptr, recno, false); !s) return s;
    Stats table;
    readStats(h, TR_DATA, &table);
    if (table.count) --table.count;
    writeStats(h, TR_DATA, table);
    deleteMemos(h, recno);
    h.flags &= uint8_t(~TF_WATCHED);
    lock.succeeded();
    h.currentRecNo = 0;
    return {};
}

} // namespace twl
