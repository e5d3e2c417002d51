// The real server program under hostile input: each request is refused as a client error and the program still
// answers a normal request afterwards.
#include "tests/server/api/server_fixture.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

struct RawAnswer {
    int status = 0; // 0: no answer (the connection failed)
    QByteArray body;
};

struct HostileInputTest : ::testing::Test {
    QTemporaryDir folder;
    ServerProcess program{folder.path()};
    std::shared_ptr<SessionTokenStore> tokens = std::make_shared<SessionTokenStore>();
    std::unique_ptr<ApiClient> client;
    QNetworkAccessManager network;

    void SetUp() override
    {
        ASSERT_TRUE(program.start()) << program.output().toStdString();
        client = std::make_unique<ApiClient>(program.origin(), tokens, ApiTimeouts{10'000, 10'000, 10'000, 10'000});
        await(client->registerStart(u"anne@exemple.fr"_s, ServerFixture::personalProfile(), std::nullopt));
        const QString token = await(client->registerVerify(u"anne@exemple.fr"_s, program.registrationCode(u"anne@exemple.fr"_s)));
        await(client->registerComplete(token, u"mot de passe sûr"_s, u"mot de passe sûr"_s));
        await(client->registerDevice(u"pc"_s, u"Poste"_s));
    }

    // POSTs `body` as it stands, signed in when `signedIn`.
    RawAnswer post(const QString& path, const QByteArray& body, bool signedIn = false)
    {
        QNetworkRequest request(QUrl(program.origin() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (signedIn)
            request.setRawHeader("Authorization", "Bearer " + await(tokens->access()).value_or(QString()).toUtf8());
        QNetworkReply* reply = network.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }

    // A normal signed-in request still gets its answer.
    void expectStillAnswering()
    {
        JournalEntry entry{u"e1"_s, u"highlight"_s, u"g1"_s, Json{{"n", 1}}, QDateTime::currentDateTimeUtc()};
        EXPECT_EQ(await(client->push(u"pc"_s, {entry})), 1);
    }
};

// The text of `value` with its string "@profond@" replaced by an array nested 100,000 deep (some 200 kB): such a
// value cannot be built, as writing it is what overflowed.
QByteArray withDeepValue(const Json& value)
{
    const int levels = 100'000;
    return json::dump(value).replace("\"@profond@\"", QByteArray(levels, '[') + QByteArray(levels, ']'));
}

// Writing a value nested 100,000 deep overflowed the stack and killed the program.
TEST_F(HostileInputTest, aValueNestedTooDeepIsAClientError)
{
    Json registration = ServerFixture::personalProfile().toJson();
    registration["email"] = "marc@exemple.fr";
    registration["installation"] = Json{{"machine_id", "m"}, {"d", "@profond@"}};
    JournalEntry entry{u"e0"_s, u"highlight"_s, u"g0"_s, Json{{"d", "@profond@"}}, QDateTime::currentDateTimeUtc()};
    const struct {
        const char* what;
        QString path;
        QByteArray body;
        bool signedIn;
    } cases[] = {
        {"registration", u"/api/auth/register/start/"_s, withDeepValue(registration), false},
        {"sync push", u"/api/sync/push/"_s, withDeepValue(Json{{"device_id", "pc"}, {"entries", Json::array({entry.toJson()})}}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RawAnswer answer = post(c.path, c.body, c.signedIn);
        EXPECT_EQ(answer.status, 400) << answer.body.toStdString();
        EXPECT_TRUE(json::parse(answer.body).is_object()) << answer.body.toStdString();
        expectStillAnswering();
    }
}

} // namespace
} // namespace sorel::test
