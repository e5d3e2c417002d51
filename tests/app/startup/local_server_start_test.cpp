// The program's own server on this computer, started by the program as a desktop start needs it: the real
// la-sorel-server, for the default address only, when nothing answers there, with one journal line, and stopped
// by the program that started it. The default address here is on a free port and the server's data folder is the
// test's, so nothing touches this computer's own server.
#include "app/services/local_server.h"

#include "tests/support/server_process.h"
#include "tests/support/test_support.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;

namespace {

QStringList* journal = nullptr;

void keepLine(QtMsgType, const QMessageLogContext&, const QString& line)
{
    if (journal)
        journal->append(line);
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool answering(quint16 port)
{
    return test::await(LocalServer::answers(port, 500));
}

} // namespace

TEST(LocalServerStart, theDefaultAddressGetsAServerWhenNoneAnswersAndItsStarterStopsIt)
{
    QTemporaryDir home;
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8()); // the server's default data folder lies under it
    const quint16 port = freePort();
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(port);
    QStringList lines;
    journal = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(keepLine);

    // Another address than the default one: nothing is started.
    LocalServer elsewhere(test::ServerProcess::programPath(), address);
    test::await(elsewhere.ensureRunning(QStringLiteral("http://127.0.0.1:%1").arg(freePort()), 2000));
    EXPECT_FALSE(elsewhere.startedHere());

    LocalServer first(test::ServerProcess::programPath(), address);
    test::await(first.ensureRunning(address, 30'000));
    EXPECT_TRUE(first.startedHere());
    EXPECT_TRUE(answering(port));
    EXPECT_EQ(lines.filter(QStringLiteral("Serveur local démarré")).size(), 1) << lines.join(u'\n').toStdString();

    // A second start finds it answering and leaves it to the program that started it.
    LocalServer second(test::ServerProcess::programPath(), address);
    test::await(second.ensureRunning(address, 2000));
    EXPECT_FALSE(second.startedHere());
    second.stop();
    EXPECT_TRUE(answering(port));

    first.stop();
    EXPECT_FALSE(first.startedHere());
    EXPECT_TRUE(test::processEventsUntil([&] { return !answering(port); }));
    EXPECT_EQ(lines.filter(QStringLiteral("Serveur local démarré")).size(), 1);

    qInstallMessageHandler(previous);
    journal = nullptr;
    if (dataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", dataHome);
}
