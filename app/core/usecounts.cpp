#include "core/usecounts.h"

namespace vel {

FileUseCounts UseCount;

} // namespace vel
