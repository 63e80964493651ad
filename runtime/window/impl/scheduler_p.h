// scheduler_p.h: queued resumption of procedures and the count of work still pending.
#pragma once

#include <coroutine>

namespace vel::detail {

// Resumes h through a queued call (never inside the signal that caused it). Counted as
// pending work until it runs, so tests can wait until the program has settled.
void resumeQueued(std::coroutine_handle<> h);

int pendingWork();
void addWork(int delta);

// Suspends until a later turn of the event loop: an answer a test responder gave at
// once reaches the procedure through a queued call, as a real dialog's answer would.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { resumeQueued(h); }
    void await_resume() const noexcept {}
};

// A one-shot awaitable: the procedure suspends at co_await until fire() (queued resume).
// Not copyable: the awaiter points at it, so a copy made on the way into co_await cannot
// swallow the wake-up.
class Trigger {
public:
    Trigger() = default;
    Trigger(const Trigger&) = delete;
    Trigger& operator=(const Trigger&) = delete;

    struct Awaiter {
        Trigger* t;
        bool await_ready() const noexcept { return t->fired_; }
        void await_suspend(std::coroutine_handle<> h) noexcept { t->waiter_ = h; }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() noexcept { return Awaiter{this}; }

    void fire() {
        if (fired_) return;
        fired_ = true;
        if (waiter_) resumeQueued(waiter_);
    }
    bool fired() const { return fired_; }

private:
    bool fired_ = false;
    std::coroutine_handle<> waiter_;
};

} // namespace vel::detail
