/*
 * Opens and releases a fixed set of files as one group and keeps a single flag for whether the
 * group is held, which frameShareOf turns into a share per file.
 */
#include "core/masterfiles.h"

#include "core/dict/files.h"
#include "core/fileuse.h"

#include <iterator>
#include <vector>

namespace vel {

namespace {
FileBlock* const masters[] = {&dict::CLIENT,    &dict::DURLIST,  &dict::GROUP,
                              &dict::RESOURCES, &dict::USERPREF, &dict::WEEKDAY};
bool g_frameHolds = false;
} // namespace

QCoro::Task<bool> openMasterFiles() {
    std::vector<FileBlock*> files(std::begin(masters), std::end(masters));
    const bool opened = co_await useFiles(files);
    g_frameHolds = opened;
    co_return opened;
}

void releaseMasterFiles() {
    // Cleared first, so the frame's share already reads 0 while the files are being released.
    g_frameHolds = false;
    for (FileBlock* f : masters)
        releaseFile(*f);
}

int frameShareOf(const FileBlock& file) {
    if (!g_frameHolds) return 0;
    for (const FileBlock* f : masters)
        if (f == &file) return 1;
    return 0;
}

} // namespace vel
