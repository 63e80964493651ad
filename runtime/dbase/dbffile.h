// The file I/O that shapelib's DBF functions run on (its SAHooks): one
// descriptor with a write buffer, so that appending a record costs a memcpy
// instead of a seek and a write call, and the first failure of any write,
// flush or close is kept, because shapelib drops most of them.
//
// shapelib opens files by name and puts the extension on itself; while a
// `Redirect` is alive, an open of `from` (with ".dbf" or ".DBF") opens `to`
// instead and every other open fails (the driver writes a new file under a
// temporary name this way). Nothing that shapelib asks to remove is removed
// (it removes a ".cpg" beside a file it creates: never ours to delete).
#pragma once

#include <shapefil.h>

#include <string>

namespace vel::rt::dbase {

// shapelib's hooks over DbfFile. Pass to DBFCreateLL / DBFOpenLL.
SAHooks* hooks();

struct DbfFile; // what hooks() hands shapelib as its SAFile

// The first error (errno) of a file since it was opened, 0 when none.
int fileError(SAFile file);
// Writes what the buffer holds and syncs the file to disk; 0 or an errno.
int syncFile(SAFile file);
// The last text shapelib gave its error hook (empty when none).
const std::string& lastLibraryMessage();
void clearLibraryMessage();

class Redirect {
public:
    Redirect(std::string from, std::string to);
    ~Redirect();
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;
};

namespace testing {
// Writes fail with `error` once `bytes` more have reached the disk (counted
// over every file); a negative count switches the failure off.
void failWritesAfter(long long bytes, int error);
} // namespace testing

} // namespace vel::rt::dbase
