// Every operation of the API client against the scripted server: method, path, query, body keys in order and
// whether the Bearer went out, as the server logged them; then the answers with special rules.
#include "tests/support/api_test_server.h"

#include "core/services/api/api_client.h"

#include "tests/support/test_support.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

using test::ApiTestServer;
using test::LoggedRequest;
using test::ScriptedResponse;

// Drives the API client against a scripted server in three passes. The first walks a table in
// which a row holds one call and the request it must produce: the loop scripts the answer, awaits
// the call, then compares the newest entry of the server's log with the row. The other two use a
// fixture with a fresh server, token store and client, and look at what the client makes of
// particular answers and attachments. In all of them the route must be in place before the call,
// and the log is read after the await.
struct OperationRow {
    // Goes only into the failure trace, so it need not be a method name: "cities blank" is a
    // second row for cities.
    const char* name;
    // Rows whose operation gives back a value await it and drop it, so that all of them fit one
    // Task<void> signature; operations that already return Task<void> are passed straight through.
    std::function<QCoro::Task<void>(ApiClient&)> invoke;
    QByteArray method;
    // The server matches routes on the decoded path, so an identifier "C/I" appears here with its
    // plain slash, and rawPath is what proves that the slash was escaped on the wire as C%2FI.
    QString path;    // decoded, as routed
    QString rawPath; // as sent, without the query
    // Compared as a list, so the order of the parameters counts as well as their values.
    QList<QPair<QString, QString>> query;
    // An empty list means the body is not looked at; it does not assert that the body is empty.
    QStringList bodyKeys; // JSON keys in order, or the form's field names in order
    // True when the stored token must go out. False rows run with the same token in the store, so
    // they show that the operation leaves it off by itself.
    bool bearer;
    // Enough for operations that need nothing from the answer. A row overrides it when the client
    // has to read required keys or a list, since an unreadable answer would make the call throw.
    QByteArray answer = "{}";
    // The rows with 404 and 409 are there because the call must still finish without an exception
    // on those statuses.
    int status = 200;
};

// Returns the top-level keys in document order, so {"login":"a","password":"p"} gives login,
// password. The comparison with a row depends on Json keeping insertion order instead of sorting
// its keys. Nested keys are not visited.
QStringList jsonKeys(const QByteArray& body)
{
    QStringList keys;
    const Json decoded = json::parse(body);
    for (auto it = decoded.begin(); it != decoded.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

// Collects the field names of a multipart body by searching the whole text, part contents
// included, so test data must not itself contain name="...". Repeated names are kept: three
// attachments give "attachments" three times.
QStringList formNames(const QByteArray& body)
{
    QStringList names;
    // The lookbehind skips filename="...": there the letter "e" stands right before name=, whereas
    // a field's own name= follows a space.
    static const QRegularExpression field(QStringLiteral("(?<![a-z])name=\"([^\"]+)\""));
    for (const auto& match : field.globalMatch(QString::fromUtf8(body)))
        names << match.captured(1);
    return names;
}

// The thirteen keys of a profile in the order they are written, the same order as the golden JSON
// of the records test. saveProfile sends exactly these; registerStart sends them followed by
// email. A new or moved profile key has to be changed in both places.
const QStringList profileKeys{u"usage"_s, u"first_name"_s, u"last_name"_s, u"church_name"_s, u"phone"_s,
                              u"address"_s, u"country"_s, u"city_geoname_id"_s, u"city"_s, u"locality"_s,
                              u"gender"_s, u"birth_date"_s, u"birth_place"_s};

// One request per row, checked strictly. To cover a new operation, add a row; the loop needs no
// change unless the request has a body that is neither JSON nor multipart.
TEST(ApiOperations, eachOperationSendsWhatTheServerExpects)
{
    ApiTestServer server;
    auto tokens = std::make_shared<SessionTokenStore>();
    ApiClient client(server.origin(), tokens);
    // Saved before the first row, because every row with bearer set expects exactly "Bearer tok".
    test::await(tokens->save(u"tok"_s, u"ref"_s));
    // A fixed UTC moment, captured by value in the rows that send a client_updated_at or an export
    // time.
    const QDateTime when(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);
    // Repeats the tokens saved above on purpose. Signing in replaces the stored pair with the one
    // in the answer, so any other access value here would make the later rows send a different
    // Bearer and fail.
    const QByteArray signIn = R"({"access":"tok","refresh":"ref"})";
    // The two keys an account cannot be read without; everything else in it has a default.
    const QByteArray account = R"({"id":1,"email":"a@b.c"})";

    // The vector must outlive every awaited call. A coroutine lambda that captures reads its
    // captures through the lambda object, here held by the row's std::function, and not from the
    // coroutine frame. Building a row as a temporary and awaiting its task later would leave
    // "when" dangling. Arguments with spaces or slashes are deliberate: "  pa ris " must arrive as
    // "pa ris", a blank search must drop q altogether, and "fr ca" must be sent as fr%20ca.
    const std::vector<OperationRow> rows = {
        {"registerStart", [](ApiClient& c) -> QCoro::Task<void> { co_await c.registerStart(u" a@b.c "_s, {}, std::nullopt); },
         "POST", u"/api/auth/register/start/"_s, u"/api/auth/register/start/"_s, {}, profileKeys + QStringList{u"email"_s}, false},
        {"registerVerify", [](ApiClient& c) -> QCoro::Task<void> { co_await c.registerVerify(u"a@b.c"_s, u" 123 "_s); },
         "POST", u"/api/auth/register/verify/"_s, u"/api/auth/register/verify/"_s, {}, {u"email"_s, u"code"_s}, false,
         R"({"registration_token":"t"})"},
        {"registerComplete", [](ApiClient& c) { return c.registerComplete(u"t"_s, u"p"_s, u"p"_s); },
         "POST", u"/api/auth/register/complete/"_s, u"/api/auth/register/complete/"_s, {},
         {u"registration_token"_s, u"password"_s, u"password_confirm"_s}, false, signIn},
        {"login", [](ApiClient& c) { return c.login(u"a"_s, u" p "_s); }, "POST", u"/api/auth/token/"_s,
         u"/api/auth/token/"_s, {}, {u"login"_s, u"password"_s}, false, signIn},
        {"googleConfig", [](ApiClient& c) -> QCoro::Task<void> { co_await c.googleConfig(); }, "GET",
         u"/api/auth/google/"_s, u"/api/auth/google/"_s, {}, {}, false, R"({"enabled":false})"},
        {"loginWithGoogle", [](ApiClient& c) { return c.loginWithGoogle(u"c"_s, u"http://127.0.0.1:1/"_s, u"v"_s); },
         "POST", u"/api/auth/google/"_s, u"/api/auth/google/"_s, {}, {u"code"_s, u"code_verifier"_s, u"redirect_uri"_s},
         false, signIn},
        {"me", [](ApiClient& c) -> QCoro::Task<void> { co_await c.me(); }, "GET", u"/api/auth/me/"_s,
         u"/api/auth/me/"_s, {}, {}, true, account},
        {"saveProfile", [](ApiClient& c) -> QCoro::Task<void> { co_await c.saveProfile({}); }, "PUT",
         u"/api/auth/profile/"_s, u"/api/auth/profile/"_s, {}, profileKeys, true, account},
        {"reportInstallation",
         [](ApiClient& c) { return c.reportInstallation(json::parse(R"({"machine_id":"m","app_version":"1"})")); },
         "POST", u"/api/auth/installations/"_s, u"/api/auth/installations/"_s, {}, {u"machine_id"_s, u"app_version"_s}, true},
        {"cities", [](ApiClient& c) -> QCoro::Task<void> { co_await c.cities(u"C/I"_s, u"  pa ris "_s); }, "GET",
         u"/api/geo/countries/C/I/cities/"_s, u"/api/geo/countries/C%2FI/cities/"_s,
         {{u"q"_s, u"pa ris"_s}, {u"limit"_s, u"50"_s}}, {}, false, "[]"},
        {"cities blank", [](ApiClient& c) -> QCoro::Task<void> { co_await c.cities(u"CI"_s, u"   "_s); }, "GET",
         u"/api/geo/countries/CI/cities/"_s, u"/api/geo/countries/CI/cities/"_s, {{u"limit"_s, u"50"_s}}, {}, false, "[]"},
        {"languages", [](ApiClient& c) -> QCoro::Task<void> { co_await c.languages(); }, "GET",
         u"/api/catalog/languages/"_s, u"/api/catalog/languages/"_s, {}, {}, false, "[]"},
        {"interfaceTexts", [](ApiClient& c) -> QCoro::Task<void> { co_await c.interfaceTexts(u"sw"_s); }, "GET",
         u"/api/catalog/languages/sw/interface/"_s, u"/api/catalog/languages/sw/interface/"_s, {}, {}, false},
        {"catalog", [](ApiClient& c) -> QCoro::Task<void> { co_await c.catalog(); }, "GET", u"/api/catalog/packages/"_s,
         u"/api/catalog/packages/"_s, {}, {}, false, "[]"},
        {"audioList", [](ApiClient& c) -> QCoro::Task<void> { co_await c.audioList(u"fr ca"_s); }, "GET",
         u"/api/catalog/audio/fr ca/"_s, u"/api/catalog/audio/fr%20ca/"_s, {}, {}, false, "[]"},
        {"speakers", [](ApiClient& c) -> QCoro::Task<void> { co_await c.speakers(); }, "GET",
         u"/api/catalog/speakers/"_s, u"/api/catalog/speakers/"_s, {}, {}, false, R"([{"name":"A"}])"},
        {"categories", [](ApiClient& c) -> QCoro::Task<void> { co_await c.categories(u"fr"_s); }, "GET",
         u"/api/catalog/categories/"_s, u"/api/catalog/categories/"_s, {{u"lang"_s, u"fr"_s}}, {}, false,
         R"([{"slug":"sermons","name":"Prédications"}])"},
        {"contentItems", [](ApiClient& c) -> QCoro::Task<void> { co_await c.contentItems(ContentKind::template_, 80); },
         "GET", u"/api/content/items/"_s, u"/api/content/items/"_s,
         {{u"kind"_s, u"template"_s}, {u"offset"_s, u"80"_s}, {u"limit"_s, u"40"_s}}, {}, true,
         R"({"count":81,"results":[{"id":"t1"}]})"},
        {"markContentDownloaded", [](ApiClient& c) { return c.markContentDownloaded(u"i/d"_s, u"ab"_s); }, "POST",
         u"/api/content/items/i/d/downloaded/"_s, u"/api/content/items/i%2Fd/downloaded/"_s, {}, {u"sha256"_s}, true},
        {"songbooks", [](ApiClient& c) -> QCoro::Task<void> { co_await c.songbooks(); }, "GET",
         u"/api/library/songbooks/"_s, u"/api/library/songbooks/"_s, {}, {}, true, "[]"},
        {"bibles", [](ApiClient& c) -> QCoro::Task<void> { co_await c.bibles(); }, "GET", u"/api/library/bibles/"_s,
         u"/api/library/bibles/"_s, {}, {}, true, "[]"},
        {"saveMySongbook", [](ApiClient& c) -> QCoro::Task<void> { co_await c.saveMySongbook(u"a b"_s, "{}"); }, "PUT",
         u"/api/library/songbooks/a b/mine/"_s, u"/api/library/songbooks/a%20b/mine/"_s, {}, {u"file"_s}, true,
         R"({"sha256":"AB","updated_at":"2024-03-05T10:00:00Z","download_url":"/d"})"},
        {"downloadMySongbook", [](ApiClient& c) -> QCoro::Task<void> { co_await c.downloadMySongbook(u"a/b"_s); }, "GET",
         u"/api/library/songbooks/a/b/mine/"_s, u"/api/library/songbooks/a%2Fb/mine/"_s, {}, {}, true},
        {"saveUserFile",
         [when](ApiClient& c) -> QCoro::Task<void> { co_await c.saveUserFile(LibraryFileKind::bible, u"x/y"_s, "{}", u"N"_s, when); },
         "PUT", u"/api/library/files/bible/x/y/"_s, u"/api/library/files/bible/x%2Fy/"_s, {},
         {u"file"_s, u"name"_s, u"client_updated_at"_s}, true},
        {"deleteUserFile", [](ApiClient& c) { return c.deleteUserFile(LibraryFileKind::songbook, u"x y"_s); }, "DELETE",
         u"/api/library/files/songbook/x y/"_s, u"/api/library/files/songbook/x%20y/"_s, {}, {}, true, "{}", 404},
        {"downloadUserFile", [](ApiClient& c) -> QCoro::Task<void> { co_await c.downloadUserFile(LibraryFileKind::bible, u"b"_s); },
         "GET", u"/api/library/files/bible/b/"_s, u"/api/library/files/bible/b/"_s, {}, {}, true},
        {"saveScore",
         [when](ApiClient& c) -> QCoro::Task<void> { co_await c.saveScore(u"k1"_s, u"<score/>"_s, {}, u"T"_s, when); },
         "PUT", u"/api/library/scores/k1/"_s, u"/api/library/scores/k1/"_s, {},
         {u"file"_s, u"title"_s, u"client_updated_at"_s, u"number"_s, u"language"_s, u"themes"_s, u"hymn_type"_s,
          u"songbook"_s, u"song_guid"_s},
         true},
        {"deleteScore", [](ApiClient& c) { return c.deleteScore(u"k1"_s); }, "DELETE", u"/api/library/scores/k1/"_s,
         u"/api/library/scores/k1/"_s, {}, {}, true, "{}", 404},
        {"downloadScore", [](ApiClient& c) -> QCoro::Task<void> { co_await c.downloadScore(u"k1"_s); }, "GET",
         u"/api/library/scores/k1/"_s, u"/api/library/scores/k1/"_s, {}, {}, true},
        {"registerDevice", [](ApiClient& c) { return c.registerDevice(u"d"_s, u"Poste"_s); }, "POST",
         u"/api/sync/devices/"_s, u"/api/sync/devices/"_s, {}, {u"device_id"_s, u"name"_s, u"platform"_s}, true},
        {"push", [](ApiClient& c) -> QCoro::Task<void> { co_await c.push(u"d"_s, {}); }, "POST", u"/api/sync/push/"_s,
         u"/api/sync/push/"_s, {}, {u"device_id"_s, u"entries"_s}, true, R"({"accepted":0})"},
        {"pull", [](ApiClient& c) -> QCoro::Task<void> { co_await c.pull(u"d"_s, 12); }, "GET", u"/api/sync/pull/"_s,
         u"/api/sync/pull/"_s, {{u"device_id"_s, u"d"_s}, {u"since"_s, u"12"_s}}, {}, true,
         R"({"entries":[],"cursor":12,"has_more":false})"},
        {"section", [](ApiClient& c) -> QCoro::Task<void> { co_await c.section(u"reglages"_s); }, "GET",
         u"/api/sync/sections/reglages/"_s, u"/api/sync/sections/reglages/"_s, {}, {}, true,
         R"({"name":"reglages","version":3,"data":{},"device_name":null})"},
        {"saveSection",
         [when](ApiClient& c) -> QCoro::Task<void> { co_await c.saveSection(u"reglages"_s, Json::object(), 3, u"Poste"_s, when); },
         "PUT", u"/api/sync/sections/reglages/"_s, u"/api/sync/sections/reglages/"_s, {},
         {u"data"_s, u"base_version"_s, u"client_updated_at"_s, u"device_name"_s}, true,
         R"({"name":"reglages","version":4,"data":{},"device_name":"Poste"})", 409},
        {"manifest", [](ApiClient& c) -> QCoro::Task<void> { co_await c.manifest(); }, "GET",
         u"/api/sync/manifest/"_s, u"/api/sync/manifest/"_s, {}, {}, true, R"({"sections":{}})"},
        {"encodeBas",
         [when](ApiClient& c) -> QCoro::Task<void> {
             // Built inside the coroutine, so the list lives in its frame until the awaited call
             // has ended.
             BasFile file;
             file.kind = u"songs"_s;
             file.exported = when;
             QList<BasFile> files;
             files << file;
             co_await c.encodeBas(files);
         },
         "POST", u"/api/bas/encode/"_s, u"/api/bas/encode/"_s, {}, {u"files"_s}, true, R"({"files":["QUI="]})"},
        {"decodeBas", [](ApiClient& c) -> QCoro::Task<void> { co_await c.decodeBas("BAS"); }, "POST",
         u"/api/bas/decode/"_s, u"/api/bas/decode/"_s, {}, {u"file"_s}, true, R"({"kind":"songs","name":"N","data":{}})"},
        {"sendFeedback",
         [](ApiClient& c) -> QCoro::Task<void> {
             // The expected names list the text fields first and the attachment last, which is
             // also the order in which the parts must stand in the body.
             const QList<QPair<QString, QString>> fields{{u"kind"_s, u"issue"_s}, {u"subject"_s, u"S"_s}};
             // An attachment given as bytes in memory leaves its path empty; the feedback test
             // below covers the other form, a path without bytes.
             const QList<FeedbackAttachment> attachments{FeedbackAttachment{u"capture.jpg"_s, QByteArray("jpg"), {}}};
             co_await c.sendFeedback(fields, attachments);
         },
         "POST", u"/api/feedback/"_s, u"/api/feedback/"_s, {}, {u"kind"_s, u"subject"_s, u"attachments"_s}, true,
         R"({"reference":"R-1"})"},
        {"latestRelease", [](ApiClient& c) -> QCoro::Task<void> { co_await c.latestRelease(u"fr"_s); }, "GET",
         u"/api/releases/latest/"_s, u"/api/releases/latest/"_s,
         {{u"platform"_s, ApiClient::platformName()}, {u"lang"_s, u"fr"_s}}, {}, false, "[]"},
    };

    // Rows share one client, one token store and one server log, so their order matters where a
    // sign-in changes the store.
    for (const OperationRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Copied out so that the handler, which stays registered on the server after this pass,
        // holds its own values.
        const QByteArray answer = row.answer;
        const int status = row.status;
        server.route(row.method, row.path, [answer, status](const LoggedRequest&) {
            return ScriptedResponse::json(status, answer);
        });
        // Taken before the call so that the next check counts only this row's traffic.
        const qsizetype before = server.log().size();
        // For the two deletes answered with 404 this shows that a record already gone counts as
        // deleted, and for saveSection that a 409 carrying the server's section is a result to
        // read, not an error.
        EXPECT_NO_THROW(test::await(row.invoke(client)));
        // Exactly one request: a retry, a token refresh or a call answered without the network
        // would all break this. It is an ASSERT because the lines below read the last log entry,
        // which would otherwise belong to an earlier row.
        ASSERT_EQ(server.log().size(), before + 1);
        const LoggedRequest& sent = server.log().last();
        EXPECT_EQ(sent.method, row.method);
        // Keeps what stands before the first question mark:
        // "/api/geo/countries/C%2FI/cities/?q=..." is compared as
        // "/api/geo/countries/C%2FI/cities/".
        EXPECT_EQ(sent.rawPath.section(u'?', 0, 0), row.rawPath);
        EXPECT_EQ(sent.query, row.query);
        if (!row.bodyKeys.isEmpty()) {
            // The content type picks the reader, because a multipart body is not JSON and would
            // fail to parse.
            EXPECT_EQ(sent.headers.value("content-type").startsWith("multipart") ? formNames(sent.body) : jsonKeys(sent.body),
                      row.bodyKeys);
        }
        // Checks both directions: a missing token fails the rows that need it, and a token sent
        // needlessly fails the public ones.
        EXPECT_EQ(sent.authorization() == "Bearer tok", row.bearer);
    }
    EXPECT_EQ(server.requestsTo(u"/api/auth/register/start/"_s)[0].body.contains(R"("email":"a@b.c")"), true);
    // The password is the opposite case. It must be sent exactly as typed, since spaces can be
    // part of it.
    EXPECT_EQ(server.requestsTo(u"/api/auth/token/"_s)[0].body, R"({"login":"a","password":" p "})");
}

// GoogleTest builds a new one for each test, so no token, route or log entry carries over. The
// client is initialised from the two members above it and members are initialised in declaration
// order, so it has to stay below them. The store starts empty, which means operations that
// normally carry a Bearer run here without one.
struct AnswerFixture : ::testing::Test {
    ApiTestServer server;
    std::shared_ptr<SessionTokenStore> tokens = std::make_shared<SessionTokenStore>();
    ApiClient client{server.origin(), tokens};
    // Scripts the answer for one method and path. Tests call it again for the same pair to change
    // the answer, so the latest call has to win. Status and body are captured by value because the
    // handler runs long after the arguments are gone.
    void answer(const QByteArray& method, const QString& path, int status, const QByteArray& body)
    {
        server.route(method, path, [status, body](const LoggedRequest&) { return ScriptedResponse::json(status, body); });
    }
};

// Each block scripts an answer and then makes the call. The blocks share one store and one log, so
// log().last() must be read before the next call is made.
TEST_F(AnswerFixture, answersWithSpecialRules)
{
    // With no value in the answer the call falls back to 60.
    answer("POST", u"/api/auth/register/start/"_s, 200, "{}");
    EXPECT_EQ(test::await(client.registerStart(u"a@b.c"_s, {}, std::nullopt)), 60);
    // Without an installation report the key is left out entirely; it is not sent as null.
    EXPECT_FALSE(server.log().last().body.contains("installation"));
    test::await(client.registerStart(u"a@b.c"_s, {}, json::parse(R"({"machine_id":"m"})")));
    // When there is a report it comes last, after the profile keys and the email.
    EXPECT_TRUE(jsonKeys(server.log().last().body).endsWith(u"installation"_s));

    // While sign-in is disabled the client id is dropped even though the server sent "cid". The
    // scopes are still read, and the number 3 among them becomes the text "3".
    answer("GET", u"/api/auth/google/"_s, 200, R"({"enabled":false,"client_id":"cid","scopes":["openid",3]})");
    const GoogleConfig off = test::await(client.googleConfig());
    EXPECT_TRUE(off.clientId.isEmpty());
    EXPECT_EQ(off.scopes, (QStringList{u"openid"_s, u"3"_s}));

    // A 409 is an expected outcome of saving and comes back as false. Any caller must therefore
    // look at the result, as no exception will announce the conflict.
    answer("PUT", u"/api/library/files/bible/b/"_s, 409, R"({"detail":"Conflit."})");
    EXPECT_FALSE(test::await(client.saveUserFile(LibraryFileKind::bible, u"b"_s, "{}", u"B"_s, QDateTime::currentDateTimeUtc())));
    // 412 is not given that treatment: it must surface as an exception carrying the status and the
    // server's own text.
    answer("PUT", u"/api/library/files/bible/b/"_s, 412, R"({"detail":"Version dépassée."})");
    try {
        test::await(client.saveUserFile(LibraryFileKind::bible, u"b"_s, "{}", u"B"_s, QDateTime::currentDateTimeUtc()));
        // Reached only if nothing was thrown; without it the test would pass silently in that
        // case.
        ADD_FAILURE() << "412 must fail";
    } catch (const ApiException& error) {
        EXPECT_EQ(error.status(), 412);
        EXPECT_EQ(error.detail(), u"Version dépassée."_s);
    }

    // The answer is a list and the first entry is the one used, so 2.0 is returned and 1.0
    // ignored. The digest "ABC" comes out in lower case.
    answer("GET", u"/api/releases/latest/"_s, 200, R"([{"version":"2.0","download_sha256":"ABC"},{"version":"1.0"}])");
    const auto release = test::await(client.latestRelease(u"fr"_s));
    ASSERT_TRUE(release);
    EXPECT_EQ(release->version, u"2.0"_s);
    EXPECT_EQ(release->downloadSha256, u"abc"_s);
    // No published release is an empty result, not an error.
    answer("GET", u"/api/releases/latest/"_s, 404, R"({"detail":"Aucune."})");
    EXPECT_FALSE(test::await(client.latestRelease(u"fr"_s)));

    answer("POST", u"/api/bas/encode/"_s, 200, R"({"files":[]})");
    EXPECT_TRUE(test::await(client.encodeBas({})).isEmpty());
    EXPECT_EQ(server.log().last().body, R"({"files":[]})") << "an empty list is still sent";
    // The answers are Base64: "QUJD" decodes to "ABC" and "RA==" to "D". They come back in the
    // order of the files sent, which is how a caller matches them up.
    answer("POST", u"/api/bas/encode/"_s, 200, R"({"files":["QUJD","RA=="]})");
    // The export time is absent, so the bodies expected below have no "exported" key at all.
    const BasFile song{u"songs"_s, u"Louange"_s, std::nullopt, json::parse(R"({"n":1})")};
    EXPECT_EQ(test::await(client.encodeBas({song, song})), (QList<QByteArray>{"ABC", "D"}));
    EXPECT_EQ(server.log().last().body, R"({"files":[{"kind":"songs","name":"Louange","data":{"n":1}},)"
                                        R"({"kind":"songs","name":"Louange","data":{"n":1}}]})");
    // Spaces and "!" are outside the Base64 alphabet. Qt's plain fromBase64 skips such characters
    // and would return meaningless bytes, so the client has to refuse them explicitly.
    answer("POST", u"/api/bas/encode/"_s, 200, R"({"files":["pas du base64 !"]})");
    EXPECT_THROW(test::await(client.encodeBas({song})), JsonReadError);

    answer("POST", u"/api/bas/decode/"_s, 200, R"({"kind":"songs","name":"N","exported":"2024-03-05T10:00:00Z","data":[1]})");
    // The length is given because the first byte is zero and a plain C string would end there.
    // Bytes 00 FF encode to "AP8=", which shows that binary content passes unharmed.
    const BasFile decoded = test::await(client.decodeBas(QByteArray("\x00\xff", 2)));
    EXPECT_EQ(server.log().last().body, R"({"file":"AP8="})");
    EXPECT_EQ(decoded.exported, QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(decoded.data, json::parse("[1]"));

    // A count written as 2.0 is accepted as 2, because JSON writers differ on whole numbers.
    answer("GET", u"/api/content/items/"_s, 200, R"({"count":2.0,"results":[{"id":"a","kind":"nouveau"},{"id":"b","kind":"score"}]})");
    const ContentItemsPage page = test::await(client.contentItems(ContentKind::score));
    EXPECT_EQ(page.count, 2);
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.items[0].kind, ContentKind::image) << "an unknown kind reads as image";
    EXPECT_EQ(page.items[1].kind, ContentKind::score);
    // Index 0 holds the kind; the offset follows and is 0 when the caller gives none.
    EXPECT_EQ(server.log().last().query.value(1), (QPair<QString, QString>{u"offset"_s, u"0"_s}));
    // The count is required: an answer without it is refused, not read as an empty page.
    answer("GET", u"/api/content/items/"_s, 200, R"({"results":[]})");
    EXPECT_THROW(test::await(client.contentItems(ContentKind::score)), JsonReadError);

    answer("POST", u"/api/auth/token/"_s, 200, R"({"access":"a1","refresh":"r1"})");
    // Signing in stores the tokens itself, so the caller has nothing left to save.
    test::await(client.login(u"a"_s, u"p"_s));
    EXPECT_EQ(test::await(tokens->access()), u"a1"_s);
    EXPECT_TRUE(test::await(client.isLoggedIn()));
    // Also prepares the next block, which can only show that nothing was stored if the store is
    // empty beforehand.
    test::await(client.logout());
    EXPECT_FALSE(test::await(client.isLoggedIn()));

    answer("POST", u"/api/auth/token/"_s, 200, R"({"access":"a2"})");
    EXPECT_THROW(test::await(client.login(u"a"_s, u"p"_s)), JsonReadError) << "a sign-in answer without refresh";
    // The answer did contain "a2". Both tokens must be read before either is saved, or a failed
    // sign-in would leave half a session behind.
    EXPECT_FALSE(test::await(tokens->access()));
}

// Covers the multipart body: the order of its parts, the escaping of file names, and a file that
// cannot be read.
TEST_F(AnswerFixture, feedbackStreamsFileAttachmentsInOrder)
{
    // Removed with its content when it goes out of scope, so it must live until the send has
    // finished.
    QTemporaryDir dir;
    const QString journal = dir.filePath(u"journal.log"_s);
    test::writeFile(journal, "ligne du journal");
    // There is no reference in this answer, so the receipt falls back to the id, written as text.
    answer("POST", u"/api/feedback/"_s, 200, R"({"id":17,"kind":"issue"})");
    // The first attachment has only a path, the other two only bytes. The last name holds a quote
    // and a line break, the characters that would end the quoted value or start a header line of
    // their own.
    const FeedbackReceipt receipt = test::await(client.sendFeedback(
        {{u"kind"_s, u"issue"_s}, {u"email"_s, u"a@b.c"_s}},
        {FeedbackAttachment{u"journal-la-sorel.log"_s, std::nullopt, journal},
         FeedbackAttachment{u"capture.jpg"_s, QByteArray("JPEG"), {}},
         FeedbackAttachment{u"a\"b\r\nX-Injecte: 1.txt"_s, QByteArray("texte"), {}}}));
    EXPECT_EQ(receipt.reference, u"17"_s);
    const QByteArray body = server.log().last().body;
    EXPECT_EQ(formNames(body), (QStringList{u"kind"_s, u"email"_s, u"attachments"_s, u"attachments"_s, u"attachments"_s}));
    // The quote becomes %22 and the line break %0D%0A; the rest of the name stays readable.
    EXPECT_TRUE(body.contains("filename=\"a%22b%0D%0AX-Injecte: 1.txt\"")) << "a file name cannot end its header";
    EXPECT_FALSE(body.contains("\r\nX-Injecte"));
    const qsizetype fromDisk = body.indexOf("filename=\"journal-la-sorel.log\"");
    // indexOf gives -1 when nothing is found, and the position comparisons below would then prove
    // nothing.
    ASSERT_GE(fromDisk, 0);
    // Together with the next check this fixes the order: the journal's header, its content, then
    // the header of the capture.
    EXPECT_GT(body.indexOf("ligne du journal"), fromDisk);
    EXPECT_GT(body.indexOf("filename=\"capture.jpg\""), body.indexOf("ligne du journal"));

    const qsizetype before = server.log().size();
    // The path points into the directory but the file was never created.
    EXPECT_THROW(test::await(client.sendFeedback({{u"kind"_s, u"issue"_s}},
                                                 {FeedbackAttachment{u"parti.log"_s, std::nullopt, dir.filePath(u"parti.log"_s)}})),
                 SorelError)
        << "a file that vanished before sending fails the send";
    // The log has not grown, so the missing file was noticed before any request reached the
    // server.
    EXPECT_EQ(server.log().size(), before);
}

} // namespace
} // namespace sorel
