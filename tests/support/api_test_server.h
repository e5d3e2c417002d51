// A small scripted HTTP/1.1 server on 127.0.0.1 for the API client's tests: routes answer with a status, headers
// and a body (or a generated body of any size, sent in pieces), hold a request without answering, or drop the
// connection; every request is logged in arrival order.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <memory>

namespace sorel::test {

struct LoggedRequest {
    QByteArray method;
    QString path;  // decoded path without the query
    QString rawPath; // as sent, query included
    QList<QPair<QString, QString>> query;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
    int order = 0; // when the request arrived, counting from 1
    QByteArray authorization() const { return headers.value("authorization"); }
};

struct ScriptedResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 generatedBytes = 0; // > 0: a body of that many bytes made on the fly, in pieces
    bool hold = false;         // never answers
    bool reset = false;        // drops the connection instead of answering
    bool chunked = false;      // the body goes out in chunked transfer encoding, without a length

    static ScriptedResponse json(int status, const QByteArray& body)
    {
        return {status, {{"Content-Type", "application/json"}}, body, 0, false, false, false};
    }
    static ScriptedResponse held() { return {200, {}, {}, 0, true, false, false}; }
    static ScriptedResponse dropped() { return {200, {}, {}, 0, false, true, false}; }
    static ScriptedResponse inChunks(QByteArray body) { return {200, {}, std::move(body), 0, false, false, true}; }
    static ScriptedResponse generated(qint64 bytes) { return {200, {}, {}, bytes, false, false, false}; }
};

class ApiTestServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<ScriptedResponse(const LoggedRequest&)>;

    ApiTestServer();
    // Over TLS with `certificate` and its `key` (see `TestAuthority`).
    ApiTestServer(const QSslCertificate& certificate, const QSslKey& key);
    // "http://127.0.0.1:<port>", or "https://…" over TLS
    QString origin() const;
    // Answers `method` `path` (decoded, without query); an unrouted request gets 404.
    void route(const QByteArray& method, const QString& path, Handler handler);
    const QList<LoggedRequest>& log() const { return log_; }
    QList<LoggedRequest> requestsTo(const QString& path) const;
    // When each request of `path` arrived and when its answer left, in log order numbers.
    QList<QPair<int, int>> spans(const QString& path) const;
    // Answers a request that its route held (`ScriptedResponse::held`), by its order number; false when no such
    // request waits (it was answered, or its client went away).
    bool answerHeld(int order, const ScriptedResponse& response);

private:
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, int order, const ScriptedResponse& response);

    void listen();

    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    QHash<QByteArray, Handler> routes_;
    QList<LoggedRequest> log_;
    QHash<int, int> answeredAt_; // request order → event counter when answered
    QHash<int, QPointer<QTcpSocket>> held_;
    int events_ = 0;
};

// A self-signed certificate for 127.0.0.1 made by the openssl tool in a folder of the test; a client trusts it only
// when it is handed over as an authority.
struct TestAuthority {
    QSslCertificate certificate;
    QSslKey key;

    static TestAuthority make(const QString& folder);
};

} // namespace sorel::test
