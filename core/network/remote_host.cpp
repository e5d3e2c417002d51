/*
 * Serves the remote control over one TCP port: two pages, a small JSON interface and a WebSocket
 * channel. accept admits a connection and read drives it through readHead, readBody and answer,
 * again for each request on the same connection; refuse ends it early, and a WebSocket handshake
 * leaves this path through upgrade and comes back in acceptWebSocket. Commands from both ways in
 * meet in command, which passes them to the owner through options_.send. setState goes the other
 * way, to the signed-in channels and to later requests. The code is checked before a command or
 * the state is exchanged.
 */
#include "core/network/remote_host.h"

#include "core/error.h"
#include "core/network/remote_pages.h"

#include <QNetworkInterface>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

namespace sorel {

namespace {

    constexpr qsizetype maxHeadBytes = 8 * 1024;
    constexpr int maxHeaderFields = 100;
    constexpr qint64 maxBodyBytes = 4000;
    // Counted in QString units, not bytes: a character outside the basic plane counts 2 here and 4
    // against maxBodyBytes.
    constexpr qsizetype maxFrameCharacters = 4000;
    constexpr qsizetype maxValueCharacters = 500;
    constexpr quint64 maxSocketMessageBytes = 64 * 1024;
    // What is read and dropped of a refused body before the connection closes, so that the client reads the
    // answer instead of a reset.
    constexpr qint64 maxDrainBytes = 1024 * 1024;

    const QByteArray pagePolicy =
        "default-src 'self'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src 'self' data:; "
        "connect-src 'self' ws: wss:";

    // The only actions that command lets through; a name added to a page must be added here as
    // well, or it is silently dropped.
    const QStringList actions{QStringLiteral("next"),   QStringLiteral("previous"),  QStringLiteral("show"),
                              QStringLiteral("blank"),  QStringLiteral("black"),     QStringLiteral("textHidden"),
                              QStringLiteral("freeze"), QStringLiteral("live"),      QStringLiteral("look"),
                              QStringLiteral("clear"),  QStringLiteral("stageMessage")};

    QByteArray reason(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 408: return "Request Timeout";
        case 413: return "Payload Too Large";
        case 431: return "Request Header Fields Too Large";
        case 503: return "Service Unavailable";
        default: return "Error";
        }
    }

    // A page's own script sends its page's origin; a page of another site may not drive the projection. Clients
    // without an Origin (not a browser) are not concerned.
    bool originMatchesHost(const QByteArray& origin, const QByteArray& host)
    {
        if (origin.isEmpty())
            return true;
        const QUrl from(QString::fromLatin1(origin));
        // Host carries no scheme, and without one QUrl would not split it into name and port.
        const QUrl to(QStringLiteral("http://") + QString::fromLatin1(host));
        // A missing port counts as 80 on both sides: an origin of sorel.local without a port
        // matches the Host sorel.local:80 but not sorel.local:8080. The origin null has no host
        // part and is turned away.
        return from.isValid() && to.isValid() && !from.host().isEmpty()
               && from.host().compare(to.host(), Qt::CaseInsensitive) == 0 && from.port(80) == to.port(80);
    }

    Json parsedObject(const QByteArray& text)
    {
        const Json value = json::parseOrDiscarded(text);
        return value.is_object() ? value : Json();
    }

} // namespace

// One HTTP connection, from accept until forget, or until upgrade hands its socket on. The request
// fields hold one request at a time and are overwritten by the next head.
struct RemoteHost::Connection {
    Connection(QTcpSocket* socket, const ConnectionGate& gate)
        : socket(socket)
        , peer(socket->peerAddress())
        , clock(gate, nullptr)
    {
    }

    QTcpSocket* socket;
    // Kept because the socket no longer knows its peer once disconnected, and gate_ must be given
    // back the same address it counted.
    QHostAddress peer;
    ConnectionClock clock;
    // The request being read.
    QByteArray method;
    QString path;
    QHash<QByteArray, QByteArray> headers;
    bool haveHead = false;
    bool chunked = false;
    qint64 bodyLength = 0;
    QByteArray body;
    QByteArray chunkBuffer;
    bool closeAfter = false; // answered, then closed
    bool closing = false;
    qint64 draining = 0;
};

MdnsStarter systemMdns()
{
    return [](const QString& name, quint16 port, const QList<LocalSubnet>& addresses) -> std::unique_ptr<MdnsResponder> {
        auto responder = std::make_unique<MdnsResponder>(QStringLiteral("sorel"), name, port, addresses);
        if (!responder->start())
            return nullptr;
        return responder;
    };
}

QList<LocalSubnet> localAddresses()
{
    QList<LocalSubnet> found;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || ip.isLinkLocal())
                continue;
            found.push_back({ip, entry.prefixLength()});
        }
    return found;
}

// guard_ and gate_ read the stored options_, not the moved-from parameter, so options_ has to be
// declared before them.
RemoteHost::RemoteHost(RemoteHostOptions options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , guard_(options_.code, options_.clock)
    , gate_(options_.connections)
{
}

RemoteHost::~RemoteHost()
{
    // The clocks of open connections refer to gate_, so those connections must go while it still
    // exists.
    stop();
}

quint16 RemoteHost::port() const
{
    return server_ ? server_->serverPort() : 0;
}

void RemoteHost::start()
{
    auto server = std::make_unique<QTcpServer>();
    // server_ is set only once listening works, so after a throw on the first start port still
    // gives 0 and stop has nothing to close.
    if (!server->listen(options_.listenAddress, options_.port))
        throw SorelError(server->errorString());
    server_ = std::move(server);
    connect(server_.get(), &QTcpServer::newConnection, this, &RemoteHost::accept);
    webSockets_ = std::make_unique<QWebSocketServer>(QStringLiteral("Sorel"), QWebSocketServer::NonSecureMode);
    connect(webSockets_.get(), &QWebSocketServer::newConnection, this, &RemoteHost::acceptWebSocket);

    const QList<LocalSubnet> addresses = localAddresses();
    if (options_.mdns)
        responder_ = options_.mdns(options_.name, server_->serverPort(), addresses);
    Json texts = Json::array();
    for (const LocalSubnet& address : addresses)
        texts.push_back(json::utf8(address.first.toString()));
    if (options_.send)
        options_.send(Json{{"type", "ready"},
                           {"port", server_->serverPort()},
                           {"addresses", texts},
                           {"host", responder_ ? Json("sorel.local") : Json()}});
}

void RemoteHost::stop()
{
    // Disconnected from this object first, so that abort does not call departed, which would
    // change the set and report client counts during the shutdown.
    for (QWebSocket* socket : QSet<QWebSocket*>(sockets_)) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    sockets_.clear();
    clients_.clear();
    if (responder_) {
        responder_->stop();
        responder_.reset();
    }
    // abort may emit disconnected at once, and forget then removes the connection from the set,
    // hence the copies. The second loop takes those that gave no signal.
    for (Connection* connection : QSet<Connection*>(connections_))
        connection->socket->abort();
    for (Connection* connection : QSet<Connection*>(connections_))
        forget(connection);
    webSockets_.reset();
    if (server_) {
        server_->close();
        server_.reset();
    }
}

void RemoteHost::setState(const Json& state)
{
    state_ = state;
    // Written out once for all channels and kept, since received sends it to a phone that signs in
    // later.
    stateText_ = QString::fromUtf8(json::dump(Json{{"type", "state"}, {"state", state}}));
    for (QWebSocket* client : std::as_const(clients_))
        client->sendTextMessage(stateText_);
}

void RemoteHost::accept()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        if (!gate_.admit(socket->peerAddress())) {
            // Over the caps: refused at once, so that a flood of idle connections never shuts the phones out.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            continue;
        }
        auto* connection = new Connection(socket, gate_);
        connections_.insert(connection);
        connect(&connection->clock, &ConnectionClock::expired, socket, [this, connection] {
            // The first expiry within a request gives a 408 and starts an orderly close. While
            // idle, or when a close is already under way and does not finish, the socket is cut
            // off without an answer.
            if (connection->clock.inRequest() && !connection->closing)
                respond(connection, 408, {}, {}, true);
            else
                connection->socket->abort();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { read(connection); });
        connect(socket, &QTcpSocket::disconnected, this, [this, connection] { forget(connection); });
    }
}

void RemoteHost::forget(Connection* connection)
{
    // Both the disconnected signal and stop lead here; only the first call may release the place
    // and delete.
    if (!connections_.remove(connection))
        return;
    gate_.release(connection->peer);
    connection->socket->deleteLater();
    delete connection;
}

void RemoteHost::read(Connection* c)
{
    // A refused connection reads nothing but the rest of its body. With 7000 bytes left and 3000
    // arrived, 4000 remain for the next call; at 0 it closes.
    if (c->draining > 0) {
        c->draining -= c->socket->skip(c->draining);
        if (c->draining <= 0)
            c->socket->disconnectFromHost();
        return;
    }
    // A client may send its next request before the first is answered. Bytes already buffered
    // bring no new readyRead, so the loop goes on until something is missing or the connection is
    // closing.
    while (!c->closing) {
        if (!c->haveHead) {
            const HeadStep step = readHead(c);
            if (step != HeadStep::ready) // waiting for more, refused, or handed over to the WebSocket server
                return;
        }
        if (!readBody(c))
            return;
        answer(c);
    }
}

RemoteHost::HeadStep RemoteHost::readHead(Connection* c)
{
    // Only peeked at: a WebSocket handshake must stay in the socket for upgrade. The four extra
    // bytes let a head of exactly 8192 bytes be seen with its end.
    const QByteArray available = c->socket->peek(maxHeadBytes + 4);
    if (available.isEmpty())
        return HeadStep::stop;
    c->clock.headStarted();
    const qsizetype end = available.indexOf("\r\n\r\n");
    if (end < 0) {
        if (available.size() > maxHeadBytes)
            refuse(c, 431, {});
        return HeadStep::stop;
    }
    const QList<QByteArray> lines = available.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.") || lines.size() - 1 > maxHeaderFields) {
        c->socket->skip(end + 4);
        refuse(c, lines.size() - 1 > maxHeaderFields ? 431 : 400, {});
        return HeadStep::stop;
    }
    c->method = requestLine[0];
    const QByteArray target = requestLine[1];
    c->path = QString::fromUtf8(target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')));
    c->headers.clear();
    bool twice = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        // The hash keeps only the last value of a repeated name, so a repeated field is noted here
        // and the request refused with 400 below: two lengths, for instance, would leave the
        // body's end in doubt.
        twice = twice || c->headers.contains(name);
        c->headers.insert(name, line.mid(colon + 1).trimmed());
    }
    c->closeAfter = requestLine[2] == "HTTP/1.0" || c->headers.value("connection").toLower() == "close";
    const bool upgrading = c->headers.value("upgrade").toLower().contains("websocket");
    // Decided before the head is skipped, because the WebSocket server needs it unread. A
    // handshake for another path or method gets a 404 below.
    if (upgrading && !twice && c->path == QLatin1String("/ws") && c->method == "GET") {
        if (!originMatchesHost(c->headers.value("origin"), c->headers.value("host"))) {
            c->socket->skip(end + 4);
            refuse(c, 403, {});
            return HeadStep::stop;
        }
        upgrade(c);
        return HeadStep::stop;
    }
    c->socket->skip(end + 4);
    if (twice) {
        refuse(c, 400, {});
        return HeadStep::stop;
    }
    if (upgrading) {
        refuse(c, 404, {});
        return HeadStep::stop;
    }
    c->chunked = c->headers.value("transfer-encoding").toLower().contains("chunked");
    // What follows a chunked body was read with it: the connection ends after its answer.
    c->closeAfter = c->closeAfter || c->chunked;
    bool ok = true;
    const QByteArray length = c->headers.value("content-length");
    // No length means no body; 12a fails to convert and -5 is negative, and both give 400.
    c->bodyLength = length.isEmpty() ? 0 : length.toLongLong(&ok);
    if (!ok || c->bodyLength < 0) {
        refuse(c, 400, {});
        return HeadStep::stop;
    }
    c->body.clear();
    c->chunkBuffer.clear();
    c->haveHead = true;
    c->clock.bodyStarted(c->bodyLength);
    // A command's code is checked before its size: a wrong code never learns the limit.
    if (c->method == "POST" && c->path == QLatin1String("/api/commande")) {
        const QString address = c->socket->peerAddress().toString();
        if (!guard_.check(address, QString::fromUtf8(c->headers.value("x-sorel-code")))) {
            refuse(c, 401, R"({"error":"code"})");
            return HeadStep::stop;
        }
        if (c->bodyLength > maxBodyBytes) {
            refuse(c, 413, R"({"error":"taille"})");
            return HeadStep::stop;
        }
    } else if (c->bodyLength > maxBodyBytes) {
        refuse(c, 413, {});
        return HeadStep::stop;
    }
    return HeadStep::ready;
}

bool RemoteHost::readBody(Connection* c)
{
    if (!c->chunked) {
        // Nothing is taken until the whole body is there; the cap of 4000 bytes was checked in
        // readHead. Bytes beyond the body stay in the socket as the start of the next request.
        if (c->socket->bytesAvailable() < c->bodyLength - c->body.size())
            return false;
        c->body += c->socket->read(c->bodyLength - c->body.size());
        return true;
    }
    // Chunks are counted as they come: the total is refused once it passes the cap, whatever a chunk announced.
    c->chunkBuffer += c->socket->readAll();
    for (;;) {
        const qsizetype lineEnd = c->chunkBuffer.indexOf("\r\n");
        if (lineEnd < 0) {
            if (c->chunkBuffer.size() > 64)
                refuse(c, 400, {});
            return false;
        }
        bool ok = false;
        const QByteArray sizeText = c->chunkBuffer.left(lineEnd).split(';').value(0).trimmed();
        // The size is hexadecimal and may be followed by an extension after a semicolon: 1a;x
        // means 26.
        const qint64 size = sizeText.toLongLong(&ok, 16);
        if (!ok || size < 0 || sizeText.size() > 8) {
            refuse(c, 400, {});
            return false;
        }
        // Checked before the chunk's data is waited for: with 3900 bytes read, a size of c8, that
        // is 200, makes 4100 and is refused at once.
        if (c->body.size() + size > maxBodyBytes) {
            const bool command = c->method == "POST" && c->path == QLatin1String("/api/commande");
            refuse(c, 413, command ? QByteArray(R"({"error":"taille"})") : QByteArray());
            return false;
        }
        // The search starts at the size line's own end, so a zero line followed directly by a
        // blank line matches without trailers.
        if (size == 0) {
            // The last chunk; trailers are not read, only the blank line that ends them.
            if (c->chunkBuffer.indexOf("\r\n\r\n", lineEnd) < 0)
                return false;
            c->chunkBuffer.clear();
            return true;
        }
        // Size line, data and closing line end must all be there: a chunk of 5 takes 1 + 2 + 5 + 2
        // = 10 bytes. Until then the buffer is left as it is and the size line is parsed again
        // next time.
        if (c->chunkBuffer.size() < lineEnd + 2 + size + 2)
            return false;
        c->body += c->chunkBuffer.mid(lineEnd + 2, size);
        c->chunkBuffer.remove(0, lineEnd + 2 + size + 2);
    }
}

void RemoteHost::answer(Connection* c)
{
    c->haveHead = false;
    const bool closeAfter = c->closeAfter;
    const QString address = c->socket->peerAddress().toString();
    const QByteArray jsonType = "application/json; charset=utf-8";
    const QByteArray htmlType = "text/html; charset=utf-8";
    if (c->method == "GET" && c->path == QLatin1String("/"))
        return respond(c, 200, htmlType, remotePage(options_.name), closeAfter, true);
    if (c->method == "GET" && c->path == QLatin1String("/scene"))
        return respond(c, 200, htmlType, stagePage(options_.name), closeAfter, true);
    if (c->method == "GET" && c->path == QLatin1String("/api/ping"))
        return respond(c, 200, jsonType, json::dump(Json{{"app", "sorel"}, {"name", json::utf8(options_.name)}}),
                       closeAfter);
    if (c->method == "GET" && c->path == QLatin1String("/api/etat")) {
        if (!guard_.check(address, QString::fromUtf8(c->headers.value("x-sorel-code"))))
            return respond(c, 401, jsonType, R"({"error":"code"})", closeAfter);
        return respond(c, 200, jsonType, json::dump(state_), closeAfter);
    }
    // readHead has checked the code already, before the body was read.
    if (c->method == "POST" && c->path == QLatin1String("/api/commande")) {
        Json body;
        try {
            body = json::parse(c->body);
        } catch (const JsonReadError&) {
            return respond(c, 400, {}, {}, closeAfter);
        }
        if (body.is_object())
            command(body);
        return respond(c, 200, jsonType, R"({"ok":true})", closeAfter);
    }
    respond(c, 404, {}, {}, closeAfter);
}

void RemoteHost::respond(Connection* c, int status, const QByteArray& contentType, const QByteArray& body, bool close,
                         bool page)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    head += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n";
    if (page)
        head += "Content-Security-Policy: " + pagePolicy + "\r\n";
    if (!contentType.isEmpty())
        head += "Content-Type: " + contentType + "\r\n";
    // Sent even for an empty body: on a connection that stays open the client has no other way to
    // tell where the answer ends.
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (close)
        head += "Connection: close\r\n";
    head += "\r\n";
    c->socket->write(head + body);
    // The request is over, so its deadline is replaced by the idle limit, which also bounds a
    // close that does not finish.
    c->clock.idle();
    if (close) {
        c->closing = true;
        c->socket->disconnectFromHost();
    }
}

void RemoteHost::refuse(Connection* c, int status, const QByteArray& body)
{
    // Asked not to close, because respond would disconnect before the rest of the body is dropped.
    respond(c, status, body.isEmpty() ? QByteArray() : QByteArray("application/json; charset=utf-8"), body, false);
    c->closing = true;
    c->haveHead = false;
    // What the client still sends of its body is read and dropped, up to a bound, before the connection closes.
    // A chunked body's rest is unknown: what has arrived is dropped and the connection closes.
    const qint64 declared = c->chunked ? c->socket->bytesAvailable() : c->bodyLength - c->body.size();
    // A declared 10000 bytes of which 3000 have arrived leave 7000 for read to drop; 5 MB are cut
    // to 1 MB, and a negative value becomes 0.
    c->draining = std::clamp<qint64>(declared, 0, maxDrainBytes);
    c->draining -= c->socket->skip(c->draining);
    if (c->draining <= 0)
        c->socket->disconnectFromHost();
}

void RemoteHost::upgrade(Connection* c)
{
    QTcpSocket* socket = c->socket;
    // read and forget must no longer run for this socket: the connection they were bound to is
    // deleted below.
    socket->disconnect(this);
    // The WebSocket keeps the connection's place under the caps until it goes.
    const QHostAddress peer = c->peer;
    connect(socket, &QObject::destroyed, this, [this, peer] { gate_.release(peer); });
    connections_.remove(c);
    delete c;
    // The handshake is still unread in the socket: the WebSocket server reads it itself.
    webSockets_->handleConnection(socket);
    // The handshake arrived before the WebSocket server was connected to the signal, so no new one
    // would come for it.
    Q_EMIT socket->readyRead();
}

void RemoteHost::acceptWebSocket()
{
    while (webSockets_ && webSockets_->hasPendingConnections()) {
        QWebSocket* socket = webSockets_->nextPendingConnection();
        socket->setMaxAllowedIncomingFrameSize(maxSocketMessageBytes);
        socket->setMaxAllowedIncomingMessageSize(maxSocketMessageBytes);
        // Holds every open channel, signed in or not, so that stop can abort them; clients_ holds
        // only the signed-in ones.
        sockets_.insert(socket);
        // A phone signs in at once; a channel that never does gives its place back.
        QTimer::singleShot(options_.signInTimeoutMs, socket, [this, socket] {
            if (!clients_.contains(socket))
                socket->abort();
        });
        // Keep-alive: a ping after a silence, the connection closed when the next silence follows.
        auto* silence = new QTimer(socket);
        silence->setSingleShot(true);
        auto pinged = std::make_shared<bool>(false);
        const auto heard = [silence, pinged, this] {
            *pinged = false;
            silence->start(options_.pingAfterMs);
        };
        // With a wait of 10 s, a silent channel gets a ping at 10 s and is cut off at 20 s. A
        // message or pong in between clears the flag and starts the wait again.
        connect(silence, &QTimer::timeout, socket, [socket, silence, pinged, this] {
            if (*pinged) {
                socket->abort();
                return;
            }
            *pinged = true;
            socket->ping();
            silence->start(options_.pingAfterMs);
        });
        connect(socket, &QWebSocket::textMessageReceived, this, [this, socket, heard](const QString& text) {
            heard();
            received(socket, text);
        });
        connect(socket, &QWebSocket::binaryMessageReceived, this, heard);
        connect(socket, &QWebSocket::pong, this, heard);
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { departed(socket); });
        heard();
    }
}

void RemoteHost::received(QWebSocket* socket, const QString& text)
{
    if (text.size() > maxFrameCharacters)
        return;
    const Json message = parsedObject(text.toUtf8());
    if (!message.is_object())
        return;
    const auto type = message.find("type");
    const bool typed = type != message.end() && type->is_string();
    // A signed-in channel can only send commands; another auth is ignored. Before that, an object
    // other than a right code gets the refusal at the end, but only an auth message is put to
    // guard_.check.
    if (clients_.contains(socket)) {
        if (typed && type->get<std::string>() == "command")
            command(message);
        return;
    }
    const QString address = socket->peerAddress().toString();
    if (typed && type->get<std::string>() == "auth") {
        const auto code = message.find("code");
        const QString given = code != message.end() && code->is_string() ? json::text(code->get<std::string>()) : QString();
        if (guard_.check(address, given)) {
            // Joined before anything is sent, so the count below includes this phone. The stored
            // state follows the auth reply because setState only reaches channels already signed
            // in.
            clients_.insert(socket);
            socket->sendTextMessage(
                QString::fromUtf8(json::dump(Json{{"type", "auth"}, {"ok", true}, {"name", json::utf8(options_.name)}})));
            socket->sendTextMessage(stateText_);
            if (options_.send)
                options_.send(Json{{"type", "clients"}, {"count", clients_.size()}});
            return;
        }
    }
    socket->sendTextMessage(QString::fromUtf8(
        json::dump(Json{{"type", "auth"}, {"ok", false}, {"blocked", guard_.blocked(address)}})));
}

void RemoteHost::departed(QWebSocket* socket)
{
    sockets_.remove(socket);
    socket->deleteLater();
    // remove is true only for a signed-in channel; one that never signed in leaves no change in
    // the count to report.
    if (clients_.remove(socket) && options_.send)
        options_.send(Json{{"type", "clients"}, {"count", clients_.size()}});
}

void RemoteHost::command(const Json& object)
{
    const auto action = object.find("action");
    if (action == object.end() || !action->is_string())
        return;
    const QString name = json::text(action->get<std::string>());
    if (!actions.contains(name))
        return;
    // Built anew, so no other field of the phone's object gets through. A value that is no string
    // or has more than 500 characters is left out, and the action still goes on without it.
    Json forwarded{{"type", "command"}, {"action", json::utf8(name)}};
    const auto value = object.find("value");
    if (value != object.end() && value->is_string()
        && json::text(value->get<std::string>()).size() <= maxValueCharacters)
        forwarded["value"] = *value;
    if (options_.send)
        options_.send(forwarded);
}

} // namespace sorel
