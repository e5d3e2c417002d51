// The AI designer's web channel: the HTTP transport that carries one JSON exchange with a provider's web API, and
// the two exchanges as they are on the wire (the Messages API of Anthropic, the Chat Completions API of OpenAI).
//
// The key travels only in its request header, and only to the configured base address: that address must be
// HTTPS (plain HTTP is accepted for 127.0.0.1 and [::1] alone, a test's server), redirects are never followed, and
// no message built here quotes a header. Every failure of the exchange becomes an `AiException` with the French
// text shown to the user; an answer that is not a JSON object fails with another error (an unexpected one).
#pragma once

#include "core/error.h"
#include "core/json/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <functional>

namespace sorel {

// The one error of the AI designer and its channels: a French message shown as it stands.
class AiException : public ErrorOf<AiException> {
    using ErrorOf::ErrorOf;
};

// The providers' base addresses. Not shown in the interface: read from the data folder's "services_ia.json"
// ({"anthropic": …, "openai": …}); a missing or unreadable file, or a key left out, gives the public addresses.
struct AiEndpoints {
    QString anthropic = QStringLiteral("https://api.anthropic.com");
    QString openai = QStringLiteral("https://api.openai.com");

    static AiEndpoints read(const QString& file);
    // "<data folder>/services_ia.json"
    static QString defaultFile();
};

struct AiTransportLimits {
    std::chrono::milliseconds connect{20'000};
    std::chrono::milliseconds send{30'000};
    // From the request sent to the whole answer received.
    std::chrono::milliseconds receive{360'000};
    qint64 answerBytes = 8 * 1024 * 1024;
};

using AiHeaders = QList<QPair<QByteArray, QByteArray>>;
// POSTs the body as JSON with the headers; the answer's JSON object.
using AiTransport = std::function<QCoro::Task<Json>(QString address, AiHeaders headers, Json body)>;

// A transport with one HTTP client of its own, used on the thread that made it.
AiTransport webTransport(AiTransportLimits limits = {});

// True for an https address with a host, or plain http to 127.0.0.1 or [::1].
bool isAllowedAiAddress(const QString& address);

// One request as it goes on the wire.
struct AiExchange {
    QString address;
    AiHeaders headers;
    Json body;
};

// What a channel hands back: the answer's text, and the assistant message to append to the conversation when
// the designer replies to that answer.
struct AiChannelAnswer {
    QString text;
    Json assistant;
};

AiExchange claudeExchange(const QString& base, const QString& key, const QString& model, const QString& system,
                          const Json& conversation);
// Fails with `AiException` for a refusal or an answer cut at the token limit.
AiChannelAnswer readClaudeAnswer(const Json& answer);

AiExchange openaiExchange(const QString& base, const QString& key, const QString& model, const QString& system,
                          const Json& conversation);
AiChannelAnswer readOpenaiAnswer(const Json& answer);

} // namespace sorel
