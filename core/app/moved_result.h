// Awaiting a QFuture<T> gives a copy of its result; for a large document that copy, and later the freeing of the
// future's own, costs the user-interface thread as much as building it did on the worker. `movedResult` awaits the
// future's end and moves its result out instead. The future must be the caller's alone.
#pragma once

#include <QFuture>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

namespace sorel {

template <typename T>
QCoro::Task<T> movedResult(QFuture<T> future)
{
    QFuture<void> finished(future);
    // Rethrows the job's error, if any.
    co_await finished;
    co_return future.takeResult();
}

} // namespace sorel
