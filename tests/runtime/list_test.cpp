/*
 * Checks a list whose positions count from 1, using one list whose state carries over from step to
 * step.
 */
#include "runtime/list.h"

#include <gtest/gtest.h>

#include <string>

using namespace vel::rt;

TEST(List, SortedAddReadDeleteCount) {
    struct Occ {
        int date, start;
        std::string tag;
    };
    auto order = [](const Occ& a, const Occ& b) {
        // The tag takes no part in the order, so "a" and "d" are equal and "d" goes behind.
        return a.date != b.date ? a.date < b.date : a.start < b.start;
    };
    List<Occ> q;
    EXPECT_EQ(q.addSorted({5, 1, "a"}, order), 1u);
    EXPECT_EQ(q.addSorted({3, 1, "b"}, order), 1u);
    EXPECT_EQ(q.addSorted({5, 0, "c"}, order), 2u);
    EXPECT_EQ(q.addSorted({5, 1, "d"}, order), 4u) << "equal entries keep their order";
    ASSERT_EQ(q.count(), 4u);
    std::string tags;
    for (size_t i = 1; i <= q.count(); ++i)
        tags += q.get(i)->tag;
    EXPECT_EQ(tags, "bcad");
    EXPECT_EQ(q.get(0), nullptr);
    EXPECT_EQ(q.get(5), nullptr);
    EXPECT_EQ(q.find([](const Occ& o) { return o.tag == "a"; }), 3u);
    EXPECT_TRUE(q.remove(1));
    EXPECT_FALSE(q.remove(9));
    EXPECT_EQ(q.get(1)->tag, "c");
    // Replaces in place without sorting: c, a, d becomes z, a, d, and "e" is then appended as the
    // fourth.
    EXPECT_TRUE(q.put(1, {1, 1, "z"}));
    EXPECT_EQ(q.add({0, 0, "e"}), 4u);
    q.clear();
    EXPECT_TRUE(q.empty());
}
