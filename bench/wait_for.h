// Runs the event loop of a benchmark that drives real windows until `done` holds or `ms` pass. It sleeps
// between events (a 1 ms timer wakes it to look again), so the wait itself takes no processor time from the
// windows it measures.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <functional>

namespace sorel::bench {

inline bool waitFor(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    QTimer wake;
    wake.start(1);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace sorel::bench
