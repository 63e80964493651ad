// Shared by the engine file and B-tree tests: a host whose fatal stop throws,
// memory files, and small byte helpers.
#pragma once

#include "file/check.h"
#include "file/engine_file.h"
#include "keys/btree.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace twl::test {

struct FatalStop : std::runtime_error {
    int code;
    FatalStop(int c, const char* t) : std::runtime_error(t), code(c) {}
};

// Installs (once) a host whose fatal callback throws FatalStop.
void installThrowingHost();

inline ByteSpan bs(const std::string& s) {
    return ByteSpan(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}
inline std::string str(ByteSpan b) {
    return std::string(b.begin(), b.end());
}

// Opens a memory file (fresh EngineFile over the store); fails the test on error.
EngineFile* openMem(const std::shared_ptr<MemStore>& s, OpenOptions opt = {});

// Releases and forgets a file without committing, as a killed process would.
void abandon(EngineFile*& f);

} // namespace twl::test
