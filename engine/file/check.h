// checkFile: the structural walk of an engine file as committed on disk.
// Reads the raw slots itself (never the cache, never a fatal stop), so a
// corrupt file yields a list of faults. Meant for tests and `twl check`; the
// table layer extends it through `onEntry`, which sees every leaf entry in
// key order.
#pragma once

#include "file/engine_file.h"

#include <functional>
#include <string>
#include <vector>

namespace twl {

struct CheckReport {
    std::vector<std::string> faults;
    uint64_t entries = 0; // leaf entries, the minimum included
    uint32_t pages = 0;
    uint8_t height = 0; // levels (1 = the root is a leaf)
    bool ok() const { return faults.empty(); }
    std::string text() const; // one fault per line
};

// Checks: the header (signature, blocks ascending and whole, root in a
// block, nothing pending), every page image (home position, class = block,
// parse, estimate), the tree (levels, every page reached once, index entry =
// the child's first key, key order across pages, the minimum entry first),
// subtree counts and parent links of each page tree, and that every slot of
// every block holds a reached page (no lost slots). Commit (or discard) the
// file's changes first: dirty pages are not seen.
CheckReport checkFile(EngineFile& f,
                      const std::function<void(ByteSpan key, ByteSpan data)>& onEntry = {});

} // namespace twl
