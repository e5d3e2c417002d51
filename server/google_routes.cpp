// The stand-in for Google's sign-in on this computer: an authorization page that sends the browser back to the
// program's loopback listener with a one-time code (or with "access_denied" when the user cancels), and the code's
// exchange, which checks the PKCE verifier and the redirect address before signing the Google account in.
#include "server/api_server.h"

#include "core/json/json.h"
#include "server/responses.h"
#include "server/secrets.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QUrl>
#include <QUrlQuery>

namespace sorel::server {

namespace {

// Handed out by the GET settings route and demanded back by both OAuth pages, so the two ends must
// keep the same text.
const QString standInClientId = QStringLiteral("la-sorel-local");

// Only the program's own listener on this computer may receive a code.
bool isLoopbackRedirect(const QString& address)
{
    const QUrl url(address);
    const QHostAddress host(url.host());
    return url.scheme() == QLatin1String("http") && !host.isNull() && host.isLoopback() && url.port() > 0
           && url.path() == QLatin1String("/");
}

HttpResponse redirectTo(const QString& address, const QList<QPair<QString, QString>>& items)
{
    QUrl target(address);
    QUrlQuery query;
    for (const auto& [name, value] : items)
        query.addQueryItem(name, value);
    // Replaces whatever query the address came with, so the listener receives only the items given
    // here.
    target.setQuery(query);
    return HttpResponse{302, {}, {}, {{"Location", target.toString(QUrl::FullyEncoded).toUtf8()}}, false};
}

// The S256 transform of PKCE: the SHA-256 of the verifier in URL-safe base64 without padding. The
// 32 digest bytes give 43 characters; with the trailing "=" kept, the comparison with the client's
// challenge would fail.
QString s256(const QString& verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

// The steps share one row of google_grants: the decision page writes it under the code's digest,
// and the POST exchange deletes it while reading it. Nothing about a pending sign-in is held in
// memory.
void ApiServer::addGoogleRoutes()
{
    routes_.add("GET", QStringLiteral("/api/auth/google/"), Access::open, [this](const RouteCall&) {
        // The same three keys are sent when the sign-in is off, so a client reads one shape in
        // both cases.
        if (!options_.google)
            return jsonResponse(200, Json{{"enabled", false}, {"client_id", ""}, {"scopes", Json::array()}});
        return jsonResponse(200, Json{{"enabled", true},
                                      {"client_id", standInClientId.toStdString()},
                                      {"scopes", Json::array({"openid", "email", "profile"})}});
    });

    // Run by both pages, because the second can be requested directly without passing through the
    // first. It reports by throwing, so the code after a call can rely on the redirect address and
    // on a challenge being present.
    const auto checkedRequest = [](const HttpRequest& request) {
        if (request.queryValue(QStringLiteral("client_id")) != standInClientId)
            throw ClientError(400, QStringLiteral("Application inconnue."));
        if (!isLoopbackRedirect(request.queryValue(QStringLiteral("redirect_uri"))))
            throw ClientError(400, QStringLiteral("Adresse de retour refusée : seule la boucle locale est permise."));
        if (request.queryValue(QStringLiteral("code_challenge")).isEmpty()
            || request.queryValue(QStringLiteral("code_challenge_method")) != QLatin1String("S256"))
            throw ClientError(400, QStringLiteral("Défi PKCE S256 requis."));
    };

    // The page a browser shows: the e-mail of the account to use, "Continuer" or "Annuler".
    routes_.add("GET", QStringLiteral("/oauth/authorize/"), Access::open, [checkedRequest](const RouteCall& call) {
        checkedRequest(call.request);
        QByteArray hidden;
        // Submitting a GET form builds a new query from its fields, so the request's parameters
        // travel as hidden inputs or the decision page would not get them. Each value is escaped
        // because it lands inside a quoted attribute.
        for (const char* name : {"client_id", "redirect_uri", "state", "code_challenge", "code_challenge_method"})
            hidden += "<input type=\"hidden\" name=\"" + QByteArray(name) + "\" value=\""
                      + call.request.queryValue(QString::fromLatin1(name)).toHtmlEscaped().toUtf8() + "\">";
        const QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Connexion</title></head><body>"
                                "<form action=\"/oauth/decide/\" method=\"get\">"
                                + hidden
                                + "<p><label>Adresse e-mail <input name=\"email\" type=\"email\" required></label></p>"
                                  "<button name=\"choice\" value=\"allow\">Continuer</button> "
                                  "<button name=\"choice\" value=\"deny\" formnovalidate>Annuler</button></form></body></html>";
        return HttpResponse{200, "text/html; charset=utf-8", page, {}, false};
    });

    routes_.add("GET", QStringLiteral("/oauth/decide/"), Access::open, [this, checkedRequest](const RouteCall& call) {
        checkedRequest(call.request);
        const QString redirect = call.request.queryValue(QStringLiteral("redirect_uri"));
        const QString state = call.request.queryValue(QStringLiteral("state"));
        // Whatever is not exactly "allow", a missing choice included, counts as a cancel. The
        // state goes back unchanged in both outcomes, so the client can match the answer to its
        // own request.
        if (call.request.queryValue(QStringLiteral("choice")) != QLatin1String("allow"))
            return redirectTo(redirect, {{QStringLiteral("error"), QStringLiteral("access_denied")},
                                         {QStringLiteral("state"), state}});
        const QString email = call.request.queryValue(QStringLiteral("email")).trimmed().toLower();
        if (!email.contains(u'@'))
            throw ClientError(400, QStringLiteral("Adresse e-mail invalide."));
        // Grants last five minutes: expired ones go as new ones come, and a flood of them is refused.
        store_.db().exec(QStringLiteral("DELETE FROM google_grants WHERE expires_at <= ?"), {nowSeconds()});
        // Counted after the deletion above, so only grants still alive fill the quota: with 9,999
        // of them one more is accepted, with 10,000 it is refused.
        if (cellInt(store_.db().query(QStringLiteral("SELECT COUNT(*) FROM google_grants")).rows.at(0).at(0)) >= 10'000)
            throw ClientError(429, QStringLiteral("Trop de connexions Google en cours : réessayez plus tard."));
        const QString code = newToken();
        // The row holds the digest of the code, not the code, which leaves only in the redirect.
        // The challenge and the redirect address are kept with it because the exchange must
        // compare both.
        store_.db().exec(QStringLiteral("INSERT INTO google_grants (digest, email, challenge, redirect_uri, expires_at) "
                                        "VALUES (?, ?, ?, ?, ?)"),
                         {tokenDigest(code), email, call.request.queryValue(QStringLiteral("code_challenge")), redirect,
                          nowSeconds() + 300});
        return redirectTo(redirect, {{QStringLiteral("code"), code}, {QStringLiteral("state"), state}});
    });

    routes_.add("POST", QStringLiteral("/api/auth/google/"), Access::open, [this](const RouteCall& call) {
        const Json body = jsonBody(call.request);
        const QString code = requiredText(body, "code");
        const QString verifier = requiredText(body, "code_verifier");
        const QString redirect = requiredText(body, "redirect_uri");
        // A code serves once, whatever the outcome.
        const SqlResult spent = store_.db().query(
            QStringLiteral("DELETE FROM google_grants WHERE digest = ? RETURNING email, challenge, redirect_uri, expires_at"),
            {tokenDigest(code)});
        std::optional<GoogleGrant> grant;
        if (!spent.rows.empty())
            grant = GoogleGrant{cellText(spent.rows[0][0]), cellText(spent.rows[0][1]), cellText(spent.rows[0][2]),
                                cellInt(spent.rows[0][3])};
        // The missing grant is tested first, as the other tests read through it. Expiry is tested
        // again here because old rows are deleted only when a new grant is made; a grant whose
        // expiry equals the current second is already over, as in that deletion. The redirect
        // address must match character for character, and one message covers all the causes.
        if (!grant || grant->expiresAt <= nowSeconds() || grant->redirectUri != redirect || s256(verifier) != grant->challenge)
            throw ClientError(400, QStringLiteral("Connexion Google refusée : code invalide ou expiré."));
        qint64 userId = 0;
        Json pair;
        bool taken = false;
        store_.transaction([&](StoreDb& db) {
            // A Google identity signs in only to the account it made: a password account with the same address is
            // never taken over by whoever types that address on the stand-in's page.
            const SqlResult linked = db.query(QStringLiteral("SELECT id FROM users WHERE google_subject = ?"), {grant->email});
            // This lookup must come before the one by e-mail: an account created below has the
            // same address in both columns, so in the other order its second sign-in would be
            // taken for a conflict.
            if (!linked.rows.empty()) {
                userId = cellInt(linked.rows[0][0]);
            } else if (!db.query(QStringLiteral("SELECT 1 FROM users WHERE email = ?"), {grant->email}).rows.empty()) {
                // Leaves before anything is written or a token is made; the flag carries the
                // outcome out to the error thrown after the transaction.
                taken = true;
                return;
            } else {
                // The address fills the e-mail, the display name and the Google subject alike. The
                // user name is chosen through the same db handle, within the transaction that
                // inserts it.
                userId = cellInt(db.query(QStringLiteral("INSERT INTO users (email, username, display_name, "
                                                         "google_subject, created_at) VALUES (?, ?, ?, ?, ?) RETURNING id"),
                                          {grant->email, freeUserName(db, grant->email), grant->email, grant->email,
                                           nowSeconds()})
                                     .rows.at(0)
                                     .at(0));
            }
            // Reached by the returning account and by the new one, with userId set in both
            // branches.
            pair = tokenPair(userId, newToken());
        });
        if (taken)
            throw ClientError(400, QStringLiteral("Un compte existe déjà avec cette adresse : connectez-vous avec son mot de passe."));
        log(QStringLiteral("Connexion Google : %1").arg(grant->email));
        return jsonResponse(200, pair);
    });
}

} // namespace sorel::server
