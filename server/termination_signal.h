// SIGTERM, as the service manager stops the server, turned into a Qt signal on the main thread (through a pipe
// written by the handler, the only safe work inside it).
#pragma once

#include <QObject>

class QSocketNotifier;

namespace sorel::server {

class TerminationSignal : public QObject {
    Q_OBJECT
public:
    // Installs the handler; one object per process.
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;

signals:
    void received();

private:
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace sorel::server
