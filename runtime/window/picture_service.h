// picture_service.h: where the date and time pictures come from.
//
// The runtime's picture module installs its formatter and parser here at start-up; until it
// does, date and time values show as plain numbers.
#pragma once

#include "runtime/window/value.h"

#include <functional>
#include <optional>

namespace vel {

struct PictureService {
    std::function<QString(const QString& picture, const Value& value)> format;
    std::function<std::optional<Value>(const QString& picture, const QString& text)> parse;
};
PictureService& pictureService();

} // namespace vel
