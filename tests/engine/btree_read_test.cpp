// Look-ups that only read: a page read for one of them is searched in its
// coded form, and expanded (checked whole) when it is used again.
#include "file_support.h"

#include <map>
#include <random>

namespace twl::test {
namespace {

std::string noise(size_t n, uint32_t seed) {
    std::mt19937 r(seed);
    std::string s(n, 0);
    for (auto& c : s)
        c = char('a' + r() % 3); // runs come up now and then
    return s;
}

TEST(BtreeRead, LookUpsInPagesAsReadAndAsExpandedAgreeWithTheTree) {
    auto store = MemStore::make();
    std::map<std::string, std::string> model;
    {
        EngineFile* f = openMem(store);
        std::mt19937 r(3);
        for (int i = 0; i < 3000; ++i) {
            // Keys that are prefixes of others, share more than 63 bytes, or
            // differ in the byte right after the shared part; data of 0 to 200 bytes.
            std::string k;
            switch (i % 5) {
            case 0:
                k = "p" + std::to_string(r() % 900);
                break;
            case 1:
                k = std::string(70, 'L') + std::to_string(r() % 900);
                break;
            case 2:
                k = "p" + std::to_string(r() % 90);
                break;
            case 3:
                k = "q" + noise(1 + r() % 30, uint32_t(i));
                break;
            default:
                k = std::string(1, char(1 + r() % 250));
                break;
            }
            const std::string d = noise(i % 7 == 0 ? 0 : r() % 200, uint32_t(i) * 7);
            if (btreeInsert(*f, bs(k), bs(d))) model[k] = d;
        }
        ASSERT_TRUE(f->release().ok());
    }
    EngineFile* f = openMem(store);
    ASSERT_GT(f->rootPage(false)->level, 0);
    std::vector<std::string> probes{
        "", "\x01", "\xff\xff", "p", "p5", "q", "zzz", std::string(70, 'L'), std::string(71, 'L')};
    for (const auto& [k, d] : model) {
        probes.push_back(k);
        probes.push_back(k + '\0');                  // just above
        probes.push_back(k.substr(0, k.size() - 1)); // a prefix, mostly absent
    }
    for (const std::string& p : probes) {
        const auto it = model.find(p);
        for (int pass = 0; pass < 2; ++pass) { // as read, then expanded
            if (pass == 0) f->dropCache();
            Bytes got;
            const bool found = btreeGet(*f, bs(p), &got);
            ASSERT_EQ(found, it != model.end() && !p.empty()) << "probe " << p << " pass " << pass;
            if (found) {
                EXPECT_EQ(str(got), it->second) << "probe " << p << " pass " << pass;
            }
        }
    }
    EXPECT_TRUE(checkFile(*f).ok());
    ASSERT_TRUE(f->release().ok());
}

TEST(BtreeRead, AFaultPastTheEntryFoundStopsTheNextUseOfThePage) {
    installThrowingHost();
    auto store = MemStore::make();
    {
        EngineFile* f = openMem(store);
        for (int i = 0; i < 20; ++i) {
            char k[8];
            std::snprintf(k, sizeof k, "k%02d", i);
            btreeInsert(*f, bs(k), {});
        }
        btreeInsert(*f, bs("q"), {});
        ASSERT_TRUE(f->release().ok());
    }
    // The root is the one leaf; its last entry is "q" (no bytes shared):
    // make it "a", below the entry before it.
    {
        EngineFile* f = openMem(store);
        const uint32_t root = f->rootAddress();
        ASSERT_TRUE(f->release().ok());
        uint8_t* img = store->bytes.data() + homeOf(root);
        const uint16_t stored = getLe16(img + 4);
        ASSERT_EQ(img[stored - 1], 'q');
        img[stored - 1] = 'a';
    }
    EngineFile* f = openMem(store);
    // Found before the fault: the first look-up stops there.
    EXPECT_TRUE(btreeGet(*f, bs("k03"), nullptr));
    // Used again, the page is expanded whole and the fault stops it.
    EXPECT_THROW(btreeGet(*f, bs("k03"), nullptr), FatalStop);
    f->dropCache();
    // A look-up that walks past the fault stops at once.
    EXPECT_THROW(btreeGet(*f, bs("z"), nullptr), FatalStop);
    f->dropCache();
    EXPECT_THROW(f->rootPage(false), FatalStop);
    delete f;
}

} // namespace
} // namespace twl::test
