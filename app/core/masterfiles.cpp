#include "core/masterfiles.h"

#include "core/dict/files.h"
#include "core/fileuse.h"

namespace vel {

namespace {
FileBlock* const masters[] = {&dict::CLIENT,    &dict::DURLIST,  &dict::GROUP,
                              &dict::RESOURCES, &dict::USERPREF, &dict::WEEKDAY};
} // namespace

QCoro::Task<> openMasterFiles() {
    for (FileBlock* f : masters)
        co_await useFile(*f);
}

void releaseMasterFiles() {
    for (FileBlock* f : masters)
        releaseFile(*f);
}

} // namespace vel
