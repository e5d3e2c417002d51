// Two instances of the server on one store, as a deployment runs them behind its proxy: whatever one instance
// keeps between requests, the other one reads.
#include "tests/server/api/server_fixture.h"
#include "tests/support/loopback_timeouts.h"

#include "core/json/json.h"

#include <QCryptographicHash>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

// Runs a second server beside the fixture's own, on the same data folder and database, and checks
// that what passes through one holds on the other. Most requests go through call(), which hands
// them to an instance directly, without a socket; registration and feedback use the real client
// over loopback. The two instances differ in one setting: only the second trusts a proxy on the
// local host. As a member of the derived class, it is destroyed before the fixture's temporary
// folder.
struct SharedStateTest : ServerFixture {
    std::unique_ptr<server::ApiServer> other;

    // The base class goes first, since it starts the first server. The second is given the same
    // folder and database but port 0, so the system picks it a free port of its own.
    void SetUp() override
    {
        ServerFixture::SetUp();
        server::ServerOptions options;
        options.dataFolder = folder.path();
        options.database = serverDatabaseFor(folder.path());
        options.port = 0;
        // With this, a request whose peer is the local host may name the client's address in a
        // header. The first server has no such entry and goes by the peer itself.
        options.trustedProxies = {QHostAddress(QHostAddress::LocalHost)};
        other = std::make_unique<server::ApiServer>(options);
        ASSERT_TRUE(other->start()) << other->errorText().toStdString();
    }

    // Builds the request by hand and returns the answer of handle(). The peer is the local host in
    // each call, so it matches the proxy the second instance trusts, and a test plays a distant
    // client by giving realAddress.
    static server::HttpResponse call(server::ApiServer& instance, const QByteArray& method, const QString& path,
                                     const Json& body = {}, const QList<QPair<QString, QString>>& query = {},
                                     const QByteArray& realAddress = {})
    {
        server::HttpRequest request;
        request.method = method;
        request.path = path;
        request.rawPath = path;
        request.query = query;
        request.peer = QHostAddress::LocalHost;
        request.headers.insert("content-type", "application/json");
        if (!realAddress.isEmpty())
            request.headers.insert("x-real-ip", realAddress);
        // The default body is a null Json, for which nothing is written: the GET calls pass {}
        // here to reach the query argument.
        if (!body.is_null())
            request.body = json::dump(body);
        return instance.handle(request);
    }
};

TEST_F(SharedStateTest, aSignInLimitCountedOnOneInstanceHoldsOnTheOther)
{
    registered(u"anne@exemple.fr"_s);
    const Json wrong{{"login", "anne@exemple.fr"}, {"password", "pas le bon"}};
    // Five wrong passwords are each answered 400, an ordinary refusal, and use up the limit on the
    // first instance.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(call(*server, "POST", u"/api/auth/token/"_s, wrong).status, 400) << "try " << i + 1;
    // The sixth try has the right password, so its 429 can only come from the tries counted
    // through the first instance.
    const Json right{{"login", "anne@exemple.fr"}, {"password", "mot de passe sûr"}};
    const server::HttpResponse refused = call(*other, "POST", u"/api/auth/token/"_s, right);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(json::parse(refused.body).value("detail", ""),
              "Trop de tentatives de connexion : réessayez dans quelques minutes.");
}

// The limits per address count the client's address that the proxy in front gives, and only the proxy's: a
// client that names an address of its own is counted as itself.
TEST_F(SharedStateTest, theLimitsPerAddressCountTheAddressTheProxyGives)
{
    // Each n gives another email, so the registrations have no email in common and the address is
    // what the limit can count.
    const auto registration = [](int n) {
        Json body = json::parse(json::dump(ServerFixture::personalProfile().toJson()));
        body["email"] = json::utf8(u"eglise%1@exemple.fr"_s.arg(n));
        return body;
    };
    for (int n = 0; n < 10; ++n)
        ASSERT_EQ(call(*server, "POST", u"/api/auth/register/start/"_s, registration(n), {},
                       "203.0.113." + QByteArray::number(n + 1)).status, 200);
    EXPECT_EQ(call(*server, "POST", u"/api/auth/register/start/"_s, registration(10), {}, "203.0.113.11").status, 429);
    // Behind the proxy, that many churches are as many addresses.
    EXPECT_EQ(call(*other, "POST", u"/api/auth/register/start/"_s, registration(11), {}, "203.0.113.12").status, 200);
}

TEST_F(SharedStateTest, aGoogleCodeGivenByOneInstanceIsExchangedOnceThroughTheOther)
{
    // The verifier is 47 characters long, within the 43 to 128 that PKCE allows. The challenge is
    // its SHA-256 in unpadded base64url, 43 characters for 32 bytes.
    const QString verifier = u"verificateur-assez-long-pour-le-defi-0123456789"_s;
    const QString challenge = QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                                      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const QString redirect = u"http://127.0.0.1:4567/"_s;
    // The decision is given to the first instance and carries only the challenge; the verifier
    // appears for the first time in the exchange, which must match it.
    const server::HttpResponse decided =
        call(*server, "GET", u"/oauth/decide/"_s, {},
             {{u"client_id"_s, u"la-sorel-local"_s}, {u"redirect_uri"_s, redirect}, {u"state"_s, u"s"_s},
              {u"code_challenge"_s, challenge}, {u"code_challenge_method"_s, u"S256"_s}, {u"email"_s, u"bea@exemple.fr"_s},
              {u"choice"_s, u"allow"_s}});
    ASSERT_EQ(decided.status, 302);
    QString location;
    for (const auto& [name, value] : decided.headers)
        if (name == "Location")
            location = QString::fromUtf8(value);
    // The code comes back in the query of the redirect's Location header, as the client's browser
    // would receive it.
    const QString code = QUrlQuery(QUrl(location)).queryItemValue(u"code"_s);
    ASSERT_FALSE(code.isEmpty()) << location.toStdString();
    const Json exchange{{"code", code.toStdString()}, {"code_verifier", verifier.toStdString()},
                        {"redirect_uri", redirect.toStdString()}};
    const server::HttpResponse signedIn = call(*other, "POST", u"/api/auth/google/"_s, exchange);
    EXPECT_EQ(signedIn.status, 200) << signedIn.body.toStdString();
    EXPECT_TRUE(json::parse(signedIn.body).contains("access"));
    // The same exchange again, now on the instance that gave the code: its use through the other
    // one has spent it, so the answer is 400.
    EXPECT_EQ(call(*server, "POST", u"/api/auth/google/"_s, exchange).status, 400);
}

// The room kept for feedback is the store's: what one instance granted, the other one counts.
TEST_F(SharedStateTest, theRoomForFeedbackIsSpentOnceAcrossInstances)
{
    server::ServerOptions small;
    small.maxFeedbackBytes = 100;
    // startServer takes the options by value and fills in its own copy, so the folder, database
    // and port have to be set again on small before the second instance is built from it.
    startServer(small);
    small.dataFolder = folder.path();
    small.database = serverDatabaseFor(folder.path());
    small.port = 0;
    other = std::make_unique<server::ApiServer>(small);
    ASSERT_TRUE(other->start()) << other->errorText().toStdString();
    // Gives the outcome as a status: 201 when the client returns without an exception, otherwise
    // the error's status, or 0 if it has none. The token store is new and empty, so feedback is
    // sent without a sign-in.
    const auto send = [](server::ApiServer& instance, int bytes) {
        ApiClient client(instance.origin(), std::make_shared<SessionTokenStore>(), test::loopbackTimeouts());
        try {
            await(client.sendFeedback({{u"kind"_s, u"issue"_s}, {u"message"_s, u"Bonjour"_s}},
                                      {FeedbackAttachment{u"journal.log"_s, QByteArray(bytes, 'x'), {}}}));
            return 201;
        } catch (const ApiException& error) {
            return error.status().value_or(0);
        }
    };
    // Of 100 bytes the first 60 leave 40: another 60 is refused with 503, 40 fits exactly, and
    // then a single byte is too much. The message text is not counted, or the 40 would not fit.
    EXPECT_EQ(send(*server, 60), 201);
    EXPECT_EQ(send(*other, 60), 503);
    EXPECT_EQ(send(*other, 40), 201);
    EXPECT_EQ(send(*server, 1), 503);
    // Only the two accepted sends left a row; the refused ones recorded nothing.
    EXPECT_EQ(server->store().db().query(u"SELECT 1 FROM feedback"_s).rows.size(), 2u);
}

TEST_F(SharedStateTest, aCatalogueListWrittenThroughOneInstanceIsServedByTheOther)
{
    const auto categories = [](server::ApiServer& instance) {
        return json::parse(call(instance, "GET", u"/api/catalog/categories/"_s, {}, {{u"lang"_s, u"fr"_s}}).body);
    };
    // Both instances have read and kept the list before it changes.
    ASSERT_EQ(categories(*server), categories(*other));
    // The list is changed through the first instance alone, so the second must notice that the
    // copy it has kept is out of date.
    server->addCategory(u"fr"_s, u"nouvelle"_s, u"Nouvelle catégorie"_s, {}, u"sermons"_s);
    const Json served = categories(*other);
    EXPECT_TRUE(std::any_of(served.begin(), served.end(),
                            [](const Json& category) { return category.value("slug", "") == "nouvelle"; }))
        << json::dump(served).toStdString();
}

} // namespace
} // namespace sorel::test
