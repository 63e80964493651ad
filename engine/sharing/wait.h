// Bounded waiting without spinning: every wait in the engine is a loop of
// non-waiting attempts separated by sleeps that grow from 1 ms to 25 ms, on the
// monotonic clock, until its deadline. A deadline of zero means "try once".
#pragma once

#include <chrono>

namespace twl::share {

class Backoff {
public:
    using Clock = std::chrono::steady_clock;

    explicit Backoff(std::chrono::milliseconds limit)
        : deadline_(Clock::now() + limit), limit_(limit) {}

    // Sleeps before the next attempt; false when the deadline has passed (the
    // caller gives up). Never sleeps beyond the deadline.
    bool next();

    bool tryOnce() const { return limit_.count() <= 0; }

private:
    Clock::time_point deadline_;
    std::chrono::milliseconds limit_;
    std::chrono::microseconds step_{1000};
};

} // namespace twl::share
