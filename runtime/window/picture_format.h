// picture_format.h: how controls format and parse values through display pictures.
//
// One seam for the window runtime: every control formats through formatPicture() and parses
// through parsePicture(), so the picture service can be replaced in one place.
#pragma once

#include "runtime/window/value.h"

#include <QString>
#include <optional>

namespace vel {

// Text shown for a value under a picture such as "@s30", "@D3B", "@T3", "@n-13" or "@N2B".
// An empty picture shows the value as plain text.
QString formatPicture(const QString& picture, const Value& value);

// The value a user's text stands for, or nullopt when the picture does not accept the text
// (the control then beeps, redisplays and raises Rejected). numeric tells whether the
// variable is a number, so that "@s" pictures can still be used on numeric fields.
std::optional<Value> parsePicture(const QString& picture, const QString& text, bool numeric);

// Width in characters a picture shows (entry length limits, list column defaults); 0 unknown.
int pictureWidth(const QString& picture);

} // namespace vel
