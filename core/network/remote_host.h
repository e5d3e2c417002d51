// The server that phones talk to: the remote and stage pages, a small JSON API and the WebSocket channel "/ws".
// It checks the access code (AccessGuard), keeps the latest projection snapshot and pushes it to every
// authenticated client, forwards valid commands to the main window and announces itself over mDNS.
//
// HTTP is read by our own HTTP/1.1 reader on a QTcpServer, with caps: request line and headers 8 KiB and 100
// fields, bodies 4,000 bytes (declared or counted while chunks arrive), connections per phone and in all, and the
// deadlines of `ConnectionGate` (a head within 10 s of its first byte, connections idle for 30 s closed).
// A WebSocket upgrade on "/ws" is handed, unread, to a QWebSocketServer, unless it comes with an Origin other than
// the host it was sent to; frames and messages over 64 KiB close that connection, and one that has not signed in
// within 30 s is closed. It runs on the host's own thread (a worker or the sorel_reseau program), never on the main
// window's; it reaches the main window only through the `send` function, with plain JSON values.
#pragma once

#include "core/json/json.h"
#include "core/network/access_guard.h"
#include "core/network/connection_gate.h"
#include "core/network/mdns_responder.h"

#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace sorel {

// Makes and starts the mDNS announcement for the host's name, port and addresses; null when it cannot start.
using MdnsStarter =
    std::function<std::unique_ptr<MdnsResponder>(const QString& name, quint16 port, const QList<LocalSubnet>& addresses)>;
// The real one: "sorel.local" on the machine's network.
MdnsStarter systemMdns();

struct RemoteHostOptions {
    quint16 port = 7070;
    QString code;
    QString name = QStringLiteral("Sorel");
    // Delivers one message to the main window.
    std::function<void(const Json&)> send;
    // Monotonic milliseconds for the wrong-code block.
    std::function<qint64()> clock;
    MdnsStarter mdns = systemMdns();
    // Every IPv4 interface; tests listen on the loopback address alone.
    QHostAddress listenAddress = QHostAddress::AnyIPv4;
    ConnectionLimits connections;
    int signInTimeoutMs = 30'000;
    int pingAfterMs = 10'000;
};

// The machine's IPv4 addresses other than loopback and link-local, with their prefix lengths, in interface order.
QList<LocalSubnet> localAddresses();

class RemoteHost : public QObject {
    Q_OBJECT
public:
    explicit RemoteHost(RemoteHostOptions options, QObject* parent = nullptr);
    ~RemoteHost() override;

    // Listens, announces and sends "ready". Throws SorelError with the system's reason when the port cannot be
    // bound.
    void start();
    // Closes every client and open connection, withdraws the announcement and closes the server.
    void stop();
    // Keeps the snapshot and sends its one encoded text to every authenticated client.
    void setState(const Json& state);

    quint16 port() const;
    int clientCount() const { return int(clients_.size()); }

private:
    struct Connection;
    enum class HeadStep { ready, stop };
    void accept();
    void read(Connection* connection);
    HeadStep readHead(Connection* connection);
    bool readBody(Connection* connection);
    void answer(Connection* connection);
    void respond(Connection* connection, int status, const QByteArray& contentType, const QByteArray& body,
                 bool close, bool page = false);
    void refuse(Connection* connection, int status, const QByteArray& body);
    void upgrade(Connection* connection);
    void acceptWebSocket();
    void received(QWebSocket* socket, const QString& text);
    void departed(QWebSocket* socket);
    void forget(Connection* connection);
    void command(const Json& object);

    RemoteHostOptions options_;
    AccessGuard guard_;
    ConnectionGate gate_;
    std::unique_ptr<QTcpServer> server_;
    std::unique_ptr<QWebSocketServer> webSockets_;
    std::unique_ptr<MdnsResponder> responder_;
    QSet<Connection*> connections_;
    QSet<QWebSocket*> sockets_;
    QSet<QWebSocket*> clients_;
    Json state_ = Json::object();
    QString stateText_ = QStringLiteral("{}");
};

} // namespace sorel
