// Awaiting the next emission of a signal, resumed from the event loop rather than inside the emission: a
// coroutine resumed inside it may end and free what the emitting connection still uses.
#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPromise>

#include <memory>

namespace sorel {

// Completes after `sender` emits `signal`, or after it is destroyed without emitting it.
template <typename Sender, typename Signal>
QCoro::Task<void> nextEmission(Sender* sender, Signal signal)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QFuture<void> emitted = promise->future();
    const auto end = [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    };
    if (!sender) {
        end();
    } else {
        QObject::connect(sender, signal, sender, end, Qt::SingleShotConnection);
        QObject::connect(sender, &QObject::destroyed, end);
    }
    co_await emitted;
}

} // namespace sorel
