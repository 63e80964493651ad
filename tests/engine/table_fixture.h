// A test table: a FileBlock with its layout stream, keys, memos and record
// buffer, and calls of TARNWELL that return (result, error).
#pragma once

#include "twl/tarnwell.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace twltest {

// Builds a field descriptor stream.
class Stream {
public:
    Stream() { b_.push_back(TWL_FD_GROUP); }
    Stream& field(uint16_t off, const std::string& name, uint8_t type,
                  std::vector<uint16_t> dims = {}) {
        head(off, name, dims);
        b_.push_back(type);
        return *this;
    }
    Stream& text(uint16_t off, const std::string& name, uint8_t type, uint16_t size,
                 const std::string& pic = "", std::vector<uint16_t> dims = {}) {
        head(off, name, dims);
        b_.push_back(type);
        b_.push_back(uint8_t(size));
        b_.push_back(uint8_t(size >> 8));
        for (char c : pic)
            b_.push_back(uint8_t(c));
        b_.push_back(0);
        return *this;
    }
    Stream& decimal(uint16_t off, const std::string& name, uint8_t size, uint8_t places) {
        head(off, name, {});
        b_.push_back(TWL_T_DECIMAL);
        b_.push_back(size);
        b_.push_back(places);
        return *this;
    }
    Stream& group(uint16_t off, const std::string& name, std::vector<uint16_t> dims = {}) {
        head(off, name, dims);
        b_.push_back(TWL_T_GROUP);
        return *this;
    }
    Stream& end() {
        b_.push_back(TWL_FD_END);
        return *this;
    }
    Stream& raw(std::initializer_list<uint8_t> bytes) {
        b_.insert(b_.end(), bytes);
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return b_; }
    std::vector<uint8_t>& mutableBytes() { return b_; }

private:
    void head(uint16_t off, const std::string& name, const std::vector<uint16_t>& dims) {
        b_.push_back(TWL_FD_FIELD);
        b_.push_back(uint8_t(off));
        b_.push_back(uint8_t(off >> 8));
        for (char c : name)
            b_.push_back(uint8_t(c));
        b_.push_back(0);
        for (uint16_t d : dims) {
            b_.push_back(TWL_FD_DIM);
            b_.push_back(uint8_t(d));
            b_.push_back(uint8_t(d >> 8));
        }
    }
    std::vector<uint8_t> b_;
};

struct KeySpec {
    std::string name;
    uint8_t attrA = 0;
    uint8_t attrB = 0;
    std::vector<uint16_t> comps; // 1-based field number, or ~(0-based) descending
};

struct MemoSpec {
    std::string name;
    uint16_t size = 0;
    uint8_t attrs = 0;
};

struct CallResult {
    int32_t value = 0;
    int error = 0;
    std::string text;
};

// Engine host for tests: fatal stops throw.
void installTestHost();
// The error code of the last TARNWELL call under the test host.
int lastError();
// The filter of BuildFilteredIndex under the test host (null: none).
using FilterFn = int (*)(FileBlock* fb, const char* filter);
void setTestFilter(FilterFn fn);
// The host's notifications under the test host (null: none).
using NoteFn = void (*)(int what, FileBlock* fb, int arg);
void setTestNotify(NoteFn fn);

class Table {
public:
    Table(std::string name, uint16_t recordLength, Stream layout, std::vector<KeySpec> keys,
          std::vector<MemoSpec> memos = {}, uint8_t attributes = TWL_ATTR_CREATE);
    ~Table();
    Table(const Table&) = delete;

    FileBlock fb{};
    std::vector<uint8_t> record;

    TwlKeyDesc* key(size_t i) { return keyDescs_[i].get(); }
    uint8_t* memo(size_t i) { return memoDescs_[i]->buffer; }
    size_t memoSize(size_t i) const { return memoDescs_[i]->size; }

    CallResult op(uint16_t code, std::vector<TwlArg> args = {});
    // Shorthands.
    int err(uint16_t code, std::vector<TwlArg> args = {}) {
        return op(code, std::move(args)).error;
    }
    static TwlArg k(TwlKeyDesc* d) {
        TwlArg a;
        a.key = d;
        return a;
    }
    static TwlArg w(int16_t v) {
        TwlArg a;
        a.i16 = v;
        return a;
    }
    static TwlArg l(int32_t v) {
        TwlArg a;
        a.i32 = v;
        return a;
    }
    static TwlArg t(const std::string& s) {
        TwlArg a;
        a.text = {s.data(), uint32_t(s.size())};
        return a;
    }

    // Record buffer accessors.
    void setLong(size_t off, int32_t v) { std::memcpy(&record[off], &v, 4); }
    int32_t getLong(size_t off) const {
        int32_t v;
        std::memcpy(&v, &record[off], 4);
        return v;
    }
    void setShort(size_t off, int16_t v) { std::memcpy(&record[off], &v, 2); }
    void setDouble(size_t off, double v) { std::memcpy(&record[off], &v, 8); }
    void setText(size_t off, size_t n, const std::string& s) {
        std::memset(&record[off], ' ', n);
        std::memcpy(&record[off], s.data(), std::min(n, s.size()));
    }
    std::string getText(size_t off, size_t n) const {
        return std::string(record.begin() + off, record.begin() + off + n);
    }

    // The people layout (peopleTable): NUM @0, NAME @4 (20), CODE @24, AMOUNT @26,
    // DATE @34, NOTE @38 (10).
    void setPerson(int32_t num, const std::string& name, int16_t code = 0, double amount = 0,
                   int32_t date = 0);

private:
    std::string name_;
    Stream layout_;
    std::vector<std::string> keyNames_;
    std::vector<std::vector<uint16_t>> comps_;
    std::vector<std::unique_ptr<TwlKeyDesc>> keyDescs_;
    std::vector<TwlKeyDesc*> keyPtrs_;
    std::vector<std::string> memoNames_;
    std::vector<std::unique_ptr<TwlMemoDesc>> memoDescs_;
    std::vector<TwlMemoDesc*> memoPtrs_;
};

// The people table: keys 0 NUM unique, 1 NAME duplicates + case-insensitive,
// 2 DATE descending + NAME with duplicates, 3 CODE unique skipping empty
// values; memos 0 text (300), 1 blob (1000).
constexpr uint16_t kPeopleLength = 48;
std::unique_ptr<Table> peopleTable(const std::string& path, uint8_t attributes = TWL_ATTR_CREATE);

// A unique path in the test folder (tmpfs when available).
std::string testPath(const std::string& stem);

// What `twl check` does: walks every page and every table of the file (a
// table path, extension added as by the engine) and reports each fault as a
// test failure.
void checkTablesClean(const std::string& path);

} // namespace twltest
