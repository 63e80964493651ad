// The page machinery of list windows over an in-memory view.
#include "browse_fake.h"

#include "runtime/browse/page.h"
#include "runtime/browse/search.h"
#include "runtime/browse/thumb.h"

#include <gtest/gtest.h>

using namespace vel::browse;
using browsetest::TableSource;

namespace {

std::vector<std::string> names(int n, const char* prefix = "C") {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%05d", prefix, i);
        v.push_back(buf);
    }
    return v;
}

std::string selectedKey(const Page& p) {
    return p.selectedEntry() ? p.selectedEntry()->key : "";
}

} // namespace

TEST(BrowsePrefixTable, HasTheHundredEntries) {
    const auto& t = prefixTable();
    EXPECT_EQ(t[0], "  ");
    EXPECT_EQ(t[1], "AF");
    EXPECT_EQ(t[2], "AN");
    EXPECT_EQ(t[3], "AT");
    EXPECT_EQ(t[4], "B ");
    EXPECT_EQ(t[49], "MF");
    EXPECT_EQ(t[64], "Q ");
    EXPECT_EQ(t[65], "QN");
    EXPECT_EQ(t[98], "Z ");
    EXPECT_EQ(t[99], "ZN");
    EXPECT_EQ(prefixAt(49.6), "MF");
    EXPECT_EQ(prefixAt(0), "  ");
}

// The thumb follows the selected key's alphabetical place.
TEST(BrowsePrefixTable, ThumbForKey) {
    struct Case {
        const char* key;
        bool upper;
        int thumb;
    } cases[] = {
        {"", false, 0},      {"          ", false, 0}, {"AB", false, 2},   {"B", false, 5},
        {"B    ", false, 5}, {"MF", false, 50},        {"mf", true, 50},   {"ZN", false, 100},
        {"ZZZ", false, 100}, {"Z", false, 99},         {"mf", false, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thumbForKey(c.key, c.upper), c.thumb) << c.key;
}

TEST(BrowsePage, FirstPageReadsOnlyItsRows) {
    TableSource src(names(1000));
    Page page(src, {10});
    ASSERT_EQ(page.top(), 0);
    EXPECT_EQ(page.size(), 10);
    EXPECT_EQ(page.selected(), 1);
    EXPECT_EQ(src.reads, 10);
    src.reads = 0;
    ASSERT_EQ(page.bottom(), 0);
    EXPECT_EQ(page.entries().back().key, "C00999");
    EXPECT_EQ(page.selected(), 10);
    EXPECT_EQ(src.reads, 10);
    src.reads = 0;
    ASSERT_EQ(page.locate("C005"), 0);
    EXPECT_EQ(selectedKey(page), "C00500");
    EXPECT_LE(src.reads, 10);
}

// Paging down at the end of the file moves the selection to the last row.
TEST(BrowsePage, PageDownAtEndSelectsLastRow) {
    TableSource src(names(25));
    Page page(src, {10});
    page.top();
    page.select(3);
    page.pageDown(); // rows 11..20
    EXPECT_EQ(selectedKey(page), "C00012");
    page.pageDown(); // only 5 more: the page moves 5 and the selection 5 further
    EXPECT_EQ(page.entries().back().key, "C00024");
    EXPECT_EQ(selectedKey(page), "C00022");
    page.pageDown();
    EXPECT_EQ(page.selected(), 10);
    EXPECT_EQ(selectedKey(page), "C00024");
}

TEST(BrowsePage, LineMovesScrollAtTheEdges) {
    TableSource src(names(12));
    Page page(src, {5});
    page.top();
    for (int i = 0; i < 4; ++i)
        page.lineDown();
    EXPECT_EQ(selectedKey(page), "C00004");
    page.lineDown();
    EXPECT_EQ(page.entries().front().key, "C00001");
    EXPECT_EQ(selectedKey(page), "C00005");
    page.bottom();
    page.lineDown();
    EXPECT_EQ(selectedKey(page), "C00011");
    page.select(1);
    page.lineUp();
    EXPECT_EQ(selectedKey(page), "C00006");
}

// Lists without the prefix table show only top, middle and bottom.
TEST(BrowsePage, EndsThumb) {
    TableSource src(names(30));
    Page page(src, {10});
    page.top();
    EXPECT_EQ(page.thumb(), 50);
    page.pageDown();
    EXPECT_EQ(page.thumb(), 50);
    page.pageUp();
    EXPECT_EQ(page.thumb(), 50);
    page.pageUp(); // meets the start
    EXPECT_EQ(page.thumb(), 0);
    page.bottom();
    EXPECT_EQ(page.thumb(), 50);
    page.pageDown(); // meets the end
    EXPECT_EQ(page.thumb(), 100);
    TableSource few(names(3));
    Page small(few, {10});
    small.top();
    EXPECT_EQ(small.thumb(), 0);
    small.thumbTo(50); // a dragged thumb acts only at the ends
    EXPECT_EQ(small.selected(), 1);
    small.thumbTo(100);
    EXPECT_EQ(small.selected(), 3);
}

// Dragging the thumb of a prefix list positions at the table entry.
TEST(BrowsePage, PrefixThumbDrag) {
    TableSource src({"ALL", "BETA", "BOX", "MAIN", "MFG", "NORTH", "ZULU"}, true);
    Page page(src, {3, ThumbMode::Prefix, true});
    page.top();
    EXPECT_EQ(page.thumb(), 0 + thumbForKey("ALL", true));
    page.thumbTo(50);
    EXPECT_EQ(selectedKey(page), "MFG");
    EXPECT_EQ(page.thumb(), thumbForKey("MFG", true));
    page.thumbTo(5);
    EXPECT_EQ(selectedKey(page), "BETA");
    page.thumbTo(99.7); // rounds to 100: the bottom
    EXPECT_EQ(selectedKey(page), "ZULU");
    page.thumbTo(97); // "YN": nothing at or after but ZULU
    EXPECT_EQ(selectedKey(page), "ZULU");
    EXPECT_EQ(page.size(), 3) << "a page near the end is completed from before";
}

// Typing "s" selects the first name beginning with S or, if none, the next one.
TEST(BrowsePage, Locator) {
    TableSource src({"Alpha", "Beta", "Sierra", "sigma", "Tango", "Zulu"}, true);
    Page page(src, {4});
    page.top();
    page.locate(locatorValue('s'));
    EXPECT_EQ(selectedKey(page), "Sierra");
    TableSource nos({"Alpha", "Beta", "Tango", "Zulu"}, true);
    Page p2(nos, {4});
    p2.top();
    p2.locate(locatorValue('s'));
    EXPECT_EQ(selectedKey(p2), "Tango");
    p2.locate("zz");
    EXPECT_EQ(selectedKey(p2), "Zulu");
    EXPECT_TRUE(locatorValue(' ').empty());
    EXPECT_TRUE(locatorValue('\t').empty());
}

TEST(BrowseSearch, GrowsToItsLimit) {
    SearchText s(3);
    EXPECT_TRUE(s.type('R'));
    EXPECT_TRUE(s.type(' '));
    EXPECT_TRUE(s.type('1'));
    EXPECT_FALSE(s.type('2'));
    EXPECT_EQ(s.text(), "R 1");
    EXPECT_TRUE(s.backspace());
    EXPECT_EQ(s.text(), "R ");
    s.clear();
    EXPECT_FALSE(s.backspace());
}

// Deleting the bottom row keeps the selection on a real row.
TEST(BrowsePage, DeleteKeepsSelectionOnARealRow) {
    struct Case {
        int total, rows, start, pick;
        const char* deleted;
        const char* expect;
    } cases[] = {
        {12, 5, 7, 5, "C00011", "C00010"}, // bottom row at the end of the file
        {12, 5, 0, 5, "C00004", "C00005"}, // bottom row with more after it
        {3, 5, 0, 3, "C00002", "C00001"},  // a short page
        {1, 5, 0, 1, "C00000", ""},        // the last record of all
        {12, 5, 0, 1, "C00000", "C00001"}, // top row
    };
    for (const auto& c : cases) {
        TableSource src(names(c.total));
        Page page(src, {c.rows});
        page.top();
        if (c.start) page.bottom();
        page.select(c.pick);
        ASSERT_EQ(selectedKey(page), c.deleted);
        src.erase(c.deleted);
        ASSERT_EQ(page.removeSelected(), 0);
        EXPECT_EQ(selectedKey(page), c.expect) << c.deleted;
        EXPECT_LE(page.selected(), page.size());
        EXPECT_EQ(page.size(), std::min(c.total - 1, c.rows));
    }
}

TEST(BrowsePage, RefreshAndLocatePosition) {
    TableSource src(names(20));
    Page page(src, {5});
    page.top();
    page.pageDown();
    page.select(2);
    src.insert("C00005A");
    page.refresh();
    EXPECT_EQ(page.entries().front().key, "C00005");
    EXPECT_EQ(selectedKey(page), "C00006");
    // a saved record: re-position so that it is the selected row
    Position pos = "C00017\n18";
    page.locatePosition(pos);
    EXPECT_EQ(selectedKey(page), "C00017");
    EXPECT_EQ(page.size(), 5);
}

// Re-positioned on a row: the record stays on that row when enough records lie
// before it, else on the row they allow; a short file fills the page from the start.
TEST(BrowsePage, LocatePositionOnARow) {
    struct Case {
        int total, at, row;
        const char* first;
        int selected;
    } cases[] = {
        {20, 10, 3, "C00008", 3}, {20, 10, 1, "C00010", 1}, {20, 1, 4, "C00000", 2},
        {20, 18, 2, "C00014", 5}, {3, 2, 1, "C00000", 3},   {20, 10, 9, "C00005", 6},
    };
    for (const auto& c : cases) {
        TableSource src(names(c.total));
        Page page(src, {6});
        char pos[32];
        std::snprintf(pos, sizeof pos, "C%05d\n%d", c.at, c.at + 1);
        ASSERT_EQ(page.locatePosition(pos, c.row), 0);
        EXPECT_EQ(page.entries().front().key, c.first) << c.at << " on " << c.row;
        EXPECT_EQ(page.selected(), c.selected) << c.at << " on " << c.row;
        char want[16];
        std::snprintf(want, sizeof want, "C%05d", c.at);
        EXPECT_EQ(selectedKey(page), want);
    }
}

TEST(BrowsePage, EmptyFile) {
    TableSource src({});
    Page page(src, {5});
    EXPECT_EQ(page.top(), 0);
    EXPECT_TRUE(page.empty());
    EXPECT_EQ(page.selected(), 0);
    EXPECT_EQ(page.selectedEntry(), nullptr);
    page.pageDown();
    page.lineUp();
    page.bottom();
    EXPECT_EQ(page.selected(), 0);
}

// A read that fails for another reason than the end reports its error.
TEST(BrowsePage, ReadErrorIsReported) {
    TableSource src(names(20));
    Page page(src, {5});
    page.top();
    src.failAfter = 2;
    EXPECT_EQ(page.pageDown(), 5);
}
