// Randomized model test: thousands of mixed operations through TARNWELL on a
// table with unique, duplicate, descending, case-insensitive and optional keys,
// memos and blobs, against an in-memory model; closed and reopened between
// rounds, each round ending with the structural walk of `twl check`.
#include "file/engine_file.h"
#include "records/names.h"
#include "records/tablecheck.h"
#include "table_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace twltest;

namespace {

struct P {
    int32_t num = 0;
    std::string name; // 20 bytes, blank padded
    int16_t code = 0;
    int32_t date = 0;
    std::string memo; // no trailing blanks
    std::string blob;
};

class Model {
public:
    explicit Model(uint32_t seed) : rng_(seed) {}

    void run(Table& t, const std::string& path, int rounds, int opsPerRound) {
        for (int round = 0; round < rounds; ++round) {
            ASSERT_EQ(t.err(TWL_Open, {Table::w(0x42)}), 0) << "round " << round;
            for (int i = 0; i < opsPerRound; ++i) {
                step(t);
                if (testing::Test::HasFatalFailure()) return;
            }
            EXPECT_EQ(t.op(TWL_RecordCount).value, int32_t(rows_.size()));
            EXPECT_EQ(t.op(TWL_KeyEntryCount, {Table::k(t.key(0))}).value, int32_t(rows_.size()));
            scanNames(t);
            ASSERT_EQ(t.err(TWL_Close), 0);
            check(path);
        }
        // The run met every case it is meant to.
        EXPECT_GT(rows_.size(), 100u);
        for (int c = 0; c < 5; ++c)
            EXPECT_GT(seen_[c], 20) << "case " << c;
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    std::string randomText(size_t n) {
        std::string s(n, 'a');
        for (char& c : s)
            c = char("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[pick(0, 61)]);
        return s;
    }

    P randomPerson() {
        static const char* names[] = {"ada",  "Ada", "BOB", "bob", "Carla",
                                      "dora", "Eve", "eve", "Zed", "mo"};
        P p;
        p.num = pick(1, 400);
        p.name = names[pick(0, 9)];
        p.name.resize(20, ' ');
        p.code = pick(0, 1) ? 0 : int16_t(pick(1, 300));
        p.date = pick(1, 30);
        static const size_t memoSizes[] = {0, 1, 255, 256, 257, 300};
        p.memo = randomText(pick(0, 3) ? memoSizes[pick(0, 5)] : size_t(pick(0, 300)));
        p.blob = pick(0, 2) ? randomText(size_t(pick(0, 1200))) : std::string();
        return p;
    }

    void load(Table& t, const P& p) {
        t.setPerson(p.num, "", p.code, 0, p.date);
        std::memcpy(&t.record[4], p.name.data(), 20);
        std::memset(t.memo(0), ' ', 300);
        std::memcpy(t.memo(0), p.memo.data(), p.memo.size());
        t.err(TWL_SetBlobProperty, {Table::w(2), Table::t("SIZE"), Table::t("0")});
        if (!p.blob.empty()) {
            ASSERT_EQ(
                t.err(TWL_WriteBlobSlice, {Table::w(2), Table::l(0),
                                           Table::l(int32_t(p.blob.size()) - 1), Table::t(p.blob)}),
                0);
        }
    }

    void expectRecord(Table& t, uint32_t recno, const char* where) {
        const P& p = rows_.at(recno);
        EXPECT_EQ(t.getLong(0), p.num) << where;
        EXPECT_EQ(t.getText(4, 20), p.name) << where;
        EXPECT_EQ(t.getLong(34), p.date) << where;
        std::string memo(reinterpret_cast<char*>(t.memo(0)), 300);
        std::string want = p.memo;
        want.resize(300, ' ');
        EXPECT_EQ(memo, want) << where;
        EXPECT_EQ(t.op(TWL_BlobSize, {Table::w(2)}).value, int32_t(p.blob.size())) << where;
        if (!p.blob.empty()) {
            EXPECT_EQ(t.op(TWL_ReadBlobSlice, {Table::w(2), Table::l(0), Table::l(100000)}).text,
                      p.blob)
                << where;
        }
    }

    bool wouldDuplicate(const P& p, uint32_t except) {
        for (const auto& [r, q] : rows_) {
            if (r == except) continue;
            if (q.num == p.num || (p.code && q.code == p.code)) return true;
        }
        return false;
    }

    uint32_t anyRow() {
        auto it = rows_.begin();
        std::advance(it, pick(0, int(rows_.size()) - 1));
        return it->first;
    }

    void step(Table& t) {
        const int r = pick(0, 99);
        if (r < 35 || rows_.empty()) {
            P p = randomPerson();
            load(t, p);
            const bool dup = wouldDuplicate(p, 0);
            const int e = t.err(TWL_Add);
            ASSERT_EQ(e, dup ? TWL_EDUPKEY : 0) << "Add";
            ++seen_[dup ? 1 : 0];
            if (!dup) {
                const uint32_t recno = uint32_t(t.op(TWL_CurrentRecordNumber).value);
                ASSERT_GT(recno, lastRecno_);
                lastRecno_ = recno;
                rows_[recno] = p;
            }
        } else if (r < 55) {
            const uint32_t recno = anyRow();
            ASSERT_EQ(t.err(TWL_GetByRecordNumber, {Table::l(int32_t(recno))}), 0);
            expectRecord(t, recno, "read before Put");
            P p = rows_[recno];
            switch (pick(0, 3)) {
            case 0:
                p.num = pick(1, 400);
                break;
            case 1:
                p.name = randomPerson().name;
                break;
            case 2:
                p.memo = randomText(size_t(pick(0, 300)));
                p.date = pick(1, 30);
                break;
            case 3:
                p.blob = randomText(size_t(pick(0, 900)));
                p.code = int16_t(pick(0, 300));
                break;
            }
            load(t, p);
            const bool dup = wouldDuplicate(p, recno);
            ASSERT_EQ(t.err(TWL_Put), dup ? TWL_EDUPKEY : 0) << "Put";
            if (!dup) rows_[recno] = p;
            ++seen_[dup ? 1 : 2];
        } else if (r < 65) {
            const uint32_t recno = anyRow();
            ASSERT_EQ(t.err(TWL_GetByRecordNumber, {Table::l(int32_t(recno))}), 0);
            ASSERT_EQ(t.err(TWL_Delete), 0);
            rows_.erase(recno);
            ++seen_[3];
            EXPECT_EQ(t.err(TWL_GetByRecordNumber, {Table::l(int32_t(recno))}), TWL_ENOTFOUNDREC);
        } else if (r < 80) {
            const int32_t num = pick(1, 400);
            t.setPerson(num, "");
            uint32_t want = 0;
            for (const auto& [rn, q] : rows_)
                if (q.num == num) want = rn;
            const int e = t.err(TWL_GetByKey, {Table::k(t.key(0))});
            ASSERT_EQ(e, want ? 0 : TWL_ENOTFOUNDREC) << "GetByKey " << num;
            if (want) {
                expectRecord(t, want, "GetByKey");
                ++seen_[4];
            }
        } else {
            // A walk in NUM order from a value, forwards or backwards.
            std::map<int32_t, uint32_t> byNum;
            for (const auto& [rn, q] : rows_)
                byNum[q.num] = rn;
            const int32_t from = pick(0, 401);
            t.setPerson(from, "");
            ASSERT_EQ(t.err(TWL_SetKeyValue, {Table::k(t.key(0))}), 0);
            const bool forward = pick(0, 1);
            auto it = forward ? byNum.lower_bound(from) : byNum.upper_bound(from);
            for (int n = 0; n < 6; ++n) {
                const int e = t.err(forward ? TWL_Next : TWL_Previous);
                if (forward) {
                    if (it == byNum.end()) {
                        ASSERT_EQ(e, TWL_ENORECORD);
                        break;
                    }
                    ASSERT_EQ(e, 0);
                    EXPECT_EQ(t.getLong(0), it->first);
                    ++it;
                } else {
                    if (it == byNum.begin()) {
                        ASSERT_EQ(e, TWL_ENORECORD);
                        break;
                    }
                    --it;
                    ASSERT_EQ(e, 0);
                    EXPECT_EQ(t.getLong(0), it->first);
                }
            }
        }
    }

    void scanNames(Table& t) {
        std::vector<std::pair<std::string, uint32_t>> want;
        for (const auto& [rn, q] : rows_) {
            std::string u = q.name;
            for (char& c : u)
                c = char(std::toupper(uint8_t(c)));
            want.push_back({u, rn});
        }
        std::sort(want.begin(), want.end());
        std::vector<uint32_t> got, wantRecs;
        for (auto& w : want)
            wantRecs.push_back(w.second);
        ASSERT_EQ(t.err(TWL_SetKeyStart, {Table::k(t.key(1))}), 0);
        while (t.err(TWL_Next) == 0)
            got.push_back(uint32_t(t.op(TWL_CurrentRecordNumber).value));
        EXPECT_EQ(got, wantRecs);
        got.clear();
        ASSERT_EQ(t.err(TWL_SetKeyStart, {Table::k(t.key(2))}), 0);
        int32_t lastDate = INT32_MAX;
        while (t.err(TWL_Next) == 0) {
            EXPECT_LE(t.getLong(34), lastDate);
            lastDate = t.getLong(34);
            got.push_back(1);
        }
        EXPECT_EQ(got.size(), rows_.size());
    }

    void check(const std::string& path) {
        std::string full;
        ASSERT_TRUE(twl::fullPathOf(path, &full).ok());
        twl::OpenOptions opt;
        opt.write = false;
        twl::EngineFile* f = nullptr;
        ASSERT_TRUE(twl::EngineFile::open(full, opt, &f).ok());
        const twl::TableCheckReport r = twl::checkTables(*f);
        f->release();
        EXPECT_TRUE(r.file.ok()) << r.file.text();
        for (const std::string& fault : r.faults)
            ADD_FAILURE() << fault;
        ASSERT_EQ(r.tables.size(), 1u);
        EXPECT_EQ(r.tables[0].records, rows_.size());
    }

    std::mt19937 rng_;
    std::map<uint32_t, P> rows_;
    uint32_t lastRecno_ = 0;
    int seen_[5] = {}; // adds, refused duplicates, puts, deletes, reads found
};

TEST(TableModel, MixedOperationsAgreeWithTheModel) {
    const std::string path = testPath("model");
    auto t = peopleTable(path);
    ASSERT_EQ(t->err(TWL_Create), 0);
    // TWL_MODEL_SEED / TWL_MODEL_OPS give a longer soak by hand.
    const char* seed = std::getenv("TWL_MODEL_SEED");
    const char* ops = std::getenv("TWL_MODEL_OPS");
    Model m(seed ? uint32_t(std::strtoul(seed, nullptr, 10)) : 20261231u);
    m.run(*t, path, 8, ops ? std::atoi(ops) : 600);
}

} // namespace
