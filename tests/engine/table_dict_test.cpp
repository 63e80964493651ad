// The randomized model test on the thirteen real layouts of the data
// dictionary: random records through TARNWELL, duplicates refused exactly
// where a unique key repeats, every round ending with the structural walk.
#include "core/dict/files.h"
#include "driver/handle.h"
#include "file/engine_file.h"
#include "records/names.h"
#include "records/tablecheck.h"
#include "table_fixture.h"

#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace twltest;

namespace {

class DictModel {
public:
    // The block is a shallow copy, so the new name, attribute and handle stay out of the
    // dictionary, but layout, keys and record buffer are still the dictionary's own memory. The
    // name points into path_, which therefore must not change while fb_ is in use.
    DictModel(const vel::dict::FileInfo& fi, const std::string& path, uint32_t seed)
        : fi_(fi), path_(path), rng_(seed) {
        fb_ = *fi.block;
        fb_.name = path_.c_str();
        fb_.nameLen = uint16_t(path_.size());
        fb_.attributes |= TWL_ATTR_CREATE;
        fb_.handle = nullptr;
        // A constructor cannot use ASSERT, so a layout that fails to parse is recorded here and
        // does not stop the run.
        EXPECT_TRUE(twl::parseLayout(fb_.layout, fb_.recordLength, &fields_).ok());
    }
    ~DictModel() {
        // Reached with a handle when a fatal failure made run() return between Open and Close.
        if (fb_.handle) call(TWL_Close);
    }

    // The file is created once and rows_ is kept across rounds, so from the second round on the
    // engine works on records it wrote before the last Close.
    void run(int rounds, int ops) {
        ASSERT_EQ(call(TWL_Create), 0) << fi_.label;
        for (int r = 0; r < rounds; ++r) {
            ASSERT_EQ(call(TWL_Open, {Table::w(0x42)}), 0) << fi_.label;
            for (int i = 0; i < ops; ++i) {
                step();
                // An ASSERT inside step() only leaves step(), so the loop has to look for the
                // failure itself.
                if (testing::Test::HasFatalFailure()) return;
            }
            EXPECT_EQ(value(TWL_RecordCount), int32_t(rows_.size())) << fi_.label;
            verifyAll();
            ASSERT_EQ(call(TWL_Close), 0);
            check();
        }
    }

private:
    // TARNWELL returns the operation's value, while the error code arrives through the test host's
    // callback. The value is kept in value_ for value(), and the error is the result here.
    int call(uint16_t op, std::vector<TwlArg> args = {}) {
        last_ = -12345;
        installHostOnce();
        value_ = TARNWELL(op, &fb_, args.empty() ? nullptr : args.data(), nullptr);
        return lastError();
    }
    static void installHostOnce() {}
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    void randomRecord(uint8_t* rec) {
        std::memset(rec, 0, fb_.recordLength);
        // The short list makes repeats frequent, and "ada" with "ADA" collide only where a key
        // ignores case.
        static const char* words[] = {"ada", "ADA", "Bob", "carla", "Dora", "eve", "x", "Zed"};
        for (const twl::Field& f : fields_) {
            // Overlays share bytes with other fields, and a group's bytes are filled through its
            // members.
            if (f.overlay || f.type == TWL_T_GROUP) continue;
            // The field size covers the whole array: 40 bytes in 4 elements gives 10 each, so
            // element 3 starts 30 bytes into the field.
            const unsigned esize = f.size / (f.elements ? f.elements : 1);
            for (unsigned e = 0; e < f.elements; ++e) {
                uint8_t* p = rec + f.offset + e * esize;
                // One element in five is left blank, which exercises keys that skip empty values.
                const bool blank = pick(0, 4) == 0;
                switch (f.type) {
                case TWL_T_STRING: {
                    std::memset(p, ' ', esize);
                    if (!blank) {
                        const std::string w = words[pick(0, 7)];
                        std::memcpy(p, w.data(), std::min<size_t>(w.size(), esize));
                    }
                    break;
                }
                case TWL_T_CSTRING:
                case TWL_T_PSTRING: {
                    std::memset(p, 0, esize);
                    const std::string w = blank ? "" : words[pick(0, 7)];
                    // One byte is kept for the terminator or the length prefix, so "carla" in a
                    // 4-byte field is cut to "car".
                    const size_t n = std::min<size_t>(w.size(), esize ? esize - 1 : 0);
                    if (f.type == TWL_T_PSTRING) {
                        if (esize) p[0] = uint8_t(n);
                        std::memcpy(p + 1, w.data(), n);
                    } else {
                        std::memcpy(p, w.data(), n);
                    }
                    break;
                }
                case TWL_T_DECIMAL:
                    // The digit goes into the high half of the last byte, so 7 is stored as 0x70
                    // and the low half stays zero.
                    if (!blank && esize) p[esize - 1] = uint8_t(pick(0, 9) << 4);
                    break;
                case TWL_T_SREAL: {
                    const float v = blank ? 0.0f : float(pick(1, 9));
                    std::memcpy(p, &v, 4);
                    break;
                }
                case TWL_T_REAL: {
                    const double v = blank ? 0.0 : double(pick(1, 9));
                    std::memcpy(p, &v, 8);
                    break;
                }
                default:
                    // Setting just the first byte keeps little-endian integers between 1 and 12,
                    // small enough to repeat often.
                    if (!blank && esize) p[0] = uint8_t(pick(1, 12));
                    break;
                }
            }
        }
    }

    // The value of a unique key for a record, or "" when it has no entry.
    std::string uniqueValue(const TwlKeyDesc& k, const uint8_t* rec) {
        // Values are compared for equality and never ordered, so joined raw field bytes suffice
        // and a descending component needs no special treatment.
        std::string v;
        bool allEmpty = true;
        for (unsigned c = 0; c < k.componentCount; ++c) {
            const uint16_t comp = k.components[c];
            // A component with the high bit set is the complement of a zero-based index, otherwise
            // it is a one-based number: 2 selects fields_[1], and 0xFFFB selects fields_[4].
            const twl::Field& f = fields_[comp & 0x8000 ? uint16_t(~comp) : uint16_t(comp - 1)];
            std::string b(reinterpret_cast<const char*>(rec + f.offset), f.size);
            if (f.isText() && (k.attrA & TWL_KEY_NOCASE))
                for (char& ch : b)
                    ch = char(std::toupper(uint8_t(ch)));
            // Emptiness depends on the type: all spaces for strings and groups, a zero first byte
            // for CSTRING and PSTRING, all zero bytes for the rest.
            bool empty;
            if (f.type == TWL_T_STRING || f.type == TWL_T_GROUP)
                empty = b.find_first_not_of(' ') == std::string::npos;
            else if (f.type == TWL_T_CSTRING || f.type == TWL_T_PSTRING)
                empty = b.empty() || b[0] == 0;
            else
                empty = b.find_first_not_of('\0') == std::string::npos;
            allEmpty = allEmpty && empty;
            v += b;
        }
        // One non-empty component is enough to give an optional key an entry.
        if ((k.attrA & TWL_KEY_OPTIONAL) && allEmpty) return {};
        // The empty string is reserved for "no entry", so a zero-length value is replaced by a
        // single zero byte.
        return v.empty() ? std::string(1, '\0') : v;
    }

    // The row numbered except is ignored, so a Put that keeps its own key value is not counted as
    // a duplicate of itself.
    bool duplicates(const uint8_t* rec, uint32_t except) {
        for (unsigned i = 0; i < fb_.keyCount; ++i) {
            const TwlKeyDesc& k = *fb_.keys[i];
            // These keys are left out of the prediction, and verifyAll() skips the same ones.
            if ((k.attrA & TWL_KEY_DUPLICATES) || (k.attrB & TWL_KEYB_DEFERRED) ||
                !k.componentCount)
                continue;
            const std::string v = uniqueValue(k, rec);
            if (v.empty()) continue;
            for (const auto& [r, bytes] : rows_)
                if (r != except &&
                    uniqueValue(k, reinterpret_cast<const uint8_t*>(bytes.data())) == v)
                    return true;
        }
        return false;
    }

    void step() {
        uint8_t* rec = fb_.record;
        // 0 to 4 adds, 5 to 7 rewrites and 8 or 9 deletes, but an empty table always gets an add.
        const int r = pick(0, 9);
        if (r < 5 || rows_.empty()) {
            randomRecord(rec);
            const bool dup = duplicates(rec, 0);
            ASSERT_EQ(call(TWL_Add), dup ? TWL_EDUPKEY : 0) << fi_.label << " Add";
            // The engine picks the record number, so the model asks for it after the Add. A
            // refused Add leaves rows_ unchanged.
            if (!dup) rows_[uint32_t(value(TWL_CurrentRecordNumber))] = bytes(rec);
            return;
        }
        auto it = rows_.begin();
        std::advance(it, pick(0, int(rows_.size()) - 1));
        const uint32_t recno = it->first;
        // Put and Delete take no record number here, so this read must come first to make the
        // chosen record current.
        ASSERT_EQ(call(TWL_GetByRecordNumber, {Table::l(int32_t(recno))}), 0);
        ASSERT_EQ(bytes(rec), it->second) << fi_.label << " read " << recno;
        if (r < 8) {
            randomRecord(rec);
            const bool dup = duplicates(rec, recno);
            ASSERT_EQ(call(TWL_Put), dup ? TWL_EDUPKEY : 0) << fi_.label << " Put";
            // After a refused Put the model keeps the old bytes, so later reads prove that the
            // stored record did not change.
            if (!dup) it->second = bytes(rec);
        } else {
            ASSERT_EQ(call(TWL_Delete), 0) << fi_.label;
            rows_.erase(it);
        }
    }

    int32_t value(uint16_t op) {
        call(op);
        return value_;
    }
    std::string bytes(const uint8_t* rec) const {
        return std::string(reinterpret_cast<const char*>(rec), fb_.recordLength);
    }

    void verifyAll() {
        // Every record reads back by number and by each unique key.
        for (const auto& [recno, b] : rows_) {
            ASSERT_EQ(call(TWL_GetByRecordNumber, {Table::l(int32_t(recno))}), 0);
            EXPECT_EQ(bytes(fb_.record), b);
            for (unsigned i = 0; i < fb_.keyCount; ++i) {
                TwlKeyDesc* k = fb_.keys[i];
                if ((k->attrA & TWL_KEY_DUPLICATES) || !k->componentCount ||
                    (k->attrB & TWL_KEYB_DEFERRED))
                    continue;
                if (uniqueValue(*k, reinterpret_cast<const uint8_t*>(b.data())).empty()) continue;
                // GetByKey takes its key value from the record buffer, so the row's own bytes are
                // put back before each lookup.
                std::memcpy(fb_.record, b.data(), b.size());
                ASSERT_EQ(call(TWL_GetByKey, {Table::k(k)}), 0) << fi_.label << " key " << i;
                EXPECT_EQ(value(TWL_CurrentRecordNumber), int32_t(recno))
                    << fi_.label << " key " << i;
            }
        }
    }

    // Runs after Close and opens the file afresh, read-only, so the walk judges what was stored.
    // The report is held by value and outlives the release of the file.
    void check() {
        std::string full;
        ASSERT_TRUE(twl::fullPathOf(path_, &full).ok());
        twl::OpenOptions opt;
        opt.write = false;
        opt.password.assign(fb_.ownerPassword ? fb_.ownerPassword : "", fb_.ownerPasswordLen);
        twl::EngineFile* f = nullptr;
        ASSERT_TRUE(twl::EngineFile::open(full, opt, &f).ok());
        const twl::TableCheckReport rep = twl::checkTables(*f);
        f->release();
        EXPECT_TRUE(rep.file.ok()) << fi_.label << rep.file.text();
        for (const std::string& fault : rep.faults)
            ADD_FAILURE() << fi_.label << ": " << fault;
    }

    const vel::dict::FileInfo& fi_;
    std::string path_;
    std::mt19937 rng_;
    FileBlock fb_{};
    std::vector<twl::Field> fields_;
    // Expected table contents: record number to the full record image.
    std::map<uint32_t, std::string> rows_;
    int last_ = 0;
    int32_t value_ = 0;
};

TEST(TableDictionary, EveryRealLayoutAgreesWithTheModel) {
    installTestHost();
    const auto files = vel::dict::engineFiles();
    ASSERT_EQ(files.size(), 13u);
    // Each layout has its own fixed seed, 1 to 13, so a failing sequence comes back on the next
    // run.
    uint32_t seed = 1;
    for (const vel::dict::FileInfo& fi : files) {
        SCOPED_TRACE(fi.label);
        DictModel m(fi, testPath(fi.label), seed++);
        // Three rounds of 250 steps make 750 operations for each layout.
        m.run(3, 250);
        if (HasFatalFailure()) return;
    }
}

} // namespace
