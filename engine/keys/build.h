// Key builds: BuildKey, BuildAllKeys, RebuildAndTrim and dynamic / filtered
// indexes, in sorted batches with intermediate commits.
#pragma once

#include "driver/handle.h"

#include <string>

namespace twl {

// Builds one key from its RebuildMark (a dynamic index from scratch). `filter`
// (may be null) keeps only the records the host's evalFilter passes.
// 40 when duplicates were left out; a failed intermediate commit stops the
// build with its error and the mark stays where it was committed.
Status buildKey(TableHandle& h, Key& k, const char* filter = nullptr);
// Every key that is neither deferred nor dynamic nor without components.
Status buildAllKeys(TableHandle& h);
// Rebuilds every stored key of the table from nothing (`twl rebuild`): its
// entries are dropped, then built from all records; deferred keys too.
Status rebuildKeysFully(TableHandle& h);
// Replaces a dynamic index's components by the list in `text` ("+A, -B"): 76
// for a name that is no field, 75 for an array field.
Status setDynamicComponents(TableHandle& h, Key& k, std::string_view text);

} // namespace twl
