// Google sign-in end to end on this computer: the program's flow (PKCE, the loopback listener) against the
// server's stand-in provider, with a browser that clicks as a user would: success, a stray redirect with another
// state on the way, and a cancel.
#include "tests/server/api/server_fixture.h"

#include "core/services/api/google_sign_in.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

// The browser is a member because its replies finish after `clicking` has returned.
// `strayStatuses` collects what the listener answered to redirects that were not its own, for the
// test to check afterwards.
struct GoogleTest : ServerFixture {
    QNetworkAccessManager browser;
    QList<int> strayStatuses;

    // Opens the authorization page, then answers it with `choice` for `email`; first, when asked, sends a stray
    // redirect with another state to the listener.
    GoogleSignIn::Browser clicking(const QString& choice, const QString& email = u"marc@exemple.fr"_s, bool stray = false)
    {
        // Captures are by value since the function runs once `clicking` has returned; only the
        // fixture itself is held by pointer and must outlive the attempt.
        return [this, choice, email, stray](const QUrl& address) {
            const QUrlQuery asked(address);
            QNetworkReply* page = browser.get(QNetworkRequest(address));
            QObject::connect(page, &QNetworkReply::finished, page, [=, this] {
                page->deleteLater();
                EXPECT_EQ(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
                // The decision is a function of its own because it runs either at once or after
                // the stray redirect has been answered. The handler below copies it, as this scope
                // is gone by then.
                auto decide = [=, this] {
                    QUrl decision(server->origin() + u"/oauth/decide/"_s);
                    QUrlQuery form;
                    // These five come back unchanged from the address the program opened. The
                    // state lets the listener recognise its own attempt, and the challenge ties
                    // the code to the verifier the program keeps.
                    for (const char* name : {"client_id", "redirect_uri", "state", "code_challenge", "code_challenge_method"})
                        form.addQueryItem(QString::fromLatin1(name), asked.queryItemValue(QString::fromLatin1(name)));
                    form.addQueryItem(u"email"_s, email);
                    form.addQueryItem(u"choice"_s, choice);
                    decision.setQuery(form);
                    QNetworkReply* back = browser.get(QNetworkRequest(decision)); // follows the redirect to the listener
                    QObject::connect(back, &QNetworkReply::finished, back, &QObject::deleteLater);
                };
                if (!stray) {
                    decide();
                    return;
                }
                // The address is percent-encoded inside the query, so it is fully decoded before
                // being used as an address.
                QUrl strayUrl(asked.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded));
                strayUrl.setQuery(u"state=autre&code=vole"_s);
                QNetworkReply* wrong = browser.get(QNetworkRequest(strayUrl));
                // Deciding only once the stray has its answer guarantees the order: the listener
                // meets the wrong state first and must still be waiting for the right one.
                QObject::connect(wrong, &QNetworkReply::finished, wrong, [=, this] {
                    strayStatuses << wrong->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                    wrong->deleteLater();
                    decide();
                });
            });
        };
    }
};

TEST_F(GoogleTest, theStandInSignsAGoogleAccountInThroughTheLoopbackListener)
{
    ServerUser marc = user();
    const GoogleConfig config = await(marc.client->googleConfig());
    ASSERT_FALSE(config.clientId.isEmpty());
    // The third argument asks for the stray redirect before the real one.
    GoogleSignIn signIn(server->origin() + u"/oauth/authorize/"_s, clicking(u"allow"_s, u"Marc@Exemple.fr"_s, true));
    const GoogleAuthorization granted = await(signIn.authorize(config.clientId, config.scopes));
    EXPECT_EQ(strayStatuses, QList<int>{404}) << "a redirect with another state does not end the attempt";
    // The port varies from one attempt to the next, so only the start and the end of the address
    // are checked.
    EXPECT_TRUE(granted.redirectUri.startsWith(u"http://127.0.0.1:"_s) && granted.redirectUri.endsWith(u'/'));
    EXPECT_EQ(granted.codeVerifier.size(), 64);

    // The code serves once, with its own verifier only.
    ServerUser thief = user();
    // A fresh verifier does not match the challenge sent with the authorization, so the code alone
    // is not enough to sign in.
    EXPECT_EQ(failureOf(thief.client->loginWithGoogle(granted.code, granted.redirectUri, GoogleSignIn::newVerifier())).status(), 400);
    // The first code has already been presented, so a second attempt gets a new one. The temporary
    // `GoogleSignIn` lives until the end of the whole statement, which includes the wait.
    const GoogleAuthorization again = await(GoogleSignIn(server->origin() + u"/oauth/authorize/"_s, clicking(u"allow"_s))
                                                .authorize(config.clientId, config.scopes));
    await(marc.client->loginWithGoogle(again.code, again.redirectUri, again.codeVerifier));
    const UserAccount account = await(marc.client->me());
    EXPECT_EQ(account.email, u"marc@exemple.fr"_s);
    EXPECT_TRUE(account.google);
    // Google gives the account an address but not the profile that registration asks for, so it
    // remains to be completed.
    EXPECT_FALSE(account.profileComplete);
}

TEST_F(GoogleTest, aCancelIsConnexionAnnuleeAndAPasswordAccountIsNeverTakenOver)
{
    ServerUser u = user();
    GoogleSignIn cancelled(server->origin() + u"/oauth/authorize/"_s, clicking(u"deny"_s));
    try {
        // The wait rethrows the failure of the attempt, so the next line is reached only if the
        // cancel went unnoticed.
        await(cancelled.authorize(u"la-sorel-local"_s, {}));
        ADD_FAILURE() << "a cancel did not fail";
    } catch (const GoogleSignInException& error) {
        EXPECT_EQ(error.message(), u"Connexion annulée."_s);
    }

    // The address now belongs to an account with a password. The Google step below succeeds for
    // the same address; it is the server that refuses the sign-in.
    registered(u"anne@exemple.fr"_s);
    const GoogleAuthorization granted = await(GoogleSignIn(server->origin() + u"/oauth/authorize/"_s,
                                                           clicking(u"allow"_s, u"anne@exemple.fr"_s))
                                                  .authorize(u"la-sorel-local"_s, {}));
    const ApiException refused = failureOf(u.client->loginWithGoogle(granted.code, granted.redirectUri, granted.codeVerifier));
    EXPECT_EQ(refused.status(), 400);
    // The refusal must leave no session behind in the client.
    EXPECT_FALSE(await(u.client->isLoggedIn()));
}

TEST(GoogleSignInAlone, aServerOnThisComputerIsItsUsersProvider)
{
    const QString google = QString::fromLatin1(GoogleSignIn::googleEndpoint);
    // Loopback hosts, by name, IPv4 or IPv6, lead to the server's own page, and a final slash is
    // not doubled. The last case only begins like a loopback address, so comparing the start of
    // the host would not be enough.
    const struct {
        QString server, endpoint;
    } cases[] = {
        {u"http://127.0.0.1:8000"_s, u"http://127.0.0.1:8000/oauth/authorize/"_s},
        {u"http://localhost:8123/"_s, u"http://localhost:8123/oauth/authorize/"_s},
        {u"http://[::1]:8000"_s, u"http://[::1]:8000/oauth/authorize/"_s},
        {u"https://api.lasorel.org"_s, google},
        {u"https://127.0.0.1.exemple.org"_s, google},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GoogleSignIn::endpointFor(c.server), c.endpoint) << c.server.toStdString();
}

TEST(GoogleSignInAlone, aQuietListenerTimesOut)
{
    // This browser ignores the address, so no redirect can reach the listener. The last argument
    // shortens the wait to 300, and the attempt must end by itself with its own message, distinct
    // from that of a cancel.
    GoogleSignIn nobody(u"http://127.0.0.1:9/"_s, [](const QUrl&) {}, 300);
    try {
        await(nobody.authorize(u"id"_s, {}));
        ADD_FAILURE() << "the attempt did not time out";
    } catch (const GoogleSignInException& error) {
        EXPECT_EQ(error.message(), u"Délai dépassé : la connexion Google n'a pas été terminée."_s);
    }
}

} // namespace
} // namespace sorel::test
