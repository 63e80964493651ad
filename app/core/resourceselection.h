// The resources chosen in the multiple-select resource list: one entry per
// marked row, the short name in the first 10 of its 20 characters. The caller
// empties it before opening the list and after using what it returned.
#pragma once

#include "runtime/list.h"

#include <string>

namespace vel {

extern rt::List<std::string> ResourceSelection;

} // namespace vel
