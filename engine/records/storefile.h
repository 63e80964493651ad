// Test seam of records/store.h: how physical files are opened. Tests install
// an opener that puts engine files on replaceable I/O (file/io.h MemStore) to
// fail or stop writes; null restores the default (EngineFile::open by path).
#pragma once

#include "file/engine_file.h"

#include <functional>
#include <string>

namespace twl {

using FileOpener =
    std::function<Status(const std::string& path, const OpenOptions& opt, EngineFile** out)>;
void setFileOpener(FileOpener opener);

} // namespace twl
