#include "core/resources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initVelmoranResources() {
    Q_INIT_RESOURCE(velmoran);
}

namespace vel {

void initAppResources() {
    initVelmoranResources();
}

} // namespace vel
