// Recovery of an interrupted commit from what is on the disk: a pending area
// that does not hold what every commit writes into it is refused, not rolled.
#include "file/format.h"
#include "file_support.h"

#include <cstring>

namespace twl::test {
namespace {

std::string key(int i) {
    return "r" + std::to_string(1000 + i);
}

FileHeader headerOf(const Bytes& b) {
    FileHeader h;
    EXPECT_TRUE(decodeHeader(b.data(), &h));
    return h;
}

void putHeader(Bytes& b, const FileHeader& h) {
    encodeHeader(h, b.data());
}

// A committed file of 200 entries and a change of it cut off right after its
// commit point: the header at 0 names the pending area, nothing is home yet.
Bytes interruptedPastCommitPoint() {
    auto store = MemStore::make();
    EngineFile* f = openMem(store);
    for (int i = 0; i < 200; ++i)
        btreeInsert(*f, bs(key(i)), bs(std::string(size_t(50 + i % 90), 'a')));
    EXPECT_TRUE(f->release().ok());
    store->settle();
    const Bytes committed = store->bytes;
    for (int n = 1; n < 100; ++n) {
        store->bytes = committed;
        store->settle();
        f = openMem(store);
        for (int i = 0; i < 200; i += 2)
            btreeErase(*f, bs(key(i)));
        for (int i = 200; i < 260; ++i)
            btreeInsert(*f, bs(key(i)), bs(std::string(70, 'b')));
        store->resetFaults();
        store->stopAtWrite = n;
        f->commit();
        delete f; // killed
        store->resetFaults();
        if (headerOf(store->bytes).pending()) return store->bytes;
    }
    ADD_FAILURE() << "no commit point reached";
    return {};
}

Status openBytes(const Bytes& b, EngineFile** f) {
    auto store = MemStore::make();
    store->bytes = b;
    store->settle();
    installThrowingHost();
    return EngineFile::open(store->open(), OpenOptions{}, f);
}

} // namespace

TEST(FileRecovery, DamagedPendingAreaIsRefusedAndLeftAsItIs) {
    const Bytes base = interruptedPastCommitPoint();
    ASSERT_FALSE(base.empty());
    const FileHeader h0 = headerOf(base);
    // Where the header image lies: the last image of the area.
    uint32_t headerImage = 0;
    for (uint32_t pos = h0.pendingStart; pos < h0.pendingEnd;) {
        const uint32_t home = getLe32(&base[pos]);
        if (home == 0) headerImage = pos;
        pos += (getLe16(&base[pos + 4]) + kUnit - 1) / kUnit * kUnit;
    }
    ASSERT_GT(headerImage, 0u);

    // As it is, the open finishes the commit.
    {
        EngineFile* f = nullptr;
        ASSERT_TRUE(openBytes(base, &f).ok());
        EXPECT_FALSE(btreeGet(*f, bs(key(0)), nullptr));
        EXPECT_TRUE(btreeGet(*f, bs(key(259)), nullptr));
        EXPECT_TRUE(checkFile(*f).ok());
        f->release();
    }
    struct Case {
        const char* what;
        uint32_t start, end;
    };
    const uint64_t committedEnd = h0.committedEnd();
    for (const Case c : {
             Case{"no header image", h0.pendingStart, headerImage},
             Case{"area past the end of the file", h0.pendingStart, uint32_t(base.size() + kUnit)},
             Case{"area over the committed tree", uint32_t(committedEnd - kUnit), h0.pendingEnd},
             Case{"area that ends before it starts", h0.pendingEnd, h0.pendingStart},
         }) {
        Bytes b = base;
        FileHeader h = h0;
        h.pendingStart = c.start;
        h.pendingEnd = c.end;
        putHeader(b, h);
        auto store = MemStore::make();
        store->bytes = b;
        store->settle();
        EngineFile* f = nullptr;
        EXPECT_EQ(EngineFile::open(store->open(), OpenOptions{}, &f).code, TWL_ENOTTWL) << c.what;
        EXPECT_EQ(f, nullptr) << c.what;
        EXPECT_TRUE(store->bytes == b) << c.what << ": the file was changed";
    }
}

} // namespace twl::test
