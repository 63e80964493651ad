// retry.h: file operations that may have to wait for another station.
//
// The operation is tried without waiting; while it is refused with one of the refusal codes
// (43 record held, 32 table locked, or what the caller names) the procedure awaits a short
// timer and tries again until the limit, with the wait cursor shown. Other windows and the
// clock stay live; nothing spins and no nested loop runs.
//
//   auto attempt = [] { return Next(DATES); };    // build the operation first:
//   int rc = co_await retryWhileRefused(attempt, 2000ms); // no lambda inside co_await
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <qcoro/qcorotask.h>
#include <vector>

namespace vel {

struct RetryPolicy {
    std::chrono::milliseconds limit{2000}; // give up after this long; 0: try until granted
    std::chrono::milliseconds pause{50};   // between attempts
    std::vector<int> refused{43, 32};      // codes that mean "try again later"
};

// Returns the last code of the operation: 0, an error other than a refusal, or the refusal
// when the limit passed (or the program began to close down).
QCoro::Task<int> retryWhileRefused(std::function<int()> attempt, RetryPolicy policy = {});
QCoro::Task<int> retryWhileRefused(std::function<int()> attempt, std::chrono::milliseconds limit);

// Awaits a timer without blocking the other windows.
QCoro::Task<> sleepFor(std::chrono::milliseconds delay);

} // namespace vel
