// Positions of a table (kinds 0..8), Next / Previous / Skip, reads by key and
// position texts.
#pragma once

#include "driver/handle.h"

#include <string>

namespace twl {

Status posSetFileStart(TableHandle& h);
Status posSetRecordNumber(TableHandle& h, int32_t n);
Status posSetByKeyValueInRecordOrder(TableHandle& h, Key& k);
Status posSetKeyStart(TableHandle& h, Key& k);
Status posSetKeyValue(TableHandle& h, Key& k);
Status posSetKeyRecordNumber(TableHandle& h, Key& k, int32_t n);
Status posSetKeyValueRecordNumber(TableHandle& h, Key& k, int32_t n);
Status posSetFilePosition(TableHandle& h, std::string_view text);
Status posSetKeyPosition(TableHandle& h, Key& k, std::string_view text);

// Reads the next (dir > 0) or previous record of the position: 33 when none
// (the position stays).
Status posRead(TableHandle& h, int dir);
// Moves |n| steps without reading; stops silently at either end. Returns the
// number of steps made (negative backwards).
int32_t posSkip(TableHandle& h, int32_t n);
// Whether a step that way would find nothing.
bool posAtEnd(TableHandle& h, int dir);

Status getByKey(TableHandle& h, Key& k);
Status getByKeyPosition(TableHandle& h, Key& k, std::string_view text);
Status getByFilePosition(TableHandle& h, std::string_view text);
std::string keyPosition(TableHandle& h, Key& k);

} // namespace twl
