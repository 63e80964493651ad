/*
 * Finds an icon by name, asking the one provider the program has installed and then trying files;
 * a null icon from the provider counts as no answer, so the search goes on.
 */
#include "runtime/window/icons.h"

#include <QFile>

namespace vel {
namespace {
IconProvider& provider() {
    static IconProvider p;
    return p;
}
} // namespace

void setIconProvider(IconProvider p) {
    provider() = std::move(p);
}

QIcon iconNamed(const QString& name) {
    if (name.isEmpty()) return {};
    if (provider()) {
        QIcon icon = provider()(name);
        if (!icon.isNull()) return icon;
    }
    for (const QString& path : {":/icons/" + name + ".svg", ":/icons/" + name + ".png", name})
        if (QFile::exists(path)) return QIcon(path);
    return {};
}

} // namespace vel
