/*
 * Paces a caller's retries with sleeps that double up to a cap until the deadline.
 */
#include "sharing/wait.h"

#include <algorithm>
#include <thread>

namespace twl::share {

bool Backoff::next() {
    if (tryOnce()) return false;
    const auto now = Clock::now();
    if (now >= deadline_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - now);
    // Cut to the time left, so the last retry comes about at the deadline.
    std::this_thread::sleep_for(std::min(step_, left));
    step_ = std::min(step_ * 2, most_);
    return true;
}

} // namespace twl::share
