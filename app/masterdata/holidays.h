// The special-day form, opened from the user preferences.
#pragma once

#include <qcoro/qcorotask.h>

namespace vel {

QCoro::Task<> UPDATESPECIAL();

} // namespace vel
