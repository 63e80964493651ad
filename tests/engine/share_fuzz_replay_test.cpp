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
        EXPECT_GE(rc, 0) << entry.path();
        opened += rc == 0;
        ++files;
    }
    twl_set_host(nullptr);
    EXPECT_GE(files, 5);
    EXPECT_GE(opened, 2); // the valid files of the corpus really open
}
