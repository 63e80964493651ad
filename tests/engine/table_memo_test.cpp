// Text memos and blobs: stored in 256-byte chunks, read back whole, rewritten
// chunk by chunk.
#include "keys/keys.h"
#include "records/names.h"
#include "records/store.h"
#include "sharing/access.h"
#include "sharing/regions.h"
#include "table_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace twltest;

namespace {

std::unique_ptr<Table> memoTable(const std::string& path, uint8_t attrs = TWL_ATTR_CREATE) {
    Stream s;
    s.field(0, "M:ID", TWL_T_LONG).text(4, "M:NAME", TWL_T_STRING, 8).end();
    return std::make_unique<Table>(
        path, 12, s, std::vector<KeySpec>{{"M:ID_KEY", 0, 0, {1}}},
        std::vector<MemoSpec>{{"M:TEXT", 64000, 0}, {"M:BLOB", 64000, TWL_MEMO_BLOB}}, attrs);
}

std::string pattern(size_t n) {
    std::string s(n, ' ');
    for (size_t i = 0; i < n; ++i)
        s[i] = char('a' + (i * 7 + i / 13) % 26);
    return s;
}

// The sizes of the stored chunks of memo `memo` of record `recno`.
std::vector<size_t> chunkSizes(const std::string& path, uint32_t recno, int memo) {
    std::string full;
    EXPECT_TRUE(twl::fullPathOf(path, &full).ok());
    twl::StoreFile* f = nullptr;
    EXPECT_TRUE(twl::openStoreFile(full, 0x42, "", &f).ok());
    std::vector<size_t> out;
    const std::string prefix =
        twl::kindPrefix(1, twl::TR_MEMO) + twl::recNoBytes(recno) + char(memo);
    std::string at = prefix;
    twl::Entry e;
    while (f->next(at, &e) && e.key().substr(0, prefix.size()) == prefix) {
        at = std::string(e.key());
        out.push_back(e.data().size());
    }
    f->commit();
    twl::releaseStoreFile(f);
    return out;
}

class MemoSizes : public testing::TestWithParam<size_t> {};

TEST_P(MemoSizes, TextAndBlobReadBackWhole) {
    const size_t n = GetParam();
    const std::string path = testPath("memo");
    auto t = memoTable(path);
    ASSERT_EQ(t->err(TWL_Create), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    const std::string text = pattern(n);
    t->setLong(0, 1);
    std::memcpy(t->memo(0), text.data(), n);
    ASSERT_EQ(t->err(TWL_WriteBlobSlice,
                     {Table::w(2), Table::l(0), Table::l(int32_t(n) - 1), Table::t(text)}),
              0);
    ASSERT_EQ(t->err(TWL_Add), 0);
    const int32_t recno = t->op(TWL_CurrentRecordNumber).value;
    std::vector<size_t> want;
    for (size_t at = 0; at < n; at += 256)
        want.push_back(std::min<size_t>(256, n - at));
    EXPECT_EQ(chunkSizes(path, uint32_t(recno), 0), want);
    if (!want.empty()) want[0] += 4; // the blob's length comes first
    EXPECT_EQ(chunkSizes(path, uint32_t(recno), 1), want);
    ASSERT_EQ(t->err(TWL_Close), 0);

    auto u = memoTable(path);
    ASSERT_EQ(u->err(TWL_Open, {Table::w(0x42)}), 0);
    std::memset(u->memo(0), 'x', 64000);
    ASSERT_EQ(u->err(TWL_GetByRecordNumber, {Table::l(recno)}), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(u->memo(0)), n), text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(u->memo(0)) + n, 64000 - n),
              std::string(64000 - n, ' '));
    EXPECT_EQ(u->op(TWL_BlobSize, {Table::w(2)}).value, int32_t(n));
    const CallResult slice = u->op(TWL_ReadBlobSlice, {Table::w(2), Table::l(0), Table::l(70000)});
    EXPECT_EQ(slice.text, text);
    EXPECT_EQ(u->op(TWL_GetBlobProperty, {Table::w(2), Table::t("size")}).text, std::to_string(n));
}

INSTANTIATE_TEST_SUITE_P(Table, MemoSizes, testing::Values(0, 1, 255, 256, 257, 64000));

TEST(TableMemo, ShorteningKeepsTheLeadingChunksAndDropsTheRest) {
    const std::string path = testPath("shorten");
    auto t = memoTable(path);
    ASSERT_EQ(t->err(TWL_Create), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    const std::string text = pattern(600);
    t->setLong(0, 1);
    std::memcpy(t->memo(0), text.data(), 600);
    ASSERT_EQ(t->err(TWL_Add), 0);
    const int32_t recno = t->op(TWL_CurrentRecordNumber).value;
    EXPECT_EQ(chunkSizes(path, uint32_t(recno), 0), (std::vector<size_t>{256, 256, 88}));
    std::memset(t->memo(0) + 300, ' ', 300);
    ASSERT_EQ(t->err(TWL_Put), 0);
    EXPECT_EQ(chunkSizes(path, uint32_t(recno), 0), (std::vector<size_t>{256, 44}));
    ASSERT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(recno)}), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t->memo(0)), 300), text.substr(0, 300));
}

TEST(TableMemo, BlanksOnlyHaveNoChunkAndNoMemoReadKeepsThemOnPut) {
    const std::string path = testPath("blank");
    auto t = memoTable(path);
    ASSERT_EQ(t->err(TWL_Create), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    t->setLong(0, 1);
    ASSERT_EQ(t->err(TWL_Add), 0);
    const int32_t recno = t->op(TWL_CurrentRecordNumber).value;
    EXPECT_TRUE(chunkSizes(path, uint32_t(recno), 0).empty());
    std::memcpy(t->memo(0), "kept", 4);
    ASSERT_EQ(t->err(TWL_Put), 0);
    std::memset(t->memo(0), ' ', 4);
    ASSERT_EQ(t->err(TWL_NoMemo), 0);
    ASSERT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(recno)}), 0);
    t->setText(4, 8, "changed");
    ASSERT_EQ(t->err(TWL_Put), 0); // memos were not read: not rewritten
    ASSERT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(recno)}), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t->memo(0)), 4), "kept");
    EXPECT_EQ(t->getText(4, 8), "changed ");
}

TEST(TableMemo, NoMemoEndsWithAReadRefusedBeforeItRan) {
    const std::string path = testPath("refused");
    auto t = memoTable(path);
    ASSERT_EQ(t->err(TWL_Create), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    t->setLong(0, 1);
    std::memcpy(t->memo(0), "kept", 4);
    ASSERT_EQ(t->err(TWL_Add), 0);
    const int32_t recno = t->op(TWL_CurrentRecordNumber).value;
    // Another station writes for longer than a read waits: the read fails at its access lock.
    std::string full;
    ASSERT_TRUE(twl::fullPathOf(path, &full).ok());
    const int fd = ::open(full.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    using twl::share::RegionMode;
    ASSERT_EQ(twl::share::ofdLock(fd, twl::share::kWriterStart, twl::share::kWriterLen,
                                  RegionMode::Exclusive),
              0);
    const auto wait = twl::share::accessWait();
    twl::share::setAccessWait(std::chrono::milliseconds(20));
    ASSERT_EQ(t->err(TWL_NoMemo), 0);
    EXPECT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(recno)}), twl::share::kLockBusy);
    twl::share::setAccessWait(wait);
    ::close(fd);
    // The next read, a form's, gets the memos.
    std::memset(t->memo(0), ' ', 4);
    ASSERT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(recno)}), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t->memo(0)), 4), "kept");
}

TEST(TableMemo, OemTablesStoreOemTextAndReadAnsiBack) {
    const std::string path = testPath("oem");
    auto t = memoTable(path, TWL_ATTR_CREATE | TWL_ATTR_OEM);
    ASSERT_EQ(t->err(TWL_Create), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    t->setLong(0, 1);
    t->setText(4, 8, "M\xFCller"); // ANSI u-umlaut
    std::memcpy(t->memo(0), "\xE9t\xE9", 3);
    ASSERT_EQ(t->err(TWL_Add), 0);
    const int32_t recno = t->op(TWL_CurrentRecordNumber).value;
    t->setText(4, 8, "");
    ASSERT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(recno)}), 0);
    EXPECT_EQ(t->getText(4, 8), "M\xFCller  ");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t->memo(0)), 3), "\xE9t\xE9");
    // Delete finds the key entries it must remove from the converted bytes.
    ASSERT_EQ(t->err(TWL_Delete), 0);
    EXPECT_EQ(t->op(TWL_KeyEntryCount, {Table::k(t->key(0))}).value, 0);
}

TEST(TableMemo, BlobSlicesAndProperties) {
    auto t = memoTable(testPath("slices"));
    ASSERT_EQ(t->err(TWL_Create), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    ASSERT_EQ(
        t->err(TWL_WriteBlobSlice, {Table::w(2), Table::l(4), Table::l(7), Table::t("abcdefgh")}),
        0);
    EXPECT_EQ(t->op(TWL_BlobSize, {Table::w(2)}).value, 8);
    EXPECT_EQ(t->op(TWL_ReadBlobSlice, {Table::w(2), Table::l(3), Table::l(5)}).text,
              std::string("\0ab", 3));
    EXPECT_EQ(t->op(TWL_ReadBlobSlice, {Table::w(2), Table::l(9), Table::l(12)}).text, "");
    ASSERT_EQ(t->err(TWL_SetBlobProperty, {Table::w(2), Table::t("SIZE"), Table::t("5")}), 0);
    EXPECT_EQ(t->op(TWL_BlobSize, {Table::w(2)}).value, 5);
    const std::string handle = t->op(TWL_GetBlobProperty, {Table::w(2), Table::t("HANDLE")}).text;
    ASSERT_EQ(t->err(TWL_SetBlobProperty, {Table::w(2), Table::t("HANDLE"), Table::t("0")}), 0);
    EXPECT_EQ(t->op(TWL_BlobSize, {Table::w(2)}).value, 0);
    ASSERT_EQ(t->err(TWL_SetBlobProperty, {Table::w(2), Table::t("HANDLE"), Table::t(handle)}), 0);
    EXPECT_EQ(t->op(TWL_BlobSize, {Table::w(2)}).value, 5);
    EXPECT_EQ(t->op(TWL_GetBlobProperty, {Table::w(2), Table::t("colour")}).text, "0");
    EXPECT_EQ(t->err(TWL_BlobSize, {Table::w(1)}), TWL_EUNSUPPORTED); // a text memo
}

} // namespace

namespace {

// A text memo of size 0 has no buffer: refused where it is declared (a blob
// of declared size 0 is fine, it grows as written).
TEST(TableMemo, ATextMemoOfSizeZeroIsRefusedAtCreate) {
    Stream s;
    s.field(0, "Z:ID", TWL_T_LONG).end();
    Table text(testPath("memo0"), 4, s, {}, {{"Z:TEXT", 0, 0}});
    EXPECT_EQ(text.err(TWL_Create), TWL_EBADDEF);
    Table blob(testPath("memo0"), 4, s, {}, {{"Z:BLOB", 0, TWL_MEMO_BLOB}});
    ASSERT_EQ(blob.err(TWL_Create), 0);
    ASSERT_EQ(blob.err(TWL_Open, {Table::w(0x42)}), 0);
    ASSERT_EQ(blob.err(TWL_Add), 0);
    ASSERT_EQ(blob.err(TWL_SetFileStart), 0);
    EXPECT_EQ(blob.err(TWL_Next), 0);
}

} // namespace
