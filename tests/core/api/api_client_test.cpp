// The API client against a real HTTP server on 127.0.0.1: where the Bearer goes, renewal on 401, the error
// messages, time-outs, the streamed downloads, and a client that ends while the keyring is being read.
#include "tests/support/api_test_server.h"
#include "tests/support/loopback_timeouts.h"

#include "core/services/api/api_client.h"

#include "tests/support/test_support.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QPromise>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

using test::ApiTestServer;
using test::LoggedRequest;
using test::ScriptedResponse;

// Each test gets a new fixture. The member order matters: the client is built from the server's
// origin and the token store, so both must come first, and as members are destroyed in reverse,
// the client ends before the server it talks to.
struct ClientFixture : ::testing::Test {
    ApiTestServer server;
    std::shared_ptr<SessionTokenStore> tokens = std::make_shared<SessionTokenStore>();
    ApiClient client{server.origin(), tokens, test::loopbackTimeouts()};

    // The defaults differ from the a1 and r1 that the renewal routes hand out, so a test can tell
    // from a header or body whether a stored or a renewed token was used.
    void signIn(const QString& access = u"old"_s, const QString& refresh = u"r0"_s)
    {
        test::await(tokens->save(access, refresh));
    }
    // Runs a call that is expected to fail and returns its error for closer checks. Only
    // ApiException is caught; another exception type leaves the helper and fails the test. If the
    // call succeeds, a failure is recorded without stopping the test, and an error with an empty
    // text is returned so that the caller can go on.
    template <typename T>
    ApiException failureOf(QCoro::Task<T>&& task)
    {
        try {
            test::await(std::move(task));
        } catch (const ApiException& error) {
            return error;
        }
        ADD_FAILURE() << "the call did not fail";
        return ApiException(u""_s);
    }
    void answerMeWith(std::function<ScriptedResponse(const LoggedRequest&)> handler)
    {
        server.route("GET", u"/api/auth/me/"_s, std::move(handler));
    }
    // The smallest account that me() accepts in these tests: an id and an email. The
    // profile_complete field may be missing.
    static ScriptedResponse account() { return ScriptedResponse::json(200, R"({"id": 7, "email": "a@b.c"})"); }
};

TEST_F(ClientFixture, bearerGoesOnlyToTheApiOriginAndOnlyWhenAllowed)
{
    ApiTestServer elsewhere;
    elsewhere.route("GET", u"/f"_s, [](const LoggedRequest&) { return ScriptedResponse{200, {}, "x"}; });
    server.route("GET", u"/f"_s, [](const LoggedRequest&) { return ScriptedResponse{200, {}, "x"}; });
    answerMeWith([](const LoggedRequest&) { return account(); });

    // This call has to come before signIn(), while the store is still empty: the request goes out
    // without a header instead of failing.
    test::await(client.me());
    EXPECT_TRUE(server.log().last().authorization().isEmpty()) << "no token, no Authorization";

    signIn(u"tok"_s);
    test::await(client.me());
    EXPECT_EQ(server.log().last().authorization(), "Bearer tok");
    // A token is stored by now, so the missing header comes from the call itself: downloadBytes()
    // is anonymous unless its second argument is true.
    test::await(client.downloadBytes(u"/f"_s));
    EXPECT_TRUE(server.log().last().authorization().isEmpty()) << "a request flagged anonymous";
    // Here the call does ask for the Bearer, but the absolute address leads to another origin.
    // Both conditions must hold before the token is sent: the request allows it and the target is
    // the API's own origin.
    test::await(client.downloadBytes(elsewhere.origin() + u"/f"_s, true));
    EXPECT_TRUE(elsewhere.log().last().authorization().isEmpty()) << "another origin never gets the Bearer";
}

TEST_F(ClientFixture, plainHttpIsRefusedOutsideThisComputer)
{
    // The address comes from a range reserved for documentation, so no real server is involved.
    // The error carries the refusal text and not the "injoignable" one of a failed connection, and
    // it has no status because no server answered.
    ApiClient remote(u"http://192.0.2.1:8000"_s, tokens);
    signIn();
    const ApiException error = failureOf(remote.me());
    EXPECT_EQ(error.detail(), u"Connexion non sécurisée refusée : le serveur http://192.0.2.1:8000 doit être joint en HTTPS."_s);
    EXPECT_FALSE(error.status());
}

TEST_F(ClientFixture, a401RenewsOnceAndRepeats)
{
    signIn();
    // The answer depends on the header, so me() can succeed only if the repeat carries the renewed
    // token and not the old one.
    answerMeWith([](const LoggedRequest& r) {
        return r.authorization() == "Bearer a1" ? account() : ScriptedResponse::json(401, R"({"detail":"Expiré."})");
    });
    server.route("POST", u"/api/auth/token/refresh/"_s,
                 [](const LoggedRequest&) { return ScriptedResponse::json(200, R"({"access":"a1"})"); });

    EXPECT_EQ(test::await(client.me()).id, 7);
    const auto& log = server.log();
    // Exactly three requests: me with the old token, the renewal, then me with a1. The assertion
    // also guards the indexes below.
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0].authorization(), "Bearer old");
    EXPECT_EQ(log[1].path, u"/api/auth/token/refresh/"_s);
    // The renewal identifies itself by the refresh token in its body; the access token that was
    // just refused is not sent along.
    EXPECT_TRUE(log[1].authorization().isEmpty());
    EXPECT_EQ(log[1].body, R"({"refresh":"r0"})");
    EXPECT_EQ(log[2].authorization(), "Bearer a1");
    EXPECT_EQ(test::await(tokens->access()), u"a1"_s);
    EXPECT_EQ(test::await(tokens->refresh()), u"r0"_s) << "an answer without refresh keeps the old one";
}

TEST_F(ClientFixture, aSecond401ReachesTheCallerAfterOneRenewal)
{
    signIn();
    // The account route refuses whatever token it gets while the renewal route keeps succeeding,
    // so the exchange ends only because a request is renewed once. The counts below show it: two
    // account requests around one renewal.
    answerMeWith([](const LoggedRequest&) { return ScriptedResponse::json(401, R"({"detail":"Refusé."})"); });
    server.route("POST", u"/api/auth/token/refresh/"_s,
                 [](const LoggedRequest&) { return ScriptedResponse::json(200, R"({"access":"a1","refresh":"r1"})"); });

    const ApiException error = failureOf(client.me());
    EXPECT_EQ(error.status(), 401);
    EXPECT_EQ(error.detail(), u"Refusé."_s);
    EXPECT_EQ(server.requestsTo(u"/api/auth/token/refresh/"_s).size(), 1);
    EXPECT_EQ(server.requestsTo(u"/api/auth/me/"_s).size(), 2);
}

TEST_F(ClientFixture, aFailedRenewalClearsBothTokensAndGivesTheFirst401)
{
    signIn();
    answerMeWith([](const LoggedRequest&) { return ScriptedResponse::json(401, R"({"detail":"Expiré."})"); });
    // The two 401 answers have different texts so that the test can tell them apart. The caller
    // must get "Expiré.", which concerns its own request, and not "Jeton invalide.", which
    // concerns a renewal it never asked for.
    server.route("POST", u"/api/auth/token/refresh/"_s,
                 [](const LoggedRequest&) { return ScriptedResponse::json(401, R"({"detail":"Jeton invalide."})"); });

    const ApiException error = failureOf(client.me());
    EXPECT_EQ(error.status(), 401);
    EXPECT_EQ(error.detail(), u"Expiré."_s);
    EXPECT_FALSE(test::await(tokens->access()));
    EXPECT_FALSE(test::await(tokens->refresh()));
    EXPECT_FALSE(test::await(client.isLoggedIn()));
}

TEST_F(ClientFixture, aRenewalAnsweredAfterALogoutBringsNoTokenBack)
{
    signIn();
    answerMeWith([](const LoggedRequest&) { return ScriptedResponse::json(401, R"({"detail":"Expiré."})"); });
    // The renewal is held open so that the logout can be placed between its question and its
    // answer. The late answer is a full success with two new tokens, and storing them would sign
    // the user in again.
    server.route("POST", u"/api/auth/token/refresh/"_s, [](const LoggedRequest&) { return ScriptedResponse::held(); });
    server.route("POST", u"/api/auth/logout/"_s, [](const LoggedRequest&) { return ScriptedResponse::json(200, "{}"); });

    bool done = false;
    std::optional<int> status;
    // The lambda has a name because its coroutine reads the captures through it after each
    // suspension; a temporary lambda would be gone by then. The flags it writes are declared
    // earlier for the same reason.
    auto asking = [&]() -> QCoro::Task<> {
        try {
            co_await client.me();
        } catch (const ApiException& error) {
            status = error.status();
        }
        done = true;
    };
    QCoro::Task<> task = asking();
    // The logout may start only once the renewal has reached the server; earlier, there would be
    // no renewal in flight to test.
    ASSERT_TRUE(test::processEventsUntil([&] { return !server.requestsTo(u"/api/auth/token/refresh/"_s).isEmpty(); }));
    // This completes while the renewal is still held, so a logout does not wait for a pending
    // renewal to end.
    test::await(client.logout());
    EXPECT_FALSE(test::await(client.isLoggedIn()));
    // The server is asked to forget the sign-in, with the refresh token, and without Bearer.
    ASSERT_EQ(server.requestsTo(u"/api/auth/logout/"_s).size(), 1);
    EXPECT_EQ(server.requestsTo(u"/api/auth/logout/"_s)[0].body, QByteArray(R"({"refresh":"r0"})"));
    EXPECT_TRUE(server.requestsTo(u"/api/auth/logout/"_s)[0].authorization().isEmpty());

    // The log's order number is the handle by which answerHeld() finds the request it has to
    // release.
    const int renewal = server.requestsTo(u"/api/auth/token/refresh/"_s)[0].order;
    ASSERT_TRUE(server.answerHeld(renewal, ScriptedResponse::json(200, R"({"access":"a1","refresh":"r1"})")));
    ASSERT_TRUE(test::processEventsUntil([&] { return done; }));
    // The caller gets the 401 of its first try, as after a failed renewal, although this renewal
    // was answered with 200.
    EXPECT_EQ(status, 401);
    EXPECT_FALSE(test::await(tokens->access()));
    EXPECT_FALSE(test::await(tokens->refresh()));
    EXPECT_EQ(server.requestsTo(u"/api/auth/me/"_s).size(), 1) << "the request is not repeated after the logout";
}

TEST_F(ClientFixture, withoutRefreshTokenNothingIsRenewed)
{
    // signIn() is not called, so there is no refresh token to send. The 401 goes straight to the
    // caller, and the renewal route, which has no handler here, is not reached.
    answerMeWith([](const LoggedRequest&) { return ScriptedResponse::json(401, R"({"detail":"Connectez-vous."})"); });
    EXPECT_EQ(failureOf(client.me()).status(), 401);
    EXPECT_TRUE(server.requestsTo(u"/api/auth/token/refresh/"_s).isEmpty());
}

TEST_F(ClientFixture, anAnonymousRequestStaysAnonymousWhenRepeated)
{
    signIn();
    int calls = 0;
    server.route("GET", u"/api/catalog/languages/"_s, [&calls](const LoggedRequest&) {
        // The first call gets 401 and the second an empty list. Tokens are stored throughout, so
        // the repeat could carry a Bearer; it must keep the anonymous choice of the first try.
        return ++calls == 1 ? ScriptedResponse::json(401, "{}") : ScriptedResponse::json(200, "[]");
    });
    server.route("POST", u"/api/auth/token/refresh/"_s,
                 [](const LoggedRequest&) { return ScriptedResponse::json(200, R"({"access":"a1"})"); });
    EXPECT_TRUE(test::await(client.languages()).isEmpty());
    const auto requests = server.requestsTo(u"/api/catalog/languages/"_s);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[1].authorization().isEmpty());
}

TEST_F(ClientFixture, concurrent401sRenewOneAfterAnother)
{
    signIn();
    int meCalls = 0;
    answerMeWith([&meCalls](const LoggedRequest&) {
        // The first three account requests are refused and later ones succeed. This works only if
        // all three calls send their first try before one of them repeats: a repeat among the
        // first three would be a second 401 and would fail its caller.
        return ++meCalls <= 3 ? ScriptedResponse::json(401, R"({"detail":"Expiré."})") : account();
    });
    int renewals = 0;
    server.route("POST", u"/api/auth/token/refresh/"_s, [&renewals](const LoggedRequest&) {
        ++renewals;
        // Each renewal hands out a new numbered pair, a1 and r1, then a2 and r2, so the bodies
        // checked below reveal which stored token each renewal used.
        return ScriptedResponse::json(200, QStringLiteral(R"({"access":"a%1","refresh":"r%1"})").arg(renewals).toUtf8());
    });

    auto all = [&]() -> QCoro::Task<qint64> {
        // A QCoro task starts running when it is called, not when it is awaited, so the three
        // requests are under way together before the first co_await.
        auto a = client.me();
        auto b = client.me();
        auto c = client.me();
        co_return (co_await a).id + (co_await b).id + (co_await c).id;
    };
    // 21 is three times the id 7, so each of the three callers got its account.
    EXPECT_EQ(test::await(all()), 21);

    const auto spans = server.spans(u"/api/auth/token/refresh/"_s);
    ASSERT_EQ(spans.size(), 3);
    // Each span holds the start and end of one renewal. Comparing neighbours is enough: with three
    // spans, the first must end before the second begins, and the second before the third.
    for (int i = 0; i + 1 < spans.size(); ++i)
        EXPECT_LT(spans[i].second, spans[i + 1].first) << "renewal " << i + 2 << " began before " << i + 1 << " ended";
    const auto renewalsLogged = server.requestsTo(u"/api/auth/token/refresh/"_s);
    // The chain r0, r1, r2 shows that a renewal reads the token store only after the previous one
    // has saved its answer. Had two overlapped, both would have sent r0.
    EXPECT_EQ(renewalsLogged[0].body, R"({"refresh":"r0"})");
    EXPECT_EQ(renewalsLogged[1].body, R"({"refresh":"r1"})");
    EXPECT_EQ(renewalsLogged[2].body, R"({"refresh":"r2"})");
}

TEST(ApiErrorMapping, messagesStatusAndFields)
{
    const QString base = u"https://api.example.org"_s;
    struct Row {
        // An empty status stands for a request that got no answer; only then does the message name
        // the server's base address.
        std::optional<int> status;
        QByteArray body;
        QString detail;
        ApiFieldMessages fields;
    };
    // The rows set the order of choice for the message: the detail, as a text or the first entry
    // of a list, then the first message of a field, then "Erreur" with the status. A null or empty
    // detail counts as missing, and so does a body that is not JSON. Each field keeps just its
    // first message, and detail is not listed among the fields. With two fields, the password's
    // message is chosen although login sorts before it.
    const Row rows[] = {
        {403, R"({"detail":"Accès refusé."})", u"Accès refusé."_s, {}},
        {400, R"({"detail":null,"email":["Adresse déjà prise.","autre"]})", u"Adresse déjà prise."_s,
         {{u"email"_s, u"Adresse déjà prise."_s}}},
        {400, R"({"password":["Trop court."],"login":"Inconnu."})", u"Trop court."_s,
         {{u"password"_s, u"Trop court."_s}, {u"login"_s, u"Inconnu."_s}}},
        {400, R"({"detail":["Premier.","Second."]})", u"Premier."_s, {}},
        {400, "{}", u"Erreur 400"_s, {}},
        {400, R"({"detail":[]})", u"Erreur 400"_s, {}},
        {500, "<html><body>Oups</body></html>", u"Erreur 500"_s, {}},
        {std::nullopt, {}, u"Serveur injoignable (https://api.example.org)"_s, {}},
    };
    for (const Row& row : rows) {
        const ApiException error = apiErrorFrom(row.status, row.body, base);
        EXPECT_EQ(error.detail(), row.detail) << row.body.constData();
        EXPECT_EQ(error.status(), row.status) << row.body.constData();
        EXPECT_EQ(error.fields(), row.fields) << row.body.constData();
        // what() returns bytes, so the accented texts match only when they are read back as UTF-8.
        EXPECT_EQ(QString::fromUtf8(error.what()), row.detail);
    }
}

TEST_F(ClientFixture, failuresWithoutAnswerHaveNoStatus)
{
    // The contrast to the cases below: a server that answers with an HTML page still gives a
    // status, and the message is built from that instead of the page.
    answerMeWith([](const LoggedRequest&) { return ScriptedResponse{500, {{"Content-Type", "text/html"}}, "<html/>"}; });
    EXPECT_EQ(failureOf(client.me()).detail(), u"Erreur 500"_s);

    QTcpServer closed;
    // Listening on port 0 lets the system pick a free port. It is read before close(), after which
    // nobody listens there and a connection is refused.
    closed.listen(QHostAddress::LocalHost, 0);
    const QString refusedBase = u"http://127.0.0.1:%1"_s.arg(closed.serverPort());
    closed.close();
    ApiClient refused(refusedBase, tokens);
    const ApiException noServer = failureOf(refused.me());
    EXPECT_EQ(noServer.detail(), u"Serveur injoignable (%1)"_s.arg(refusedBase));
    EXPECT_FALSE(noServer.status());

    // The short limits make the held request fail quickly. A time-out gives the same message as a
    // refused connection, and no status, so callers can treat both as out of reach.
    ApiClient impatient(server.origin(), tokens, ApiTimeouts{5'000, 200, 200, 200});
    server.route("GET", u"/api/catalog/packages/"_s, [](const LoggedRequest&) { return ScriptedResponse::held(); });
    const ApiException late = failureOf(impatient.catalog());
    EXPECT_EQ(late.detail(), u"Serveur injoignable (%1)"_s.arg(server.origin()));
    EXPECT_FALSE(late.status());

    server.route("GET", u"/api/catalog/speakers/"_s, [](const LoggedRequest&) { return ScriptedResponse::dropped(); });
    EXPECT_FALSE(failureOf(client.downloadBytes(u"/api/catalog/speakers/"_s)).status());
}

TEST_F(ClientFixture, verifiedDownloadFollowsRedirectsWithoutBearer)
{
    QTemporaryDir dir;
    ApiTestServer elsewhere;
    const QByteArray content = "contenu du fichier";
    elsewhere.route("GET", u"/files/b.bin"_s, [&](const LoggedRequest&) { return ScriptedResponse{200, {}, content}; });
    server.route("GET", u"/api/content/a/"_s, [&](const LoggedRequest&) {
        // The redirect has a body of its own. The file and the digest must match the final content
        // alone, so "moved" must not be written or hashed.
        return ScriptedResponse{302, {{"Location", (elsewhere.origin() + u"/files/b.bin"_s).toUtf8()}}, "moved"};
    });
    server.route("GET", u"/api/content/rel/"_s, [](const LoggedRequest&) {
        // A relative Location is resolved against the address that was asked: from
        // /api/content/rel/, "../files/c.bin" leads to /api/content/files/c.bin, where the next
        // route waits.
        return ScriptedResponse{301, {{"Location", "../files/c.bin"}}, {}};
    });
    server.route("GET", u"/api/content/files/c.bin"_s, [&](const LoggedRequest&) { return ScriptedResponse{200, {}, content}; });
    signIn(u"tok"_s);

    QList<qint64> progress;
    // The folder "sub" does not exist yet; the download has to create it.
    const QString path = dir.filePath(u"sub/a.bin"_s);
    const QString digest = test::await(
        client.downloadVerified(u"/api/content/a/"_s, path, [&](qint64 received, qint64) { progress << received; }));
    EXPECT_EQ(digest, QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(test::readFile(path), content);
    // The last request in this server's log is the redirect itself, since the file came from the
    // other one. So the Bearer goes with the first request and is dropped for the redirect's
    // target.
    EXPECT_EQ(server.log().last().authorization(), "Bearer tok");
    EXPECT_TRUE(elsewhere.log().last().authorization().isEmpty());
    EXPECT_EQ(progress.last(), content.size());

    test::await(client.downloadVerified(u"/api/content/rel/"_s, dir.filePath(u"c.bin"_s)));
    EXPECT_EQ(server.log().last().path, u"/api/content/files/c.bin"_s);
    // The Bearer is left out after a redirect even when the target is on the API's own origin.
    EXPECT_TRUE(server.log().last().authorization().isEmpty());
}

TEST_F(ClientFixture, aChunkedBodyHasNoAnnouncedTotal)
{
    QTemporaryDir dir;
    const QByteArray content = "un corps envoyé par morceaux, sans longueur annoncée";
    server.route("GET", u"/chunks"_s, [&](const LoggedRequest&) { return ScriptedResponse::inChunks(content); });
    qint64 total = 0;
    qint64 received = 0;
    const QString digest = test::await(client.downloadVerified(u"/chunks"_s, dir.filePath(u"c.bin"_s),
                                                               [&](qint64 r, qint64 t) { received = r, total = t; }));
    EXPECT_EQ(digest, QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(received, content.size());
    // Without an announced length the total is -1, so a progress display must not divide by it;
    // the received count still reaches the full size in bytes.
    EXPECT_EQ(total, -1);
    EXPECT_EQ(test::await(client.downloadBytes(u"/chunks"_s)), content);
}

TEST_F(ClientFixture, failedDownloadsLeaveNoFile)
{
    QTemporaryDir dir;
    server.route("GET", u"/gone"_s, [](const LoggedRequest&) { return ScriptedResponse::json(410, R"({"detail":"Retiré."})"); });
    server.route("GET", u"/cut"_s, [](const LoggedRequest&) { return ScriptedResponse::dropped(); });
    server.route("GET", u"/nowhere"_s, [](const LoggedRequest&) { return ScriptedResponse{302, {}, {}}; });
    for (const QString& address : {u"/gone"_s, u"/cut"_s}) {
        // The same path serves both download methods and both addresses, and it is checked after
        // each call, so a leftover is noticed right behind the call that made it.
        const QString path = dir.filePath(u"f.bin"_s);
        failureOf(client.downloadToFile(address, path, nullptr, {}));
        EXPECT_FALSE(QFile::exists(path)) << qPrintable(address);
        failureOf(client.downloadVerified(address, path));
        EXPECT_FALSE(QFile::exists(path)) << qPrintable(address);
    }
    // The server did answer with 302, but an unusable redirect is reported without a status, like
    // a lost connection.
    EXPECT_FALSE(failureOf(client.downloadVerified(u"/nowhere"_s, dir.filePath(u"n.bin"_s))).status())
        << "a redirect without Location is a failure without answer";

    ApiCancelToken cancel;
    // The token is cancelled before the download starts, so the call has to honour a cancel that
    // came early. It ends in an ApiException like the other failures and leaves no file.
    cancel.cancel();
    server.route("GET", u"/slow"_s, [](const LoggedRequest&) { return ScriptedResponse::held(); });
    failureOf(client.downloadToFile(u"/slow"_s, dir.filePath(u"s.bin"_s), &cancel, {}));
    EXPECT_FALSE(QFile::exists(dir.filePath(u"s.bin"_s)));
}

// The highest resident memory the process has reached so far, in KiB on Linux. It never falls, so
// only the difference between two readings tells something about the work between them.
long peakRssKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(ClientFixture, aLargeDownloadIsStreamedWithFlatMemory)
{
    QTemporaryDir dir;
    constexpr qint64 size = 200LL * 1024 * 1024;
    // The test server runs in this same process, so its memory counts too; the body is generated
    // instead of being kept as one 200 MiB block, which would hide what the client uses.
    server.route("GET", u"/big"_s, [](const LoggedRequest&) { return ScriptedResponse::generated(size); });
    const long before = peakRssKib();
    qint64 total = 0;
    const QString digest =
        test::await(client.downloadVerified(u"/big"_s, dir.filePath(u"big.bin"_s), [&](qint64, qint64 t) { total = t; }));
    // The division rounds down: a growth of 65,535 KiB counts as 63 MiB and passes the limit
    // below, while 65,536 KiB counts as 64 and fails. Holding the whole body in memory would add
    // about 200.
    const long growthMib = (peakRssKib() - before) / 1024;
    std::printf("200 MiB download: peak RSS grew by %ld MiB\n", growthMib);
    EXPECT_EQ(QFileInfo(dir.filePath(u"big.bin"_s)).size(), size);
    EXPECT_EQ(total, size);
    // A SHA-256 digest has 32 bytes, written as 64 hexadecimal characters.
    EXPECT_EQ(digest.size(), 64);
    EXPECT_LT(growthMib, 64);
}

TEST(ApiClientTls, theBearerGoesOverHttpsToAServerTrustedThroughItsAuthority)
{
    QTemporaryDir dir;
    const test::TestAuthority authority = test::TestAuthority::make(dir.path());
    ApiTestServer server(authority.certificate, authority.key);
    server.route("GET", u"/api/auth/me/"_s, [](const LoggedRequest&) {
        return ScriptedResponse::json(200, R"({"id":1,"email":"a@b.c"})");
    });
    auto tokens = std::make_shared<SessionTokenStore>();
    test::await(tokens->save(u"tok"_s, u"ref"_s));
    ASSERT_TRUE(server.origin().startsWith(u"https://"_s));

    // This client has not been told about the test authority. The TLS handshake fails before an
    // HTTP request can be sent, so the error has no status and the token does not leave the
    // client.
    ApiClient stranger(server.origin(), tokens, test::loopbackTimeouts());
    try {
        test::await(stranger.me());
        ADD_FAILURE() << "a certificate of an unknown authority must be refused";
    } catch (const ApiException& error) {
        EXPECT_FALSE(error.status());
    }
    EXPECT_TRUE(server.log().isEmpty()) << "nothing was sent before the certificate was checked";

    ApiClient trusting(server.origin(), tokens, test::loopbackTimeouts());
    // The authority is added before the first request, so it already applies when the connection
    // is made. The store and the server are the same as before; trust is the only difference.
    trusting.trustAuthorities({authority.certificate});
    EXPECT_EQ(test::await(trusting.me()).email, u"a@b.c"_s);
    ASSERT_EQ(server.log().size(), 1);
    EXPECT_EQ(server.log().last().authorization(), "Bearer tok");
}

// Token reads that answer when the test lets them, as a keyring answers in its own time.
struct HeldTokenStore : TokenStore {
    // One gate for all reads: each call to access() or refresh() waits on it, and a single
    // finish() lets them all go on.
    std::shared_ptr<QPromise<void>> gate = std::make_shared<QPromise<void>>();
    // QFuture relies on start() to see the promise as running, so that the reads stay pending
    // until finish().
    HeldTokenStore() { gate->start(); }
    // The token is taken by value so that it lives in the coroutine's own frame and is still there
    // after the wait.
    QCoro::Task<std::optional<QString>> held(QString token)
    {
        QFuture<void> opened = gate->future();
        co_await opened;
        co_return token;
    }
    QCoro::Task<std::optional<QString>> access() override { return held(u"tok"_s); }
    QCoro::Task<std::optional<QString>> refresh() override { return held(u"r0"_s); }
    // Saving and clearing end at once and change nothing, so the reads are the only points where a
    // client can be left waiting.
    QCoro::Task<void> save(QString, QString) override { co_return; }
    QCoro::Task<void> clear() override { co_return; }
};

TEST(ApiClientLifetime, aTokenReadAnsweredAfterTheClientEndedReachesNothingOfIt)
{
    ApiTestServer server;
    server.route("GET", u"/api/auth/me/"_s, [](const LoggedRequest&) { return ScriptedResponse::json(200, R"({"id": 7, "email": "a@b.c"})"); });
    // The test keeps its own share of the store, so the gate can still be opened after the client
    // is gone.
    auto tokens = std::make_shared<HeldTokenStore>();
    auto client = std::make_unique<ApiClient>(server.origin(), tokens, test::loopbackTimeouts());
    bool answered = false;
    auto asking = [&answered, c = client.get()]() -> QCoro::Task<> {
        try {
            auto me = c->me();
            co_await me;
        } catch (...) {
        }
        // Reached after a result and after an exception alike, so the flag stays false only if the
        // coroutine is never resumed.
        answered = true;
    };
    QCoro::Task<> task = asking(); // waits for the keyring, in the request queue's turn
    auto signingOut = client->logout(); // waits for the keyring too
    // The order is the point of the test: the client ends while both calls are suspended in a
    // token read, and only then does the gate open. A continuation that still ran would use a
    // destroyed client.
    client.reset();
    tokens->gate->finish();
    // The condition is never true, so the event loop runs for the whole limit and gives a wrongly
    // resumed call the time to show itself.
    test::processEventsUntil([] { return false; }, 300);
    EXPECT_FALSE(answered) << "the request of an ended client is never answered";
    EXPECT_TRUE(server.log().isEmpty()) << "nothing was sent";
}

TEST(ApiClientLifetime, aTurnHandedOnJustBeforeTheQueueEndedResumesNothing)
{
    // The queue of a client that goes (a new server address, a profile switch) while a request waits its turn.
    auto queue = std::make_unique<ApiTurnQueue>();
    // The turn is kept in an optional so that the test can give it back at a chosen moment, by
    // destroying it.
    std::optional<ApiTurnQueue::Turn> held;
    bool secondEntered = false;
    auto first = [&]() -> QCoro::Task<> { held.emplace(co_await queue->enter()); };
    auto second = [&]() -> QCoro::Task<> {
        const ApiTurnQueue::Turn turn = co_await queue->enter();
        secondEntered = true;
    };
    // The first call finds the queue free and gets its turn at once, without the event loop; the
    // second, started after it, has to wait.
    QCoro::Task<> taking = first();
    QCoro::Task<> waiting = second();
    ASSERT_TRUE(held.has_value());
    held.reset(); // hands the turn on through the event loop
    // The event loop has not run since the turn was given back, so the waiting coroutine is
    // already chosen but not yet resumed when the queue ends. That pending resumption must come to
    // nothing once events are processed.
    queue.reset();
    test::processEventsUntil([] { return false; }, 100);
    EXPECT_FALSE(secondEntered) << "the waiting request went on against the ended queue";
}

} // namespace
} // namespace sorel
