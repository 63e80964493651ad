// The warnings a user gets from the engine's notifications about the data
// folder: it gives no region locks (the engine then opens its files for this
// workstation alone), another workstation has a file open there (its lock
// file says so), or a saved change could not be written into its place.
#pragma once

namespace vel {

// Installs the engine notifications that show them: the first once per run,
// the others once per run of refusals (a box at a time).
void installUnsharedFolderWarning();

} // namespace vel
