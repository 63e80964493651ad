#include "records/names.h"

#include "commands/dosname.h"

namespace twl {

void splitTableName(const std::string& given, std::string* file, std::string* table) {
    const auto sep = given.find("\\!");
    if (sep == std::string::npos) {
        *file = given;
        *table = kDefaultTable;
        return;
    }
    *file = given.substr(0, sep);
    *table = given.substr(sep + 2);
    // Trailing blanks of a fixed-width name field are not part of the name.
    while (!table->empty() && table->back() == ' ')
        table->pop_back();
    if (table->empty()) *table = kDefaultTable;
}

Status fullPathOf(const std::string& file, std::string* out) {
    std::string name = file;
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    if (name.empty()) return TWL_EBADNAME;
    // Drive letters and backslashes go through the engine's one name mapping;
    // a drive without a folder of its own means the current folder.
    name = mapDosName(name, ".");
    if (name.rfind("./", 0) == 0) name.erase(0, 2);
    char buf[4096];
    const TwlHost& h = host();
    const int rc = h.fullPath(h.ctx, name.c_str(), kDefaultExt, buf, sizeof buf);
    if (rc) return rc;
    *out = buf;
    return {};
}

} // namespace twl
