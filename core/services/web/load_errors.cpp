/*
 * Turns a failed page load into a translated message for the operator. `describeLoadError` walks a
 * fixed chain of tests where the first match wins: statuses that explain themselves, then name
 * lookups through the resolver, then statuses that only make sense once those lookups have passed.
 * `SystemHostResolver` answers a lookup by letting the coroutine wait on a LookupWait, which joins
 * QHostInfo and a timer into a single signal. `connectivityHostFor` picks a name suited to the
 * first lookup.
 */
#include "core/services/web/load_errors.h"

#include "core/app/translations.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroSignal>

#include <memory>

namespace sorel {

namespace {
// Waits for a lookup's answer or the time limit, whichever comes first.
class LookupWait : public QObject {
    Q_OBJECT
public:
    // The timer and the lookup both report through the event loop of the current thread, which
    // must be running for either to finish.
    explicit LookupWait(const QString& host)
    {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { finish(false); });
        timer_.start(HostResolver::limitMs);
        lookup_ = QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) {
            finish(info.error() == QHostInfo::NoError && !info.addresses().isEmpty());
        });
    }
    // Drops a lookup that is still running after a time-out, since its answer is no longer wanted.
    ~LookupWait() override { QHostInfo::abortHostLookup(lookup_); }
    bool done() const { return done_; }
    bool answer() const { return answer_; }
signals:
    void finished();

private:
    void finish(bool answer)
    {
        // The first caller settles the answer: a reply after the time-out is ignored and
        // `finished` is emitted once.
        if (done_)
            return;
        done_ = true;
        answer_ = answer;
        timer_.stop();
        emit finished();
    }
    QTimer timer_;
    int lookup_ = -1;
    bool done_ = false;
    bool answer_ = false;
};

bool isCertificate(WebErrorStatus status)
{
    switch (status) {
    case WebErrorStatus::certificateCommonNameIncorrect:
    case WebErrorStatus::certificateExpired:
    case WebErrorStatus::clientCertificateContainsErrors:
    case WebErrorStatus::certificateRevoked:
    case WebErrorStatus::certificateIsInvalid:
        return true;
    default:
        return false;
    }
}

bool isUnreachable(WebErrorStatus status)
{
    switch (status) {
    case WebErrorStatus::serverUnreachable:
    case WebErrorStatus::cannotConnect:
    case WebErrorStatus::connectionAborted:
    case WebErrorStatus::connectionReset:
    case WebErrorStatus::disconnected:
        return true;
    default:
        return false;
    }
}
} // namespace

QString connectivityHostFor(const QString& serverAddress)
{
    const QString host = QUrl(serverAddress).host().toLower();
    // A non-null QHostAddress means the host is a numeric IP address. A server address written
    // without a scheme has an empty host for QUrl, so it gets the fallback name as well.
    const bool local = host.isEmpty() || host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))
        || !QHostAddress(host).isNull();
    return local ? QStringLiteral("deb.debian.org") : host;
}

QCoro::Task<bool> SystemHostResolver::resolves(QString host)
{
    if (host.isEmpty())
        co_return false;
    auto wait = std::make_unique<LookupWait>(host);
    // The signal is not repeated, so awaiting it after it was emitted would never resume.
    if (!wait->done())
        co_await qCoro(wait.get(), &LookupWait::finished);
    co_return wait->answer();
}

QCoro::Task<std::optional<WebLoadError>> describeLoadError(WebErrorStatus status, QString url, QString language,
                                                           HostResolver& resolver, QString connectivityHost)
{
    if (status == WebErrorStatus::operationCanceled)
        co_return std::nullopt;
    const QUrl parsed(url);
    const QString host = parsed.isValid() ? parsed.host() : QString();
    const QString site = host.isEmpty() ? translate(QStringLiteral("Le site"), language)
                                        : translate(QStringLiteral("Le site « {hote} »"), language, {{"hote", host}});
    if (isCertificate(status))
        co_return WebLoadError{
            translate(QStringLiteral("Connexion non sécurisée"), language),
            translate(QStringLiteral("{site} présente un certificat de sécurité invalide ou expiré : la page n'a pas "
                                     "été ouverte. Vérifiez aussi la date et l'heure de l'ordinateur."),
                      language, {{"site", site}}),
            false};
    if (status == WebErrorStatus::authenticationRequired || status == WebErrorStatus::proxyAuthenticationRequired)
        co_return WebLoadError{
            translate(QStringLiteral("Identification demandée"), language),
            translate(QStringLiteral("{site} (ou le réseau) demande un nom d'utilisateur et un mot de passe."),
                      language, {{"site", site}}),
            false};
    // From here on the network is probed. `resolver` is held by reference across the waits, so it
    // must outlive the task. The last field is true in this message alone, as the page reloads by
    // itself.
    if (!co_await resolver.resolves(connectivityHost))
        co_return WebLoadError{
            translate(QStringLiteral("Pas de connexion à internet"), language),
            translate(QStringLiteral("Vérifiez le câble réseau, le Wi-Fi ou le partage de connexion du téléphone. La "
                                     "page se rechargera d'elle-même dès que la connexion reviendra."),
                      language),
            true};
    // A status that already says the name is unknown skips the second lookup, and a URL without a
    // host is not called missing for that. With the system resolver the two lookups wait at most
    // about 2 x 3000 ms = 6 s.
    const bool missing = status == WebErrorStatus::hostNameNotResolved
        || (!host.isEmpty() && !co_await resolver.resolves(host));
    if (missing)
        co_return WebLoadError{
            translate(QStringLiteral("Site introuvable"), language),
            host.isEmpty() ? translate(QStringLiteral("Cette adresse n'existe pas. Vérifiez-la."), language)
                           : translate(QStringLiteral("L'adresse « {hote} » n'existe pas. Vérifiez qu'elle est bien "
                                                      "écrite."),
                                       language, {{"hote", host}}),
            false};
    if (status == WebErrorStatus::timeout)
        co_return WebLoadError{
            translate(QStringLiteral("Le site met trop de temps à répondre"), language),
            translate(QStringLiteral("{site} ne répond pas assez vite (connexion lente ou site surchargé). Réessayez "
                                     "dans un instant."),
                      language, {{"site", site}}),
            false};
    // The lookups have passed by now (the second is skipped without a host), so the message can
    // point to the site or a filter rather than to the connection.
    if (isUnreachable(status))
        co_return WebLoadError{
            translate(QStringLiteral("Le site ne répond pas"), language),
            translate(QStringLiteral("{site} est injoignable : il est peut-être en panne, ou bloqué par le réseau "
                                     "(pare-feu, filtre). Réessayez dans un instant."),
                      language, {{"site", site}}),
            false};
    // Other statuses give no message, but only after the probes: offline, they still report the
    // missing connection.
    co_return std::nullopt;
}

} // namespace sorel

#include "load_errors.moc"
