// The user preferences window.
#pragma once

#include <qcoro/qcorotask.h>

namespace vel {

QCoro::Task<> USERPREF();

} // namespace vel
