#include "sharing/station.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace twl::share {
namespace {

std::string firstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Field 22 of /proc/PID/stat: the process's start time in clock ticks after
// boot; 0 when there is no such process. The command name (field 2) may hold
// blanks and parentheses: the fields after it follow the last ')'.
unsigned long long startTimeOf(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), {});
    const auto close = all.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(all.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i)
        if (!(rest >> field)) return 0;
    return std::strtoull(field.c_str(), nullptr, 10);
}

StationId makeThis() {
    StationId s;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) s.host = host;
    s.machine = firstLine("/etc/machine-id");
    if (s.machine.empty()) s.machine = firstLine("/var/lib/dbus/machine-id");
    s.boot = firstLine("/proc/sys/kernel/random/boot_id");
    s.pid = long(getpid());
    s.start = startTimeOf(s.pid);
    return s;
}

} // namespace

const StationId& thisStation() {
    static StationId s = makeThis();
    if (s.pid != long(getpid())) s = makeThis(); // a forked child is a station of its own
    return s;
}

std::string encodeStation(const StationId& s) {
    std::string out;
    out += "host=" + s.host + "\n";
    out += "machine=" + s.machine + "\n";
    out += "boot=" + s.boot + "\n";
    out += "pid=" + std::to_string(s.pid) + "\n";
    out += "start=" + std::to_string(s.start) + "\n";
    return out;
}

bool parseStation(std::string_view text, StationId* out) {
    StationId s;
    bool pid = false;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view k = line.substr(0, eq);
        const std::string v(line.substr(eq + 1));
        if (k == "host")
            s.host = v;
        else if (k == "machine")
            s.machine = v;
        else if (k == "boot")
            s.boot = v;
        else if (k == "pid") {
            char* end = nullptr;
            s.pid = std::strtol(v.c_str(), &end, 10);
            pid = !v.empty() && *end == 0 && s.pid > 0;
        } else if (k == "start")
            s.start = std::strtoull(v.c_str(), nullptr, 10);
    }
    if (!pid || s.machine.empty() || s.boot.empty()) return false;
    *out = s;
    return true;
}

bool isThisProcess(const StationId& s) {
    const StationId& me = thisStation();
    return s.machine == me.machine && s.boot == me.boot && s.pid == me.pid && s.start == me.start;
}

bool provablyGone(const StationId& s) {
    const StationId& me = thisStation();
    // Another machine (by its id and its name: systems copied from one image
    // may share the id) gives no proof.
    if (s.machine.empty() || s.machine != me.machine || s.host != me.host) return false;
    if (s.boot != me.boot) return true; // this machine booted since
    if (kill(pid_t(s.pid), 0) != 0 && errno == ESRCH) return true;
    // A process of that id that started at another time got the id again.
    const unsigned long long start = startTimeOf(s.pid);
    return start != 0 && s.start != 0 && start != s.start;
}

bool goneThisBoot(const StationId& s) {
    return s.boot == thisStation().boot && provablyGone(s);
}

std::string describeStation(const StationId& s) {
    return "host " + (s.host.empty() ? std::string("(unnamed)") : s.host) + ", process " +
           std::to_string(s.pid);
}

} // namespace twl::share
