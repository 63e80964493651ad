#include "core/masterfiles.h"

#include "core/dict/files.h"
#include "core/fileuse.h"

#include <iterator>
#include <vector>

namespace vel {

namespace {
FileBlock* const masters[] = {&dict::CLIENT,    &dict::DURLIST,  &dict::GROUP,
                              &dict::RESOURCES, &dict::USERPREF, &dict::WEEKDAY};
} // namespace

QCoro::Task<bool> openMasterFiles() {
    std::vector<FileBlock*> files(std::begin(masters), std::end(masters));
    bool opened = co_await useFiles(files);
    co_return opened;
}

void releaseMasterFiles() {
    for (FileBlock* f : masters)
        releaseFile(*f);
}

} // namespace vel
