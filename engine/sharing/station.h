// Who a station is, as lock files name it, and when a named station is
// provably gone: used where region locks cannot tell (folders without them).
//
// A station is one process: its host name (for people), the machine id and
// boot id of its system, its process id and the start time of that process.
// It is provably gone only from the same machine (same machine id and host
// name): booted again since, or no process with that id, or one that started
// at another time (the id was given again). Another machine's station is
// never provably gone.
#pragma once

#include <string>
#include <string_view>

namespace twl::share {

struct StationId {
    std::string host;    // gethostname
    std::string machine; // /etc/machine-id; empty when the system has none
    std::string boot;    // /proc/sys/kernel/random/boot_id
    long pid = 0;
    unsigned long long start = 0; // start time of the process (clock ticks after boot)
};

// This process (asked again after a fork).
const StationId& thisStation();

// Text form: "key=value" lines (host, machine, boot, pid, start).
std::string encodeStation(const StationId& s);
// False when the text lacks a pid, a machine or a boot id.
bool parseStation(std::string_view text, StationId* out);

bool isThisProcess(const StationId& s);
bool provablyGone(const StationId& s);
// The same, and gone since this machine last booted: what it wrote without
// flushing is still what it wrote.
bool goneThisBoot(const StationId& s);

// For messages: "host NAME, process N".
std::string describeStation(const StationId& s);

} // namespace twl::share
