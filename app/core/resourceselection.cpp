/*
 * Defines the one shared list, which starts out empty.
 */
#include "core/resourceselection.h"

namespace vel {

rt::List<std::string> ResourceSelection;

} // namespace vel
