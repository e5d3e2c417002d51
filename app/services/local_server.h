// The project's own server on this computer, started by the program when it is needed: when the server address is
// the default loopback one and nothing answers there, the program starts the la-sorel-server installed beside it
// (one journal line), waits until it answers, and stops it when the program quits. A server that was already
// running, or that another program started, is left alone.
#pragma once

#include "core/models/settings/app_settings.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QProcess>
#include <QString>

#include <memory>

namespace sorel::app {

class LocalServer : public QObject {
    Q_OBJECT
public:
    // `program`: the server program; `defaultAddress`: the only address it is started for (the settings' default
    // loopback one; tests give one on a free port).
    explicit LocalServer(QString program, QString defaultAddress = QString::fromLatin1(defaultServerAddress),
                         QObject* parent = nullptr);
    ~LocalServer() override;

    // Makes sure a server answers at `address` when it is the default one; returns at the latest after
    // `waitMs` whether it answers or not.
    QCoro::Task<void> ensureRunning(QString address, int waitMs = 10'000);
    bool startedHere() const { return process_ != nullptr; }
    // Stops the server this program started.
    void stop();

    // True when something accepts a connection on 127.0.0.1 at `port` within `timeoutMs`.
    static QCoro::Task<bool> answers(quint16 port, int timeoutMs);

private:
    QString program_;
    QString defaultAddress_;
    std::unique_ptr<QProcess> process_;
};

} // namespace sorel::app
