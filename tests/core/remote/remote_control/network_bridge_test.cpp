// The network bridge in both modes: the program beside the executable, talked to in JSON lines (played here by
// small shell scripts), and the background thread running the real host on the loopback address.
#include "core/network/remote_host.h"
#include "core/services/network/network_bridge.h"
#include "tests/core/remote/remote_control/remote_clients.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace sorel::test {
namespace {

// Drives a NetworkBridge through start, listen, sendState and stop, once against shell scripts and
// once against a host on a worker thread. The helper path selects the mode: an existing file is
// run as a program, and a missing one leads to the thread. Received gathers what the bridge
// reports, and the tests run the event loop until the expected message or end arrives.
struct Received {
    std::vector<Json> messages;
    bool ended = false;
    void listenTo(NetworkBridge& bridge)
    {
        // Both callbacks keep this, so the object must not be copied or moved once it listens.
        bridge.listen([this](const Json& message) { messages.push_back(message); }, [this] { ended = true; });
    }
};

class ProgramBridgeTest : public testing::Test {
protected:
    // A helper program of `body` (shell) that first writes its arguments and its first input line beside it.
    QString program(const QByteArray& body)
    {
        const QString path = folder.filePath(QStringLiteral("sorel_reseau"));
        // The script's own path is $0, so its traces land next to it as .args and .code. The first
        // input line is consumed here, before the body runs, and so never reaches the body's own
        // reads.
        writeFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\nread code\nprintf '%s' \"$code\" > \"$0.code\"\n"
                            + body);
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    }

    std::unique_ptr<NetworkBridge> start(const QString& helper)
    {
        NetworkBridge::Options options;
        options.code = QStringLiteral("004217");
        options.name = QStringLiteral("Sorel");
        options.port = 7070;
        options.helper = helper;
        return sorel::test::await(NetworkBridge::start(options));
    }

    QTemporaryDir folder;
};

TEST_F(ProgramBridgeTest, StartsTheProgramWithoutTheCodeOnItsCommandLineAndKeepsOnlyObjectLines)
{
    // The first two lines must be dropped: one is not JSON, the other is an array. The loop then
    // records each input line until its input closes.
    const QString helper = program("echo 'pas du json'\necho '[1,2]'\necho '{\"type\":\"ready\",\"port\":7070}'\n"
                                   "while read line; do echo \"$line\" >> \"$0.input\"; done\n");
    std::unique_ptr<NetworkBridge> bridge = start(helper);
    EXPECT_EQ(bridge->mode(), QStringLiteral("processus"));
    // Nothing written before the first listener is lost.
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(helper + QStringLiteral(".code")); }));
    Received received;
    received.listenTo(*bridge);
    ASSERT_TRUE(processEventsUntil([&] { return !received.messages.empty(); }));
    EXPECT_EQ(received.messages, (std::vector<Json>{Json{{"type", "ready"}, {"port", 7070}}}));

    // The script writes both traces before its first echo, so they are complete once the ready
    // message has arrived.
    EXPECT_EQ(readFile(helper + QStringLiteral(".args")), "--port\n7070\n--name\nSorel\n");
    EXPECT_EQ(readFile(helper + QStringLiteral(".code")), "004217");

    bridge->sendState(Json{{"live", true}});
    sorel::test::await(bridge->stop());
    // No event loop runs between the two lines: the end must already be reported when stop
    // completes.
    EXPECT_TRUE(received.ended);
    EXPECT_EQ(readFile(helper + QStringLiteral(".input")),
              "{\"type\":\"state\",\"state\":{\"live\":true}}\n{\"type\":\"stop\"}\n");
}

TEST_F(ProgramBridgeTest, KillsAProgramThatIgnoresStopAfterTwoSeconds)
{
    // An ignored signal stays ignored across exec, so sleep survives TERM, and it never reads the
    // stop line either. Only a forced kill ends it before its 60 seconds.
    std::unique_ptr<NetworkBridge> bridge = start(program("trap '' TERM\nexec sleep 60\n"));
    Received received;
    received.listenTo(*bridge);
    QElapsedTimer clock;
    clock.start();
    sorel::test::await(bridge->stop());
    // The wait is 2 s; the event loop's timers may end it up to 5 % early.
    EXPECT_GE(clock.elapsed(), 1800);
    EXPECT_TRUE(processEventsUntil([&] { return received.ended; }));
}

TEST_F(ProgramBridgeTest, ReportsAProgramThatEndsByItself)
{
    // The script leaves with a failure code and stop is never called; the listener must still hear
    // of the end.
    std::unique_ptr<NetworkBridge> bridge = start(program("exit 3\n"));
    Received received;
    received.listenTo(*bridge);
    EXPECT_TRUE(processEventsUntil([&] { return received.ended; }));
}

TEST_F(ProgramBridgeTest, AProgramThatCannotRunFailsTheStart)
{
    const QString path = folder.filePath(QStringLiteral("sorel_reseau"));
    // The file exists but has no interpreter line and skips the permission step of program(). The
    // start must then fail rather than fall back to the thread.
    writeFile(path, "pas un programme");
    EXPECT_THROW(start(path), SorelError);
}

TEST(WorkerBridge, RunsTheHostOnAThreadOfItsOwn)
{
    NetworkBridge::Options options;
    options.code = QStringLiteral("123456");
    options.name = QStringLiteral("Sorel");
    options.helper = QStringLiteral("/nonexistent/sorel_reseau");
    options.adjustWorker = [](RemoteHostOptions& host) {
        // Port 0 lets the system pick a free one, so the real number has to be read from the ready
        // message below.
        host.port = 0;
        host.listenAddress = QHostAddress::LocalHost;
        host.mdns = {};
    };
    std::unique_ptr<NetworkBridge> bridge = sorel::test::await(NetworkBridge::start(options));
    EXPECT_EQ(bridge->mode(), QStringLiteral("isolat"));
    Received received;
    received.listenTo(*bridge);
    ASSERT_TRUE(processEventsUntil([&] { return !received.messages.empty(); }));
    const Json ready = received.messages[0];
    ASSERT_EQ(ready["type"], "ready");
    const quint16 port = ready["port"].get<quint16>();

    // The state is sent before the phone connects, yet the phone must receive it after signing in.
    bridge->sendState(Json{{"live", true}});
    Phone phone(port);
    ASSERT_TRUE(phone.connected());
    phone.signIn(QStringLiteral("123456"));
    EXPECT_EQ(phone.text(2), (Json{{"type", "state"}, {"state", {{"live", true}}}}));
    ASSERT_TRUE(processEventsUntil([&] { return received.messages.size() >= 2; }));
    EXPECT_EQ(received.messages[1], (Json{{"type", "clients"}, {"count", 1}}));

    phone.send(Json{{"type", "command"}, {"action", "next"}});
    ASSERT_TRUE(processEventsUntil([&] { return received.messages.size() >= 3; }));
    // Indexes are exact, so order matters too: ready, then clients, then the command passed on
    // from the phone.
    EXPECT_EQ(received.messages[2], (Json{{"type", "command"}, {"action", "next"}}));

    sorel::test::await(bridge->stop());
    EXPECT_TRUE(processEventsUntil([&] { return received.ended && phone.closed; }));
}

TEST(WorkerBridge, AHostThatCannotListenReportsItsPort)
{
    // This listener must live to the end of the test, as it is what keeps the port occupied.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    NetworkBridge::Options options;
    options.code = QStringLiteral("123456");
    options.helper = QStringLiteral("/nonexistent/sorel_reseau");
    options.port = taken.serverPort();
    options.adjustWorker = [](RemoteHostOptions& host) {
        // The host must use the same address as the listener above for the two to collide; the
        // port from the options is left as it is.
        host.listenAddress = QHostAddress::LocalHost;
        host.mdns = {};
    };
    std::unique_ptr<NetworkBridge> bridge = sorel::test::await(NetworkBridge::start(options));
    Received received;
    received.listenTo(*bridge);
    ASSERT_TRUE(processEventsUntil([&] { return received.ended; }));
    // The start itself succeeds here; the failure arrives as a single error message before the
    // end, with no ready message.
    ASSERT_EQ(received.messages.size(), 1u);
    EXPECT_EQ(received.messages[0]["type"], "error");
    // Only the beginning is compared, up to the colon, with the number of the occupied port filled
    // in.
    EXPECT_TRUE(QString::fromStdString(received.messages[0]["message"].get<std::string>())
                    .startsWith(QStringLiteral("Port %1 indisponible : ").arg(taken.serverPort())));
}

} // namespace
} // namespace sorel::test
