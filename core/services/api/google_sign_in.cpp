/*
 * Signs in through the browser with the OAuth code flow and PKCE, taking the answer on a local
 * listener. `authorize` opens the listener, sends the browser to an address holding a random state
 * and the challenge of a new verifier, then waits on a zero-delay timer. A matching redirect, a
 * long silence or a listener error starts that timer; the first two are noted in a shared
 * `ListenerOutcome`, which the code after the wait turns into a result or an exception. The
 * verifier and the redirect address are returned with the code because its exchange needs them.
 */
#include "core/services/api/google_sign_in.h"

#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QHostAddress>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <memory>
#include <optional>

namespace sorel {

namespace {

// The padding is dropped and `+` and `/` are replaced, so the text fits in a query unescaped: 16
// bytes give 22 characters.
QString urlSafe(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray secureBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes;
}

QByteArray resultPage(bool success)
{
    const QByteArray text = success ? QByteArray("Connexion réussie. Vous pouvez fermer cette page et revenir dans La Sorel.")
                                    : QByteArray("La connexion n'a pas abouti. Revenez dans La Sorel pour réessayer.");
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>La Sorel</title></head>"
           "<body style=\"margin:0;display:grid;place-items:center;height:90vh;background:#f6f3ee;color:#2b2622;"
           "font-family:'Segoe UI',sans-serif\"><p style=\"font-size:18px\">"
           + text + "</p></body></html>";
}

// `disconnectFromHost` closes only once the pending bytes are written, so the page isn't cut
// short. The length sent counts bytes, not characters, as accented letters take two.
void answerBrowser(QTcpSocket* socket, int status, const QByteArray& body)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") + "\r\n";
    if (!body.isEmpty())
        head += "Content-Type: text/html; charset=utf-8\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head + body);
    socket->disconnectFromHost();
}

// What the listener learnt from the browser: the matching redirect's query, or why it stopped.
struct ListenerOutcome {
    std::optional<QUrlQuery> redirect;
    bool timedOut = false;
};

} // namespace

GoogleSignIn::GoogleSignIn(QString endpoint, Browser browser, int quietTimeoutMs)
    : endpoint_(std::move(endpoint))
    , browser_(std::move(browser))
    , quietTimeoutMs_(quietTimeoutMs)
{
}

// 48 bytes give 64 characters, within the 43 to 128 that PKCE allows.
QString GoogleSignIn::newVerifier()
{
    return urlSafe(secureBytes(48));
}

// Hashes the verifier's text, not the bytes it was made from; the 32 bytes of SHA-256 give 43
// characters.
QString GoogleSignIn::challengeOf(const QString& verifier)
{
    return urlSafe(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

QString GoogleSignIn::endpointFor(const QString& serverAddress)
{
    const QUrl server(serverAddress);
    const QHostAddress host(server.host());
    if (server.host() != QLatin1String("localhost") && (host.isNull() || !host.isLoopback()))
        return QString::fromLatin1(googleEndpoint);
    QString origin = serverAddress;
    while (origin.endsWith(u'/'))
        origin.chop(1);
    return origin + QStringLiteral("/oauth/authorize/");
}

QCoro::Task<GoogleAuthorization> GoogleSignIn::authorize(QString clientId, QStringList scopes)
{
    const QString verifier = newVerifier();
    const QString state = urlSafe(secureBytes(16));
    auto listener = std::make_unique<QTcpServer>();
    if (!listener->listen(QHostAddress::LocalHost, 0))
        throw SorelError(QStringLiteral("Écoute locale impossible pour la connexion Google : %1").arg(listener->errorString()));
    // Has to follow `listen`: port 0 lets the system pick a free one, known only from then on.
    const QString redirectUri = QStringLiteral("http://127.0.0.1:%1/").arg(listener->serverPort());
    if (scopes.isEmpty())
        scopes = {QStringLiteral("openid"), QStringLiteral("email"), QStringLiteral("profile")};
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), clientId);
    query.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("scope"), scopes.join(u' '));
    query.addQueryItem(QStringLiteral("include_granted_scopes"), QStringLiteral("true"));
    query.addQueryItem(QStringLiteral("code_challenge"), challengeOf(verifier));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("prompt"), QStringLiteral("select_account"));
    QUrl address(endpoint_);
    address.setQuery(query);

    // Each request restarts the quiet time; the first one with our state ends the wait.
    auto outcome = std::make_shared<ListenerOutcome>();
    auto quiet = std::make_unique<QTimer>();
    quiet->setSingleShot(true);
    quiet->setInterval(quietTimeoutMs_);
    // Fires once the attempt is over, whichever way.
    auto over = std::make_unique<QTimer>();
    over->setSingleShot(true);
    // Even at zero the timer fires from the event loop, so the coroutine resumes after the socket
    // handler has returned and doesn't destroy the server in the middle of its own signal.
    over->setInterval(0);
    QTcpServer* server = listener.get();
    QTimer* timer = quiet.get();
    QTimer* end = over.get();
    QObject::connect(timer, &QTimer::timeout, server, [outcome, end] {
        outcome->timedOut = true;
        end->start();
    });
    QObject::connect(server, &QTcpServer::acceptError, server, [end] { end->start(); });
    QObject::connect(server, &QTcpServer::newConnection, server, [server, timer, state, outcome, end] {
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            timer->start();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, state, outcome, end] {
                // The request line may arrive in pieces, so nothing is read until it is whole.
                // Once a redirect is kept, later requests are ignored.
                if (!socket->canReadLine() || outcome->redirect)
                    return;
                const QList<QByteArray> line = socket->readLine().trimmed().split(' ');
                // `GET /?state=s&code=c HTTP/1.1` splits in three and the second part holds the
                // query; `value` gives an empty one if the line is too short.
                const QUrlQuery asked(QUrl(QString::fromLatin1(line.value(1))).query(QUrl::FullyEncoded));
                // Other requests, such as one for the page's icon, get a 404 and the wait goes on.
                if (asked.queryItemValue(QStringLiteral("state")) != state) {
                    answerBrowser(socket, 404, {});
                    return;
                }
                const bool success = asked.hasQueryItem(QStringLiteral("code"));
                answerBrowser(socket, 200, resultPage(success));
                outcome->redirect = asked;
                end->start();
            });
        }
    });
    timer->start();
    if (browser_)
        browser_(address);
    else
        QDesktopServices::openUrl(address);
    co_await qCoro(end, &QTimer::timeout);
    listener->close();
    if (outcome->timedOut)
        throw GoogleSignInException(QStringLiteral("Délai dépassé : la connexion Google n'a pas été terminée."));
    // With neither a timeout nor a redirect, the wait was ended by the listener's error.
    if (!outcome->redirect)
        throw GoogleSignInException(QStringLiteral("Connexion interrompue."));
    const QUrlQuery& redirect = *outcome->redirect;
    if (!redirect.hasQueryItem(QStringLiteral("code"))) {
        if (redirect.queryItemValue(QStringLiteral("error")) == QLatin1String("access_denied"))
            throw GoogleSignInException(QStringLiteral("Connexion annulée."));
        throw GoogleSignInException(QStringLiteral("Google a refusé la connexion."));
    }
    // Decoded here because the code arrives escaped: `4%2Fab` must be handed on as `4/ab`.
    co_return GoogleAuthorization{redirect.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded), verifier, redirectUri};
}

} // namespace sorel
