// The one set of collating, upper-casing and ANSI/OEM conversion tables. They
// decide the key bytes stored in every file, so they are part of the format:
// engine/FORMAT.md describes them and engine/keys/gen_tables.py made them.
#include "twl/tarnwell.h"

namespace {
#include "keys/tables.inc"

const TwlTables kTables{kCollateAnsi, kCollateOem, kUpperAnsi, kUpperOem, kAnsiToOem, kOemToAnsi};
} // namespace

extern "C" const TwlTables* twl_default_tables(void) {
    return &kTables;
}
