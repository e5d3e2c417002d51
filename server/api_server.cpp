/*
 * Serves the account requests over HTTP: registration, sign-in, token renewal, profile and
 * installations. A request enters through answer, is dispatched by firstStep inside a store
 * transaction, and either has its response at once or returns work for workers_. The result of
 * that work comes back to the server's thread as a last step with a transaction of its own, so
 * password hashing holds up neither the thread nor the database. Sign-ins live in the tokens table
 * as digests; a family ties together the tokens of one sign-in, so they can be renewed or ended as
 * a group.
 */
#include "server/api_server.h"

#include "core/json/json.h"
#include "core/models/api/api_records.h"
#include "server/responses.h"
#include "server/secrets.h"

#include <QDateTime>
#include <QDir>
#include <QThread>
#include <QTextStream>

namespace sorel::server {

// Whole seconds since 1970, the unit of sent_at and expires_at. A row whose expires_at equals this
// value already counts as expired in the queries and tests below.
qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

QString nowIsoText()
{
    return utcIsoText(QDateTime::currentDateTimeUtc());
}

// The limiters are built on store_.db(), so store_ must be declared before them in the class. The
// router calls callerOf through the function given here, with the request whose peer firstStep has
// already replaced.
ApiServer::ApiServer(ServerOptions options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , store_(options_.dataFolder, options_.database, options_.filesFolder)
    , routes_([this](const HttpRequest& request) { return callerOf(request); })
    , http_([this](const HttpRequest& request, const HttpServer::Reply& reply) { answer(request, reply); },
            options_.maxBodyBytes,
            [this] {
                // One proxy list serves both the connection limits and clientAddress; whatever
                // options_.connections held as proxies is replaced.
                ConnectionLimits limits = options_.connections;
                limits.proxies = options_.trustedProxies;
                return limits;
            }())
    , loginFailures_(store_.db(), QStringLiteral("login"), 5, 300)
    , loginFailuresByPeer_(store_.db(), QStringLiteral("login:peer"), 20, 300)
    , registrationsByPeer_(store_.db(), QStringLiteral("registration:peer"), 10, 3600)
    , feedbackByPeer_(store_.db(), QStringLiteral("feedback:peer"), 30, 3600)
{
    logFile_.setFileName(QDir(options_.dataFolder).filePath(QStringLiteral("server.log")));
    // Appending keeps the lines of earlier runs. Should the opening fail, log() skips the file and
    // still emits its lines.
    logFile_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    // A core is left to the server's own thread, which answers every other request while sign-ins queue here.
    workers_.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    // The routes are registered here, before start() can open the port, so no request meets a
    // half-filled table.
    addAuthRoutes();
    addLibraryRoutes();
    addSyncRoutes();
    addCatalogueRoutes();
    addContentRoutes();
    addDocumentRoutes();
    addGoogleRoutes();
    connect(&http_, &HttpServer::drained, this, &ApiServer::stopped);
    if (store_.createdNow())
        addDemoCatalogue();
    // The two version tests are cumulative: a store opened at version 1 receives the messages and
    // the recordings, one opened at version 2 the recordings alone, one at version 3 neither.
    if (store_.openedAtVersion() < 2)
        addDemoMessageCatalogue();
    if (store_.openedAtVersion() < 3)
        addDemoRecordings();
}

ApiServer::~ApiServer()
{
    // The work not begun is dropped, the work under way finished; the answers it posted go with this server.
    workers_.clear();
    // A running task holds `this` and posts its step to it, so it has to end before the members
    // are destroyed.
    workers_.waitForDone();
}

// False when the address or port cannot be listened on; errorText() then has the reason. The log
// line comes after the listening because origin() reads the port from http_.
bool ApiServer::start()
{
    if (!http_.listen(options_.address, options_.port))
        return false;
    log(QStringLiteral("Serveur à l'écoute sur %1 (base %2)").arg(origin(), store_.db().engineName()));
    return true;
}

// The log line marks the beginning of the stop; its end is the `stopped` signal, which the
// constructor ties to http_'s drained.
void ApiServer::stop()
{
    http_.drain();
    log(QStringLiteral("Arrêt : plus de nouvelles connexions, fin des requêtes en cours."));
}

QString ApiServer::errorText() const
{
    return http_.errorText();
}

quint16 ApiServer::port() const
{
    return http_.port();
}

QString ApiServer::origin() const
{
    QString host = options_.address.toString();
    if (options_.address.protocol() == QAbstractSocket::IPv6Protocol)
        host = u'[' + host + u']';
    if (options_.address == QHostAddress::Any || options_.address == QHostAddress::AnyIPv4)
        host = QStringLiteral("127.0.0.1");
    return QStringLiteral("http://%1:%2").arg(host).arg(port());
}

// The configured public origin is used as written; without one the result is the listening
// address, as origin() gives it.
QString ApiServer::downloadOrigin() const
{
    return options_.publicOrigin.isEmpty() ? origin() : options_.publicOrigin;
}

void ApiServer::log(const QString& line)
{
    // Each line is flushed at once, so it has left the program's buffer even if the process ends
    // abruptly afterwards.
    const QString stamped = QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + u' ' + line;
    if (logFile_.isOpen()) {
        logFile_.write(stamped.toUtf8() + '\n');
        logFile_.flush();
    }
    emit logged(stamped);
}

QHostAddress ApiServer::clientAddress(const HttpRequest& request) const
{
    const bool proxied = std::any_of(options_.trustedProxies.begin(), options_.trustedProxies.end(),
                                     [&](const QHostAddress& proxy) { return proxy.isEqual(request.peer); });
    if (!proxied)
        return request.peer;
    // An absent or unreadable header gives a null address, and the request then counts for the
    // proxy itself.
    const QHostAddress client(QString::fromLatin1(request.header("x-real-ip").trimmed()));
    return client.isNull() ? request.peer : client;
}

namespace {

// A step's answer, its refusal included.
RouteAnswer stepAnswer(const AnswerStep& step)
{
    // The refusal becomes a normal return inside lastStep's transaction. Writes made before it,
    // such as the peer's failure count in signInChecked, are therefore not undone by an exception;
    // letting ClientError pass would lose them.
    try {
        return step();
    } catch (const ClientError& error) {
        return error.response();
    }
}

// Runs work handed off the server's thread; what it throws is thrown again by the step it returns, where the
// failures of a request are answered.
AnswerStep workDone(const OffThreadWork& work)
{
    // An exception must not leave a pool thread, as that would end the process. It is carried to
    // the server's thread and thrown there within lastStep, where a ClientError gives its own
    // response and other standard exceptions a 500.
    try {
        return work();
    } catch (...) {
        return [failure = std::current_exception()]() -> HttpResponse { std::rethrow_exception(failure); };
    }
}

} // namespace

void ApiServer::answer(const HttpRequest& received, const HttpServer::Reply& reply)
{
    auto [request, first] = firstStep(received);
    // Without work the response is complete and its transaction closed, so it goes out directly.
    if (!first.work) {
        reply(first.response);
        return;
    }
    // The first step's transaction is over: the store serves the other requests while the work runs.
    workers_.start([this, request, work = std::move(first.work), reply] {
        AnswerStep step = workDone(work);
        // The queued call brings the step back to the thread this object lives in: the step uses
        // the store and the reply uses the connection, and neither may be touched from the pool.
        QMetaObject::invokeMethod(
            this, [this, request, step = std::move(step), reply] { reply(lastStep(request, step)); },
            Qt::QueuedConnection);
    });
}

// The same two steps as answer(), run one after the other on the calling thread: the result is
// returned directly and no event loop is needed, but the work blocks the caller.
HttpResponse ApiServer::handle(const HttpRequest& received)
{
    const auto [request, first] = firstStep(received);
    return first.work ? lastStep(request, workDone(first.work)) : first.response;
}

std::pair<HttpRequest, RouteAnswer> ApiServer::firstStep(const HttpRequest& received)
{
    HttpRequest request = received;
    // Replaced before the dispatch, so that limits counted by peer see the client and not the
    // proxy. The changed copy is returned and serves the last step too.
    request.peer = clientAddress(received);
    RouteAnswer first = inTransaction(request, [&] { return routes_.dispatch(request); });
    return {std::move(request), std::move(first)};
}

// Opens a second transaction, separate from the first step's. What the first step read may have
// changed in between, so a step must read again whatever it relies on.
HttpResponse ApiServer::lastStep(const HttpRequest& request, const AnswerStep& step)
{
    return inTransaction(request, [&] { return stepAnswer(step); }).response;
}

// Runs a step in a store transaction and turns errors that escape it into responses. Clauses are
// tried in order, so an unavailable database gives 503 before the broader ones can make it a 500.
// The details go to the log; the client receives a general sentence.
RouteAnswer ApiServer::inTransaction(const HttpRequest& request, const std::function<RouteAnswer()>& step)
{
    try {
        // Declared outside the transaction and returned after it, so a success is not reported
        // before the transaction has closed; an error thrown while closing also ends in the
        // clauses below.
        RouteAnswer answer;
        store_.transaction([&](StoreDb&) { answer = step(); });
        return answer;
    } catch (const StoreUnavailableError& error) {
        log(QStringLiteral("Erreur sur %1 %2 : %3").arg(QString::fromLatin1(request.method), request.path, error.message()));
        return detailResponse(503, QStringLiteral("Base de données indisponible : réessayez plus tard."));
    } catch (const SorelError& error) {
        log(QStringLiteral("Erreur sur %1 %2 : %3").arg(QString::fromLatin1(request.method), request.path, error.message()));
        return detailResponse(500, QStringLiteral("Erreur interne du serveur."));
    } catch (const std::exception& error) {
        log(QStringLiteral("Erreur sur %1 %2 : %3")
                .arg(QString::fromLatin1(request.method), request.path, QString::fromUtf8(error.what())));
        return detailResponse(500, QStringLiteral("Erreur interne du serveur."));
    }
}

// Gives the user of a valid access token, or nothing for a request without one, which is not an
// error at this point: the route's access decides. The scheme is matched with its exact case and
// one space, seven characters, which mid(7) removes.
std::optional<qint64> ApiServer::callerOf(const HttpRequest& request)
{
    const QByteArray authorization = request.header("authorization");
    if (!authorization.startsWith("Bearer "))
        return std::nullopt;
    const QString token = QString::fromLatin1(authorization.mid(7).trimmed());
    // The kind is part of the test, so a refresh token cannot stand in for an access token. The
    // table holds digests, hence the hashing before the lookup.
    const SqlResult found = store_.db().query(
        QStringLiteral("SELECT user_id FROM tokens WHERE digest = ? AND kind = 'access' AND expires_at > ?"),
        {tokenDigest(token), nowSeconds()});
    if (found.rows.empty())
        return std::nullopt;
    return cellInt(found.rows[0][0]);
}

// Issues an access and a refresh token in `family`: a new family for a new sign-in, the existing
// one for a renewal. The plain tokens exist only in the returned object; the table receives their
// digests, so they cannot be read back later.
Json ApiServer::tokenPair(qint64 userId, const QString& family)
{
    const QString access = newToken();
    const QString refresh = newToken();
    const qint64 now = nowSeconds();
    store_.db().exec(QStringLiteral("INSERT INTO tokens (digest, kind, user_id, family, expires_at) VALUES (?, 'access', ?, ?, ?)"),
                     {tokenDigest(access), userId, family, now + options_.accessTokenSeconds});
    store_.db().exec(QStringLiteral("INSERT INTO tokens (digest, kind, user_id, family, expires_at) VALUES (?, 'refresh', ?, ?, ?)"),
                     {tokenDigest(refresh), userId, family, now + options_.refreshTokenSeconds});
    // Sweeps the expired tokens of all users each time a pair is issued. Used refresh tokens stay
    // until they expire, which is how a second use of one can be recognised.
    store_.db().exec(QStringLiteral("DELETE FROM tokens WHERE expires_at <= ?"), {now});
    Json pair = Json::object();
    pair["access"] = json::utf8(access);
    pair["refresh"] = json::utf8(refresh);
    return pair;
}

namespace {

// The profile fields a complete profile has, by usage.
QStringList missingProfileFields(const AccountProfile& profile)
{
    QStringList missing;
    // A profile without a usage is also asked for the personal names, as it fails the church test
    // below: an empty one gives usage, first_name, last_name and country.
    if (!profile.usage)
        missing << QStringLiteral("usage");
    if (profile.usage == AccountUsage::church) {
        if (profile.churchName.trimmed().isEmpty())
            missing << QStringLiteral("church_name");
    } else {
        if (profile.firstName.trimmed().isEmpty())
            missing << QStringLiteral("first_name");
        if (profile.lastName.trimmed().isEmpty())
            missing << QStringLiteral("last_name");
    }
    if (profile.country.trimmed().isEmpty())
        missing << QStringLiteral("country");
    return missing;
}

// The profile of a request body, read by the program's own reader; a body it refuses is a 400.
AccountProfile profileOf(const Json& body)
{
    try {
        return AccountProfile::fromJson(body);
    } catch (const SorelError& error) {
        throw ClientError(400, error.message());
    }
}

// One row for each user and machine: a second report replaces the description and the time instead
// of adding a row. Completing a registration and the installations route both use it.
const QString installationUpsert = QStringLiteral(
    "INSERT INTO installations (user_id, machine_id, description, reported_at) VALUES (?, ?, ?, ?) "
    "ON CONFLICT (user_id, machine_id) DO UPDATE SET description = excluded.description, reported_at = excluded.reported_at");

// Shared by the limit by account and the limit by peer, so the text does not tell which of them
// was reached.
const QString tooManySignIns = QStringLiteral("Trop de tentatives de connexion : réessayez dans quelques minutes.");

// Tries the church name, then the personal names, then the e-mail. The outer trim removes the
// joining space when one name is empty: `Ada` and nothing give `Ada`. A church without a name
// falls through to the personal names.
QString displayNameOf(const AccountProfile& profile, const QString& email)
{
    if (profile.usage == AccountUsage::church && !profile.churchName.trimmed().isEmpty())
        return profile.churchName.trimmed();
    const QString name = (profile.firstName.trimmed() + u' ' + profile.lastName.trimmed()).trimmed();
    return name.isEmpty() ? email : name;
}

} // namespace

Json ApiServer::accountJson(qint64 userId)
{
    const SqlResult found = store_.db().query(
        QStringLiteral("SELECT email, username, display_name, google_subject, profile FROM users WHERE id = ?"), {userId});
    // A token can outlive its user's row; the answer is then 401, as for a caller who is not
    // signed in.
    if (found.rows.empty())
        throw ClientError(401, QStringLiteral("Compte introuvable."));
    const auto& row = found.rows[0];
    // A stored profile that cannot be read, or is no object, counts as an empty one: the account
    // still loads and reports the fields to fill in.
    Json stored = json::parseOrDiscarded(cellText(row[4]).toUtf8());
    const AccountProfile profile = AccountProfile::fromJson(stored.is_object() ? stored : Json::object());
    Json account = Json::object();
    account["id"] = userId;
    account["email"] = json::utf8(cellText(row[0]));
    account["display_name"] = json::utf8(cellText(row[2]));
    account["username"] = json::utf8(cellText(row[1]));
    account["google"] = !cellText(row[3]).isEmpty();
    const Json profileKeys = profile.toJson();
    // The profile's keys are laid over those set above, so one of the same name would replace
    // them. The keys written after this loop win over the profile's.
    for (const auto& [key, value] : profileKeys.items())
        account[key] = value;
    const QStringList missing = missingProfileFields(profile);
    account["profile_complete"] = missing.isEmpty();
    account["missing_fields"] = Json::array();
    for (const QString& field : missing)
        account["missing_fields"].push_back(json::utf8(field));
    account["roles"] = Json::array();
    return account;
}

// Ends a sign-in once the password is judged: directly from the first step for an unknown login,
// or as the last step after the hashing. `userId` is used only when `matches` is true, so the
// caller may pass 0 with false.
HttpResponse ApiServer::signInChecked(qint64 userId, bool matches, const QString& key, const QString& peer)
{
    if (!matches) {
        // Every program of one computer is one peer: past its limit the peer's wrong tries wait (still counted for
        // their account), but a right password signs in, so guesses at unknown names cannot lock out the
        // computer's own users.
        const qint64 now = nowSeconds();
        if (!loginFailuresByPeer_.allows(peer, now))
            throw ClientError(429, tooManySignIns);
        loginFailuresByPeer_.fail(peer, now);
        // 400, not 401: a refused sign-in is no expired token to renew.
        throw ClientError(400, QStringLiteral("Identifiant ou mot de passe incorrect."));
    }
    // Clears the account's whole count, including the failure noted in advance for this very try.
    loginFailures_.clear(key);
    // A fresh token serves as the family's name, so each sign-in is renewed and ended apart from
    // the user's others.
    return jsonResponse(200, tokenPair(userId, newToken()));
}

// Finds a registration whose code has been verified: the digest is set by the verify route and put
// back to NULL by a new start, so asking for another code voids an earlier token. An unknown token
// and an expired one get the same answer.
SqlResult ApiServer::pendingRegistration(const QString& token)
{
    const SqlResult found = store_.db().query(
        QStringLiteral("SELECT email, profile, installation, expires_at FROM registrations WHERE token_digest = ?")
            + store_.db().forUpdate(),
        {tokenDigest(token)});
    if (found.rows.empty() || cellInt(found.rows[0][3]) <= nowSeconds())
        throw ClientError(400, QStringLiteral("Inscription expirée : recommencez depuis le début."));
    return found;
}

// Registration takes three calls on one row of `registrations`, keyed by e-mail: start stores the
// profile and a code, verify trades the code for a token, complete trades the token for an
// account. The sign-in routes then work on `tokens` alone, by digest and family.
void ApiServer::addAuthRoutes()
{
    routes_.add("POST", QStringLiteral("/api/auth/register/start/"), Access::open, [this](const RouteCall& call) {
        const Json body = jsonBody(call.request);
        // Lower case and trimmed, as in the verify route: the address is the row's key and part of
        // the code's digest, so both must see the same text.
        const QString email = requiredText(body, "email").trimmed().toLower();
        // A rough test of form: `a@b` passes, `@b` and `a@` do not. Receiving the code is what
        // proves the address.
        if (!email.contains(u'@') || email.size() > 254 || email.startsWith(u'@') || email.endsWith(u'@'))
            throw ClientError(400, {{QStringLiteral("email"), QStringLiteral("Adresse e-mail invalide.")}});
        const AccountProfile profile = profileOf(body);
        const qint64 now = nowSeconds();
        const QString peer = call.request.peer.toString();
        if (!registrationsByPeer_.allows(peer, now))
            throw ClientError(429, QStringLiteral("Trop de demandes d'inscription : réessayez plus tard."));
        if (!store_.db().query(QStringLiteral("SELECT 1 FROM users WHERE email = ?"), {email}).rows.empty())
            throw ClientError(400, {{QStringLiteral("email"), QStringLiteral("Un compte existe déjà avec cette adresse.")}});
        const SqlResult pending = store_.db().query(QStringLiteral("SELECT sent_at FROM registrations WHERE email = ?"), {email});
        if (!pending.rows.empty()) {
            // Sent at 1000 with 60 s between codes, a request at 1045 is told to wait 15 s; from
            // 1060 on it passes.
            const qint64 wait = cellInt(pending.rows[0][0]) + options_.resendSeconds - now;
            if (wait > 0)
                throw ClientError(429, QStringLiteral("Attendez %1 s avant de demander un nouveau code.").arg(wait));
        }
        // Counted only now, so requests refused for an existing account or for the waiting time do
        // not use up the peer's allowance.
        registrationsByPeer_.fail(peer, now);
        const QString code = newCode();
        SqlValue installation;
        if (const auto found = body.find("installation"); found != body.end() && found->is_object())
            installation = QString::fromUtf8(json::dump(*found));
        // A new request takes over the address's row: new code, attempts back to 0, any earlier
        // token void, 15 x 60 = 900 s to finish. The digest covers the e-mail and the code
        // together, so a code matches only the address it was made for.
        store_.db().exec(QStringLiteral("INSERT INTO registrations (email, code_digest, profile, installation, attempts, "
                                        "sent_at, expires_at) VALUES (?, ?, ?, ?, 0, ?, ?) ON CONFLICT (email) DO UPDATE "
                                        "SET code_digest = excluded.code_digest, profile = excluded.profile, "
                                        "installation = excluded.installation, attempts = 0, sent_at = excluded.sent_at, "
                                        "expires_at = excluded.expires_at, token_digest = NULL"),
                         {email, tokenDigest(email + u':' + code), QString::fromUtf8(json::dump(profile.toJson())),
                          installation, now, now + 15 * 60});
        log(QStringLiteral("Code d'inscription pour %1 : %2").arg(email, code));
        Json answer = Json::object();
        answer["resend_in"] = options_.resendSeconds;
        return jsonResponse(200, answer);
    });

    routes_.add("POST", QStringLiteral("/api/auth/register/verify/"), Access::open, [this](const RouteCall& call) {
        const Json body = jsonBody(call.request);
        const QString email = requiredText(body, "email").trimmed().toLower();
        const QString code = requiredText(body, "code").trimmed();
        const SqlResult found = store_.db().query(
            QStringLiteral("SELECT code_digest, attempts, expires_at FROM registrations WHERE email = ?"), {email});
        if (found.rows.empty() || cellInt(found.rows[0][2]) <= nowSeconds())
            throw ClientError(400, {{QStringLiteral("code"), QStringLiteral("Code expiré ou inconnu : demandez un nouveau code.")}});
        const qint64 attempts = cellInt(found.rows[0][1]);
        // Five wrong codes raise the count from 0 to 5, after which even the right code is refused
        // until a new one is requested.
        if (attempts >= 5)
            throw ClientError(429, QStringLiteral("Trop de codes erronés : demandez un nouveau code."));
        if (tokenDigest(email + u':' + code) != cellText(found.rows[0][0])) {
            store_.db().exec(QStringLiteral("UPDATE registrations SET attempts = attempts + 1 WHERE email = ?"), {email});
            throw ClientError(400, {{QStringLiteral("code"), QStringLiteral("Code incorrect.")}});
        }
        const QString token = newToken();
        // Setting the attempts to 5 uses the code up: a second verification meets the limit above.
        // The expiry is left alone, so the password must be chosen within the time set by the
        // start.
        store_.db().exec(QStringLiteral("UPDATE registrations SET token_digest = ?, attempts = 5 WHERE email = ?"),
                         {tokenDigest(token), email});
        Json answer = Json::object();
        answer["registration_token"] = json::utf8(token);
        return jsonResponse(200, answer);
    });

    routes_.add("POST", QStringLiteral("/api/auth/register/complete/"), Access::open, [this](const RouteCall& call) {
        const Json body = jsonBody(call.request);
        const QString token = requiredText(body, "registration_token");
        const QString password = requiredText(body, "password");
        const QString confirmation = requiredText(body, "password_confirm");
        // Called for its refusal alone: an invalid token is turned away before a password hash is
        // spent on it.
        pendingRegistration(token);
        if (password.size() < 8)
            throw ClientError(400, {{QStringLiteral("password"), QStringLiteral("Le mot de passe doit compter au moins 8 caractères.")}});
        if (password != confirmation)
            throw ClientError(400, {{QStringLiteral("password_confirm"), QStringLiteral("Les deux mots de passe diffèrent.")}});
        // The outer function runs on a pool thread and must not use the store; the one it returns
        // runs on the server's thread in the last step. Both hold copies, as the request's call is
        // over by then.
        return RouteAnswer::afterWork([this, token, password] {
            const QString digest = hashPassword(password);
            return [this, token, digest] {
                // Read again: a request answered meanwhile may have finished this registration.
                const SqlResult found = pendingRegistration(token);
                const QString email = cellText(found.rows[0][0]);
                const QString profileText = cellText(found.rows[0][1]);
                const AccountProfile profile = AccountProfile::fromJson(json::parse(profileText.toUtf8()));
                const QString installation = cellText(found.rows[0][2]);
                Json pair;
                // The account, its installation, its tokens and the removal of the registration
                // belong together: a failure halfway must not leave an account beside a
                // registration still open.
                store_.transaction([&](StoreDb& db) {
                    const qint64 userId = cellInt(
                        db.query(QStringLiteral("INSERT INTO users (email, username, display_name, password_hash, "
                                                "profile, created_at) VALUES (?, ?, ?, ?, ?, ?) RETURNING id"),
                                 {email, freeUserName(db, email), displayNameOf(profile, email), digest, profileText,
                                  nowSeconds()})
                            .rows.at(0)
                            .at(0));
                    // Empty when the start request carried no installation object; there is then
                    // no machine to record.
                    if (!installation.isEmpty()) {
                        const Json description = json::parseOrDiscarded(installation.toUtf8());
                        const QString machine = textOr(description, "machine_id");
                        db.exec(installationUpsert, {userId, machine, installation, nowSeconds()});
                    }
                    // With the row gone the token matches nothing, so one registration makes one
                    // account.
                    db.exec(QStringLiteral("DELETE FROM registrations WHERE email = ?"), {email});
                    pair = tokenPair(userId, newToken());
                });
                log(QStringLiteral("Compte créé : %1").arg(email));
                return jsonResponse(200, pair);
            };
        });
    });

    routes_.add("POST", QStringLiteral("/api/auth/token/"), Access::open, [this](const RouteCall& call) -> RouteAnswer {
        const Json body = jsonBody(call.request);
        const QString login = requiredText(body, "login");
        const QString password = requiredText(body, "password");
        // `Ada` and `ada ` share one failure count, so changing the case gains no extra tries. The
        // lower-case form is also compared with the e-mail, while the user name is compared as
        // typed, only trimmed.
        const QString key = login.trimmed().toLower();
        const QString peer = call.request.peer.toString();
        const qint64 now = nowSeconds();
        if (!loginFailures_.allows(key, now))
            throw ClientError(429, tooManySignIns);
        // One text can be the e-mail of one account and the user name of another; the lowest id is
        // then taken, so the choice does not vary from call to call.
        const SqlResult found = store_.db().query(
            QStringLiteral("SELECT id, password_hash FROM users WHERE email = ? OR username = ? ORDER BY id LIMIT 1"),
            {key, login.trimmed()});
        // The try counts as failed for its account until its password is checked (a right one clears the count),
        // so that tries checked side by side cannot pass the limit together.
        loginFailures_.fail(key, now);
        // An unknown login ends like a wrong password, with the same text and the same counts for
        // login and peer.
        if (found.rows.empty())
            return signInChecked(0, false, key, peer);
        // The password and the stored hash are copied into the work, which therefore needs nothing
        // from the store while it runs on the pool.
        return RouteAnswer::afterWork(
            [this, userId = cellInt(found.rows[0][0]), stored = cellText(found.rows[0][1]), password, key, peer] {
                const bool matches = passwordMatches(password, stored);
                return [this, userId, matches, key, peer] { return signInChecked(userId, matches, key, peer); };
            });
    });

    // Trades a refresh token for a new pair of the same family. Each refresh token works once: it
    // is marked as used and not deleted, so that a second use can be told from an unknown token.
    routes_.add("POST", QStringLiteral("/api/auth/token/refresh/"), Access::open, [this](const RouteCall& call) {
        const Json body = jsonBody(call.request);
        const QString digest = tokenDigest(requiredText(body, "refresh"));
        Json pair;
        bool reused = false;
        store_.transaction([&](StoreDb& db) {
            const SqlResult found = db.query(
                QStringLiteral("SELECT user_id, family, expires_at, used FROM tokens WHERE digest = ? AND kind = 'refresh'")
                    + db.forUpdate(),
                {digest});
            // Leaves `pair` null, which becomes the 401 after the transaction; so does a reused
            // token.
            if (found.rows.empty() || cellInt(found.rows[0][2]) <= nowSeconds())
                return;
            const QString family = cellText(found.rows[0][1]);
            if (cellInt(found.rows[0][3]) != 0) {
                // A refresh token used twice was stolen or replayed: the whole sign-in ends.
                db.exec(QStringLiteral("DELETE FROM tokens WHERE family = ?"), {family});
                // Noted and returned instead of thrown, because an exception here would break off
                // the transaction that deletes the family.
                reused = true;
                return;
            }
            db.exec(QStringLiteral("UPDATE tokens SET used = 1 WHERE digest = ?"), {digest});
            // The access tokens issued earlier to this family stop working at once, even if not
            // yet expired; the new pair brings the next one.
            db.exec(QStringLiteral("DELETE FROM tokens WHERE family = ? AND kind = 'access'"), {family});
            pair = tokenPair(cellInt(found.rows[0][0]), family);
        });
        if (reused)
            log(QStringLiteral("Jeton de renouvellement réutilisé : la connexion est révoquée."));
        if (pair.is_null())
            throw ClientError(401, QStringLiteral("Session expirée : reconnectez-vous."));
        return jsonResponse(200, pair);
    });

    routes_.add("POST", QStringLiteral("/api/auth/logout/"), Access::open, [this](const RouteCall& call) {
        const Json body = jsonBody(call.request);
        const QString digest = tokenDigest(requiredText(body, "refresh"));
        // The whole family goes, so the access token ends with the refresh token. An unknown or
        // already removed token deletes nothing and still gets 200, so a client may repeat its
        // logout.
        store_.db().exec(QStringLiteral("DELETE FROM tokens WHERE family IN (SELECT family FROM tokens WHERE digest = ?)"),
                         {digest});
        return jsonResponse(200, Json::object());
    });

    // The keepers' question (the proxy's, the service manager's): 200 while the database answers.
    routes_.add("GET", QStringLiteral("/health/"), Access::open, [this](const RouteCall&) {
        if (!store_.answers())
            return detailResponse(503, QStringLiteral("Base de données indisponible."));
        return jsonResponse(200, Json{{"status", "ok"}});
    });

    // Access::signedIn is what allows the handlers to dereference call.userId; a route with
    // Access::open has to test it first.
    routes_.add("GET", QStringLiteral("/api/auth/me/"), Access::signedIn,
                [this](const RouteCall& call) { return jsonResponse(200, accountJson(*call.userId)); });

    routes_.add("PUT", QStringLiteral("/api/auth/profile/"), Access::signedIn, [this](const RouteCall& call) {
        const AccountProfile profile = profileOf(jsonBody(call.request));
        const QString email = cellText(
            store_.db().query(QStringLiteral("SELECT email FROM users WHERE id = ?"), {*call.userId}).rows.at(0).at(0));
        // The display name is derived from the profile when written, so both columns must change
        // together. The profile is replaced as a whole: stored fields absent from the body are not
        // carried over.
        store_.db().exec(QStringLiteral("UPDATE users SET profile = ?, display_name = ? WHERE id = ?"),
                         {QString::fromUtf8(json::dump(profile.toJson())), displayNameOf(profile, email), *call.userId});
        return jsonResponse(200, accountJson(*call.userId));
    });

    routes_.add("POST", QStringLiteral("/api/auth/installations/"), Access::signedIn, [this](const RouteCall& call) {
        const Json body = jsonBody(call.request);
        const QString machine = requiredText(body, "machine_id");
        // The entire body is kept as the description, with machine_id also in its own column as
        // part of the key. A repeated report updates that row and is answered 201 as well.
        store_.db().exec(installationUpsert, {*call.userId, machine, QString::fromUtf8(json::dump(body)), nowSeconds()});
        return jsonResponse(201, Json::object());
    });
}

} // namespace sorel::server
