// The network host on the loopback address: its routes and headers, the access code and its block, the body
// and frame limits, and the WebSocket channel as phones use it.
#include "core/network/remote_host.h"
#include "tests/core/remote/remote_control/remote_clients.h"
#include "tests/support/connection_flood.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace sorel::test {
namespace {

// Exercises a host directly, without a controller: requests and phones go in over real sockets,
// and what the host would report to its owner is collected in a list. The fixture starts a new
// host for each test, on a port the system picks, with a clock that moves only when a test moves
// it. Some tests replace that host by one with shorter limits. Answers are read while events are
// processed, and several checks depend on the order of texts on one connection to show that
// something was not sent.
const QString code = QStringLiteral("482913");

class RemoteHostTest : public testing::Test {
protected:
    void SetUp() override { start(); }

    // Tests that need other limits destroy the first host and call this again. The fixture's
    // values are set first and adjust runs last, so it can override them.
    void start(const std::function<void(RemoteHostOptions&)>& adjust = {})
    {
        RemoteHostOptions options;
        // Port 0 asks the system for a free one; the number is known only after start() and is
        // read back below.
        options.port = 0;
        options.code = code;
        options.name = QStringLiteral("Chapelle <Nord> & Sud");
        options.listenAddress = QHostAddress::LocalHost;
        options.mdns = {};
        // The block after wrong codes is measured on this clock, so a minute passes by adding to
        // now. The tests of the idle, head and sign-in limits leave now alone and wait in real
        // time.
        options.clock = [this] { return now; };
        options.send = [this](const Json& message) { sent.push_back(message); };
        if (adjust)
            adjust(options);
        host = std::make_unique<RemoteHost>(options);
        host->start();
        port = host->port();
    }

    // Gives copies in sending order, so the result stays valid when sent grows or is cleared. A
    // message without a type counts as having an empty one and does not match.
    std::vector<Json> sentOf(const char* type) const
    {
        std::vector<Json> found;
        for (const Json& message : sent)
            if (message.value("type", "") == type)
                found.push_back(message);
        return found;
    }

    qint64 now = 1'000'000;
    std::vector<Json> sent;
    // Declared after now and sent, which its callbacks use, so the host is destroyed first and can
    // still call them while it stops.
    std::unique_ptr<RemoteHost> host;
    quint16 port = 0;
};

// The message carries the port actually opened, not the 0 that was asked for, and is there as soon
// as start() returns.
TEST_F(RemoteHostTest, AnnouncesReadyWithItsPortAndNoHostNameWithoutMdns)
{
    const std::vector<Json> ready = sentOf("ready");
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0]["port"], port);
    EXPECT_TRUE(ready[0]["addresses"].is_array());
    EXPECT_TRUE(ready[0]["host"].is_null());
}

// Each case goes out on its own connection, and the common headers are required on errors as well
// as on successes. Only the two pages carry a content security policy; for the other answers the
// header must be absent.
TEST_F(RemoteHostTest, RoutesAnswerWithTheirStatusTypeAndSafetyHeaders)
{
    struct Case {
        QByteArray request;
        int status;
        QByteArray type;
        QByteArray body; // empty: not checked
    };
    const QByteArray right = "x-sorel-code: 482913\r\n";
    // The query is left out when the route is chosen, so "/api/ping?x=1" still answers. A known
    // path with another method is a 404, as is "/ws" without an upgrade. The state is "{}" until a
    // snapshot has been set.
    const std::vector<Case> cases{
        {get("/"), 200, "text/html; charset=utf-8", {}},
        {get("/scene"), 200, "text/html; charset=utf-8", {}},
        {get("/api/ping"), 200, "application/json; charset=utf-8", R"({"app":"sorel","name":"Chapelle <Nord> & Sud"})"},
        {get("/api/ping?x=1"), 200, "application/json; charset=utf-8", {}},
        {get("/api/etat", right), 200, "application/json; charset=utf-8", "{}"},
        {get("/api/etat"), 401, "application/json; charset=utf-8", R"({"error":"code"})"},
        {get("/ailleurs"), 404, {}, {}},
        {get("/ws"), 404, {}, {}},
        {"POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 404, {}, {}},
        {"DELETE /api/ping HTTP/1.1\r\n\r\n", 404, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.toStdString());
        const HttpAnswer answer = exchange(port, c.request);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.headers.value("content-type"), c.type);
        if (!c.body.isEmpty()) {
            EXPECT_EQ(answer.body, c.body);
        }
        if (c.status == 404) {
            EXPECT_TRUE(answer.body.isEmpty());
        }
        EXPECT_EQ(answer.headers.value("cache-control"), "no-store");
        EXPECT_EQ(answer.headers.value("x-content-type-options"), "nosniff");
        EXPECT_EQ(answer.headers.value("referrer-policy"), "no-referrer");
        const bool page = c.type.startsWith("text/html");
        EXPECT_EQ(answer.headers.value("content-security-policy"),
                  page ? QByteArray("default-src 'self'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
                                    "img-src 'self' data:; connect-src 'self' ws: wss:")
                       : QByteArray());
    }
}

// The name holds an ampersand and angle brackets, so each character that needs escaping in a title
// is covered. Looking for the raw "<Nord>" in the whole body also catches places other than the
// title.
TEST_F(RemoteHostTest, PagesShowTheNameEscaped)
{
    const HttpAnswer remote = exchange(port, get("/"));
    EXPECT_TRUE(remote.body.contains("<title>Chapelle &lt;Nord&gt; &amp; Sud – Télécommande</title>"));
    EXPECT_FALSE(remote.body.contains("<Nord>"));
    const HttpAnswer stage = exchange(port, get("/scene"));
    EXPECT_TRUE(stage.body.contains("<title>Chapelle &lt;Nord&gt; &amp; Sud – Scène</title>"));
    // Snapshot texts go in as text, never as markup.
    EXPECT_FALSE(remote.body.contains("innerHTML"));
    EXPECT_FALSE(stage.body.contains("innerHTML"));
}

TEST_F(RemoteHostTest, CommandsAreCheckedBeforeTheirSizeAndForwardedOnlyWhenValid)
{
    // A wrong code with a large body learns nothing of the limit.
    const HttpAnswer wrong = exchange(port, post("/api/commande", "000000", QByteArray(10'000, 'x')), true);
    // The body has 10,000 bytes, well above what is accepted, yet the answer is 401 and not 413:
    // the code is examined first.
    EXPECT_EQ(wrong.status, 401);
    EXPECT_TRUE(wrong.closed);
    EXPECT_EQ(wrong.body, R"({"error":"code"})");

    // With the right code, each kind of bad body has its own reason to fail: 4,001 bytes are too
    // many, the next is cut off, the third holds a byte that is not valid UTF-8, and the last is
    // only 130 bytes long but nests 65 arrays.
    EXPECT_EQ(exchange(port, post("/api/commande", "482913", QByteArray(4001, ' '))).status, 413);
    EXPECT_EQ(exchange(port, post("/api/commande", "482913", "{\"action\":")).status, 400);
    EXPECT_EQ(exchange(port, post("/api/commande", "482913", "{\"action\":\"next\xff\"}")).status, 400);
    EXPECT_EQ(exchange(port, post("/api/commande", "482913", QByteArray(65, '[') + QByteArray(65, ']'))).status, 400)
        << "nested deeper than any JSON read";

    struct Case {
        QByteArray body;
        Json forwarded; // null: nothing forwarded
    };
    // A text value of 500 characters is forwarded; one of 501, or a number, is dropped while its
    // action still goes through. An unknown action, a missing one and a body that is no object are
    // not forwarded at all, yet all are answered with 200.
    const std::vector<Case> cases{
        {R"({"action":"next"})", Json{{"type", "command"}, {"action", "next"}}},
        {R"({"action":"look","value":"standard"})", Json{{"type", "command"}, {"action", "look"}, {"value", "standard"}}},
        {R"({"action":"stageMessage","value":")" + QByteArray(500, 'a') + "\"}",
         Json{{"type", "command"}, {"action", "stageMessage"}, {"value", std::string(500, 'a')}}},
        {R"({"action":"stageMessage","value":")" + QByteArray(501, 'a') + "\"}",
         Json{{"type", "command"}, {"action", "stageMessage"}}},
        {R"({"action":"clear","value":3})", Json{{"type", "command"}, {"action", "clear"}}},
        {R"({"action":"shutdown"})", Json()},
        {R"({"value":"next"})", Json()},
        {R"(["next"])", Json()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.left(60).toStdString());
        // Without this, the commands of earlier cases would be counted again and the check for
        // exactly one would fail.
        sent.clear();
        const HttpAnswer answer = exchange(port, post("/api/commande", "482913", c.body));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, R"({"ok":true})");
        const std::vector<Json> commands = sentOf("command");
        if (c.forwarded.is_null()) {
            EXPECT_TRUE(commands.empty());
        } else {
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0], c.forwarded);
        }
    }
}

// A chunked request announces no total length, so the limit has to be applied to what has been
// received.
TEST_F(RemoteHostTest, ChunkedBodiesAreCountedAsTheyArrive)
{
    const QByteArray head = "POST /api/commande HTTP/1.1\r\nx-sorel-code: 482913\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Chunk sizes are hexadecimal: 11 stands for the 17 bytes of {"action":"next"}, and the chunk
    // of size 0 ends the body.
    QByteArray small = head + "11\r\n{\"action\":\"next\"}\r\n0\r\n\r\n";
    const HttpAnswer accepted = exchange(port, small);
    EXPECT_EQ(accepted.status, 200);
    EXPECT_EQ(sentOf("command").size(), 1u);

    QByteArray large = head;
    // 3e8 is 1,000, so the five chunks add up to 5,000 bytes. Each one alone would be small
    // enough; only their sum is refused.
    for (int i = 0; i < 5; ++i)
        large += "3e8\r\n" + QByteArray(1000, ' ') + "\r\n";
    large += "0\r\n\r\n";
    const HttpAnswer refused = exchange(port, large, true);
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(refused.body, R"({"error":"taille"})");
    EXPECT_TRUE(refused.closed);
}

TEST_F(RemoteHostTest, MalformedRequestsAreRefused)
{
    // The code is right both times, but the header is repeated, and that alone makes the request
    // invalid. The next two fail for a first line that is no request and for a header of 9,000
    // characters.
    EXPECT_EQ(exchange(port, "GET /api/etat HTTP/1.1\r\nx-sorel-code: 482913\r\nx-sorel-code: 482913\r\n\r\n").status, 400);
    EXPECT_EQ(exchange(port, "n'importe quoi\r\n\r\n").status, 400);
    EXPECT_EQ(exchange(port, "GET / HTTP/1.1\r\nX-Long: " + QByteArray(9000, 'a') + "\r\n\r\n").status, 431);
    // An upgrade anywhere but "/ws" is not a channel.
    const HttpAnswer elsewhere = exchange(port, "GET /autre HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
                                         true);
    EXPECT_EQ(elsewhere.status, 404);
    EXPECT_TRUE(elsewhere.closed);
}

TEST_F(RemoteHostTest, KeepsConnectionsAliveBetweenRequestsAndClosesIdleOnes)
{
    // The first host is destroyed before its successor starts, and its messages are cleared so
    // that sent describes the new host alone.
    host.reset();
    sent.clear();
    start([](RemoteHostOptions& options) { options.connections.idleMs = 300; });
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(socket.waitForConnected(5000));
    // Both requests leave in one write, so the second is already waiting when the first is
    // answered. exchange() reads a single answer per connection, hence the plain socket here.
    socket.write(get("/api/ping") + get("/api/ping"));
    QByteArray received;
    processEventsUntil([&] {
        received += socket.readAll();
        return received.count("HTTP/1.1 200") == 2;
    });
    EXPECT_EQ(received.count("HTTP/1.1 200"), 2);
    // Then silence: the host closes the connection.
    EXPECT_TRUE(processEventsUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(RemoteHostTest, FiveWrongCodesBlockTheAddressForAMinute)
{
    // The first four failures come over HTTP and the fifth over the WebSocket, which shows that
    // both ways in share one count for the address.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(exchange(port, get("/api/etat", "x-sorel-code: 1\r\n")).status, 401);
        now += 3'600'000; // failures below five are not forgotten with time
    }
    Phone phone(port);
    ASSERT_TRUE(phone.connected());
    phone.signIn(QStringLiteral("999999"));
    EXPECT_EQ(phone.text(1), (Json{{"type", "auth"}, {"ok", false}, {"blocked", true}}));

    // While the block lasts, the right code is refused too, on the open channel and on a new
    // request alike.
    phone.signIn(code);
    EXPECT_EQ(phone.text(2), (Json{{"type", "auth"}, {"ok", false}, {"blocked", true}}));
    EXPECT_EQ(exchange(port, get("/api/etat", "x-sorel-code: 482913\r\n")).status, 401);
    // The limit is exact: 60,000 ms after the fifth failure the address is still blocked, and one
    // more millisecond frees it. The attempts made in between have not prolonged the block.
    now += 60'000;
    EXPECT_EQ(exchange(port, get("/api/etat", "x-sorel-code: 482913\r\n")).status, 401);

    now += 1;
    EXPECT_EQ(exchange(port, get("/api/etat", "x-sorel-code: 482913\r\n")).status, 200);
    // The count starts again from nothing.
    for (int i = 0; i < 4; ++i)
        exchange(port, get("/api/etat", "x-sorel-code: 1\r\n"));
    EXPECT_EQ(exchange(port, get("/api/etat", "x-sorel-code: 482913\r\n")).status, 200);
}

TEST_F(RemoteHostTest, PhonesSignInOnTheChannelAndReceiveEverySnapshot)
{
    Phone first(port);
    ASSERT_TRUE(first.connected());
    // An object without a type is answered as a failed sign-in, but not as a block. The command
    // that follows gets the same answer and must not reach the owner.
    first.send(Json::object());
    EXPECT_EQ(first.text(1), (Json{{"type", "auth"}, {"ok", false}, {"blocked", false}}));
    // A command before signing in is not a sign-in.
    first.send(Json{{"type", "command"}, {"action", "next"}});
    EXPECT_EQ(first.text(2)["ok"], false);
    EXPECT_TRUE(sentOf("command").empty());

    first.signIn(code);
    EXPECT_EQ(first.text(3), (Json{{"type", "auth"}, {"ok", true}, {"name", "Chapelle <Nord> & Sud"}}));
    // The snapshot follows the accepted sign-in at once. As none has been set yet, the phone
    // receives the bare "{}".
    ASSERT_TRUE(processEventsUntil([&] { return first.texts.size() >= 4; }));
    EXPECT_EQ(first.texts[3], QStringLiteral("{}"));
    // A connection is counted once it has signed in: the refused attempts above produced no
    // "clients" message.
    ASSERT_EQ(sentOf("clients").size(), 1u);
    EXPECT_EQ(sentOf("clients")[0]["count"], 1);

    Phone second(port);
    ASSERT_TRUE(second.connected());
    second.signIn(code);
    // Waits for the sign-in answer and the first snapshot, so that the next text this phone
    // receives is the one set below.
    second.text(2);
    ASSERT_EQ(sentOf("clients").size(), 2u);
    EXPECT_EQ(sentOf("clients")[1]["count"], 2);

    host->setState(Json{{"live", true}});
    const Json expected{{"type", "state"}, {"state", {{"live", true}}}};
    // The first phone has two refusals, one acceptance and one snapshot behind it, so this is its
    // fifth text; the second has an acceptance and a snapshot, so it is the third.
    EXPECT_EQ(first.text(5), expected);
    EXPECT_EQ(second.text(3), expected);

    first.send(Json{{"type", "command"}, {"action", "next"}});
    ASSERT_TRUE(processEventsUntil([&] { return sentOf("command").size() == 1; }));

    second.socket.close();
    ASSERT_TRUE(processEventsUntil([&] { return sentOf("clients").size() == 3; }));
    EXPECT_EQ(sentOf("clients")[2]["count"], 1);
}

TEST_F(RemoteHostTest, OversizedFramesAreIgnoredAndHugeMessagesCloseOnlyTheirConnection)
{
    Phone phone(port);
    ASSERT_TRUE(phone.connected());
    // 4,001 characters that make a valid sign-in: no answer at all.
    QString padded = QStringLiteral("{\"type\":\"auth\",\"code\":\"482913\",\"p\":\"\"}");
    // The filling goes between the two quotes of the empty "p" value, just before the closing
    // quote and brace, so the text stays valid JSON and only its length stands in the way.
    padded.insert(padded.size() - 2, QString(4001 - padded.size(), u'x'));
    ASSERT_EQ(padded.size(), 4001);
    phone.socket.sendTextMessage(padded);
    // This short message is answered with a refusal, which marks the point up to which the channel
    // has been read. Had the long sign-in been handled, the first text would be an acceptance.
    phone.send(Json{{"type", "ping"}});
    EXPECT_EQ(phone.text(1), (Json{{"type", "auth"}, {"ok", false}, {"blocked", false}}));
    EXPECT_EQ(phone.texts.size(), 1);

    Phone other(port);
    ASSERT_TRUE(other.connected());
    other.signIn(code);
    other.text(2);
    // A message of 1,048,576 characters is treated more severely than one slightly too long: its
    // connection is closed. The other phone must still receive the next snapshot.
    phone.socket.sendTextMessage(QString(1024 * 1024, u'a'));
    EXPECT_TRUE(processEventsUntil([&] { return phone.closed; }));
    host->setState(Json{{"n", 1}});
    EXPECT_EQ(other.text(3)["state"]["n"], 1);
    EXPECT_FALSE(other.closed);
}

TEST_F(RemoteHostTest, StoppingClosesPhonesAndTheServer)
{
    Phone phone(port);
    ASSERT_TRUE(phone.connected());
    phone.signIn(code);
    phone.text(2);
    // The host object still exists after stop(), so the closed phone and the refused connection
    // are due to the stop itself and not to its destruction.
    host->stop();
    EXPECT_TRUE(processEventsUntil([&] { return phone.closed; }));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(socket.waitForConnected(2000));
}

// One address holding hundreds of idle connections used to make the host unreachable for every phone.
TEST_F(RemoteHostTest, AFloodOfIdleConnectionsFromOneAddressLeavesRoomForPhones)
{
    ConnectionFlood flood;
    ASSERT_TRUE(flood.open(QHostAddress(QStringLiteral("127.0.0.2")), port, 300));
    EXPECT_TRUE(processEventsUntil([&] { return flood.held() <= 16; })) << flood.held();
    EXPECT_GE(flood.held(), 1);
    QElapsedTimer clock;
    // The flood's remaining connections are still open during this second, so the phone's
    // connection and sign-in are timed beside them.
    clock.start();
    Phone phone(port);
    ASSERT_TRUE(phone.connected());
    phone.signIn(code);
    EXPECT_EQ(phone.text(1)["ok"], true);
    EXPECT_LT(clock.elapsed(), 1000);
}

// Deadlines run from a request's first byte: trickling bytes never pushes them back, as it pushed the idle timer.
// A channel that never signs in gives its place back; a signed-in one stays.
TEST_F(RemoteHostTest, TrickledHeadsAndChannelsThatNeverSignInAreClosed)
{
    host.reset();
    start([](RemoteHostOptions& options) {
        // All three limits are equally short, so the test ends quickly; the 5 seconds allowed
        // further down leave room for a slow machine.
        options.connections.headMs = 300;
        options.connections.idleMs = 300;
        options.signInTimeoutMs = 300;
    });
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(socket.waitForConnected(5000));
    // The header line is never finished and no blank line follows, so the request's head stays
    // incomplete.
    socket.write("GET /api/ping HTTP/1.1\r\nX-Long: ");
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, [&] { socket.write("x"); });
    // A byte every 50 ms means about six within the 300 ms limit, so the connection is never
    // silent long enough to count as idle. Only a limit on the whole head can end it, with a 408.
    drip.start(50);
    QElapsedTimer clock;
    clock.start();
    QByteArray answer;
    EXPECT_TRUE(processEventsUntil([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 408")) << answer.toStdString();
    EXPECT_LT(clock.elapsed(), 5000);

    // Both channels open together and differ only in the sign-in, so the closing of the first can
    // be put down to its missing code.
    Phone silent(port);
    Phone signedIn(port);
    ASSERT_TRUE(silent.connected());
    ASSERT_TRUE(signedIn.connected());
    signedIn.signIn(code);
    EXPECT_EQ(signedIn.text(1)["ok"], true);
    EXPECT_TRUE(processEventsUntil([&] { return silent.closed; }));
    EXPECT_FALSE(signedIn.closed);
}

// A page of another site may not open the channel in the user's browser; the host's own pages, and clients that
// send no Origin, may.
TEST_F(RemoteHostTest, AnUpgradeFromAnotherOriginIsRefused)
{
    // The port belongs to the Host header, because an origin is compared with its port. This local
    // name hides the fixture's host within the test.
    const QByteArray host = "127.0.0.1:" + QByteArray::number(port);
    const auto upgrade = [&](const QByteArray& origin) {
        return exchange(port, "GET /ws HTTP/1.1\r\nHost: " + host + "\r\n" + origin
                                  + "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
            .status;
    };
    EXPECT_EQ(upgrade("Origin: http://evil.example\r\n"), 403);
    // The address is the same and only the port differs, which is enough to make it another
    // origin.
    EXPECT_EQ(upgrade("Origin: http://127.0.0.1:1\r\n"), 403);
    EXPECT_EQ(upgrade("Origin: http://" + host + "\r\n"), 101);
    EXPECT_EQ(upgrade({}), 101);
}

// No fixture is needed: the options set no send function, and the failure comes out of start()
// itself as an exception. The constructor stays outside the check, so it must succeed even when
// the port is occupied.
TEST(RemoteHostStart, APortInUseFailsTheStartWithTheSystemsReason)
{
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    RemoteHostOptions options;
    options.port = taken.serverPort();
    options.listenAddress = QHostAddress::LocalHost;
    options.mdns = {};
    RemoteHost host(options);
    EXPECT_THROW(host.start(), SorelError);
}

} // namespace
} // namespace sorel::test
