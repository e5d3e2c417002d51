/*
 * Serves scripted answers over plain HTTP or TLS on loopback. Each whole request is logged,
 * matched by method and decoded path to a handler, and the handler's response decides whether
 * answer() writes, holds or aborts. Arrivals and answers draw their numbers from one counter, so
 * spans() can show which requests overlapped. A held request waits until the test calls
 * answerHeld() with its order. The work happens in socket signals, so the event loop must run.
 */
#include "tests/support/api_test_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <memory>

namespace sorel::test {

ApiTestServer::ApiTestServer()
    : server_(std::make_unique<QTcpServer>())
{
    listen();
}

// Only the kind of server differs from the plain constructor: a QSslServer is a QTcpServer, so the
// rest of the class treats both alike. listen() comes last because it connects to the server held
// at that moment.
ApiTestServer::ApiTestServer(const QSslCertificate& certificate, const QSslKey& key)
    : tls_(true)
{
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate);
    tls.setPrivateKey(key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // the client presents no certificate
    server->setSslConfiguration(tls);
    server_ = std::move(server);
    listen();
}

void ApiTestServer::listen()
{
    server_->listen(QHostAddress::LocalHost, 0);
    // This signal comes once the connection is in the pending queue. With TLS, newConnection can
    // come earlier, before the handshake is over, when there is nothing to take yet.
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection())
            serve(socket);
    });
}

QString ApiTestServer::origin() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? u"https" : u"http").arg(server_->serverPort());
}

void ApiTestServer::route(const QByteArray& method, const QString& path, Handler handler)
{
    // The key reads like "GET /api/x". serve() builds the same form from the decoded path without
    // its query, so a path is registered unescaped and without "?".
    routes_.insert(method + ' ' + path.toUtf8(), std::move(handler));
}

QList<LoggedRequest> ApiTestServer::requestsTo(const QString& path) const
{
    QList<LoggedRequest> out;
    for (const LoggedRequest& r : log_)
        if (r.path == path)
            out << r;
    return out;
}

// Gives the arrival and answer number of each request to the path. Two requests in turn give (1,2)
// and (3,4); two in flight together give (1,3) and (2,4). An answer number of -1 means none was
// written: the request is still held or was reset.
QList<QPair<int, int>> ApiTestServer::spans(const QString& path) const
{
    QList<QPair<int, int>> out;
    for (const LoggedRequest& r : log_)
        if (r.path == path)
            out.append({r.order, answeredAt_.value(r.order, -1)});
    return out;
}

void ApiTestServer::serve(QTcpSocket* socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
        LoggedRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.rawPath = QString::fromUtf8(first.value(1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Names are stored in lower case, so lookups must use lower case as well, as the one
            // for the length does.
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // A missing header converts to 0, which makes the request whole as soon as its head is.
        const qsizetype length = request.headers.value("content-length").toLongLong();
        if (buffer->size() < headEnd + 4 + length)
            return;
        request.body = buffer->mid(headEnd + 4, length);
        buffer->clear();
        // For "/a%20b?x=1" the path becomes "/a b" and the query holds x=1, while rawPath keeps
        // the text as sent.
        const QUrl url = QUrl::fromEncoded(first.value(1));
        request.path = url.path(QUrl::FullyDecoded);
        for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            request.query.append({name, value});
        // Numbered and logged before the handler runs, so a handler can keep the order of the
        // request it was given and pass it to answerHeld() later.
        request.order = ++events_;
        log_ << request;
        const auto handler = routes_.constFind(request.method + ' ' + request.path.toUtf8());
        const ScriptedResponse response =
            handler == routes_.cend() ? ScriptedResponse::json(404, R"({"detail":"Introuvable."})") : (*handler)(request);
        answer(socket, request.order, response);
    });
}

// Taking the entry out lets an order be answered once. False means that nothing is held under this
// order or that its client is no longer connected.
bool ApiTestServer::answerHeld(int order, const ScriptedResponse& response)
{
    const QPointer<QTcpSocket> socket = held_.take(order);
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return false;
    answer(socket, order, response);
    return true;
}

void ApiTestServer::answer(QTcpSocket* socket, int order, const ScriptedResponse& response)
{
    if (response.hold) {
        held_.insert(order, socket);
        return;
    }
    // abort() closes at once without a status line, and no answer number is stamped.
    if (response.reset) {
        socket->abort();
        return;
    }
    // Marks the moment the answer starts to be written, not when the client has received it.
    answeredAt_.insert(order, ++events_);
    const qint64 length = response.generatedBytes > 0 ? response.generatedBytes : response.body.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // Pieces of 7 bytes make the client join several chunks: 16 bytes go out as 7, 7 and 2. The
    // zero chunk ends the body, so no Content-Length is sent.
    if (response.chunked) {
        socket->write(head + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        for (qsizetype at = 0; at < response.body.size(); at += 7) {
            const QByteArray piece = response.body.mid(at, 7);
            socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        }
        socket->write("0\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    head += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
    socket->write(head);
    if (response.generatedBytes <= 0) {
        socket->write(response.body);
        socket->disconnectFromHost();
        return;
    }
    // A large body goes out a piece at a time, as the socket drains, so neither side holds it whole.
    auto left = std::make_shared<qint64>(response.generatedBytes);
    // Adds pieces of 1 MiB while less than 4 MiB waits in the socket, so under 5 MiB is queued at
    // a time. The last piece is cut to what is left: 2.5 MiB goes out as 1, 1 and 0.5.
    auto pump = [socket, left] {
        static const QByteArray piece(1 << 20, 'x');
        while (*left > 0 && socket->bytesToWrite() < 4 * piece.size()) {
            const qint64 n = std::min<qint64>(*left, piece.size());
            socket->write(piece.constData(), n);
            *left -= n;
        }
        // Moving on to -1 keeps later bytesWritten signals from closing the socket again.
        if (*left == 0) {
            *left = -1;
            socket->disconnectFromHost();
        }
    };
    // Each drain calls a copy of the pump; the copies share the remaining count through `left`.
    connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    pump();
}

// Has the openssl program write a self-signed certificate and its unencrypted key into the folder,
// then loads both. The address is also given as subjectAltName, since clients check an IP address
// there. Throws when openssl fails or a file cannot be opened.
TestAuthority TestAuthority::make(const QString& folder)
{
    const QString keyPath = QDir(folder).filePath(QStringLiteral("cle.pem"));
    const QString certificatePath = QDir(folder).filePath(QStringLiteral("certificat.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certificatePath,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // Waits without a time limit; a program that could not be started also returns false here.
    if (!openssl.waitForFinished(-1) || openssl.exitCode() != 0)
        throw std::runtime_error("openssl could not make the test certificate: "
                                 + openssl.readAllStandardError().toStdString());
    QFile keyFile(keyPath);
    QFile certificateFile(certificatePath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("the test certificate cannot be read");
    return {QSslCertificate(&certificateFile, QSsl::Pem), QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem)};
}

} // namespace sorel::test
