// The mDNS responder on a real socket, in a network namespace of its own with a virtual cable, so that no
// multicast leaves the test. Where namespaces
// cannot be made the test is skipped.
#include "core/network/mdns_responder.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QProcess>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace sorel::test {
namespace {

const QHostAddress group(QStringLiteral("224.0.0.251"));

TEST(MdnsSocket, AnswersAOneShotQueryToItsSenderOnARealSocket)
{
    if (qEnvironmentVariable("SOREL_IN_NETNS") != QLatin1String("1")) {
        // Run again inside a namespace: a virtual cable v0 (the responder) to v1 (the phone).
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral("true")});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            GTEST_SKIP() << "no network namespace here";
        const QString setup = QStringLiteral(
            "{ ip link add v0 type veth peer name v1 && ip addr add 10.66.0.1/24 dev v0 && "
            "ip addr add 10.66.0.2/24 dev v1 && ip link set v0 up && ip link set v1 up && ip link set lo up && "
            "ip route add 224.0.0.0/4 dev v0; } || exit 77; SOREL_IN_NETNS=1 exec \"$0\" --gtest_filter=MdnsSocket.*");
        QProcess inside;
        inside.setProcessChannelMode(QProcess::ForwardedChannels);
        inside.start(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"), setup,
                                                 QCoreApplication::applicationFilePath()});
        ASSERT_TRUE(inside.waitForFinished(60000));
        if (inside.exitCode() == 77)
            GTEST_SKIP() << "no virtual cable in the namespace";
        EXPECT_EQ(inside.exitCode(), 0);
        return;
    }

    MdnsResponder responder(QStringLiteral("sorel"), QStringLiteral("Sorel"), 7070,
                            {{QHostAddress(QStringLiteral("10.66.0.1")), 24}});
    QUdpSocket phone;
    // The query leaves by v0 and comes back to the responder through the multicast loopback (a packet from an
    // address of this namespace arriving on its other end would be dropped as martian).
    ASSERT_TRUE(phone.bind(QHostAddress(QStringLiteral("10.66.0.1")), 12345));
    QNetworkInterface cable = QNetworkInterface::interfaceFromName(QStringLiteral("v0"));
    phone.setMulticastInterface(cable);
    ASSERT_TRUE(responder.start());

    // A one-shot query from port 12345: answered to that address and port, with the query's id.
    QByteArray query("\x12\x34\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x05sorel\x05local\x00\x00\x01\x00\x01", 29);
    ASSERT_GT(phone.writeDatagram(query, group, 5353), 0);
    QByteArray answer;
    ASSERT_TRUE(processEventsUntil([&] {
        while (phone.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = phone.receiveDatagram();
            if (datagram.data().startsWith("\x12\x34"))
                answer = datagram.data();
        }
        return !answer.isEmpty();
    }));
    EXPECT_EQ(answer.mid(2, 2), QByteArray("\x84\x00", 2));
    EXPECT_EQ(answer.mid(6, 2), QByteArray("\x00\x01", 2));
    EXPECT_TRUE(answer.endsWith(QByteArray("\x0a\x42\x00\x01", 4)));
    responder.stop();
}

} // namespace
} // namespace sorel::test
