// Waiting file operations: try, and while refused await a timer and try again.
#include "runtime/window/retry.h"

#include "runtime/window/cursor.h"
#include "runtime/window/impl/scheduler_p.h"
#include "runtime/window/impl/window_impl_p.h"
#include "runtime/window/procedure.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace vel {

// Waits by suspending the coroutine on a Trigger that a one-shot Qt timer fires, so the event loop
// keeps running meanwhile.
QCoro::Task<> sleepFor(std::chrono::milliseconds delay) {
    detail::WindowImpl* was = detail::WindowImpl::currentSlot();
    detail::Trigger done;
    detail::addWork(1); // a sleeping procedure is busy, not settled
    QTimer::singleShot(delay, QCoreApplication::instance(), [&done] { done.fire(); });
    co_await done;
    detail::addWork(-1);
    // Other procedures may have run during the wait and changed the current window. The earlier
    // one is put back only if it still exists.
    detail::WindowImpl::currentSlot() = detail::WindowImpl::alive(was) ? was : nullptr;
}

QCoro::Task<int> retryWhileRefused(std::function<int()> attempt, RetryPolicy policy) {
    int code = attempt();
    auto refused = [&](int c) {
        return std::find(policy.refused.begin(), policy.refused.end(), c) != policy.refused.end();
    };
    if (!refused(code)) co_return code;
    // Built only after a first refusal, so an operation granted at once shows no wait cursor.
    WaitCursor busy;
    QElapsedTimer clock;
    clock.start();
    while (refused(code) && !closingDown()) {
        if (policy.limit.count() > 0 && clock.elapsed() >= policy.limit.count()) break;
        auto pause = policy.pause;
        // The last pause is cut to the time left: with limit 2000, pause 50 and 1980 ms gone, it
        // is 20 ms.
        if (policy.limit.count() > 0)
            pause =
                std::min(pause, std::chrono::milliseconds(policy.limit.count() - clock.elapsed()));
        // The time left can reach zero or less after the check above, hence the floor of 1 ms.
        co_await sleepFor(std::max(pause, std::chrono::milliseconds(1)));
        code = attempt();
    }
    co_return code;
}

QCoro::Task<int> retryWhileRefused(std::function<int()> attempt, std::chrono::milliseconds limit) {
    RetryPolicy p;
    p.limit = limit;
    co_return co_await retryWhileRefused(std::move(attempt), p);
}

} // namespace vel
