// Out-of-memory faults for tests: the engine tests replace the global
// operator new, so that the n-th allocation after arming throws bad_alloc.
#pragma once

namespace twltest {

// From now on the n-th allocation (1-based) fails; 0 disarms.
void failAllocationAt(long n);
// The same for the n-th and every one after it (memory stays short).
void failAllocationsFrom(long n);
// Allocations seen since the last failAllocationAt().
long allocationsSeen();
// Whether the armed allocation has failed.
bool allocationFailed();

} // namespace twltest
