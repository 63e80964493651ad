// The reference data every window relies on, written at start-up when it is
// missing: the preferences record, the seven weekday names, the offered
// durations, the group "ALL" and the client "No Client". Works on the open
// master files through their record buffers; failed adds are not reported.
#pragma once

namespace vel {

void ensureReferenceData();

} // namespace vel
