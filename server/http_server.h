// A small HTTP/1.1 server for the API: one request at a time per connection, kept alive between requests.
//
// Bodies are bounded: a request that announces more than `maxBodyBytes` is answered 413 before its body is read,
// and the connection is closed. Request bodies must carry a Content-Length (chunked uploads are refused with 411).
// Connections are admitted, timed and their buffered bodies bounded by a `ConnectionGate`: a peer over its cap
// gets 503, a request slower than its deadline 408, and a connection silent between requests is closed.
// Each complete request is handed to the handler, which answers at once or on a later turn of the event loop (its
// work done off this thread); the connection reads its next request after the answer. Draining stops the accepting and
// lets the requests under way finish, each connection closing after its answer.
#pragma once

#include "core/network/connection_gate.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <set>

class QTcpServer;
class QTcpSocket;

namespace sorel::server {

struct HttpRequest {
    QByteArray method;
    QString path;    // decoded, without the query
    QString rawPath; // as sent (percent-encoded), without the query: routes split it before decoding
    QList<QPair<QString, QString>> query;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
    QHostAddress peer;

    QString queryValue(const QString& name) const;
    QByteArray header(const QByteArray& lowerName) const { return headers.value(lowerName); }
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool close = false; // the connection ends after this answer
};

class HttpServer : public QObject {
    Q_OBJECT
public:
    // Sends the answer of the request handed over; called once, on the server's thread. A connection closed
    // meanwhile drops it.
    using Reply = std::function<void(HttpResponse)>;
    using Handler = std::function<void(const HttpRequest&, Reply)>;

    HttpServer(Handler handler, qint64 maxBodyBytes, ConnectionLimits limits = {}, QObject* parent = nullptr);
    ~HttpServer() override;

    // Listens on `address` and `port` (0: a free port chosen by the system); false when it cannot.
    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const;
    QString errorText() const;
    // Stops accepting; a connection between requests closes now, one in a request after its answer. `drained`
    // follows once every connection has closed.
    void drain();

signals:
    void drained();

private:
    struct Connection;
    void accept();
    void readFrom(Connection* connection);
    void answer(Connection* connection, HttpResponse response);
    void send(QTcpSocket* socket, const HttpResponse& response);

    Handler handler_;
    qint64 maxBodyBytes_;
    ConnectionGate gate_; // before the server: connections release their counts as the server deletes them
    std::unique_ptr<QTcpServer> server_;
    std::set<Connection*> connections_;
    bool draining_ = false;
};

// The reason phrase of a status ("Not Found").
QByteArray reasonPhrase(int status);

} // namespace sorel::server
