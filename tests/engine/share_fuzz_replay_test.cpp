// Replays the committed fuzz corpus (valid files and every input that once
// broke the engine): each must open, fail with an error code, or end in the
// engine's fatal stop, under the sanitizers too.
#include "engine/fuzz/open_input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

TEST(ShareFuzzReplay, CorpusOpensOrFailsCleanly) {
    const char* src = std::getenv("VEL_SOURCE_DIR");
    const fs::path dir = src ? fs::path(src) / "tests/engine/fuzz/corpus"
                             : fs::path(__FILE__).parent_path() / "fuzz/corpus";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    twlfuzz::installFuzzHost();
    int files = 0, opened = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        const int rc = twlfuzz::openInput(bytes.data(), bytes.size());
        EXPECT_NE(rc, twlfuzz::kEndless) << entry.path();
        opened += rc == twlfuzz::kRead;
        ++files;
    }
    twl_set_host(nullptr);
    EXPECT_GE(files, 5);
    EXPECT_GE(opened, 2); // the valid files of the corpus really open
}

// Files that once hung a walk or reached undefined behaviour (one bit or byte
// changed each): every one ends in an error code or the engine's fatal stop.
// The walks are bounded by the file's entry count here, in the test.
TEST(ShareFuzzReplay, DamagedFilesEndInAnErrorOrTheStop) {
    const char* src = std::getenv("VEL_SOURCE_DIR");
    const fs::path dir = src ? fs::path(src) / "tests/engine/fuzz/corpus"
                             : fs::path(__FILE__).parent_path() / "fuzz/corpus";
    twlfuzz::installFuzzHost();
    for (const char* name : {"key-order-broken-in-leaf.TWL", "key-order-broken-page-byte.TWL",
                             "memo-size-read-as-zero.TWL"}) {
        std::ifstream in(dir / name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        const int rc = twlfuzz::openInput(bytes.data(), bytes.size());
        EXPECT_TRUE(rc == twlfuzz::kRefused || rc == twlfuzz::kStopped) << name << ": " << rc;
    }
    twl_set_host(nullptr);
}
