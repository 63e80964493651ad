// The client list's page over the real file: movements read each record
// once, agree with the key order whatever else used the file in between, and
// leave the memos to the form that reads the record again.
#include "masterdata_fixture.h"

#include "runtime/browse/fileview.h"
#include "runtime/browse/page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

using namespace mdtest;

namespace {

class ListView : public DataTest {
protected:
    static std::vector<std::string> columns() {
        return {std::string(rt::clip(rt::view(CLI.CLIENT)))};
    }
    browse::FileView view{
        CLIENT, CLI_t::CLIENT_KEY, {offsetof(CLI_t, CLIENT), sizeof CLI.CLIENT, true}, &columns};

    // Clients "C000" ..; returned in key order.
    std::vector<std::string> fill(int n) {
        std::vector<std::string> names;
        for (int i = n - 1; i >= 0; --i) {
            char buf[16]; // room for any int: g++ -O0 cannot see that i < 1000
            std::snprintf(buf, sizeof buf, "C%03d", i);
            client(buf);
            names.emplace_back(buf);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::string> shown(const browse::Page& p) {
        std::vector<std::string> out;
        for (const auto& e : p.entries())
            out.push_back(e.columns.at(0));
        return out;
    }
    static std::vector<std::string> slice(const std::vector<std::string>& v, size_t from,
                                          size_t n) {
        return {v.begin() + long(from), v.begin() + long(std::min(v.size(), from + n))};
    }
    // Another user of the same file block moves it elsewhere in key order.
    static void moveElsewhere(const char* name) {
        ri::clearBuffer(CLIENT);
        rt::assign(CLI.CLIENT, name);
        rt::SetKeyValue(CLIENT, CLI_t::CLIENT_KEY);
        rt::Next(CLIENT);
        ASSERT_EQ(rt::errorCode(), 0);
    }
    // Or reads one record by its key (a form).
    static void readElsewhere(const char* name) {
        ri::clearBuffer(CLIENT);
        rt::assign(CLI.CLIENT, name);
        rt::GetByKey(CLIENT, CLI_t::CLIENT_KEY);
        ASSERT_EQ(rt::errorCode(), 0);
    }
};

} // namespace

TEST_F(ListView, PagingReadsEachRecordOnceInKeyOrder) {
    const auto names = fill(23);
    browse::Page page(view, {5});
    ASSERT_EQ(page.openView(), 0);
    ASSERT_EQ(page.top(), 0);
    EXPECT_EQ(shown(page), slice(names, 0, 5));
    for (size_t first = 5; first < 20; first += 5) {
        const long before = view.reads();
        ASSERT_EQ(page.pageDown(), 0);
        EXPECT_EQ(shown(page), slice(names, first, 5));
        EXPECT_EQ(view.reads() - before, 5) << "from " << first; // no second read of the last row
    }
    // Back the way it came, line by line and by pages.
    long before = view.reads();
    ASSERT_EQ(page.lineDown(), 0); // the selected row moves within the page
    ASSERT_EQ(page.pageUp(), 0);
    EXPECT_EQ(shown(page), slice(names, 10, 5));
    ASSERT_EQ(page.pageUp(), 0);
    EXPECT_EQ(shown(page), slice(names, 5, 5));
    EXPECT_EQ(view.reads() - before, 11); // turning round reads the edge row once more
    before = view.reads();
    ASSERT_EQ(page.lineUp(), 0); // back to row 1
    ASSERT_EQ(page.lineUp(), 0); // the page scrolls by one
    EXPECT_EQ(shown(page), slice(names, 4, 5));
    EXPECT_EQ(view.reads() - before, 1);
}

TEST_F(ListView, AnotherUseOfTheFileBetweenMovesIsNoticed) {
    const auto names = fill(20);
    browse::Page page(view, {4});
    ASSERT_EQ(page.openView(), 0);
    ASSERT_EQ(page.top(), 0);
    moveElsewhere("C015");
    ASSERT_EQ(page.pageDown(), 0);
    EXPECT_EQ(shown(page), slice(names, 4, 4));
    moveElsewhere("C011");
    ASSERT_EQ(page.pageUp(), 0);
    EXPECT_EQ(shown(page), slice(names, 0, 4));
    ASSERT_EQ(page.pageDown(), 0);
    // The page's last row is deleted through the same file block meanwhile.
    readElsewhere("C007");
    rt::Delete(CLIENT);
    ASSERT_EQ(rt::errorCode(), 0);
    ASSERT_EQ(page.pageDown(), 0);
    EXPECT_EQ(shown(page), (std::vector<std::string>{"C008", "C009", "C010", "C011"}));
}

TEST_F(ListView, RowsLeaveTheMemosToTheFormsReadAgain) {
    for (const char* name : {"Ann", "Bob", "Cy"}) {
        ri::clearBuffer(CLIENT);
        ri::clearMemos(CLIENT);
        rt::assign(CLI.CLIENT, name);
        rt::assign(memoText(CLI.NOTES), std::string("notes of ") + name);
        added(CLIENT);
    }
    browse::Page page(view, {5});
    ASSERT_EQ(page.openView(), 0);
    ASSERT_EQ(page.top(), 0); // reads past the last client: the file's end ends the page
    ASSERT_EQ(page.size(), 3);
    rt::assign(memoText(CLI.NOTES), "");
    ASSERT_EQ(view.reread(page.entries()[1].position), 0);
    const auto notes = memoText(CLI.NOTES);
    EXPECT_EQ(rt::clip({notes.data(), notes.size()}), "notes of Bob");
    // The same for a program's own read after a read that found nothing.
    readElsewhere("Cy");
    rt::NoMemo(CLIENT);
    rt::Next(CLIENT);
    EXPECT_EQ(rt::errorCode(), TWL_ENORECORD);
    rt::assign(memoText(CLI.NOTES), "");
    readElsewhere("Ann");
    EXPECT_EQ(rt::clip({notes.data(), notes.size()}), "notes of Ann");
}
