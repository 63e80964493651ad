// The write side at full speed: word-at-a-time run finding and prefix
// sharing against the byte-by-byte rules, and vectored writes of POSIX files.
#include "file_support.h"

#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace twl::test {
namespace {

// The run-length rule walked byte by byte over maximal runs of equal bytes.
Bytes rleByBytes(ByteSpan d) {
    Bytes out;
    auto varint = [&](size_t v) {
        while (v >= 0x80) {
            out.push_back(uint8_t(v | 0x80));
            v >>= 7;
        }
        out.push_back(uint8_t(v));
    };
    size_t lit = 0, i = 0;
    bool any = false;
    while (i < d.size()) {
        size_t j = i + 1;
        while (j < d.size() && d[j] == d[i])
            ++j;
        if (j - i >= 4) {
            any = true;
            varint(i - lit + 1);
            out.insert(out.end(), d.begin() + lit, d.begin() + i + 1);
            varint(j - i - 1);
            lit = j;
        }
        i = j;
    }
    if (!any) return {};
    varint(d.size() - lit);
    out.insert(out.end(), d.begin() + lit, d.end());
    return out;
}

// Random bytes from a small alphabet with runs of 1..20 (long ones now and
// then), so that runs start and end at every offset within a word.
Bytes runsOf(std::mt19937& rng, size_t n) {
    Bytes b;
    while (b.size() < n) {
        const uint8_t v = uint8_t(rng() % 3);
        size_t len = 1 + rng() % 6;
        if (rng() % 10 == 0) len = 1 + rng() % 300;
        b.insert(b.end(), std::min(len, n - b.size()), v);
    }
    return b;
}

TEST(FileWrite, RunLengthAsTheByteWalk) {
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        const Bytes d = runsOf(rng, rng() % 80 + (round % 10 == 0 ? 15000 : 0));
        const Bytes want = rleByBytes(d);
        ASSERT_EQ(rleCompress(d), want) << "round " << round << " size " << d.size();
        if (!want.empty()) {
            Bytes back;
            ASSERT_TRUE(rleDecompress(want, d.size(), &back));
            ASSERT_EQ(back, d);
        }
    }
}

TEST(FileWrite, SharedPrefixAsTheByteWalk) {
    // Entries with common prefixes of every length around the word size and the 63 limit.
    std::mt19937 rng(11);
    for (int round = 0; round < 500; ++round) {
        std::vector<std::string> raw;
        std::string prev(rng() % 80, 'a');
        for (int i = 0; i < 12; ++i) {
            std::string e = prev.substr(0, rng() % (prev.size() + 1));
            e.append(rng() % 70, char('a' + rng() % 2));
            raw.push_back(e);
            prev = e;
        }
        std::vector<EntryView> es;
        for (const std::string& e : raw)
            es.push_back({bs(e), uint16_t(rng() % (e.size() + 1))});
        Bytes area;
        encodeEntries(es, &area);
        // Walk it back: every entry comes out whole, and each shared count is
        // the longest prefix allowed.
        size_t i = 0;
        Bytes last;
        const bool ok = walkEntries(
            area, uint32_t(es.size()), [&](size_t shared, ByteSpan own, uint16_t keyLen) {
                Bytes whole(last.begin(), last.begin() + shared);
                whole.insert(whole.end(), own.begin(), own.end());
                EXPECT_EQ(str(whole), raw[i]);
                EXPECT_EQ(keyLen, es[i].keyLen);
                if (i > 0) {
                    const size_t lim = std::min<size_t>({63, raw[i].size(), raw[i - 1].size()});
                    size_t want = 0;
                    while (want < lim && raw[i][want] == raw[i - 1][want])
                        ++want;
                    EXPECT_EQ(shared, want);
                }
                last = whole;
                ++i;
            });
        ASSERT_TRUE(ok) << "round " << round;
    }
}

TEST(FileWrite, PosixVectoredWriteLaysPiecesInOrder) {
    char path[] = "/tmp/twl-writev-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::unique_ptr<Io> io;
    ASSERT_EQ(openPosixIo(path, {}, &io), 0);
    // More pieces than one system call takes, empty ones among them.
    std::vector<Bytes> pieces;
    std::vector<IoSlice> slices;
    Bytes want;
    for (int i = 0; i < 2500; ++i) {
        pieces.emplace_back(i % 7 == 0 ? 0 : 64 * (1 + i % 3), uint8_t(i));
        want.insert(want.end(), pieces.back().begin(), pieces.back().end());
    }
    for (const Bytes& p : pieces)
        slices.push_back({p.data(), p.size()});
    ASSERT_EQ(io->writev(512, slices.data(), slices.size()), 0);
    Bytes got(want.size());
    size_t n = 0;
    ASSERT_TRUE(io->read(512, got.data(), got.size(), &n));
    EXPECT_EQ(n, want.size());
    EXPECT_EQ(got, want);
    io.reset();
    std::remove(path);
}

TEST(FileWrite, AGrowingFileGetsZerosAheadThatTheCloseCutsOff) {
    installThrowingHost();
    auto store = MemStore::make();
    EngineFile* f = openMem(store);
    uint64_t lastSize = 0;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 300; ++i)
            btreeInsert(*f, bs("k" + std::to_string(round * 1000 + i)), bs(std::string(90, 'v')));
        ASSERT_TRUE(f->commit().ok());
        // Grown in steps of 64 KiB, at least that far ahead of what is committed.
        EXPECT_GE(store->bytes.size(), f->header().committedEnd() + 64 * 1024) << round;
        EXPECT_EQ(store->bytes.size() % (64 * 1024), 0u) << round;
        EXPECT_GE(store->bytes.size(), lastSize);
        lastSize = store->bytes.size();
        EXPECT_TRUE(checkFile(*f).ok());
    }
    // A killed process leaves the tail; the next open reads the file as it was committed.
    abandon(f);
    f = openMem(store);
    EXPECT_TRUE(checkFile(*f).ok());
    uint64_t size = 0;
    ASSERT_TRUE(f->io().size(&size));
    EXPECT_EQ(size, lastSize);
    const uint64_t end = std::max<uint64_t>(f->header().committedEnd(), f->header().pendingEnd);
    ASSERT_TRUE(f->release().ok());
    EXPECT_EQ(store->bytes.size(), end);
}

TEST(FileWrite, ANearlyFullDiskGetsNoZerosAhead) {
    installThrowingHost();
    auto store = MemStore::make();
    store->room = 4 * 64 * 1024; // a quarter MiB free
    EngineFile* f = openMem(store);
    for (int i = 0; i < 300; ++i)
        btreeInsert(*f, bs("k" + std::to_string(i)), bs(std::string(90, 'v')));
    ASSERT_TRUE(f->commit().ok());
    EXPECT_EQ(store->bytes.size(),
              std::max<uint64_t>(f->header().committedEnd(), f->header().pendingEnd) + 512);
    EXPECT_TRUE(checkFile(*f).ok());
    ASSERT_TRUE(f->release().ok());
}

} // namespace
} // namespace twl::test
