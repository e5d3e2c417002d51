// The `.bas` codec against the scripted server: what each failure of the server or the network becomes for the
// user, and the requests it makes.
#include "tests/support/api_test_server.h"

#include "core/services/api/api_client.h"
#include "core/services/api/api_exception.h"
#include "core/services/api/token_store.h"
#include "core/services/songbooks/bas_codec.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

using test::ApiTestServer;
using test::ScriptedResponse;

// The error a codec call ends with: its type, message and status.
struct BasOutcome {
    // Names the catch clause that ran: "format" for BasFormatError, "api" for ApiException, "none"
    // when the call ended without error.
    QString type;
    QString message;
    // Set only from an ApiException that carries a status. It stays empty for a format error, even
    // one made from a 400 answer, and for a dropped connection, where no answer came.
    std::optional<int> status;
    // Lets EXPECT_EQ compare type, message and status in one go.
    bool operator==(const BasOutcome&) const = default;
};

// Awaits the task to its end and drops its result, so encode and decode can share it although they
// return different types. An exception of another type is not caught here and fails the test.
template <typename T>
BasOutcome basOutcomeOf(QCoro::Task<T>&& task)
{
    try {
        test::await(std::move(task));
    } catch (const BasFormatError& error) {
        return {u"format"_s, error.message(), std::nullopt};
    } catch (const ApiException& error) {
        return {u"api"_s, error.detail(), error.status()};
    }
    return {u"none"_s, {}, std::nullopt};
}

} // namespace

// Both routes give the same answer in each case, so encode and decode must report a failure alike.
// A 400 becomes a format error whose text comes from "detail" or from a field's list; a 401 and a
// lost connection get the codec's own sentences; 403 and 500 keep the server's text and status.
TEST(BasCodec, ServerFailuresBecomeWhatTheUserIsTold)
{
    const QString signIn = u"Connectez-vous à votre compte pour lire ou créer des fichiers .bas."_s;
    const QString offline = u"Connexion Internet nécessaire pour lire ou créer des fichiers .bas."_s;
    struct Case {
        const char* name;
        ScriptedResponse answer;
        BasOutcome outcome;
    };
    const Case cases[] = {
        {"refused document", ScriptedResponse::json(400, R"({"detail":"Ce fichier .bas est endommagé."})"),
         {u"format"_s, u"Ce fichier .bas est endommagé."_s, std::nullopt}},
        {"refused content by field", ScriptedResponse::json(400, R"({"files":["Contenu trop grand."]})"),
         {u"format"_s, u"Contenu trop grand."_s, std::nullopt}},
        {"signed out", ScriptedResponse::json(401, R"({"detail":"Informations d'authentification absentes."})"),
         {u"api"_s, signIn, 401}},
        {"forbidden, unchanged", ScriptedResponse::json(403, R"({"detail":"Abonnement requis."})"),
         {u"api"_s, u"Abonnement requis."_s, 403}},
        {"server error, unchanged", ScriptedResponse::json(500, R"({"detail":"Panne."})"),
         {u"api"_s, u"Panne."_s, 500}},
        {"no connection", ScriptedResponse::dropped(), {u"api"_s, offline, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case starts with an empty log, so the request checks below see
        // this case's calls only.
        ApiTestServer server;
        server.route("POST", u"/api/bas/encode/"_s, [&](const auto&) { return c.answer; });
        server.route("POST", u"/api/bas/decode/"_s, [&](const auto&) { return c.answer; });
        ServerBasCodec codec(std::make_shared<ApiClient>(server.origin(), std::make_shared<SessionTokenStore>()));
        // The list must hold a file: an empty one makes no request and would never meet the
        // scripted failure.
        EXPECT_EQ(basOutcomeOf(codec.encode({BasFile{u"songs"_s, u"N"_s, std::nullopt, Json::object()}})), c.outcome);
        EXPECT_EQ(basOutcomeOf(codec.decode(QByteArray("BAS"))), c.outcome);
        // A dropped connection may be tried again by the network layer; each call reached the server.
        EXPECT_FALSE(server.requestsTo(u"/api/bas/encode/"_s).isEmpty());
        EXPECT_FALSE(server.requestsTo(u"/api/bas/decode/"_s).isEmpty());
    }
}

TEST(BasCodec, EncodesAndDecodesThroughTheServer)
{
    ApiTestServer server;
    // In Base64, "QUJD" is ABC and "RA==" is D, the two byte arrays expected below.
    server.route("POST", u"/api/bas/encode/"_s,
                 [](const auto&) { return ScriptedResponse::json(200, R"({"files":["QUJD","RA=="]})"); });
    server.route("POST", u"/api/bas/decode/"_s, [](const auto&) {
        return ScriptedResponse::json(200, R"({"name":"Sauvegarde","exported":"pas une date","data":{"n":1}})");
    });
    auto tokens = std::make_shared<SessionTokenStore>();
    // The client shares this store, so the token saved here is the one it sends as "Bearer jeton".
    test::await(tokens->save(u"jeton"_s, u"renouvellement"_s));
    ServerBasCodec codec(std::make_shared<ApiClient>(server.origin(), tokens));

    // Has to come before the other calls, since it checks that the whole log is empty.
    EXPECT_TRUE(test::await(codec.encode({})).isEmpty());
    EXPECT_TRUE(server.log().isEmpty()) << "an empty list makes no request";

    const BasFile file{u"config_gen"_s, u"Index"_s, std::nullopt, Json::array()};
    EXPECT_EQ(test::await(codec.encode({file, file})), (QList<QByteArray>{"ABC", "D"}));
    // An assertion that stops the test, because the next lines index the first log entry.
    ASSERT_EQ(server.log().size(), 1);
    // Compared as exact text, which fixes the key order kind, name, data and shows that a file
    // without an export date sends no "exported" key.
    EXPECT_EQ(server.log()[0].body, R"({"files":[{"kind":"config_gen","name":"Index","data":[]},)"
                                    R"({"kind":"config_gen","name":"Index","data":[]}]})");
    EXPECT_EQ(server.log()[0].authorization(), "Bearer jeton");

    const BasFile decoded = test::await(codec.decode(QByteArray("\x01\x02", 2)));
    // The bytes 01 and 02 are "AQI=" in Base64.
    EXPECT_EQ(server.log().last().body, R"({"file":"AQI="})");
    EXPECT_EQ(decoded.kind, QString()) << "an answer without kind";
    EXPECT_EQ(decoded.name, u"Sauvegarde"_s);
    // A bad date leaves the field empty and does not make the whole decoding fail.
    EXPECT_FALSE(decoded.exported) << "a date that cannot be read";
    EXPECT_EQ(decoded.data, json::parse(R"({"n":1})"));
}

} // namespace sorel
