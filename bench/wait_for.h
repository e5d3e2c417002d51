// Runs the event loop of a benchmark that drives real windows until `done` holds or `ms` pass. It sleeps
// between events (a 1 ms timer wakes it to look again), so the wait itself takes no processor time from the
// windows it measures. The wait is a real event loop, as the program's own: objects given to `deleteLater` (the
// items a view lets go, with their pictures and textures) are deleted during it. Events processed outside any
// loop never delete them, and a benchmark would then count memory that the program gives back.
#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace sorel::bench {

inline bool waitFor(const std::function<bool()>& done, int ms)
{
    if (done())
        return true;
    QDeadlineTimer deadline(ms);
    QEventLoop loop;
    bool met = false;
    // Looked at whenever the loop has handled what was there, as after each turn of the program's loop.
    const auto look = [&] {
        if (met || !loop.isRunning())
            return;
        if (done()) {
            met = true;
            loop.quit();
        } else if (deadline.hasExpired()) {
            loop.quit();
        }
    };
    QTimer wake;
    QObject::connect(&wake, &QTimer::timeout, &loop, look);
    const QMetaObject::Connection idle
        = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, look);
    wake.start(1);
    loop.exec();
    QObject::disconnect(idle);
    return met;
}

} // namespace sorel::bench
