// icons.h: icons named in window descriptions ("WEEKLAND", "ADDASS").
#pragma once

#include <QIcon>
#include <QString>
#include <functional>

namespace vel {

// The program supplies its icons by name; the runtime asks the provider first, then the
// resources ":/icons/NAME.svg" and ":/icons/NAME.png", then NAME as a file path.
using IconProvider = std::function<QIcon(const QString& name)>;
void setIconProvider(IconProvider provider);
QIcon iconNamed(const QString& name); // null icon when nothing has it

} // namespace vel
