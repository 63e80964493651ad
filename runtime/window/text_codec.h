// text_codec.h: record-buffer text (Windows-1252) to QString and back, for bindings.
#pragma once

#include <QByteArray>
#include <QString>

namespace vel {

QString fromCp1252(const QByteArray& bytes);
QByteArray toCp1252(const QString& text); // characters outside the code page become '?'

} // namespace vel
