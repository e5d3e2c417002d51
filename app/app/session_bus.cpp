#include "app/app/session_bus.h"

#include <QDBusConnection>
#include <QtConcurrent/QtConcurrentRun>

namespace sorel::app {

void connectSessionBusEarly()
{
    // The connection is Qt's own, shared by the process: whoever asks next finds it made, or waits for it.
    (void)QtConcurrent::run([] { (void)QDBusConnection::sessionBus().isConnected(); });
}

} // namespace sorel::app
