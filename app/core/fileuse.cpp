/*
 * Shares open files between windows by counting their users: the first use opens a file, later
 * ones only raise its count, and the last release closes it. Each successful useFile therefore
 * needs exactly one releaseFile.
 */
#include "core/fileuse.h"

#include "core/checkopen.h"
#include "core/dict/files.h"
#include "core/usecounts.h"
#include "runtime/expr.h"
#include "runtime/files.h"

#include <map>

namespace vel {

int32_t& useCountOf(const FileBlock& file) {
    using namespace dict;
    struct Entry {
        const FileBlock* file;
        int32_t* count;
    };
    const Entry entries[] = {
        {&ACTIVITY, &UseCount.ACTIVITY},
        {&CLIENT, &UseCount.CLIENT},
        {&CONTROL, &UseCount.CONTROL},
        {&DATES, &UseCount.DATES},
        {&DURLIST, &UseCount.DURLIST},
        {&GROUP, &UseCount.GROUP},
        {&GROUPRESOURCES, &UseCount.GROUPRESOURCES},
        {&RESACT, &UseCount.RESACT},
        {&RESOURCES, &UseCount.RESOURCES},
        {&ROUTINEACT, &UseCount.ROUTINEACT},
        {&SPECIAL, &UseCount.SPECIAL},
        {&USERPREF, &UseCount.USERPREF},
        {&WEEKDAY, &UseCount.WEEKDAY},
    };
    for (const Entry& e : entries)
        if (e.file == &file) return *e.count;
    // Other files (the dBase export files) are counted apart from the shared thirteen.
    static std::map<const FileBlock*, int32_t> others;
    // A file seen for the first time gets a count of 0. Map entries do not move when others are
    // added, so the returned reference stays valid.
    return others[&file];
}

QCoro::Task<bool> useFile(FileBlock& file) {
    if (useCountOf(file) == 0) {
        // (No co_await inside && or ||: g++ 12 miscompiles it.)
        const bool opened = co_await CheckOpen(file);
        if (!opened) co_return false;
    }
    // Done on every use, also when the file was already open.
    rt::Bindings::global().bindFile(file);
    ++useCountOf(file);
    co_return true;
}

QCoro::Task<bool> useFiles(std::vector<FileBlock*> files) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (co_await useFile(*files[i])) continue;
        // The file at i failed and was not counted, so only those before it are released, last
        // first: a failure at 2 releases 1, then 0.
        while (i > 0)
            releaseFile(*files[--i]);
        co_return false;
    }
    co_return true;
}

void releaseFile(FileBlock& file) {
    int32_t& count = useCountOf(file);
    if (count <= 0) return; // released more often than used: nothing is open to close
    if (--count == 0) rt::Close(file);
}

} // namespace vel
