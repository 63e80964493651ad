// The program's built-in resources: the icons (":/icons/NAME.svg") and the
// help guide (":/help/VELMORAN.HLP"). They live in the application library,
// whose static registration a linker may drop: call this once at start-up.
#pragma once

namespace vel {

void initAppResources();

} // namespace vel
