/*
 * Runs the server as a child process and finds out whether it is up by trying to connect.
 * `ensureRunning` probes first, starts the program only if nothing answers, then keeps probing
 * until a connection succeeds, the process ends or the rounds run out. `process_` marks a server
 * started here: it prevents a second start and is the only one `stop` ends.
 */
#include "app/services/local_server.h"

#include <QCoro/QCoroTimer>
#include <QCoro/QCoroAbstractSocket>
#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace sorel::app {

LocalServer::LocalServer(QString program, QString defaultAddress, QObject* parent)
    : QObject(parent)
    , program_(std::move(program))
    , defaultAddress_(std::move(defaultAddress))
{
}

LocalServer::~LocalServer()
{
    stop();
}

QCoro::Task<bool> LocalServer::answers(quint16 port, int timeoutMs)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    const bool connected = co_await qCoro(socket).waitForConnected(std::chrono::milliseconds(timeoutMs));
    socket.abort();
    co_return connected;
}

QCoro::Task<void> LocalServer::ensureRunning(QString address, int waitMs)
{
    if (address != defaultAddress_ || process_)
        co_return;
    // An address without a port means 8000.
    const quint16 port = static_cast<quint16>(QUrl(address).port(8000));
    const bool running = co_await answers(port, 500);
    if (running || !QFileInfo(program_).isExecutable())
        co_return;
    // The object may be destroyed while the loop below is suspended, so this pointer is tested
    // after its waits, before any member is read.
    QPointer<LocalServer> self(this);
    process_ = std::make_unique<QProcess>();
    // The server's errors appear on this program's own error stream; its standard output is
    // discarded.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->start(program_, {QStringLiteral("--port"), QString::number(port)});
    qInfo().noquote() << QStringLiteral("Serveur local démarré : %1 (%2)").arg(program_, address);
    for (int waited = 0; waited < waitMs; waited += 100) {
        const bool up = co_await answers(port, 100);
        if (!self || up || process_->state() == QProcess::NotRunning)
            co_return;
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        if (!self)
            co_return;
    }
}

void LocalServer::stop()
{
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        // Asks the server to quit and blocks for up to three seconds, then kills it.
        process_->terminate();
        if (!process_->waitForFinished(3000))
            process_->kill();
    }
    process_.reset();
}

} // namespace sorel::app
