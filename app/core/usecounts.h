// One use count per engine file, shared by every window: a window opens a file
// only when its count is 0, raises the count while it uses the file, and
// closes the file when its release brings the count back to 0.
#pragma once

#include <cstdint>

namespace vel {

struct FileUseCounts {
    int32_t ACTIVITY = 0;
    int32_t CLIENT = 0;
    int32_t CONTROL = 0;
    int32_t DATES = 0;
    int32_t DURLIST = 0;
    int32_t GROUP = 0;
    int32_t GROUPRESOURCES = 0;
    int32_t RESACT = 0;
    int32_t RESOURCES = 0;
    int32_t ROUTINEACT = 0;
    int32_t SPECIAL = 0;
    int32_t USERPREF = 0;
    int32_t WEEKDAY = 0;
};

extern FileUseCounts UseCount;

} // namespace vel
