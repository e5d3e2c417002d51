// The keepers' side of the server: the health question the proxy and the service manager ask, and the stop
// they ask for (SIGTERM), which lets the requests under way finish.
#include "tests/server/api/server_fixture.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

using HealthTest = ServerFixture;

TEST_F(HealthTest, answersWhileTheDatabaseAnswers)
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(server->origin() + u"/health/"_s)));
    ASSERT_TRUE(processEventsUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(json::parse(reply->readAll()).value("status", ""), "ok");
    reply->deleteLater();
}

// PostgreSQL may end the server's connection (a restart, a failover, an administrator): the next request opens
// another one.
TEST_F(HealthTest, aDatabaseConnectionEndedByTheEngineIsOpenedAgain)
{
    if (!serverTestsOnPostgres())
        GTEST_SKIP() << "the embedded engine has no connection to lose";
    ServerUser anne = registered(u"anne@exemple.fr"_s);
    server::ServerStore administrator(folder.filePath(u"administrateur"_s), serverDatabaseFor(folder.path()));
    const SqlResult ended = administrator.db().query(
        u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = 'la-sorel-server' "
        u"AND pid <> pg_backend_pid()"_s);
    ASSERT_FALSE(ended.rows.empty());
    ASSERT_TRUE(processEventsUntil([&] {
        return administrator.db()
            .query(u"SELECT 1 FROM pg_stat_activity WHERE application_name = 'la-sorel-server' AND pid <> pg_backend_pid()"_s)
            .rows.empty();
    }));
    EXPECT_EQ(await(anne.client->me()).email, u"anne@exemple.fr"_s);
}

// A connection to the program, written to as a slow client writes.
struct RawConnection {
    QTcpSocket socket;
    QByteArray received;

    bool open(const QString& origin)
    {
        const QUrl url(origin);
        socket.connectToHost(url.host(), quint16(url.port()));
        return socket.waitForConnected(5'000);
    }
    void write(const QByteArray& bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    // Waits for a whole answer (head and its announced body); empty when none came.
    QByteArray answer()
    {
        processEventsUntil([&] {
            received += socket.readAll();
            const qsizetype end = received.indexOf("\r\n\r\n");
            if (end < 0)
                return socket.state() == QAbstractSocket::UnconnectedState;
            const qsizetype at = received.toLower().indexOf("content-length: ");
            const qsizetype length = received.mid(at + 16, received.indexOf("\r\n", at) - at - 16).toLongLong();
            return received.size() >= end + 4 + length;
        });
        return received;
    }
};

TEST(ShutdownTest, aTerminatedServerFinishesTheRequestUnderWayAndEndsWithZero)
{
    QTemporaryDir folder;
    ServerProcess program(folder.path());
    ASSERT_TRUE(program.start()) << program.output().toStdString();

    // A connection kept open between two requests, and a request whose body is half sent.
    RawConnection idle;
    ASSERT_TRUE(idle.open(program.origin()));
    idle.write("GET /health/ HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(idle.answer().startsWith("HTTP/1.1 200"));
    const QByteArray body = R"({"login":"personne","password":"mauvais mot"})";
    RawConnection slow;
    ASSERT_TRUE(slow.open(program.origin()));
    slow.write("POST /api/auth/token/ HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: "
               + QByteArray::number(body.size()) + "\r\n\r\n" + body.left(10));

    program.terminate();
    ASSERT_TRUE(processEventsUntil([&] { return program.output().contains(u"Arrêt :"_s); }));
    // No new connection is taken; the idle one is closed; the one under way gets its answer.
    QTcpSocket late;
    late.connectToHost(QUrl(program.origin()).host(), quint16(QUrl(program.origin()).port()));
    EXPECT_FALSE(late.waitForConnected(2'000));
    EXPECT_TRUE(processEventsUntil([&] { return idle.socket.state() == QAbstractSocket::UnconnectedState; }));
    slow.write(body.mid(10));
    const QByteArray answer = slow.answer();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 400")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("Identifiant ou mot de passe incorrect.")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("Connection: close")) << answer.toStdString();
    EXPECT_EQ(program.exitCode(10'000), 0) << program.output().toStdString();
}

TEST(ShutdownTest, aStalledRequestHoldsTheStopTenSecondsAtMost)
{
    QTemporaryDir folder;
    ServerProcess program(folder.path());
    ASSERT_TRUE(program.start()) << program.output().toStdString();
    RawConnection stalled;
    ASSERT_TRUE(stalled.open(program.origin()));
    // The half-sent request follows a whole one in the same write: once that is answered, the server has it.
    stalled.write("GET /health/ HTTP/1.1\r\nHost: x\r\n\r\n"
                  "POST /api/auth/token/ HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{");
    ASSERT_TRUE(stalled.answer().startsWith("HTTP/1.1 200"));
    QElapsedTimer clock;
    clock.start();
    program.terminate();
    EXPECT_EQ(program.exitCode(15'000), 0) << program.output().toStdString();
    EXPECT_GE(clock.elapsed(), 9'000);
    EXPECT_LT(clock.elapsed(), 12'000);
}

} // namespace
} // namespace sorel::test
