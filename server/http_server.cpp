/*
 * Turns the bytes of TCP connections into requests for a handler and writes its answers back.
 * Accepting a socket gives it a Connection, which holds its buffer, its clock and its place in the
 * gate; arriving bytes go to a parsing loop that takes one head and one body, calls the handler,
 * and goes on only once the answer is sent. The state flags of the Connection decide whether more
 * input is read, so they are set before the calls that may come back into this code. A closed
 * socket deletes its Connection, which gives back what it held at the gate and, while draining,
 * may end the drain.
 */
#include "server/http_server.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace sorel::server {

namespace {

// Request line and headers together may not exceed this.
constexpr qsizetype maxHeadBytes = 64 * 1024;
// At most this much of a refused body is read before the connection closes anyway.
constexpr qint64 maxDrainBytes = 512LL * 1024 * 1024;

} // namespace

// The first of several equal names wins. A missing name gives a null string, which isEmpty() does
// not tell from an empty value.
QString HttpRequest::queryValue(const QString& name) const
{
    for (const auto& [key, value] : query)
        if (key == name)
            return value;
    return {};
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    // A status without its own phrase still gets a valid line: 502 reads "Internal Server Error",
    // 418 reads "Error".
    default: return status >= 500 ? "Internal Server Error" : "Error";
    }
}

// What one socket needs between two turns of the event loop. It is a child of the socket and goes
// with it, so nothing else may delete it.
struct HttpServer::Connection : QObject {
    Connection(QTcpSocket* socket, ConnectionGate& gate)
        : socket(socket)
        , peer(socket->peerAddress())
        , gate(gate)
        , clock(gate, this)
    {
        setParent(socket);
    }
    ~Connection() override
    {
        // A connection lost halfway through its body still holds a reservation, returned here.
        // After a complete body the field is back to zero, so nothing is returned twice.
        gate.releaseBody(reserved);
        gate.release(peer);
    }

    QTcpSocket* socket;
    QHostAddress peer;
    ConnectionGate& gate;
    ConnectionClock clock;
    QByteArray buffer;
    // The head of the current request is parsed and its body awaited; the next bytes then skip the
    // parsing.
    bool haveHead = false;
    HttpRequest request;
    qint64 bodyLength = 0;
    qint64 reserved = 0; // body bytes counted against the gate's buffer bound
    // Once set, readFrom() starts no further request on this connection.
    bool closing = false;
    bool answering = false;   // a request is handed to the handler, its answer not sent yet
    bool dispatching = false; // inside the handler's call
    qint64 discarding = 0; // body bytes of a refused request still to read before closing
};

HttpServer::HttpServer(Handler handler, qint64 maxBodyBytes, ConnectionLimits limits, QObject* parent)
    : QObject(parent)
    , handler_(std::move(handler))
    , maxBodyBytes_(maxBodyBytes)
    , gate_(limits)
    , server_(std::make_unique<QTcpServer>())
{
    connect(server_.get(), &QTcpServer::newConnection, this, &HttpServer::accept);
}

HttpServer::~HttpServer()
{
    // The connections end with the listening server, whose children their sockets are: not one tells this
    // server, whose members are going.
    for (Connection* c : connections_)
        disconnect(c, nullptr, this, nullptr);
    server_.reset();
}

bool HttpServer::listen(const QHostAddress& address, quint16 port)
{
    return server_->listen(address, port);
}

quint16 HttpServer::port() const
{
    return server_->serverPort();
}

QString HttpServer::errorText() const
{
    return server_->errorString();
}

void HttpServer::drain()
{
    if (draining_)
        return;
    // Set before the connections are visited, because answer() reads it to close after the answers
    // still to come.
    draining_ = true;
    server_->close();
    if (connections_.empty()) {
        emit drained();
        return;
    }
    // The loop walks a copy, since a connection that ends erases itself from connections_.
    const std::set<Connection*> open = connections_;
    for (Connection* c : open) {
        // Bytes that arrived but were not read yet may begin a request.
        c->socket->waitForReadyRead(0);
        // The connections passed over end by themselves: one awaiting its answer is closed by
        // answer(), one being refused when its body is dropped, one too slow by its clock.
        if (connections_.contains(c) && !c->closing && !c->clock.inRequest() && c->buffer.isEmpty()
            && c->discarding <= 0) {
            c->closing = true;
            c->socket->disconnectFromHost();
        }
    }
}

void HttpServer::accept()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // Deleting the socket deletes its child Connection, whose end updates the gate and
        // connections_; without this line a finished connection would stay counted.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // An answer is written as a head and then a body; without this option the second small
        // write could wait for the client's acknowledgement of the first.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (!gate_.admit(socket->peerAddress())) {
            send(socket, HttpResponse{503, "application/json", R"({"detail":"Trop de connexions ouvertes."})", {}, true});
            continue;
        }
        if (draining_) {
            socket->disconnectFromHost();
            continue;
        }
        auto* connection = new Connection(socket, gate_);
        connections_.insert(connection);
        // By the time this signal comes the Connection part of the object is already destroyed, so
        // the pointer serves only as a key and must not be read through.
        connect(connection, &QObject::destroyed, this, [this, connection] {
            connections_.erase(connection);
            if (draining_ && connections_.empty())
                emit drained();
        });
        connect(socket, &QTcpSocket::readyRead, connection, [this, connection] { readFrom(connection); });
        connect(&connection->clock, &ConnectionClock::expired, connection, [this, connection] {
            connection->closing = true;
            // Stops the dropping of a refused body, so bytes arriving later meet the closing test
            // instead. A silent connection gets no 408, as there is no request for it to answer.
            connection->discarding = 0;
            if (connection->clock.inRequest())
                send(connection->socket, HttpResponse{408, "application/json", R"({"detail":"Requête trop lente."})", {}, true});
            else
                connection->socket->disconnectFromHost();
        });
    }
}

// Called when bytes arrive and again by answer() after a late reply. It can stop at any incomplete
// point, since the buffer and haveHead keep the progress for the next call.
void HttpServer::readFrom(Connection* c)
{
    if (c->discarding > 0) {
        // The refusal is sent already; the body is read and dropped, so that the client, still sending, does not
        // see the connection reset before it reads the answer.
        c->discarding -= c->socket->skip(c->discarding);
        if (c->discarding <= 0)
            c->socket->disconnectFromHost();
        return;
    }
    // While an answer is being made, what the client sends next waits in the socket.
    if (c->closing || c->answering)
        return;
    c->buffer.append(c->socket->readAll());
    // One pass for each request, as a client may send several without waiting; they are answered
    // in the order they came.
    for (;;) {
        if (!c->haveHead) {
            // Returns before the clock is told of a head, so a connection with nothing to say
            // stays idle rather than late.
            if (c->buffer.isEmpty())
                return;
            c->clock.headStarted();
            const qsizetype end = c->buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                if (c->buffer.size() > maxHeadBytes) {
                    c->closing = true;
                    send(c->socket, HttpResponse{431, "application/json", R"({"detail":"En-têtes trop longs."})", {}, true});
                }
                return;
            }
            // Splitting at the line feed leaves a carriage return on the lines, removed by the
            // trimming below. The four bytes of the blank line go with the head, so the buffer
            // then starts at the body.
            const QList<QByteArray> lines = c->buffer.left(end).split('\n');
            c->buffer.remove(0, end + 4);
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            if (requestLine.size() < 3) {
                c->closing = true;
                send(c->socket, HttpResponse{400, "application/json", R"({"detail":"Requête illisible."})", {}, true});
                return;
            }
            // A fresh object, or headers and query items of the previous request would remain in
            // this one.
            c->request = HttpRequest{};
            c->request.method = requestLine[0];
            c->request.peer = c->socket->peerAddress();
            const QUrl url(QString::fromUtf8(requestLine[1]));
            c->request.path = url.path(QUrl::FullyDecoded);
            c->request.rawPath = url.path(QUrl::FullyEncoded);
            const QUrlQuery query(url);
            for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
                c->request.query.append({key, value});
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray& line = lines[i];
                const qsizetype colon = line.indexOf(':');
                // "Content-Length: 12" is stored as "content-length" with "12". A line without a
                // name before its colon is ignored, and a repeated header keeps its last value.
                if (colon > 0)
                    c->request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
            if (c->request.header("transfer-encoding").toLower().contains("chunked")) {
                c->closing = true;
                send(c->socket, HttpResponse{411, "application/json", R"({"detail":"Longueur du corps requise."})", {}, true});
                return;
            }
            bool ok = true;
            const QByteArray length = c->request.header("content-length");
            // No header means no body, so a plain GET goes straight on to the handler.
            c->bodyLength = length.isEmpty() ? 0 : length.toLongLong(&ok);
            if (!ok || c->bodyLength < 0) {
                c->closing = true;
                send(c->socket, HttpResponse{400, "application/json", R"({"detail":"Longueur du corps illisible."})", {}, true});
                return;
            }
            if (c->bodyLength > maxBodyBytes_) {
                c->closing = true;
                // The Connection header is written by hand and close left false, because send()
                // would otherwise disconnect at once, before the body is dropped.
                HttpResponse refusal{413, "application/json", R"({"detail":"Envoi trop volumineux."})",
                                     {{"Connection", "close"}}, false};
                send(c->socket, refusal);
                // Only what has not arrived yet is left to skip: of 1,000,000 bytes announced with
                // 20,000 already buffered, 980,000 remain. At zero no further bytes are awaited,
                // so the socket is closed right here.
                c->discarding = std::min(c->bodyLength - c->buffer.size(), maxDrainBytes);
                c->buffer.clear();
                if (c->discarding <= 0)
                    c->socket->disconnectFromHost();
                return;
            }
            if (!gate_.reserveBody(c->bodyLength)) {
                c->closing = true;
                send(c->socket, HttpResponse{503, "application/json", R"({"detail":"Serveur occupé, réessayez."})", {}, true});
                return;
            }
            // Recorded only once the gate has granted it, so the destructor returns no more than
            // was taken.
            c->reserved = c->bodyLength;
            c->clock.bodyStarted(c->bodyLength);
            c->haveHead = true;
        }
        if (c->buffer.size() < c->bodyLength)
            return;
        // Takes exactly the announced length; what follows in the buffer is the start of the next
        // request.
        c->request.body = c->buffer.left(c->bodyLength);
        c->buffer.remove(0, c->bodyLength);
        c->haveHead = false;
        gate_.releaseBody(c->reserved);
        c->reserved = 0;
        c->clock.answering();
        // Both flags are set before the call because the handler may answer inside it, and
        // answer() clears the first and tests the second.
        c->answering = true;
        c->dispatching = true;
        // The guarded pointer turns null when the Connection is deleted, so a reply that comes too
        // late is dropped.
        handler_(c->request, [this, connection = QPointer<Connection>(c)](HttpResponse response) {
            if (connection)
                answer(connection, std::move(response));
        });
        c->dispatching = false;
        // Still answering means the reply will come later, and answer() will resume the reading;
        // otherwise the loop goes on with what is buffered.
        if (c->answering || c->closing)
            return;
    }
}

void HttpServer::answer(Connection* c, HttpResponse response)
{
    c->answering = false;
    c->clock.idle();
    // The request is still the one being answered, since no other is parsed before its reply.
    if (draining_ || c->request.header("connection").toLower() == "close")
        response.close = true;
    c->closing = response.close;
    send(c->socket, response);
    // An answer given later: the requests the client sent meanwhile are read now.
    if (!c->closing && !c->dispatching)
        readFrom(c);
}

void HttpServer::send(QTcpSocket* socket, const HttpResponse& response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        head += "Content-Type: " + response.contentType + "\r\n";
    // Written even for an empty body, since on a connection kept open the length is how the client
    // finds the end of the answer.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    if (response.close)
        head += "Connection: close\r\n";
    head += "\r\n";
    socket->write(head);
    socket->write(response.body);
    // Qt closes the socket only after the pending bytes are written, so the answer just queued is
    // not cut off.
    if (response.close)
        socket->disconnectFromHost();
}

} // namespace sorel::server
