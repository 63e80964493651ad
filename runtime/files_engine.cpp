// Kept apart from the dispatch so that programs and tests that never load the
// engine do not link it.
#include "runtime/files.h"

namespace vel::rt {

void installEngine() {
    installEngineHost();
    registerDriver(kEngineDriverName, &TARNWELL);
}

} // namespace vel::rt
