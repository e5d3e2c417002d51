// The real server program under hostile input: each request is refused as a client error and the program still
// answers a normal request afterwards.
#include "tests/server/api/server_fixture.h"

#include <QElapsedTimer>
#include <QtEndian>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <zlib.h>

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
        client = registered(u"anne@exemple.fr"_s, tokens);
        await(client->registerDevice(u"pc"_s, u"Poste"_s));
    }

    // A client signed in to a new account of `email` through the three steps of registration.
    std::unique_ptr<ApiClient> registered(const QString& email, std::shared_ptr<SessionTokenStore> store)
    {
        auto signedIn = std::make_unique<ApiClient>(program.origin(), std::move(store), ApiTimeouts{10'000, 10'000, 10'000, 10'000});
        await(signedIn->registerStart(email, ServerFixture::personalProfile(), std::nullopt));
        const QString token = await(signedIn->registerVerify(email, program.registrationCode(email)));
        await(signedIn->registerComplete(token, u"mot de passe sûr"_s, u"mot de passe sûr"_s));
        return signedIn;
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

// A `.bas` document whose stream inflates to `inflated` zero bytes: a fifth of a megabyte for 200 MB.
QByteArray basBomb(qsizetype inflated)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, 9), Z_OK);
    const QByteArray zeros(1 << 20, '\0');
    // The length `qCompress` writes first, as a real document carries it.
    QByteArray out = "SOREL.BAS/1\n" + QByteArray(4, '\0');
    qToBigEndian(quint32(inflated), out.data() + out.size() - 4);
    char buffer[1 << 16];
    for (qsizetype left = inflated; left > 0 || stream.avail_in > 0;) {
        if (stream.avail_in == 0) {
            const qsizetype n = std::min<qsizetype>(left, zeros.size());
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
            stream.avail_in = uInt(n);
            left -= n;
        }
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        deflate(&stream, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    }
    for (int rc = Z_OK; rc != Z_STREAM_END;) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        rc = deflate(&stream, Z_FINISH);
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    }
    deflateEnd(&stream);
    return out;
}

// A figure of /proc/<pid>/status in kB ("VmRSS", "VmHWM" for the peak).
qint64 memoryKb(qint64 pid, const QByteArray& field)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Inflated whole, 700 MB of a fifth of a megabyte grew the program to gigabytes and stalled every client.
TEST_F(HostileInputTest, aDocumentThatInflatesPastItsCapIsRefusedEarly)
{
    const QByteArray bomb = basBomb(qsizetype(200) << 20);
    ASSERT_LT(bomb.size(), 1 << 20);
    const qint64 before = memoryKb(program.pid(), "VmRSS");
    QElapsedTimer clock;
    clock.start();
    const RawAnswer answer = post(u"/api/bas/decode/"_s, json::dump(Json{{"file", bomb.toBase64().toStdString()}}));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(json::parse(answer.body).value("detail", ""), "Document trop volumineux") << answer.body.toStdString();
    EXPECT_LT(memoryKb(program.pid(), "VmHWM") - before, 100 * 1024);
    expectStillAnswering();
}

// Every program of this computer is one peer: bad logins for unknown names from it used to refuse every sign-in
// for minutes, right passwords included. The limit of one account still holds.
TEST_F(HostileInputTest, badLoginsOfThePeerNeverRefuseARightPassword)
{
    ApiClient stranger(program.origin(), std::make_shared<SessionTokenStore>(), ApiTimeouts{10'000, 10'000, 10'000, 10'000});
    for (int i = 0; i < 25; ++i)
        EXPECT_NE(ServerFixture::failureOf(stranger.login(u"inconnu%1@exemple.fr"_s.arg(i), u"mauvais"_s)).status(), 200);
    EXPECT_EQ(ServerFixture::failureOf(stranger.login(u"anne@exemple.fr"_s, u"mauvais"_s)).status(), 429);
    await(stranger.login(u"anne@exemple.fr"_s, u"mot de passe sûr"_s));
    EXPECT_TRUE(await(stranger.isLoggedIn()));

    for (int i = 0; i < 5; ++i)
        ServerFixture::failureOf(stranger.login(u"anne@exemple.fr"_s, u"mauvais"_s));
    EXPECT_EQ(ServerFixture::failureOf(stranger.login(u"anne@exemple.fr"_s, u"mot de passe sûr"_s)).status(), 429);
}

// Names were the e-mail's local part alone: the second "anne" could never sign in by name.
TEST_F(HostileInputTest, accountsOfTheSameLocalPartEachSignInByTheirOwnName)
{
    QStringList names{await(client->me()).username};
    for (const QString& email : {u"anne@a.fr"_s, u"anne@b.fr"_s})
        names.append(await(registered(email, std::make_shared<SessionTokenStore>())->me()).username);
    EXPECT_EQ(names, (QStringList{u"anne"_s, u"anne2"_s, u"anne3"_s}));
    const QStringList emails{u"anne@exemple.fr"_s, u"anne@a.fr"_s, u"anne@b.fr"_s};
    for (qsizetype i = 0; i < names.size(); ++i) {
        ApiClient byName(program.origin(), std::make_shared<SessionTokenStore>(), ApiTimeouts{10'000, 10'000, 10'000, 10'000});
        await(byName.login(names[i], u"mot de passe sûr"_s));
        EXPECT_EQ(await(byName.me()).email, emails[i]) << names[i].toStdString();
    }
}

} // namespace
} // namespace sorel::test
