// A loopback HTTP/1.1 server of the tests' own that speaks the two providers' web APIs as the AI designer uses
// them: it records every request (method, path, headers as sent, body) and answers from a queue of scripted
// answers, in order; an answer can be trickled a few bytes at a time, withheld, or cut off.
#pragma once

#include "core/json/json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpServer>

#include <deque>
#include <memory>
#include <vector>

namespace sorel::test {

struct AiRecordedRequest {
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers; // in the order sent, names as sent
    QByteArray body;

    // The value of a header, whatever the case of its name; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    Json json() const { return json::parse(body); }
};

struct AiScriptedAnswer {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int trickleBytes = 0; // > 0: the body goes out this many bytes at a time...
    int trickleEveryMs = 0; // ...with this pause between pieces
    bool withheld = false;  // the request is read and never answered
    bool cutOff = false;    // the connection is closed instead of an answer
    bool unsized = false;   // no Content-Length, and the connection left open after the body: an endless answer

    static AiScriptedAnswer json(int status, const Json& body);
    // A Messages answer with one text block, or the given blocks.
    static AiScriptedAnswer claudeText(const QString& text, const char* stopReason = "end_turn");
    static AiScriptedAnswer claudeBlocks(const Json& blocks, const char* stopReason = "end_turn");
    // A Chat Completions answer whose first choice holds the content.
    static AiScriptedAnswer openaiContent(const QString& content, const char* finishReason = "stop");
};

class AiTestServer {
public:
    AiTestServer();
    ~AiTestServer();

    // "http://127.0.0.1:<port>"
    QString base() const;
    // Queues the answer to the next request; a request with nothing queued gets a 500.
    void answer(AiScriptedAnswer answer);
    const std::vector<AiRecordedRequest>& requests() const { return requests_; }
    // Connections accepted, whether or not a request came whole.
    int connections() const { return connections_; }

private:
    void serve(QTcpSocket* socket);
    void reply(QTcpSocket* socket, const AiScriptedAnswer& answer);

    std::unique_ptr<QTcpServer> server_;
    std::deque<AiScriptedAnswer> queued_;
    std::vector<AiRecordedRequest> requests_;
    int connections_ = 0;
};

} // namespace sorel::test
