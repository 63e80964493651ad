/*
 * Keeps one password text for the whole process and lets the USERPREF and RESOURCES blocks point
 * at its characters. The environment value is applied first and the option after it, both through
 * setOwnerPassword, so the later one replaces the earlier.
 */
#include "core/dict/password.h"
#include "core/dict/files.h"

#include <cstdlib>
#include <cstring>

namespace vel::dict {
namespace {

std::string& current() {
    static std::string p = kDefaultOwnerPassword;
    return p;
}

// The block stores a pointer, not a copy. Assigning to the string may move its characters, so both
// blocks must be pointed again after each change.
void point(FileBlock& fb) {
    fb.ownerPassword = current().c_str();
    fb.ownerPasswordLen = static_cast<uint16_t>(current().size());
}

} // namespace

const std::string& ownerPassword() {
    return current();
}

void setOwnerPassword(std::string_view password) {
    current() = password.empty() ? std::string(kDefaultOwnerPassword) : std::string(password);
    point(USERPREF);
    point(RESOURCES);
}

bool configureOwnerPassword(int& argc, char** argv, std::string* error) {
    if (const char* env = std::getenv(kOwnerPasswordEnv)) setOwnerPassword(env);
    const size_t optLen = std::strlen(kOwnerPasswordOption);
    int out = 1;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, kOwnerPasswordOption, optLen) == 0 && a[optLen] == '=') {
            setOwnerPassword(a + optLen + 1);
        } else if (std::strcmp(a, kOwnerPasswordOption) == 0) {
            if (i + 1 < argc) {
                setOwnerPassword(argv[++i]);
            } else {
                ok = false;
                if (error) *error = std::string(kOwnerPasswordOption) + " needs a value";
            }
        } else {
            argv[out++] = argv[i];
        }
    }
    // Kept arguments were moved down in place: {prog, --owner-password, X, -v} becomes {prog, -v}
    // with argc 2.
    argv[out] = nullptr;
    argc = out;
    return ok;
}

} // namespace vel::dict
