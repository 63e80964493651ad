// The scans: three windows over the time grid and the two printed scans.
// Each is a procedure without parameters; the frame opens the windows and the
// calendar options window starts the printed scans, all by name.
#pragma once

#include <qcoro/qcorotask.h>

namespace vel {

QCoro::Task<> SCANFREE();     // "Scan Available Time For Group": a group's week by count
QCoro::Task<> SCANSINGLE();   // "Scan Single Resource": a resource's week as blocks
QCoro::Task<> SCANGROUP();    // "Scan Group Bookings": a group's day, a column per member
QCoro::Task<> SCANRESRPT();   // the printed week of CalResource
QCoro::Task<> SCANGROUPRPT(); // the printed day of CalGroup

} // namespace vel
