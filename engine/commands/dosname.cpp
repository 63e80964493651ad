#include "commands/dosname.h"

#include "driver/common.h"

#include <cctype>

namespace twl {
namespace {

bool hasDrive(std::string_view n) {
    return n.size() >= 2 && n[1] == ':' && std::isalpha(static_cast<unsigned char>(n[0]));
}

std::string slashes(std::string_view n) {
    std::string s(n);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

} // namespace

std::string mapDosName(std::string_view name, std::string_view defaultFolder) {
    if (!hasDrive(name)) return slashes(name);
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    std::string folder;
    const TwlHost& h = host();
    if (h.driveFolder) {
        if (const char* f = h.driveFolder(h.ctx, letter)) folder = f;
    }
    if (folder.empty()) folder = defaultFolder.empty() ? "." : std::string(defaultFolder);
    std::string rest = slashes(name.substr(2));
    while (!rest.empty() && rest.front() == '/')
        rest.erase(rest.begin());
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder == "/" ? "/" + rest : folder + "/" + rest;
}

std::string folderOf(std::string_view path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string markerControlName(std::string_view controlPath, std::string_view filePath) {
    if (folderOf(controlPath) == folderOf(filePath)) {
        const auto slash = controlPath.find_last_of('/');
        return std::string(slash == std::string_view::npos ? controlPath
                                                           : controlPath.substr(slash + 1));
    }
    return std::string(controlPath);
}

std::string controlPathFromMarker(std::string_view stored, std::string_view filePath) {
    const std::string folder = folderOf(filePath);
    if (hasDrive(stored)) return mapDosName(stored, folder);
    std::string s = slashes(stored);
    if (!s.empty() && s.front() == '/') return s;
    return folder + "/" + s;
}

} // namespace twl
