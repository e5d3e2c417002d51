// The run command's server step (scripts/own_server.sh) on ports of the test's own: it uses our server on the same
// data folder, starts one where nothing answers, and stops with its French message when another server answers,
// so that the program never makes an account in another's data.
#include "tests/support/server_process.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

using namespace sorel;

namespace {

struct StepRun {
    int exitCode = -1;
    QString errors;
};

// Runs the step for `port` and `data` to its end, serving this thread's sockets meanwhile.
StepRun ownServer(quint16 port, const QString& data)
{
    QProcess step;
    step.start(QStringLiteral("bash"), {QStringLiteral(SOREL_SOURCE_DIR "/scripts/own_server.sh"), QString::number(port),
                                           data, test::ServerProcess::programPath()});
    EXPECT_TRUE(test::processEventsUntil([&] { return step.state() == QProcess::NotRunning; }, 60'000));
    return {step.exitStatus() == QProcess::NormalExit ? step.exitCode() : -1, QString::fromUtf8(step.readAllStandardError())};
}

quint16 portOf(const QString& origin) { return quint16(QUrl(origin).port()); }

// A port nothing listens on, chosen by the system.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The process ids of our server programs listening on `port`, by their command lines.
QList<qint64> serversOnPort(quint16 port)
{
    QList<qint64> found;
    const QByteArray wanted = "\0--port\0" + QByteArray::number(port) + '\0';
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        const QString folder = processes.next();
        bool number = false;
        const qint64 pid = processes.fileName().toLongLong(&number);
        QFile cmdline(folder + QStringLiteral("/cmdline"));
        if (number && cmdline.open(QIODevice::ReadOnly)) {
            const QByteArray line = cmdline.readAll();
            if (line.contains("la-sorel-server") && line.contains(wanted))
                found.push_back(pid);
        }
    }
    return found;
}

// Another program's HTTP service: every request gets an empty JSON object.
class OtherService : public QObject {
public:
    OtherService()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                                  "Connection: close\r\n\r\n{}");
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }

private:
    QTcpServer server_;
};

} // namespace

TEST(OwnServer, UsesOurServerOnItsFolderAndStopsBeforeAnotherOne)
{
    QTemporaryDir folders;
    const QString ours = folders.filePath(QStringLiteral("ours"));
    const QString other = folders.filePath(QStringLiteral("autre dossier"));
    test::ServerProcess server(ours);
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    const quint16 port = portOf(server.origin());

    const StepRun same = ownServer(port, ours);
    EXPECT_EQ(same.exitCode, 0) << same.errors.toStdString();
    EXPECT_TRUE(same.errors.isEmpty()) << same.errors.toStdString();
    // The test's server was started on a port of the system's choice: none names this port on its command line.
    EXPECT_TRUE(serversOnPort(port).isEmpty()) << "the running server is used, no other started";

    const StepRun foreign = ownServer(port, other);
    EXPECT_EQ(foreign.exitCode, 1);
    EXPECT_EQ(foreign.errors.trimmed(),
        QStringLiteral("Un serveur de La Sorel répond déjà sur le port %1, mais sur un autre dossier de données que "
                       "« %2 » : arrêtez-le, puis relancez cette commande.")
            .arg(port)
            .arg(other));

    OtherService service;
    const StepRun occupied = ownServer(service.port(), ours);
    EXPECT_EQ(occupied.exitCode, 1);
    EXPECT_EQ(occupied.errors.trimmed(),
        QStringLiteral("Le port %1 est occupé par un autre programme que le serveur de La Sorel : arrêtez-le, puis "
                       "relancez cette commande.")
            .arg(service.port()));
}

TEST(OwnServer, StartsOurServerWhereNothingAnswersAndUsesItNextTime)
{
    QTemporaryDir folders;
    const QString data = folders.filePath(QStringLiteral("données"));
    const quint16 port = freePort();

    const StepRun first = ownServer(port, data);
    const QList<qint64> started = serversOnPort(port);
    const auto stopStarted = qScopeGuard([&] {
        for (const qint64 pid : serversOnPort(port))
            ::kill(pid_t(pid), SIGTERM);
    });
    EXPECT_EQ(first.exitCode, 0) << first.errors.toStdString();
    ASSERT_EQ(started.size(), 1) << "one server started on the port";
    EXPECT_TRUE(QDir(data).exists()) << "the server keeps the given folder";

    // The one it started is found as ours the next time, and a run on another folder stops.
    EXPECT_EQ(ownServer(port, data).exitCode, 0);
    EXPECT_EQ(serversOnPort(port), started);
    EXPECT_EQ(ownServer(port, folders.filePath(QStringLiteral("autre"))).exitCode, 1);
}
