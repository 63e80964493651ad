// The bytes of the format: golden files computed by hand, run-length cases,
// header checks, the cipher, and corrupt images.
#include "file_support.h"

#include <random>

namespace twl::test {
namespace {

// Pins the stored format of engine files down to single bytes. The golden tests build a tree in a
// memory store, release the file so that it is written, and compare the result with an image put
// together by hand from a 512-byte header and pages padded to 256-byte units. Other tests call the
// run coder, the entry encoder, the header codec and the cipher directly, or open prepared bytes.
// The last test damages a valid image at random and then checks, walks and changes whatever still
// opens.
Bytes hexBytes(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v)
        b.push_back(uint8_t(x));
    return b;
}

// Builds the expected header without the engine's encoder, so an error there cannot hide in both
// sides. The pending range is written with equal start and end, so it is empty. The two block
// tables take 60 * 4 = 240 bytes each, at 32 and 272, which fills the header exactly to 512.
Bytes header(uint32_t pending, uint32_t last, uint32_t counter, uint32_t root,
             const std::array<uint32_t, 60>& first, const std::array<uint32_t, 60>& end) {
    Bytes h(512, 0);
    h[4] = 0x00;
    h[5] = 0x02;
    putLe32(&h[6], pending);
    putLe32(&h[10], pending);
    h[14] = 't';
    h[15] = 'A';
    h[16] = 'r';
    h[17] = 'N';
    // The last number is stored high byte first, unlike the fields around it, which go through
    // putLe32.
    h[20] = uint8_t(last >> 24);
    h[21] = uint8_t(last >> 16);
    h[22] = uint8_t(last >> 8);
    h[23] = uint8_t(last);
    putLe32(&h[24], counter);
    putLe32(&h[28], root);
    for (int k = 0; k < 60; ++k) {
        putLe32(&h[32 + 4 * k], first[k]);
        putLe32(&h[272 + 4 * k], end[k]);
    }
    return h;
}

// One page in class 1 at unit 0; every other block empty at unit 1.
void oneUnitBlocks(std::array<uint32_t, 60>* first, std::array<uint32_t, 60>* end) {
    // Class 1 gets first 0 and end 1, so it holds unit 0. Each later class has first equal to end,
    // which makes it empty, and class 0 is empty at 0.
    first->fill(1);
    end->fill(1);
    (*first)[0] = (*end)[0] = 0;
    (*first)[1] = 0;
}

TEST(FileFormat, GoldenSmallFileWithPrefixCompression) {
    auto s = MemStore::make();
    EngineFile* f = openMem(s);
    uint8_t num[4];
    // Two numbers are drawn so that the header must carry 2 as the last number.
    ASSERT_TRUE(f->nextNumber(num).ok());
    ASSERT_TRUE(f->nextNumber(num).ok());
    ASSERT_TRUE(btreeInsert(*f, bs("K1"), bs("abc")));
    // K22 goes in before K2, but the page below lists K2 first, so the test also covers key order.
    ASSERT_TRUE(btreeInsert(*f, bs("K22"), bs("zzzzzzzz")));
    ASSERT_TRUE(btreeInsert(*f, bs("K2"), bs("abc")));
    ASSERT_TRUE(f->release().ok());

    std::array<uint32_t, 60> first, end;
    oneUnitBlocks(&first, &end);
    Bytes want = header(768, 2, 2, 0, first, end);
    // Page at unit 0 (byte 512): 4 entries, plain (the run coding would not save a unit).
    Bytes page = hexBytes({0x00, 0x02, 0x00, 0x00, 0x2F, 0x00, 0x2F, 0x00, 0x36, 0x00,
                           0x04, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00,            // minimum
                           0xC0, 0x05, 0x00, 0x02, 0x00, 'K',  '1',  'a',  'b',  'c', // K1 abc
                           0x01, '2',  'a',  'b',  'c', // K2 abc, shares "K"
                           0xC2, 0x0B, 0x00, 0x03, 0x00, '2',  'z',  'z',  'z',  'z',
                           'z',  'z',  'z',  'z'});
    // The rest of the unit is filled with 0xB0, and the comparison covers these bytes too.
    page.resize(256, 0xB0);
    want.insert(want.end(), page.begin(), page.end());
    ASSERT_EQ(s->bytes.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(s->bytes[i], want[i]) << "byte " << i;
}

TEST(FileFormat, GoldenRunLengthCompressedPage) {
    auto s = MemStore::make();
    EngineFile* f = openMem(s);
    // 13 + 5 + (5 + 1 + 300) = 324 bytes need two units plain, while the 28 coded bytes fit in
    // one.
    ASSERT_TRUE(btreeInsert(*f, bs("R"), bs(std::string(300, 'z'))));
    ASSERT_TRUE(f->release().ok());
    std::array<uint32_t, 60> first, end;
    oneUnitBlocks(&first, &end);
    Bytes want = header(768, 0, 2, 0, first, end);
    // stored 28, uncompressed 324 (2 units plain, 1 unit coded), estimate 324.
    Bytes page =
        hexBytes({0x00, 0x02, 0x00, 0x00, 0x1C, 0x00, 0x44, 0x01, 0x44,
                  0x01, 0x02, 0x00, 0x00, 0x02, 0xC0, 0x00, 0x03, // C0 00, then 00 three more times
                  0x07, 0xC0, 0x2D, 0x01, 0x01, 0x00, 'R',  'z',  // up to the run's first z
                  0xAB, 0x02,                                     // 299 more z
                  0x00});                                         // trailing run: literal 0
    page.resize(256, 0xB0);
    want.insert(want.end(), page.begin(), page.end());
    ASSERT_EQ(s->bytes, want);
}

// Data without runs: adjacent bytes always differ, so pages stay uncoded.
std::string pattern(int i) {
    // With the two-byte key an entry is 4992 bytes (0x1380), which appears below as 0x80, 0x13.
    std::string d(4990, 0);
    for (size_t j = 0; j < d.size(); ++j) d[j] = char(0x20 + (j + size_t(i)) % 90);
    return d;
}

void append(Bytes* b, std::initializer_list<int> v) {
    for (int x : v) b->push_back(uint8_t(x));
}
void append(Bytes* b, const std::string& s) { b->insert(b->end(), s.begin(), s.end()); }

// Four entries of 4992 bytes overflow the root leaf (estimate 20006): the
// root keeps its address and becomes the index page over two leaves. Placing
// (right leaf, left leaf, root, in that order) puts both leaves in class 40
// at units 40 and 80 and the root in class 1 at unit 0.
TEST(FileFormat, GoldenSplitRootWithIndexPage) {
    auto s = MemStore::make();
    EngineFile* f = openMem(s);
    // The estimate reaches 13 + 5 + 4 * (5 + 4992) = 20006 with the fourth entry.
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(btreeInsert(*f, bs("K" + std::to_string(i)), bs(pattern(i))));
    ASSERT_TRUE(f->release().ok());

    std::array<uint32_t, 60> first{}, end{};
    end[1] = 1;
    for (int k = 2; k <= 39; ++k) first[k] = end[k] = 1;
    // Class 40 starts at unit 40 although class 1 ends at 1. Its two pages of 40 units each give
    // the end 120.
    first[40] = 40;
    end[40] = 120;
    for (int k = 41; k <= 59; ++k) first[k] = end[k] = 120;
    Bytes want = header(512 + 120 * 256, 0, 2, 0, first, end);

    // The first four bytes of a page are its own address in the file: 0x200 here, 0x2A00 = 512 +
    // 40 * 256 for the left leaf and 0x5200 for the right one. Byte 12 is 1 in this index page and
    // 0 in the leaves. The children stand before the entries, so the size is 13 + 8 + 5 + 7 = 33
    // (0x21).
    Bytes root = hexBytes({0x00, 0x02, 0x00, 0x00, 0x21, 0x00, 0x21, 0x00, 0x21, 0x00, 0x02, 0x00, 0x01,
                           0x28, 0x00, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, // children 40, 80
                           0xC0, 0x00, 0x00, 0x00, 0x00,                   // "" -> 40
                           0xC0, 0x02, 0x00, 0x02, 0x00, 'K', '3'});       // "K3" -> 80
    root.resize(256, 0xB0);
    want.insert(want.end(), root.begin(), root.end());
    want.resize(512 + 40 * 256, 0); // units 1..39: the gap the placing leaves

    // Stored size is 13 + 5 + 4997 + 4992 = 10007 (0x2717), just over 39 units, hence class 40.
    // The third entry is the minimum, which only the leftmost leaf has.
    Bytes left = hexBytes({0x00, 0x2A, 0x00, 0x00, 0x17, 0x27, 0x17, 0x27, 0x1C, 0x27, 0x03, 0x00, 0x00,
                           0xC0, 0x00, 0x00, 0x00, 0x00});
    append(&left, {0xC0, 0x80, 0x13, 0x02, 0x00, 'K', '1'});
    append(&left, pattern(1));
    append(&left, {0x01, '2'}); // shares the "K"
    append(&left, pattern(2));
    left.resize(40 * 256, 0xB0);
    want.insert(want.end(), left.begin(), left.end());

    Bytes right = hexBytes({0x00, 0x52, 0x00, 0x00, 0x12, 0x27, 0x12, 0x27, 0x17, 0x27, 0x02, 0x00, 0x00});
    // The first entry of a page has nothing before it to share with, so K3 is written whole even
    // though K2 precedes it in the tree.
    append(&right, {0xC0, 0x80, 0x13, 0x02, 0x00, 'K', '3'});
    append(&right, pattern(3));
    append(&right, {0x01, '4'});
    append(&right, pattern(4));
    right.resize(40 * 256, 0xB0);
    want.insert(want.end(), right.begin(), right.end());

    ASSERT_EQ(s->bytes.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(s->bytes[i], want[i]) << "byte " << i;
}

struct RleCase {
    const char* name;
    Bytes in;
    Bytes out; // empty: not coded
};

// Coded data alternates a literal count with its bytes and a repeat count for the last literal
// byte. A run of 4 becomes one literal and 3 repeats: 1 7 7 7 7 2 gives 2,1,7 then 3 then 1,2.
TEST(FileFormat, RunLengthCases) {
    const std::vector<RleCase> cases = {
        {"no run", hexBytes({1, 2, 3, 4, 5}), {}},
        {"run of 3 stays plain", hexBytes({1, 7, 7, 7, 2}), {}},
        {"run of 4", hexBytes({1, 7, 7, 7, 7, 2}), hexBytes({2, 1, 7, 3, 1, 2})},
        {"trailing run ends with literal 0", hexBytes({5, 9, 9, 9, 9, 9}),
         hexBytes({2, 5, 9, 4, 0})},
        {"leading run", hexBytes({9, 9, 9, 9, 1}), hexBytes({1, 9, 3, 1, 1})},
        {"two runs", hexBytes({4, 4, 4, 4, 6, 6, 6, 6}), hexBytes({1, 4, 3, 1, 6, 3, 0})},
    };
    for (const RleCase& c : cases) {
        EXPECT_EQ(rleCompress(c.in), c.out) << c.name;
        // Empty output means the input is kept plain, so there is nothing to decode.
        if (!c.out.empty()) {
            Bytes back;
            ASSERT_TRUE(rleDecompress(c.out, c.in.size(), &back)) << c.name;
            EXPECT_EQ(back, c.in) << c.name;
        }
    }
    // A long run needs a two-byte repeat count.
    Bytes longRun(200, 0x55);
    // One literal leaves 199 repeats. Counts hold seven bits per byte, low bits first, so 199 = 71
    // + 128 is written as 0xC7, 0x01.
    const Bytes z = rleCompress(longRun);
    EXPECT_EQ(z, hexBytes({1, 0x55, 0xC7, 0x01, 0}));
    // Malformed streams are refused, never over-read.
    Bytes out;
    EXPECT_FALSE(rleDecompress(hexBytes({5, 1, 2}), 5, &out));    // literal past the stream
    EXPECT_FALSE(rleDecompress(hexBytes({1, 1, 0x7F}), 5, &out)); // repeat past the size
    EXPECT_FALSE(rleDecompress(hexBytes({0, 3}), 3, &out));       // repeat with no byte
    // Each byte has its continuation bit set, so the count never ends within the stream.
    EXPECT_FALSE(rleDecompress(hexBytes({0x80, 0x80, 0x80, 0x80, 0x80}), 3, &out));
}

TEST(FileFormat, SharedPrefixStopsAt63Bytes) {
    const std::string a = std::string(70, 'p') + "a", b = std::string(70, 'p') + "b";
    std::vector<EntryView> es = {{bs(a), uint16_t(a.size())}, {bs(b), uint16_t(b.size())}};
    Bytes area;
    encodeEntries(es, &area);
    // The first entry takes a 5-byte prefix plus its 71 bytes, so the second starts at 76.
    const size_t second = 5 + a.size();
    EXPECT_EQ(area[second], 63); // same lengths, 63 shared
    // 70 bytes are equal, but the count is capped at 63. One count byte and 71 - 63 = 8 own bytes
    // follow, and the lengths are left out because they match the previous entry's.
    EXPECT_EQ(area.size(), second + 1 + (b.size() - 63));
}

TEST(FileFormat, HeaderChecksAtOpen) {
    // This test opens files directly instead of through openMem, so it has to install the host
    // itself.
    installThrowingHost();
    struct Case {
        const char* name;
        Bytes bytes;
        int code;
    };
    Bytes good(512, 0);
    {
        FileHeader h;
        h.changeCounter = 1;
        encodeHeader(h, good.data());
    }
    Bytes badSig = good;
    // Only the case of one letter changes, so the signature must match exactly.
    badSig[15] = 'a';
    Bytes badBlocks = good;
    putLe32(&badBlocks[32 + 8], 5); // first[2] = 5 > end[2] = 0
    const std::vector<Case> cases = {
        {"empty file is a new file", {}, 0},      {"short file", Bytes(100, 1), TWL_ENOTTWL},
        {"wrong signature", badSig, TWL_ENOTTWL}, {"blocks not ascending", badBlocks, TWL_ENOTTWL},
        {"valid empty header", good, 0},
    };
    for (const Case& c : cases) {
        auto s = MemStore::make();
        s->bytes = c.bytes;
        EngineFile* f = nullptr;
        Status st = EngineFile::open(s->open(), {}, &f);
        EXPECT_EQ(st.code, c.code) << c.name;
        // The file is used and released only when the open produced one.
        if (f) {
            EXPECT_EQ(f->rootAddress(), kNoRoot) << c.name;
            ASSERT_TRUE(f->release().ok());
        }
    }
}

TEST(FileFormat, AllEmptyBlocksEndAt512) {
    FileHeader h;
    EXPECT_EQ(h.committedEnd(), 512u);
    h.first[3] = 0;
    // Units 0 to 5 hold two pages of class 3. Classes after 4 keep their defaults, so the expected
    // end, 512 + 1536 = 2048, cannot come from the last table entry.
    h.end[3] = 6;
    h.first[4] = h.end[4] = 6;
    EXPECT_EQ(h.committedEnd(), 512u + 6 * 256);
}

TEST(FileFormat, CipherRoundTripAndWrongPassword) {
    const std::string pw = "Owner";
    CipherKey k = deriveKey(bs(pw));
    Bytes block(128);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(i * 7);
    Bytes enc = block;
    // Works in place, so the plain block is kept for comparison.
    encipher(k, enc.data(), enc.size());
    EXPECT_NE(enc, block);
    decipher(k, enc.data(), enc.size());
    EXPECT_EQ(enc, block);

    auto s = MemStore::make();
    OpenOptions opt;
    opt.password = pw;
    EngineFile* f = openMem(s, opt);
    ASSERT_TRUE(btreeInsert(*f, bs("secret-key"), bs("secret data")));
    ASSERT_TRUE(f->release().ok());
    const std::string raw(s->bytes.begin(), s->bytes.end());
    // Neither the key, the data nor the header's signature may show in the stored bytes.
    EXPECT_EQ(raw.find("secret"), std::string::npos);
    EXPECT_EQ(raw.find("tArN"), std::string::npos);

    OpenOptions wrong;
    // The right password with one letter added must fail, as must no password at all. Both give
    // the same code as a file with a wrong signature.
    wrong.password = "Ownerx";
    EngineFile* g = nullptr;
    EXPECT_EQ(EngineFile::open(s->open(), wrong, &g).code, TWL_ENOTTWL);
    EXPECT_EQ(EngineFile::open(s->open(), OpenOptions{}, &g).code, TWL_ENOTTWL);
    g = openMem(s, opt);
    Bytes d;
    ASSERT_TRUE(btreeGet(*g, bs("secret-key"), &d));
    EXPECT_EQ(str(d), "secret data");
    EXPECT_TRUE(checkFile(*g).ok());
    ASSERT_TRUE(g->release().ok());
}

// Random damage to committed pages ends in a check fault, an error code or the
// engine's fatal stop: never a crash, hang or sanitizer report.
TEST(FileFormat, CorruptPagesEndInAnErrorOrTheFatalStop) {
    auto base = MemStore::make();
    {
        EngineFile* f = openMem(base);
        for (int i = 0; i < 400; ++i) {
            // 7919 and 1000 have no common factor, so the 400 keys are distinct and arrive in
            // scattered order.
            const std::string k = "key" + std::to_string(i * 7919 % 1000);
            btreeInsert(*f, bs(k), bs(std::string(size_t(i % 50), char('a' + i % 3))));
        }
        ASSERT_TRUE(f->release().ok());
    }
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(7);
    int stops = 0, faults = 0;
    for (int round = 0; round < 300; ++round) {
        auto s = MemStore::make();
        s->bytes = base->bytes;
        const int flips = 1 + int(rng() % 4);
        for (int i = 0; i < flips; ++i) {
            // Pages mostly; every fifth round the header's numbers (root, blocks, pending range).
            const size_t at =
                round % 5 == 0 ? 6 + rng() % 506 : 512 + rng() % (s->bytes.size() - 512);
            // Changed signature bytes would only make the open refuse the file, and the page code
            // would never run.
            if (at >= 14 && at < 18) continue;
            s->bytes[at] = uint8_t(rng());
        }
        EngineFile* f = nullptr;
        // A refused open is an accepted outcome, but it counts neither as a stop nor as a fault.
        if (!EngineFile::open(s->open(), {}, &f).ok()) continue;
        try {
            CheckReport r = checkFile(*f);
            if (!r.ok()) ++faults;
            Cursor c(*f);
            int n = 0;
            // Damaged pages could send the cursor round in circles. The limit is far above the 400
            // entries, so it ends such a walk without cutting a good one short.
            for (bool ok = c.first(); ok && n < 5000; ok = c.next())
                ++n;
            for (int i = 0; i < 50; ++i)
                btreeInsert(*f, bs("new" + std::to_string(i)), bs("v"));
            // The status is ignored because an error code is an allowed result here.
            f->commit();
        } catch (const FatalStop&) {
            ++stops;
        }
        // Deleted rather than released, so the damaged file is not committed again on the way out.
        delete f;
    }
    // Guards against a test that passes because no damage was ever noticed.
    EXPECT_GT(stops + faults, 0);
}

} // namespace
} // namespace twl::test
