/*
 * Holds the program's one PictureService, created empty on first use.
 */
#include "runtime/window/picture_service.h"

namespace vel {
PictureService& pictureService() {
    static PictureService s;
    return s;
}
} // namespace vel
