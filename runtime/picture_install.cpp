/*
 * Connects the window runtime's two conversions, value to shown text and typed text to value, to
 * Picture, which is parsed anew from the picture text on each call, so neither function keeps any
 * state.
 */
#include "runtime/picture_install.h"

#include "runtime/picture.h"
#include "runtime/window/picture_service.h"

namespace vel::rt {

void installPictureService() {
    PictureService& s = pictureService();
    s.format = [](const QString& picture, const Value& value) -> QString {
        const auto p = Picture::parse(picture.toStdString());
        // A text that names no picture still shows the value as plain text here, while the reading
        // function below answers null for it.
        if (!p) return toText(value);
        if (p->kind() == Picture::Kind::Text) return p->formatText(toText(value));
        const QString shown = p->format(toInteger(value));
        // Controls align their text themselves: a blank zero is no text at all.
        return shown.trimmed().isEmpty() ? QString() : shown;
    };
    s.parse = [](const QString& picture, const QString& text) -> std::optional<Value> {
        const auto p = Picture::parse(picture.toStdString());
        if (!p) return std::nullopt;
        if (p->kind() == Picture::Kind::Text) {
            if (auto t = p->parseText(text)) return Value(*t);
            return std::nullopt;
        }
        if (auto v = p->parseValue(text)) return Value(qint64(*v));
        return std::nullopt;
    };
}

} // namespace vel::rt
