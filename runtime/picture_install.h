// Puts the date and time pictures of runtime/picture.h into the window
// runtime's picture seam, so that entries, lists and reports show and read
// dates and times by them. Call once at start-up (and in window tests).
#pragma once

namespace vel::rt {

void installPictureService();

} // namespace vel::rt
