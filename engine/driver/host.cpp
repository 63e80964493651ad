// The host table: the default host serves twl and the engine's tests; a host
// installs its own with twl_set_host, and null members keep the defaults.
#include "driver/common.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace twl {
namespace {

// Written by defaultSetError alone, so twl_last_error keeps its old value once a host installs its
// own setError.
int g_lastError = 0;


// Hundredths of a second on the monotonic clock: 12 s and 340000000 ns give 1234. The 32-bit
// result wraps after about 497 days.
uint32_t defaultTimeCount(void*) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(ts.tv_sec * 100 + ts.tv_nsec / 10000000);
}

// out is written only on success; a failure returns TWL_EBADNAME and leaves it as it was.
int defaultFullPath(void*, const char* name, const char* ext, char* out, size_t outSize) {
    if (!name || !*name) return TWL_EBADNAME;
    std::string path = name;
    for (char& c : path)
        if (c == '\\') c = '/';
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot counts only behind the last slash: "data.d/orders" gets ext, "orders.dat" keeps its
    // own. ext is appended as given, so it must bring its dot.
    if (ext && *ext && (dot == std::string::npos || (slash != std::string::npos && dot < slash)))
        path += ext;
    if (path[0] != '/') {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return TWL_EBADNAME;
        path = std::string(cwd) + "/" + path;
    }
    // The terminator needs a byte too; a path that does not fit is refused, not cut.
    if (path.size() + 1 > outSize) return TWL_EBADNAME;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return 0;
}

void defaultSetError(void*, int code, FileBlock*) { g_lastError = code; }

uint32_t defaultSeed(void*) { return static_cast<uint32_t>(std::time(nullptr)); }

[[noreturn]] void defaultFatal(void*, int code, const char* text) {
    std::fprintf(stderr, "twl: %s (stop %d)\n", text, code);
    std::exit(70);
}

TwlHost makeDefault() {
    TwlHost h{};
    h.size = sizeof(TwlHost);
    h.timeCount = defaultTimeCount;
    h.fullPath = defaultFullPath;
    h.setError = defaultSetError;
    h.transactionSeed = defaultSeed;
    h.fatal = defaultFatal;
    const TwlTables* t = twl_default_tables();
    h.collateAnsi = t->collateAnsi;
    h.collateOem = t->collateOem;
    h.upperAnsi = t->upperAnsi;
    h.upperOem = t->upperOem;
    h.ansiToOem = t->ansiToOem;
    h.oemToAnsi = t->oemToAnsi;
    return h;
}

// Built on first use, so a call during static initialisation elsewhere already finds a filled
// table.
TwlHost& current() {
    static TwlHost h = makeDefault();
    return h;
}

} // namespace

const TwlHost& host() { return current(); }

Status statusFromErrno(int e) {
    switch (e) {
    case 0:
        return {};
    case ENOENT:
        return TWL_ENOTFOUND;
    case ENOTDIR:
        return TWL_EPATH;
    case ENAMETOOLONG:
    case EISDIR:
        return TWL_EBADNAME;
    case EMFILE:
    case ENFILE:
        return TWL_ETOOMANY;
    case ENOMEM:
        return TWL_ENOMEM;
    // Other errors, such as EACCES, EROFS or EIO, are all reported as no access.
    default:
        return TWL_EACCESS;
    }
}

void internalError(int line) {
    const std::string text = "Internal error : twlbt line " + std::to_string(line);
    host().fatal(host().ctx, TWL_FATAL_INTERNAL, text.c_str());
    std::abort(); // a fatal callback that returns leaves nothing sound to go on with
}

void diskReadFailure() {
    host().fatal(host().ctx, TWL_FATAL_DISKREAD, "disk read failure");
    std::abort();
}

} // namespace twl

extern "C" {

// A table of its own, so it still shows the defaults after twl_set_host has changed the current
// one.
const TwlHost* twl_default_host(void) {
    static const TwlHost h = twl::makeDefault();
    return &h;
}

// Starts from the defaults, not from the current table: nothing of an earlier call survives, and
// null restores the defaults.
void twl_set_host(const TwlHost* given) {
    TwlHost h = twl::makeDefault();
    if (given) {
        // Copy what the host's table has; members it leaves null keep the defaults.
        TwlHost in{};
        // A shorter table is copied up to its own size and the members beyond it stay null; a
        // longer one is cut. The caller must have set size.
        std::memcpy(&in, given, given->size < sizeof in ? given->size : sizeof in);
        h.ctx = in.ctx;
#define TWL_TAKE(m) if (in.m) h.m = in.m
        TWL_TAKE(timeCount); TWL_TAKE(fullPath); TWL_TAKE(copyFile); TWL_TAKE(moveFile);
        TWL_TAKE(evalFilter); TWL_TAKE(importPickFile); TWL_TAKE(importPickItem);
        TWL_TAKE(setError); TWL_TAKE(notify); TWL_TAKE(transactionSeed); TWL_TAKE(fatal);
        TWL_TAKE(collateAnsi); TWL_TAKE(collateOem); TWL_TAKE(upperAnsi); TWL_TAKE(upperOem);
        TWL_TAKE(ansiToOem); TWL_TAKE(oemToAnsi); TWL_TAKE(driveFolder);
#undef TWL_TAKE
    }
    // Assigned in place, so references handed out earlier by host() see the new table.
    twl::current() = h;
}

int twl_last_error(void) { return twl::g_lastError; }

} // extern "C"
