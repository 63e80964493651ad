// The client list and the client form.
#pragma once

#include <qcoro/qcorotask.h>

namespace vel {

QCoro::Task<> BROWSECLIENT();
QCoro::Task<> UPDATECLIENT();

} // namespace vel
