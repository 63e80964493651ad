// Queued resumption: a procedure is never resumed inside the signal that woke it.
#include "runtime/window/impl/scheduler_p.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vel::detail {
namespace {
int work = 0;
}

int pendingWork() {
    return work;
}
void addWork(int delta) {
    work += delta;
}

void resumeQueued(std::coroutine_handle<> h) {
    addWork(1);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [h] {
            addWork(-1);
            h.resume();
        },
        Qt::QueuedConnection);
}

} // namespace vel::detail
