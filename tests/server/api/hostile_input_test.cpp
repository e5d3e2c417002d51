// The real server program under hostile input: each request is refused as a client error and the program still
// answers a normal request afterwards.
#include "tests/server/api/server_fixture.h"
#include "tests/support/loopback_timeouts.h"
#include "tests/support/connection_flood.h"

#include <QElapsedTimer>
#include <QtEndian>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>

#include <zlib.h>


using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

struct RawAnswer {
    int status = 0; // 0: no answer (the connection failed)
    QByteArray body;
};

struct HostileInputTest : ::testing::Test {
    QTemporaryDir folder;
    ServerProcess program{folder.path()};
    std::shared_ptr<SessionTokenStore> tokens = std::make_shared<SessionTokenStore>();
    std::unique_ptr<ApiClient> client;
    QNetworkAccessManager network;

    void SetUp() override
    {
        ASSERT_TRUE(program.start()) << program.output().toStdString();
        client = registered(u"anne@exemple.fr"_s, tokens);
        await(client->registerDevice(u"pc"_s, u"Poste"_s));
    }

    // A client signed in to a new account of `email` through the three steps of registration.
    std::unique_ptr<ApiClient> registered(const QString& email, std::shared_ptr<SessionTokenStore> store)
    {
        auto signedIn = std::make_unique<ApiClient>(program.origin(), std::move(store), test::loopbackTimeouts());
        await(signedIn->registerStart(email, ServerFixture::personalProfile(), std::nullopt));
        const QString token = await(signedIn->registerVerify(email, program.registrationCode(email)));
        await(signedIn->registerComplete(token, u"mot de passe sûr"_s, u"mot de passe sûr"_s));
        return signedIn;
    }

    // POSTs `body` as it stands, signed in when `signedIn`.
    RawAnswer post(const QString& path, const QByteArray& body, bool signedIn = false)
    {
        QNetworkRequest request(QUrl(program.origin() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (signedIn)
            request.setRawHeader("Authorization", "Bearer " + await(tokens->access()).value_or(QString()).toUtf8());
        QNetworkReply* reply = network.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }

    // A normal signed-in request still gets its answer.
    void expectStillAnswering()
    {
        JournalEntry entry{u"e1"_s, u"highlight"_s, u"g1"_s, Json{{"n", 1}}, QDateTime::currentDateTimeUtc()};
        EXPECT_EQ(await(client->push(u"pc"_s, {entry})), 1);
    }
};

// The text of `value` with its string "@profond@" replaced by an array nested 100,000 deep (some 200 kB): such a
// value cannot be built, as writing it is what overflowed.
QByteArray withDeepValue(const Json& value)
{
    const int levels = 100'000;
    return json::dump(value).replace("\"@profond@\"", QByteArray(levels, '[') + QByteArray(levels, ']'));
}

// Writing a value nested 100,000 deep overflowed the stack and killed the program.
TEST_F(HostileInputTest, aValueNestedTooDeepIsAClientError)
{
    Json registration = ServerFixture::personalProfile().toJson();
    registration["email"] = "marc@exemple.fr";
    registration["installation"] = Json{{"machine_id", "m"}, {"d", "@profond@"}};
    JournalEntry entry{u"e0"_s, u"highlight"_s, u"g0"_s, Json{{"d", "@profond@"}}, QDateTime::currentDateTimeUtc()};
    const struct {
        const char* what;
        QString path;
        QByteArray body;
        bool signedIn;
    } cases[] = {
        {"registration", u"/api/auth/register/start/"_s, withDeepValue(registration), false},
        {"sync push", u"/api/sync/push/"_s, withDeepValue(Json{{"device_id", "pc"}, {"entries", Json::array({entry.toJson()})}}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RawAnswer answer = post(c.path, c.body, c.signedIn);
        EXPECT_EQ(answer.status, 400) << answer.body.toStdString();
        EXPECT_TRUE(json::parse(answer.body).is_object()) << answer.body.toStdString();
        expectStillAnswering();
    }
}

// A `.bas` document whose stream inflates to `inflated` zero bytes: a fifth of a megabyte for 200 MB.
QByteArray basBomb(qsizetype inflated)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, 9), Z_OK);
    const QByteArray zeros(1 << 20, '\0');
    // The length `qCompress` writes first, as a real document carries it.
    QByteArray out = "SOREL.BAS/1\n" + QByteArray(4, '\0');
    qToBigEndian(quint32(inflated), out.data() + out.size() - 4);
    char buffer[1 << 16];
    for (qsizetype left = inflated; left > 0 || stream.avail_in > 0;) {
        if (stream.avail_in == 0) {
            const qsizetype n = std::min<qsizetype>(left, zeros.size());
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
            stream.avail_in = uInt(n);
            left -= n;
        }
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        deflate(&stream, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    }
    for (int rc = Z_OK; rc != Z_STREAM_END;) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        rc = deflate(&stream, Z_FINISH);
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    }
    deflateEnd(&stream);
    return out;
}

// A figure of /proc/<pid>/status in kB ("VmRSS", "VmHWM" for the peak).
qint64 memoryKb(qint64 pid, const QByteArray& field)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Inflated whole, 700 MB of a fifth of a megabyte grew the program to gigabytes and stalled every client.
TEST_F(HostileInputTest, aDocumentThatInflatesPastItsCapIsRefusedEarly)
{
    const QByteArray bomb = basBomb(qsizetype(200) << 20);
    ASSERT_LT(bomb.size(), 1 << 20);
    const qint64 before = memoryKb(program.pid(), "VmRSS");
    // The peak memory shows the refusal came before the inflation, whatever the machine's load.
    const RawAnswer answer = post(u"/api/bas/decode/"_s, json::dump(Json{{"file", bomb.toBase64().toStdString()}}));
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(json::parse(answer.body).value("detail", ""), "Document trop volumineux") << answer.body.toStdString();
    EXPECT_LT(memoryKb(program.pid(), "VmHWM") - before, 100 * 1024);
    expectStillAnswering();
}

// Every program of this computer is one peer: bad logins for unknown names from it used to refuse every sign-in
// for minutes, right passwords included. The limit of one account still holds.
TEST_F(HostileInputTest, badLoginsOfThePeerNeverRefuseARightPassword)
{
    ApiClient stranger(program.origin(), std::make_shared<SessionTokenStore>(), test::loopbackTimeouts());
    for (int i = 0; i < 25; ++i)
        EXPECT_NE(ServerFixture::failureOf(stranger.login(u"inconnu%1@exemple.fr"_s.arg(i), u"mauvais"_s)).status(), 200);
    EXPECT_EQ(ServerFixture::failureOf(stranger.login(u"anne@exemple.fr"_s, u"mauvais"_s)).status(), 429);
    await(stranger.login(u"anne@exemple.fr"_s, u"mot de passe sûr"_s));
    EXPECT_TRUE(await(stranger.isLoggedIn()));

    for (int i = 0; i < 5; ++i)
        ServerFixture::failureOf(stranger.login(u"anne@exemple.fr"_s, u"mauvais"_s));
    EXPECT_EQ(ServerFixture::failureOf(stranger.login(u"anne@exemple.fr"_s, u"mot de passe sûr"_s)).status(), 429);
}

// Names were the e-mail's local part alone: the second "anne" could never sign in by name.
TEST_F(HostileInputTest, accountsOfTheSameLocalPartEachSignInByTheirOwnName)
{
    QStringList names{await(client->me()).username};
    for (const QString& email : {u"anne@a.fr"_s, u"anne@b.fr"_s})
        names.append(await(registered(email, std::make_shared<SessionTokenStore>())->me()).username);
    EXPECT_EQ(names, (QStringList{u"anne"_s, u"anne2"_s, u"anne3"_s}));
    const QStringList emails{u"anne@exemple.fr"_s, u"anne@a.fr"_s, u"anne@b.fr"_s};
    for (qsizetype i = 0; i < names.size(); ++i) {
        ApiClient byName(program.origin(), std::make_shared<SessionTokenStore>(), test::loopbackTimeouts());
        await(byName.login(names[i], u"mot de passe sûr"_s));
        EXPECT_EQ(await(byName.me()).email, emails[i]) << names[i].toStdString();
    }
}

// Sockets that each sent half a request used to stay open for good, and nothing bounded how many one peer held:
// a flood from one address is refused past its share, and another client signs in at once.
TEST_F(HostileInputTest, halfOpenConnectionsOfOnePeerNeverKeepAnotherOut)
{
    ConnectionFlood flood;
    ASSERT_TRUE(flood.open(QHostAddress(u"127.0.0.2"_s), quint16(QUrl(program.origin()).port()), 300,
                           "POST /api/auth/login/ HTTP/1.1\r\nHost: 127.0.0.1\r\nConte"));
    // The refused ones are answered and closed; the peer keeps its share.
    EXPECT_TRUE(processEventsUntil([&] { return flood.held() <= 16; })) << flood.held();
    EXPECT_GE(flood.held(), 1);

    QElapsedTimer clock;
    clock.start();
    ApiClient anne(program.origin(), std::make_shared<SessionTokenStore>(), test::loopbackTimeouts());
    await(anne.login(u"anne@exemple.fr"_s, u"mot de passe sûr"_s));
    // A client kept out waits for its 10 s deadline; half of it leaves room for a loaded machine.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_LE(flood.held(), 16);
}

// The server's own process with short deadlines: a head trickled a byte at a time, or a body slower than its
// length allows, is answered 408 and closed while the client is still sending; a silent connection is closed.
struct SlowClientTest : ServerFixture {
    void SetUp() override
    {
        server::ServerOptions options;
        options.connections.headMs = 400;
        options.connections.bodyMinMs = 400;
        options.connections.idleMs = 400;
        startServer(options);
    }

    // Sends `start`, then one more byte of `rest` every 50 ms; the answer and how long until the server closed.
    std::pair<QByteArray, qint64> trickle(const QByteArray& start, const QByteArray& rest)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server->port());
        EXPECT_TRUE(socket.waitForConnected(5000));
        socket.write(start);
        QTimer drip;
        qsizetype at = 0;
        QObject::connect(&drip, &QTimer::timeout, [&] {
            if (at < rest.size() && socket.state() == QAbstractSocket::ConnectedState)
                socket.write(rest.mid(at++, 1));
        });
        drip.start(50);
        QElapsedTimer clock;
        clock.start();
        QByteArray answer;
        const bool closed = processEventsUntil([&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        }, 20'000);
        EXPECT_TRUE(closed);
        return {answer, clock.elapsed()};
    }
};

TEST_F(SlowClientTest, requestsSlowerThanTheirDeadlinesAreClosed)
{
    // Each case would take 10 s at the drip's pace; the deadline ends it well before.
    const QByteArray endless(200, 'x');
    const auto [head, headTime] = trickle("GET /api/ping/ HTTP/1.1\r\nX-Long: ", endless);
    EXPECT_TRUE(head.startsWith("HTTP/1.1 408")) << head.toStdString();
    EXPECT_LT(headTime, 5000);
    const auto [body, bodyTime] = trickle("POST /api/feedback/ HTTP/1.1\r\nContent-Length: 200\r\n\r\n", endless);
    EXPECT_TRUE(body.startsWith("HTTP/1.1 408")) << body.toStdString();
    EXPECT_LT(bodyTime, 5000);
    const auto [silent, silentTime] = trickle({}, {});
    EXPECT_TRUE(silent.isEmpty());
    EXPECT_LT(silentTime, 5000);
}

} // namespace
} // namespace sorel::test
