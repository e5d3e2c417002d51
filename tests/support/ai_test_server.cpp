/*
 * Runs on Qt signals: a connection goes to serve(), which gathers bytes until one request is
 * whole, records it, takes the front answer of the queue and hands it to reply(). The thread that
 * owns the server must therefore run its event loop while a client waits. Answers pair with
 * requests in the order the requests become whole, so a test queues them before that moment.
 */
#include "tests/support/ai_test_server.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace sorel::test {

// The first match wins when a header is repeated. An empty result can also mean a header sent with
// an empty value; hasHeader() tells the two apart.
QByteArray AiRecordedRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool AiRecordedRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& pair : headers)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

AiScriptedAnswer AiScriptedAnswer::json(int status, const Json& body)
{
    AiScriptedAnswer answer;
    answer.status = status;
    answer.body = json::dump(body);
    answer.headers = {{"Content-Type", "application/json"}};
    return answer;
}

AiScriptedAnswer AiScriptedAnswer::claudeText(const QString& text, const char* stopReason)
{
    return claudeBlocks(Json::array({Json{{"type", "text"}, {"text", text.toStdString()}}}), stopReason);
}

AiScriptedAnswer AiScriptedAnswer::claudeBlocks(const Json& blocks, const char* stopReason)
{
    return json(200, Json{{"id", "msg_1"}, {"type", "message"}, {"role", "assistant"}, {"content", blocks},
                          {"stop_reason", stopReason}});
}

AiScriptedAnswer AiScriptedAnswer::openaiContent(const QString& content, const char* finishReason)
{
    Json message{{"role", "assistant"}, {"content", content.toStdString()}, {"refusal", nullptr}};
    return json(200, Json{{"id", "chatcmpl-1"},
                          {"choices", Json::array({Json{{"index", 0}, {"message", message}, {"finish_reason", finishReason}}})}});
}

AiTestServer::AiTestServer()
    : server_(std::make_unique<QTcpServer>())
{
    // Port 0 lets the system choose a free one, which base() reads back, so servers in parallel
    // tests do not collide.
    server_->listen(QHostAddress::LocalHost, 0);
    QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            // Counted on acceptance, before any byte is read, so a client that connects and sends
            // nothing still shows here though not in requests().
            ++connections_;
            serve(socket);
        }
    });
}

AiTestServer::~AiTestServer() = default;

QString AiTestServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server_->serverPort());
}

void AiTestServer::answer(AiScriptedAnswer answer)
{
    queued_.push_back(std::move(answer));
}

void AiTestServer::serve(QTcpSocket* socket)
{
    // One request a connection: once it is whole, whatever follows is ignored.
    auto buffer = std::make_shared<QByteArray>();
    // Shared with the lambda for as long as the connection lives. Without this flag, bytes
    // arriving after the request could be read as a second one and use up another queued answer.
    auto taken = std::make_shared<bool>(false);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, taken] {
        if (*taken)
            return;
        buffer->append(socket->readAll());
        // The head may arrive in several pieces; until its blank line is there nothing is
        // recorded, and each new piece has the whole buffer parsed again.
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        AiRecordedRequest request;
        // value() gives an empty array for a missing part, so a malformed request line yields an
        // empty method or path.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // With the blank line at 100 and a Content-Length of 20, the request is whole at 124
        // bytes. Without that header the length stays 0 and the body is empty.
        if (buffer->size() - (end + 4) < length)
            return;
        request.body = buffer->mid(end + 4, length);
        buffer->clear();
        *taken = true;
        // Recorded before the answer is chosen, so withheld and cut off requests are listed too.
        requests_.push_back(std::move(request));
        AiScriptedAnswer scripted;
        if (queued_.empty()) {
            scripted = AiScriptedAnswer::json(500, Json{{"error", {{"message", "rien de prévu"}}}});
        } else {
            scripted = std::move(queued_.front());
            queued_.pop_front();
        }
        reply(socket, scripted);
    });
}

void AiTestServer::reply(QTcpSocket* socket, const AiScriptedAnswer& answer)
{
    // The socket stays open and silent, which leaves the client to its own timeout.
    if (answer.withheld)
        return;
    if (answer.cutOff) {
        socket->disconnectFromHost();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n";
    for (const auto& [name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    if (!answer.unsized)
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (answer.trickleBytes <= 0) {
        socket->write(head + answer.body);
        if (!answer.unsized)
            socket->disconnectFromHost();
        return;
    }
    socket->write(head);
    // A child of the socket, so a client that leaves early ends the timer with the connection. The
    // lambda copies the body because `answer` does not outlive this call.
    auto* pace = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(pace, &QTimer::timeout, socket, [socket, pace, sent, body = answer.body, step = answer.trickleBytes] {
        // A body of 10 bytes with a step of 4 goes out as 4, 4 and 2; the count then stands at 12
        // and the fourth tick closes the connection.
        if (*sent >= body.size()) {
            pace->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(body.mid(*sent, step));
        *sent += step;
    });
    pace->start(answer.trickleEveryMs);
}

} // namespace sorel::test
