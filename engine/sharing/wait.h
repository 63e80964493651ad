// Bounded waiting without spinning: every wait in the engine is a loop of
// non-waiting attempts separated by sleeps that grow from 1 ms to 25 ms (access
// waits, which last about one commit: 20 us to 200 us), on the monotonic clock,
// until its deadline. A deadline of zero means "try once".
#pragma once

#include <chrono>

namespace twl::share {

class Backoff {
public:
    using Clock = std::chrono::steady_clock;

    explicit Backoff(std::chrono::milliseconds limit,
                     std::chrono::microseconds first = std::chrono::microseconds(1000),
                     std::chrono::microseconds most = std::chrono::microseconds(25000))
        : deadline_(Clock::now() + limit), limit_(limit), step_(first), most_(most) {}

    // Sleeps before the next attempt; false when the deadline has passed (the
    // caller gives up). Never sleeps beyond the deadline.
    bool next();

    bool tryOnce() const { return limit_.count() <= 0; }

private:
    Clock::time_point deadline_;
    std::chrono::milliseconds limit_;
    std::chrono::microseconds step_;
    std::chrono::microseconds most_;
};

} // namespace twl::share
