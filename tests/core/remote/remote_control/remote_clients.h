// What the remote control's tests use to talk to a host on the loopback address as a phone would: one raw HTTP
// exchange on its own connection, and a WebSocket client that keeps every text it receives.
#pragma once

#include "core/json/json.h"
#include "tests/support/test_support.h"

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>

namespace sorel::test {

struct HttpAnswer {
    int status = 0;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
    bool closed = false; // the host closed the connection after answering
};

// Sends `request` as it stands on a new connection and reads one answer (status 0 when none came); with
// `awaitClose`, also waits for the host to close the connection.
inline HttpAnswer exchange(quint16 port, const QByteArray& request, bool awaitClose = false)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(request);
    QByteArray received;
    const auto complete = [&] {
        received += socket.readAll();
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0)
            return socket.state() == QAbstractSocket::UnconnectedState;
        const qsizetype at = received.toLower().indexOf("content-length:");
        const qsizetype length = at < 0 ? 0 : received.mid(at + 15, received.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
        return received.size() >= end + 4 + length;
    };
    processEventsUntil(complete, 10000);
    HttpAnswer answer;
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0)
        return answer;
    const QList<QByteArray> lines = received.left(end).split('\n');
    answer.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        answer.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    answer.body = received.mid(end + 4);
    if (awaitClose)
        answer.closed = processEventsUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    return answer;
}

inline QByteArray get(const QByteArray& path, const QByteArray& extraHeaders = {})
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}

inline QByteArray post(const QByteArray& path, const QByteArray& code, const QByteArray& body)
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nx-sorel-code: " + code
           + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
           + body;
}

// A phone's channel: every text message received, in order.
class Phone {
public:
    explicit Phone(quint16 port, const QString& path = QStringLiteral("/ws"))
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) { texts << text; });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(port).arg(path)));
    }
    bool connected() { return processEventsUntil([this] { return socket.state() == QAbstractSocket::ConnectedState || closed; }) && !closed; }
    void send(const Json& message) { socket.sendTextMessage(QString::fromUtf8(json::dump(message))); }
    // Waits for the `count`-th text and gives it decoded (a discarded value when it did not come).
    Json text(int count)
    {
        processEventsUntil([this, count] { return texts.size() >= count || closed; });
        return texts.size() >= count ? Json::parse(texts[count - 1].toStdString(), nullptr, false) : Json(Json::value_t::discarded);
    }
    void signIn(const QString& code)
    {
        send(Json{{"type", "auth"}, {"code", json::utf8(code)}});
    }

    QWebSocket socket;
    QStringList texts;
    bool closed = false;
};

} // namespace sorel::test
