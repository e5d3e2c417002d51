/*
 * Sends requests to the server through Qt's network access and turns what comes back into answers,
 * errors or files. `call` and the downloads go through `exchange`, which follows redirects by hand
 * and, on a 401, renews the tokens and repeats the request once; below it `decorateAndSend` reads
 * the access token and `transmit` does one HTTP exchange. A failure travels up as
 * `ApiExchangeFailure` and becomes an `ApiException` where `exchange` was called. One turn queue
 * orders the token reads, another the failed requests. The sign-in epoch tells a renewal that the
 * user signed in or out meanwhile.
 */
#include "core/services/api/api_client.h"

#include "core/app/off_main_thread.h"
#include "core/io/sha256.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrlQuery>

#include <exception>

namespace sorel {

namespace {

// Awaited after the token store answered: the coroutine goes on only while its client lives. A client that ended
// meanwhile (a profile closed while the keyring was being read) took its queues and its network access with it,
// so the coroutine stays suspended for good, unanswered, as the requests still waiting in its queues do.
struct WhileAlive {
    // A shared copy of the client's flag, not a reference to it: the flag must still be readable
    // after the client is gone. It therefore has to be taken before the first await, while the
    // client surely exists.
    std::shared_ptr<bool> alive;
    bool await_ready() const noexcept { return *alive; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};

// A name inside a form part's quoted header: quotes and line breaks are percent-encoded, as browsers do, so a file
// name can neither end the header nor add one.
QString apiFormQuoted(QString text)
{
    return text.replace(QLatin1Char('"'), QStringLiteral("%22"))
        .replace(QLatin1Char('\r'), QStringLiteral("%0D"))
        .replace(QLatin1Char('\n'), QStringLiteral("%0A"));
}

// Error bodies are kept for the message only.
constexpr qsizetype apiErrorBodyCap = 1 << 20;
constexpr int apiMaxRedirects = 3;
constexpr qint64 apiDownloadBufferBytes = 1 << 20;

bool apiIsLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool apiSameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
                  == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

bool apiIsRedirectStatus(std::optional<int> status) { return status && *status >= 300 && *status < 400; }

// Makes one displayable text of an error member. Of a list only the first element counts: `["Trop
// court", "Requis"]` gives "Trop court"; null, `[]` and `[null]` give none; a number or an object
// is shown as its JSON.
std::optional<QString> apiCandidateText(const Json& value)
{
    const Json* v = &value;
    if (v->is_array()) {
        if (v->empty())
            return std::nullopt;
        v = &(*v)[0];
    }
    if (v->is_null())
        return std::nullopt;
    if (v->is_string())
        return QString::fromStdString(v->get<std::string>());
    return QString::fromUtf8(json::dump(*v));
}

// Closes and removes a partial download unless told it is complete.
class ApiPartialFileGuard {
public:
    explicit ApiPartialFileGuard(QFile& file)
        : file_(file)
    {
    }
    ~ApiPartialFileGuard()
    {
        if (!kept_) {
            file_.close();
            file_.remove();
        }
    }
    void keep() { kept_ = true; }

private:
    // The guard only borrows the file, so it must be declared after it: it is then destroyed first
    // and still finds a live `QFile`.
    QFile& file_;
    bool kept_ = false;
};

// Truncating empties a file already at this path, and a download that fails later removes it, so
// the path must not name a file that is still needed.
void apiOpenForDownload(QFile& file)
{
    const QFileInfo info(file.fileName());
    if (!QDir().mkpath(info.absolutePath()))
        throw SorelError(sorel::tr(QStringLiteral("Impossible de créer le dossier {dossier}."),
                            {{QStringLiteral("dossier"), info.absolutePath()}}));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw SorelError(sorel::tr(QStringLiteral("Impossible d'écrire le fichier {fichier} : {raison}"),
                            {{QStringLiteral("fichier"), file.fileName()}, {QStringLiteral("raison"), file.errorString()}}));
}

} // namespace

// What came back from one HTTP exchange: an answer (with its status) or none.
struct ApiClient::Exchange {
    // Empty whenever no whole answer came, even if a status line had arrived before the connection
    // broke; `body` is then empty too.
    std::optional<int> status;
    QByteArray body;
    // Keyed by lower-case names, because servers differ in case; look up "location", not
    // "Location".
    QHash<QByteArray, QByteArray> headers;
    QUrl url;
};

// Where an accepted answer's body goes as it arrives: a file, or memory with progress.
struct ApiClient::Sink {
    // Borrowed like `cancel`. Null means that the body is gathered in memory, in `Exchange::body`.
    QFile* file = nullptr;
    ApiProgress progress;
    ApiCancelToken* cancel = nullptr;
    qint64 received = 0;
    // A write fails inside a handler that Qt calls, and an exception must not pass through Qt's
    // event loop. It is parked here and thrown again once `transmit` is back in its own coroutine.
    std::exception_ptr failure;
};

// Internal: a failed exchange on its way to `call`, which maps it to `ApiException`.
class ApiExchangeFailure {
public:
    // The class has no base, so handlers for `SorelError` would miss it: whoever calls `exchange`
    // must catch it and map it with `apiErrorFrom`.
    std::optional<int> status;
    QByteArray body;
};

Json ApiAnswer::json() const { return json::parse(body); }

// A free queue is entered without suspending, and it is marked busy in the same step, so the next
// one to ask has to wait.
bool ApiTurnQueue::Entering::await_ready() const noexcept
{
    if (queue->busy_)
        return false;
    queue->busy_ = true;
    return true;
}

void ApiTurnQueue::Entering::await_suspend(std::coroutine_handle<> waiting) { queue->waiting_.push_back(waiting); }

void ApiTurnQueue::leave()
{
    if (waiting_.empty()) {
        busy_ = false;
        return;
    }
    // The turn passes straight to the next in line; resuming from the event loop keeps stacks shallow.
    const std::coroutine_handle<> next = waiting_.front();
    // `busy_` stays true while the turn changes hands. Were it cleared, a newcomer could slip in
    // before the queued resumption ran, and two would hold the turn.
    waiting_.pop_front();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [next, present = std::weak_ptr<bool>(present_)] {
            // The queue may be destroyed between posting and running this call; `present` has then
            // expired and the waiting coroutine is left alone.
            if (!present.expired())
                next.resume();
        },
        Qt::QueuedConnection);
}

// Chooses the message in this order: "detail", the first other member that yields a text, then a
// general sentence. `{"email": ["Déjà pris"]}` gives the message "Déjà pris" and the field entry
// email. A body that is not a JSON object, such as an HTML page with status 500, gives "Erreur
// 500"; without a status the server is called unreachable.
ApiException apiErrorFrom(std::optional<int> status, const QByteArray& body, const QString& baseUrl)
{
    Json decoded;
    try {
        decoded = json::parse(body);
    } catch (const JsonReadError&) {
    }
    std::optional<QString> detail;
    ApiFieldMessages fields;
    if (decoded.is_object()) {
        const auto named = decoded.find("detail");
        if (named != decoded.end() && !named->is_null())
            detail = apiCandidateText(*named);
        for (auto it = decoded.begin(); it != decoded.end(); ++it) {
            if (it.key() == "detail")
                continue;
            const std::optional<QString> text = apiCandidateText(it.value());
            if (!detail)
                detail = text;
            // A member without a text is still listed, with an empty message, so the caller learns
            // which field was named.
            fields.append({QString::fromStdString(it.key()), text.value_or(QString())});
        }
    }
    if (!detail || detail->isEmpty()) {
        detail = status ? sorel::tr(QStringLiteral("Erreur {statut}"), {{QStringLiteral("statut"), *status}})
                        : sorel::tr(QStringLiteral("Serveur injoignable ({adresse})"), {{QStringLiteral("adresse"), baseUrl}});
    }
    return ApiException(*detail, status, std::move(fields));
}

QString fileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SorelError(sorel::tr(QStringLiteral("Impossible de lire le fichier {fichier} : {raison}"),
                            {{QStringLiteral("fichier"), path}, {QStringLiteral("raison"), file.errorString()}}));
    Sha256 hash;
    // Reads in pieces of 262,144 bytes, so memory use does not grow with the file: 600,000 bytes
    // take two full pieces and one of 75,712. Only the `n` bytes read are hashed, so the buffer
    // need not be initialised.
    QByteArray chunk(1 << 18, Qt::Uninitialized);
    for (qint64 n; (n = file.read(chunk.data(), chunk.size())) > 0;)
        hash.add(QByteArrayView(chunk.constData(), n));
    // The loop ends on 0 at the end of the file and on -1 after a read error alike. Without this
    // check a file read halfway would get a valid-looking digest.
    if (file.error() != QFileDevice::NoError)
        throw SorelError(sorel::tr(QStringLiteral("Impossible de lire le fichier {fichier} : {raison}"),
                            {{QStringLiteral("fichier"), path}, {QStringLiteral("raison"), file.errorString()}}));
    return hash.hex();
}

// `base_` is built from the member `baseUrl_`, since the parameter has been moved from by then;
// `baseUrl_` must therefore stay declared before `base_`.
ApiClient::ApiClient(QString baseUrl, std::shared_ptr<TokenStore> tokens, ApiTimeouts timeouts, QObject* parent)
    : QObject(parent)
    , baseUrl_(std::move(baseUrl))
    , base_(baseUrl_, QUrl::StrictMode)
    , tokens_(std::move(tokens))
    , timeouts_(timeouts)
{
    // Qt must not follow redirects itself: `sendFollowingRedirects` has to see each one to drop
    // the Bearer and the body.
    network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

ApiClient::~ApiClient()
{
    *alive_ = false;
}

QString ApiClient::platformName() { return QStringLiteral("linux"); }

// Tells only whether a refresh token is stored; the server is not asked, so a token it would
// refuse counts as well. Nothing of the client is touched after the await, hence no `WhileAlive`.
QCoro::Task<bool> ApiClient::isLoggedIn()
{
    auto reading = tokens_->refresh();
    const std::optional<QString> refresh = co_await reading;
    co_return refresh.has_value();
}

// A POST that carries the refresh token alone: never a Bearer, never renewed.
ApiRequest ApiClient::refreshTokenRequest(const QString& path, const QString& refresh)
{
    ApiRequest request;
    request.method = "POST";
    request.path = path;
    Json body = Json::object();
    body["refresh"] = json::utf8(refresh);
    request.json = body;
    request.auth = false;
    // Marks the request as already repeated, so that a 401 to it could not set off a further
    // renewal in `exchange`.
    request.retried = true;
    return request;
}

QCoro::Task<void> ApiClient::logout()
{
    // The tokens are gone before anything is sent; a renewal still on its way stores nothing (see
    // `refreshTokens`).
    ++signInEpoch_;
    const WhileAlive stillThere{alive_}; // awaited after each answer of the token store
    auto reading = tokens_->refresh();
    // Read before the store is cleared, because the server can be told to forget the sign-in only
    // with this token.
    const std::optional<QString> refresh = co_await reading;
    co_await stillThere;
    auto clearing = tokens_->clear();
    co_await clearing;
    co_await stillThere;
    if (!refresh)
        co_return;
    // The server forgets the sign-in as well, when it answers; nothing here waits on that.
    try {
        co_await transmit(refreshTokenRequest(QStringLiteral("/api/auth/logout/"), *refresh), std::nullopt, nullptr);
    } catch (const ApiException&) {
    }
}

QUrl ApiClient::resolve(const QString& path) const
{
    const QUrl given(path);
    return given.isRelative() ? base_.resolved(given) : given;
}

bool ApiClient::refusedInClear(const QUrl& url) const
{
    // Only the API's own origin ever receives secrets (passwords, tokens), so only it must be HTTPS.
    return apiSameOrigin(url, base_) && url.scheme() != QLatin1String("https")
           && !(url.scheme() == QLatin1String("http") && apiIsLoopbackHost(url.host()));
}

bool ApiClient::mayCarryBearer(const QUrl& url) const
{
    return apiSameOrigin(url, base_) && !refusedInClear(url)
           && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

// Does one exchange, without renewal or redirects. Transport errors do not throw: they come back
// as an `Exchange` without a status. What throws is a refused clear connection, an attachment that
// cannot be opened or a download file that cannot be written. `request` and `sink` are used after
// suspension, so the caller must keep them alive until the await ends.
QCoro::Task<ApiClient::Exchange> ApiClient::transmit(const ApiRequest& request, std::optional<QString> bearer,
                                                      Sink* sink)
{
    QUrl url = resolve(request.path);
    // `setQuery` replaces the query an address already has. With no parameters it is left alone,
    // so a download address keeps its own.
    if (!request.query.isEmpty()) {
        QUrlQuery query;
        // Encoded by hand because `QUrlQuery` leaves a plus sign as it is, and servers commonly
        // read that as a space: "a+b&c" goes out as "a%2Bb%26c".
        for (const auto& [name, value] : request.query)
            query.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(name)),
                               QString::fromUtf8(QUrl::toPercentEncoding(value)));
        url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    }
    Exchange result;
    result.url = url;
    if (refusedInClear(url))
        throw ApiException(sorel::tr(QStringLiteral("Connexion non sécurisée refusée : le serveur {adresse} doit être joint en "
                                             "HTTPS."),
                              {{QStringLiteral("adresse"), baseUrl_}}));
    if (!url.isValid())
        co_return result;

    QNetworkRequest net(url);
    // Limits the time without any bytes moving, not the whole transfer, so a slow but steady
    // download is not cut off. A request that sets no limit gets the client's.
    net.setTransferTimeout(request.receiveTimeoutMs > 0 ? request.receiveTimeoutMs : timeouts_.receiveMs);
    net.setRawHeader("Accept", "application/json");
    if (!extraAuthorities_.isEmpty()) {
        // `sslConfiguration` gives a copy, which has to be set back. The extra authorities are
        // added to those already trusted and do not replace them.
        QSslConfiguration tls = net.sslConfiguration();
        tls.addCaCertificates(extraAuthorities_);
        net.setSslConfiguration(tls);
    }
    // For another origin the token is left out without an error, even when the request asked for
    // it.
    if (bearer && mayCarryBearer(url))
        net.setRawHeader("Authorization", "Bearer " + bearer->toUtf8());

    QNetworkReply* reply = nullptr;
    if (!request.form.isEmpty()) {
        auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const FormPart& part : request.form) {
            QHttpPart p;
            QString disposition = QStringLiteral("form-data; name=\"%1\"").arg(apiFormQuoted(part.name));
            if (part.fileName) {
                disposition += QStringLiteral("; filename=\"%1\"").arg(apiFormQuoted(*part.fileName));
                p.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
            }
            p.setHeader(QNetworkRequest::ContentDispositionHeader, disposition.toUtf8());
            if (part.filePath.isEmpty()) {
                p.setBody(part.data);
            } else {
                // The file belongs to the form and the form later to the reply, so each device
                // lives as long as Qt may read from it.
                auto* file = new QFile(part.filePath, form);
                if (!file->open(QIODevice::ReadOnly)) {
                    // Copied first, because deleting the form deletes the file and its error text
                    // with it.
                    const QString reason = file->errorString();
                    delete form;
                    throw SorelError(sorel::tr(QStringLiteral("Impossible de lire le fichier {fichier} : {raison}"),
                                               {{QStringLiteral("fichier"), part.filePath},
                                                {QStringLiteral("raison"), reason}}));
                }
                p.setBodyDevice(file);
            }
            form->append(p);
        }
        reply = network_.sendCustomRequest(net, request.method, form);
        form->setParent(reply);
    } else if (request.json) {
        net.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        reply = network_.sendCustomRequest(net, request.method, json::dump(*request.json));
    } else {
        reply = network_.sendCustomRequest(net, request.method);
    }
    // The handlers below refer to locals of this coroutine, so the signals are cut when it ends.
    // The deletion waits for the event loop, because the coroutine may have been resumed from one
    // of the reply's own signals.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) {
        r->disconnect();
        r->deleteLater();
    });

    // Qt has no connect time-out of its own: the connection must be up and the request sent within it.
    QTimer connectLimit;
    connectLimit.setSingleShot(true);
    connect(&connectLimit, &QTimer::timeout, reply, &QNetworkReply::abort);
    auto connected = [&connectLimit] { connectLimit.stop(); };
    connect(reply, &QNetworkReply::requestSent, &connectLimit, connected);
    // Bytes going out prove that the connection is up; without this a long upload would be aborted
    // by the connect limit.
    connect(reply, &QNetworkReply::uploadProgress, &connectLimit, connected);
    connect(reply, &QNetworkReply::metaDataChanged, &connectLimit, connected);
    connectLimit.start(timeouts_.connectMs);
    // A download into a file holds no more than this in memory: past it Qt stops reading the socket until the
    // file has taken what came (on loopback the whole answer would otherwise wait in the reply).
    if (sink && sink->file)
        reply->setReadBufferSize(apiDownloadBufferBytes);
    if (sink && sink->cancel) {
        // A token cancelled earlier does not signal again, so its state is checked besides
        // connecting to it.
        if (sink->cancel->isCancelled())
            reply->abort();
        connect(sink->cancel, &ApiCancelToken::cancelled, reply, &QNetworkReply::abort);
    }

    // Must stay the same rule as `accepted` in `exchange`; otherwise an error page could land in
    // the download file, or an accepted body in memory.
    auto accepts = [&request](int status) {
        return (status >= 200 && status < 300) || request.alsoAccepted.contains(status)
               || (request.acceptBelow400 && status < 400);
    };
    // -1 means that the size is unknown, and progress callbacks get it as such when there is no
    // usable Content-Length.
    qint64 total = -1;
    auto take = [&] {
        connectLimit.stop();
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QByteArray chunk = reply->isOpen() ? reply->readAll() : QByteArray();
        if (chunk.isEmpty() || !code.isValid() || apiIsRedirectStatus(code.toInt()))
            return; // a redirect's body is drained and dropped
        if (!sink || !accepts(code.toInt())) {
            // With a sink the cap is tested before appending, so the kept body can exceed it by
            // one chunk. Without a sink the body is the answer itself and is not capped.
            if (result.body.size() < apiErrorBodyCap || !sink)
                result.body.append(chunk);
            return;
        }
        sink->received += chunk.size();
        if (sink->file) {
            if (sink->file->write(chunk) != chunk.size()) {
                sink->failure = std::make_exception_ptr(
                    SorelError(sorel::tr(QStringLiteral("Impossible d'écrire le fichier {fichier} : {raison}"),
                                  {{QStringLiteral("fichier"), sink->file->fileName()},
                                   {QStringLiteral("raison"), sink->file->errorString()}})));
                reply->abort();
                return;
            }
        } else {
            result.body.append(chunk);
        }
        if (sink->progress)
            sink->progress(sink->received, total);
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        bool ok = false;
        const qint64 length = reply->rawHeader("Content-Length").toLongLong(&ok);
        total = ok ? length : -1;
    });
    connect(reply, &QNetworkReply::readyRead, reply, take);

    co_await reply;
    // Takes what arrived after the last `readyRead`; without it the end of a body could be lost.
    take();
    // Must come before the error check: the write failure aborted the reply, which would otherwise
    // look like an unreachable server.
    if (sink && sink->failure)
        std::rethrow_exception(sink->failure);

    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Errors below 200 are the transport's (refused, reset, time-out, cancelled, TLS): no answer came whole.
    const bool transportFailed = error != QNetworkReply::NoError && int(error) < 200;
    // Qt reports HTTP errors as network errors too, from 200 up: a 404 is error 203 and keeps its
    // status. A connection closed halfway is error 2, so its status is dropped even if it was 200.
    if (code.isValid() && !transportFailed) {
        result.status = code.toInt();
        for (const auto& [name, value] : reply->rawHeaderPairs())
            result.headers.insert(name.toLower(), value);
    } else {
        result.body.clear();
    }
    co_return result;
}

QCoro::Task<ApiClient::Exchange> ApiClient::decorateAndSend(const ApiRequest& request, Sink* sink)
{
    std::optional<QString> bearer;
    if (request.auth) {
        const WhileAlive stillThere{alive_}; // after the keyring answered; the turn's end reaches the queue
        // The turn covers only the reading of the token and ends with this block, so requests
        // themselves run side by side.
        const ApiTurnQueue::Turn turn = co_await requestStage_.enter();
        auto reading = tokens_->access();
        bearer = co_await reading;
        co_await stillThere;
    }
    Exchange sent = co_await transmit(request, bearer, sink);
    co_return sent;
}

// Overwrites `request` with the last hop, so a caller that may need to repeat the request must
// keep a copy. After three hops one more redirect is returned as the result.
QCoro::Task<ApiClient::Exchange> ApiClient::sendFollowingRedirects(ApiRequest& request, Sink* sink)
{
    Exchange result = co_await decorateAndSend(request, sink);
    for (int followed = 0; apiIsRedirectStatus(result.status) && followed < apiMaxRedirects; ++followed) {
        const QByteArray location = result.headers.value("location");
        if (location.isEmpty())
            throw ApiExchangeFailure{std::nullopt, {}};
        // A redirect may lead anywhere: the next hops go without the Bearer, as plain GETs.
        ApiRequest next = request;
        next.method = "GET";
        next.path = result.url.resolved(QUrl::fromEncoded(location)).toString(QUrl::FullyEncoded);
        // The new address carries its own query, which `transmit` would replace with the old
        // parameters.
        next.query.clear();
        next.json.reset();
        next.form.clear();
        next.auth = false;
        request = next;
        Exchange hop = co_await decorateAndSend(request, sink);
        result = std::move(hop);
    }
    co_return result;
}

QCoro::Task<ApiAnswer> ApiClient::exchange(ApiRequest request, Sink* sink)
{
    auto accepted = [&request](const Exchange& e) {
        return e.status
               && ((*e.status >= 200 && *e.status < 300) || request.alsoAccepted.contains(*e.status)
                   || (request.acceptBelow400 && *e.status < 400));
    };
    auto answerOf = [](Exchange e) { return ApiAnswer{*e.status, std::move(e.body), std::move(e.headers), e.url}; };

    // `sendFollowingRedirects` changes `request`, and the repeat after a renewal must start from
    // the first address with its method, body and "auth" flag.
    const ApiRequest original = request;
    Exchange result = co_await sendFollowingRedirects(request, sink);
    if (accepted(result))
        co_return answerOf(std::move(result));

    // The error stage: one failed request at a time, so renewals never overlap.
    const ApiTurnQueue::Turn turn = co_await errorStage_.enter();
    // `refreshTokens` runs with the turn held, so when two requests fail with a 401 together, the
    // second reads the refresh token the first has just saved.
    if (result.status == 401 && !original.retried && co_await refreshTokens()) {
        // The repeat keeps the request's own "auth" flag: an anonymous request stays anonymous.
        ApiRequest repeat = original;
        repeat.retried = true;
        if (sink) {
            sink->received = 0;
            if (sink->file)
                sink->file->resize(0);
        }
        Exchange again = co_await sendFollowingRedirects(repeat, sink);
        if (accepted(again))
            co_return answerOf(std::move(again));
        throw ApiExchangeFailure{again.status, again.body};
    }
    throw ApiExchangeFailure{result.status, result.body};
}

// True only once new tokens are stored, which is the condition for a repeat; on false `exchange`
// reports the first 401.
QCoro::Task<bool> ApiClient::refreshTokens()
{
    const WhileAlive stillThere{alive_}; // awaited after each answer of the token store
    auto reading = tokens_->refresh();
    const std::optional<QString> refresh = co_await reading;
    co_await stillThere;
    if (!refresh)
        co_return false;
    const ApiRequest renewal = refreshTokenRequest(QStringLiteral("/api/auth/token/refresh/"), *refresh);
    // Noted before the renewal is sent: `logout` and `storeSignIn` raise the counter, and a
    // difference afterwards shows that one of them ran.
    const quint64 epoch = signInEpoch_;
    // Sent directly, never through the error stage that is waiting for it.
    const Exchange answer = co_await transmit(renewal, std::nullopt, nullptr);
    // A sign-out or a new sign-in while the renewal was away wins: its tokens are neither brought back nor
    // cleared.
    if (epoch != signInEpoch_)
        co_return false;
    if (!answer.status || *answer.status < 200 || *answer.status >= 300) {
        auto clearing = tokens_->clear();
        co_await clearing;
        co_await stillThere;
        co_return false;
    }
    Json decoded;
    try {
        decoded = json::parse(answer.body);
    } catch (const JsonReadError&) {
    }
    // A successful status with an unusable body, unreadable JSON included, leaves the stored
    // tokens alone and is reported as a failure without a status.
    if (!decoded.is_object() || !decoded.contains("access") || !decoded["access"].is_string())
        throw ApiExchangeFailure{std::nullopt, {}};
    const QString access = QString::fromStdString(decoded["access"].get<std::string>());
    // The server need not issue a new refresh token: an answer with "access" alone is saved
    // together with the old one.
    QString nextRefresh = *refresh;
    if (decoded.contains("refresh") && decoded["refresh"].is_string())
        nextRefresh = QString::fromStdString(decoded["refresh"].get<std::string>());
    auto saving = tokens_->save(access, nextRefresh);
    co_await saving;
    co_await stillThere;
    co_return true;
}

// Maps only `ApiExchangeFailure`; an `ApiException` or `SorelError` thrown by `transmit` passes
// through unchanged.
QCoro::Task<ApiAnswer> ApiClient::call(ApiRequest request)
{
    try {
        ApiAnswer answer = co_await exchange(std::move(request), nullptr);
        co_return answer;
    } catch (const ApiExchangeFailure& failure) {
        throw apiErrorFrom(failure.status, failure.body, baseUrl_);
    }
}

QCoro::Task<QByteArray> ApiClient::downloadBytes(QString address, bool auth)
{
    ApiRequest request;
    request.path = address;
    request.auth = auth;
    co_return (co_await call(request)).body;
}

// The package is gathered in memory, with progress. Since `call` passes no sink, `exchange` is
// used directly and its failure has to be mapped here.
QCoro::Task<QByteArray> ApiClient::download(RemotePackage package, ApiProgress progress)
{
    ApiRequest request;
    request.path = package.downloadUrl;
    request.auth = false;
    request.receiveTimeoutMs = timeouts_.downloadReceiveMs;
    Sink sink;
    sink.progress = std::move(progress);
    try {
        co_return (co_await exchange(request, &sink)).body;
    } catch (const ApiExchangeFailure& failure) {
        throw apiErrorFrom(failure.status, failure.body, baseUrl_);
    }
}

QCoro::Task<void> ApiClient::receiveIntoFile(ApiRequest request, QString path, ApiProgress progress,
                                             ApiCancelToken* cancel)
{
    // The file is opened before anything is sent, so a path that cannot be written costs no
    // traffic. The guard comes after the opening: when that fails, nothing is removed.
    QFile file(path);
    apiOpenForDownload(file);
    ApiPartialFileGuard partial(file);
    request.receiveTimeoutMs = timeouts_.downloadReceiveMs;
    Sink sink{&file, std::move(progress), cancel, 0, {}};
    try {
        co_await exchange(request, &sink);
    } catch (const ApiExchangeFailure& failure) {
        throw apiErrorFrom(failure.status, failure.body, baseUrl_);
    }
    // `QFile` buffers its writes, so a full disk may show only here. `keep` comes last, and a
    // throw at any earlier point removes the partial file.
    if (!file.flush())
        throw SorelError(sorel::tr(QStringLiteral("Impossible d'écrire le fichier {fichier} : {raison}"),
                            {{QStringLiteral("fichier"), path}, {QStringLiteral("raison"), file.errorString()}}));
    file.close();
    partial.keep();
}

// A cancellation aborts the reply and so ends as an `ApiException` without a status, like an
// unreachable server; the caller must ask its token to tell the two apart.
QCoro::Task<void> ApiClient::downloadToFile(QString address, QString path, ApiCancelToken* cancel,
                                            ApiProgress progress)
{
    ApiRequest request;
    request.path = address;
    request.auth = false;
    co_await receiveIntoFile(request, path, std::move(progress), cancel);
}

// The digest is taken from the file as it lies on disk after closing, not from the bytes in
// passing, and is returned for the caller to compare.
QCoro::Task<QString> ApiClient::downloadVerified(QString address, QString path, ApiProgress onProgress)
{
    ApiRequest request;
    request.path = address;
    request.auth = true;
    request.acceptBelow400 = true;
    co_await receiveIntoFile(request, path, std::move(onProgress), nullptr);
    // Always on a worker of its own: a file of any size is read whole.
    QFuture<QString> digest = offMainThread(offMainThreadThreshold, [path] { return fileSha256(path); });
    const QString sha256 = co_await digest;
    co_return sha256;
}

QCoro::Task<void> ApiClient::storeSignIn(ApiAnswer answer)
{
    const Json decoded = answer.json();
    const json::ObjectReader reader = json::readObject(decoded, QStringLiteral("connexion"));
    const Json* access = reader.find("access");
    const Json* refresh = reader.find("refresh");
    if (!access || !access->is_string())
        reader.fail("access", "un texte");
    if (!refresh || !refresh->is_string())
        reader.fail("refresh", "un texte");
    // Raised only after both tokens were found to be text, so a malformed answer leaves the former
    // sign-in untouched, and before the save suspends, so a renewal returning meanwhile does not
    // overwrite the new tokens.
    ++signInEpoch_;
    const WhileAlive stillThere{alive_}; // awaited after each answer of the token store
    auto saving = tokens_->save(QString::fromStdString(access->get<std::string>()),
                                QString::fromStdString(refresh->get<std::string>()));
    co_await saving;
    co_await stillThere;
}

} // namespace sorel
