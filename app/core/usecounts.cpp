#include "core/usecounts.h"

namespace app {

FileUseCounts UseCount;

} // namespace app
