// LOOKUPCAL: the look-up calendar every "Cal" button opens. The caller sets
// RequestCode to 4 and LookupDate to 0; on OK the chosen date is in
// LookupDate and ResponseCode is 1, otherwise ResponseCode is 2.
#pragma once

#include <qcoro/qcorotask.h>

namespace vel {

QCoro::Task<> LOOKUPCAL();

// What a "Cal" button does around the look-up: saves and restores the
// request codes, and hands back the chosen date or 0 when none was chosen.
QCoro::Task<int32_t> pickDate();

} // namespace vel
