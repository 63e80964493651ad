// Names handed to the engine: a path, optionally followed by "\!" and a table
// name. The path gets ".TWL" when it has no extension (through the host's
// fullPath); the table part defaults to "UNNAMED".
#pragma once

#include "driver/common.h"

#include <string>

namespace twl {

inline constexpr const char* kDefaultTable = "UNNAMED";
inline constexpr const char* kDefaultExt = ".TWL";

// Splits "path\!table" (table "UNNAMED" when there is no separator or it is empty).
void splitTableName(const std::string& given, std::string* file, std::string* table);
// The full path of a file part, with the default extension: 0 or 45.
Status fullPathOf(const std::string& file, std::string* out);

} // namespace twl
