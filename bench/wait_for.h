// Runs the event loop of a benchmark that drives real windows until `done` holds or `ms` pass.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace sorel::bench {

inline bool waitFor(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace sorel::bench
