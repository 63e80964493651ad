#include "core/masterfiles.h"

#include "core/dict/files.h"
#include "core/fileuse.h"

namespace vel {

namespace {
FileBlock* const masters[] = {&dict::CLIENT,    &dict::DURLIST,  &dict::GROUP,
                              &dict::RESOURCES, &dict::USERPREF, &dict::WEEKDAY};
bool g_frameHolds = false;
} // namespace

QCoro::Task<> openMasterFiles() {
    for (FileBlock* f : masters)
        co_await useFile(*f);
    g_frameHolds = true;
}

void releaseMasterFiles() {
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
