// Key builds on a file every station keeps open for read/write, deny none:
// the build is the file's writer from its start to its end, across its
// intermediate commits, so that two stations that build at once never write
// the file together.
#include "file/engine_file.h"
#include "records/storefile.h"
#include "sharing/regions.h"
#include "station.h"
#include "table_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace twltest;

namespace {

// 2000-byte key values: a few hundred records dirty more than the 40 pages
// after which a build commits.
std::unique_ptr<Table> wideTable(const std::string& path) {
    Stream s;
    s.field(0, "B:ID", TWL_T_LONG).text(4, "B:LONG", TWL_T_STRING, 2000).end();
    return std::make_unique<Table>(
        path, 2004, s,
        std::vector<KeySpec>{{"B:LONG_KEY", TWL_KEY_DUPLICATES, 0, {2}}, {"B:ID_KEY", 0, 0, {1}}});
}

// The number of records that went in (an Append refused with 32 is left out).
int appendWide(Table& t, int from, int n) {
    int added = 0;
    for (int i = from; i < from + n; ++i) {
        t.setLong(0, i);
        t.setText(4, 2000, std::string(1990, 'k') + std::to_string(i * 7919 % 1000));
        const int e = t.err(TWL_Append);
        if (e == 0)
            ++added;
        else if (e != TWL_ELOCKED)
            return -1000;
    }
    return added;
}

// Writes through to the file and counts those made while this open does not
// hold the writer region (a second descriptor looks at it: a reader slot of
// ours does not conflict with a shared look, the writer region does).
class WriterWatch final : public twl::Io {
public:
    WriterWatch(std::unique_ptr<twl::Io> inner, const std::string& path, int* unlocked)
        : inner_(std::move(inner)), probe_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)),
          unlocked_(unlocked) {}
    ~WriterWatch() override { ::close(probe_); }
    bool read(uint64_t pos, void* buf, size_t n, size_t* got) override {
        return inner_->read(pos, buf, n, got);
    }
    int write(uint64_t pos, const void* buf, size_t n) override {
        look();
        return inner_->write(pos, buf, n);
    }
    int writev(uint64_t pos, const twl::IoSlice* parts, size_t count) override {
        look();
        return inner_->writev(pos, parts, count);
    }
    int flush() override { return inner_->flush(); }
    bool size(uint64_t* out) override { return inner_->size(out); }
    int truncate(uint64_t size) override { return inner_->truncate(size); }
    int lock(uint64_t start, uint64_t len, twl::LockMode mode) override {
        return inner_->lock(start, len, mode);
    }
    int testLock(uint64_t start, uint64_t len, twl::LockMode mode) override {
        return inner_->testLock(start, len, mode);
    }
    twl::FileIdentity identity() const override { return inner_->identity(); }
    const std::string& name() const override { return inner_->name(); }

private:
    void look() {
        using namespace twl::share;
        if (ofdTest(probe_, kLockBase + 700, 1, RegionMode::Shared) != EAGAIN) ++*unlocked_;
    }
    std::unique_ptr<twl::Io> inner_;
    int probe_;
    int* unlocked_;
};

} // namespace

TEST(ShareBuild, BuildAllKeysWritesOnlyAsTheWriter) {
    const std::string path = testPath("buildlock");
    auto t = wideTable(path);
    ASSERT_EQ(t->err(TWL_Create), 0);
    int unlocked = 0;
    twl::setFileOpener([&](const std::string& p, const twl::OpenOptions& o, twl::EngineFile** out) {
        std::unique_ptr<twl::Io> io;
        twl::PosixOpen how;
        how.write = o.write;
        if (const int e = twl::openPosixIo(p, how, &io)) return twl::statusFromErrno(e);
        return twl::EngineFile::open(std::make_unique<WriterWatch>(std::move(io), p, &unlocked), o,
                                     out);
    });
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    ASSERT_EQ(appendWide(*t, 1, 400), 400);
    EXPECT_EQ(unlocked, 0);
    ASSERT_EQ(t->err(TWL_BuildAllKeys), 0);
    EXPECT_EQ(unlocked, 0) << "writes of the build made without the writer's lock";
    EXPECT_EQ(t->op(TWL_KeyEntryCount, {Table::k(t->key(0))}).value, 400);
    ASSERT_EQ(t->err(TWL_Close), 0);
    twl::setFileOpener(nullptr);
    checkTablesClean(path);
}

// Two stations append to the table and rebuild its keys at the same time.
// Each build either runs whole as the writer or is refused with 32; the file
// checks clean and a last build completes every key.
TEST(ShareBuild, TwoStationsAppendAndBuildAtOnce) {
    const std::string path = testPath("buildtwo");
    wideTable(path)->err(TWL_Create);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    auto station = [&](int from) {
        return std::make_unique<Station>([path, from, in = go[0]]() -> Station::Step {
            auto t = std::shared_ptr<Table>(wideTable(path));
            return [t, from, in](char c) {
                // Both open first: Open refuses a table whose keys an Append left incomplete.
                if (c == 'o') return t->err(TWL_Open, {Table::w(0x42)});
                if (read(in, &c, 1) != 1) return -1;
                const int appended = appendWide(*t, from, 400);
                const int built = t->err(TWL_BuildAllKeys);
                t->err(TWL_Close);
                return appended * 100 + built;
            };
        });
    };
    auto a = station(1), b = station(100001);
    ASSERT_EQ(a->ask('o'), 0);
    ASSERT_EQ(b->ask('o'), 0);
    a->send('r');
    b->send('r');
    ASSERT_EQ(write(go[1], "ab", 2), 2);
    const int ra = a->answer(), rb = b->answer();
    close(go[0]);
    close(go[1]);
    for (int r : {ra, rb}) {
        EXPECT_GE(r, 0) << r;
        EXPECT_TRUE(r % 100 == 0 || r % 100 == TWL_ELOCKED) << r;
    }
    const int appended = ra / 100 + rb / 100;
    checkTablesClean(path);
    auto t = wideTable(path);
    ASSERT_EQ(t->err(TWL_BuildAllKeys), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    EXPECT_EQ(t->op(TWL_RecordCount).value, appended);
    EXPECT_EQ(t->op(TWL_KeyEntryCount, {Table::k(t->key(0))}).value, appended);
    EXPECT_EQ(t->op(TWL_KeyEntryCount, {Table::k(t->key(1))}).value, appended);
    ASSERT_EQ(t->err(TWL_Close), 0);
    checkTablesClean(path);
}
