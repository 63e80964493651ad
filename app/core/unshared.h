// The warning a user gets when a data folder gives no region locks: the engine
// then opens its files for this workstation alone, and another workstation
// that opens them too could destroy data.
#pragma once

namespace vel {

// Installs the engine notification that shows the warning, once per run.
void installUnsharedFolderWarning();

} // namespace vel
