/* libtwldrv.so is the engine archive linked whole; its exports are the
   TWL_EXPORT symbols of twl/tarnwell.h. This unit only anchors the target. */
#include "twl/tarnwell.h"
