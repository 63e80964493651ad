/*
 * Replaces the global allocation operators with malloc-backed ones sharing one counter and one
 * trigger. Arming resets that state, the operator new forms then pass through allocate(), and a
 * test reads the outcome back.
 */
#include "alloc_fault.h"

#include <cstdlib>
#include <new>

namespace twltest {
namespace {
long g_failAt = 0;
long g_seen = 0;
bool g_failed = false;
bool g_onwards = false;

void* allocate(std::size_t n) {
    // Counts only while armed, as && skips ++g_seen when g_failAt is 0. With n = 3, calls 1 and 2
    // pass and 3 throws; call 4 passes again unless g_onwards is set.
    if (g_failAt > 0 && (++g_seen == g_failAt || (g_onwards && g_seen > g_failAt))) {
        g_failed = true;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like exhaustion.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
} // namespace

void failAllocationAt(long n) {
    g_failAt = n;
    g_seen = 0;
    g_failed = false;
    g_onwards = false;
}
void failAllocationsFrom(long n) {
    failAllocationAt(n);
    // Must come after failAllocationAt(), which clears it.
    g_onwards = true;
}
long allocationsSeen() {
    return g_seen;
}
bool allocationFailed() {
    return g_failed;
}

} // namespace twltest

// Every form that allocates or frees through malloc, so that the sanitizers
// see matching pairs.
void* operator new(std::size_t n) {
    return twltest::allocate(n);
}
void* operator new[](std::size_t n) {
    return twltest::allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    // An injected bad_alloc leaving a noexcept function would call std::terminate, so it becomes
    // null here.
    try {
        return twltest::allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return twltest::allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
