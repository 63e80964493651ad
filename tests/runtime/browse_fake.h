// A view over an in-memory table of keys, for driving the page machinery
// without files: sorted as a blank-padded key, optionally ignoring case.
#pragma once

#include "runtime/browse/source.h"
#include "runtime/browse/thumb.h"

#include <algorithm>
#include <string>
#include <vector>

namespace browsetest {

// The cursor is a gap between rows: next() returns the row after it and steps forward, previous()
// steps back and returns the row it passed, so one called right after the other yields the same
// row twice. Positioning calls move the gap without counting as reads.
class TableSource : public vel::browse::RecordSource {
public:
    explicit TableSource(std::vector<std::string> keys, bool upper = false) : upper_(upper) {
        for (auto& k : keys)
            insert(k);
    }
    // Ids rise with each insert and break ties, so a duplicate key lands after its equals. The
    // cursor stays a plain index: a row inserted before it shifts what it points at, so seek again
    // before reading on.
    void insert(const std::string& key) {
        rows_.push_back({key, nextId_++});
        std::stable_sort(rows_.begin(), rows_.end(),
                         [&](const Row& a, const Row& b) { return less(a, b); });
    }
    // The key must be present, since erasing end() is undefined. The match is exact even when the
    // order ignores case.
    void erase(const std::string& key) {
        rows_.erase(
            std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.key == key; }));
    }
    int reads = 0;      // records read since the counter was reset
    // With 2, two reads succeed, then each further one returns 5 until this is set again.
    int failAfter = -1; // reads left before a read error (-1: never)

    int open() override { return 0; }
    void close() override {}
    int setStart() override {
        cursor_ = 0;
        return 0;
    }
    int setEnd() override {
        cursor_ = rows_.size();
        return 0;
    }
    int seekKey(std::string_view v) override {
        cursor_ = 0;
        while (cursor_ < rows_.size() &&
               vel::browse::comparePadded(rows_[cursor_].key, v, upper_) < 0)
            ++cursor_;
        return 0;
    }
    int seek(const vel::browse::Position& p, vel::browse::Seek how) override {
        Row at = parse(p);
        std::size_t i = 0;
        // first row not before the position
        while (i < rows_.size() && less(rows_[i], at))
            ++i;
        // The row of a saved position may be gone. Then i already stands on its successor, and
        // After must not skip that one.
        bool same = i < rows_.size() && rows_[i].id == at.id;
        switch (how) {
        case vel::browse::Seek::AtOrAfter:
            cursor_ = i;
            break;
        case vel::browse::Seek::After:
            cursor_ = same ? i + 1 : i;
            break;
        case vel::browse::Seek::Before:
            // The same index as AtOrAfter serves here, because previous() returns the row in front
            // of the cursor.
            cursor_ = i;
            break;
        }
        return 0;
    }
    int next(vel::browse::Entry& e) override {
        // Counted before the end check, so a read that meets the end also adds to reads and can
        // fail.
        if (int rc = tick()) return rc;
        if (cursor_ >= rows_.size()) return vel::browse::READ_END;
        e = entry(rows_[cursor_++]);
        return 0;
    }
    int previous(vel::browse::Entry& e) override {
        if (int rc = tick()) return rc;
        if (cursor_ == 0) return vel::browse::READ_END;
        e = entry(rows_[--cursor_]);
        return 0;
    }

private:
    struct Row {
        std::string key;
        int id;
    };
    bool less(const Row& a, const Row& b) const {
        int c = vel::browse::comparePadded(a.key, b.key, upper_);
        return c < 0 || (c == 0 && a.id < b.id);
    }
    int tick() {
        ++reads;
        if (failAfter == 0) return 5;
        if (failAfter > 0) --failAfter;
        return 0;
    }
    static vel::browse::Entry entry(const Row& r) {
        return {{r.key}, r.key + '\n' + std::to_string(r.id), r.key};
    }
    // Splits at the first newline, so keys must not contain one.
    static Row parse(const vel::browse::Position& p) {
        auto n = p.find('\n');
        return {p.substr(0, n), std::stoi(p.substr(n + 1))};
    }
    std::vector<Row> rows_;
    std::size_t cursor_ = 0;
    bool upper_;
    int nextId_ = 1;
};

} // namespace browsetest
