// The resource lists, the resource form, the group list and group form.
#pragma once

#include <qcoro/qcorotask.h>

namespace vel {

QCoro::Task<> BROWSERESOURCE();
QCoro::Task<> BROWSERESOURCEM(); // fills ResourceSelection with the marked rows
QCoro::Task<> UPDATERESOURCE();
QCoro::Task<> BROWSEGROUPS();
QCoro::Task<> UPDATEGROUP2();

} // namespace vel
