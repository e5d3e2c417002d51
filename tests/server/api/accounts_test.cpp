// Accounts on the real server through the program's client: registration with the code from the server's journal,
// sign-in, the rate limits of codes and sign-ins, renewal with rotation and the end of a sign-in, and passwords
// checked off the server's thread.
#include "tests/server/api/server_fixture.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSemaphore>
#include <QThreadPool>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

using AccountsTest = ServerFixture;

TEST_F(AccountsTest, registrationWithTheLoggedCodeSignsTheNewAccountIn)
{
    ServerUser anne = registered(u"  Anne@Exemple.fr "_s);
    const UserAccount account = await(anne.client->me());
    EXPECT_EQ(account.email, u"anne@exemple.fr"_s);
    EXPECT_EQ(account.displayName, u"Anne Martin"_s);
    EXPECT_TRUE(account.profileComplete);
    EXPECT_EQ(account.profile.country, u"FR"_s);
    EXPECT_TRUE(await(anne.client->isLoggedIn()));

    // The same address cannot register twice; the password signs in, by address or by user name.
    const ApiException again = failureOf(anne.client->registerStart(u"anne@exemple.fr"_s, personalProfile(), std::nullopt));
    EXPECT_EQ(again.status(), 400);
    EXPECT_FALSE(again.field(u"email"_s).isEmpty());
    ServerUser other = user();
    await(other.client->login(u"anne"_s, u"mot de passe sûr"_s));
    EXPECT_EQ(await(other.client->me()).id, account.id);
}

TEST_F(AccountsTest, nothingSecretIsStoredInTheClear)
{
    ServerUser anne = registered(u"anne@exemple.fr"_s, u"secret-de-anne"_s);
    const std::optional<QString> refresh = await(anne.tokens->refresh());
    ASSERT_TRUE(refresh);
    // What the tables hold, on either engine, and on the embedded one every byte of its files.
    QByteArray stored;
    for (const QString& table : {u"users"_s, u"tokens"_s, u"registrations"_s})
        for (const auto& row : server->store().db().query(u"SELECT * FROM "_s + table).rows)
            for (const SqlValue& cell : row)
                stored += server::cellText(cell).toUtf8() + '\n';
    if (!serverTestsOnPostgres()) {
        QFile database(folder.filePath(u"server.sqlite"_s));
        ASSERT_TRUE(database.open(QIODevice::ReadOnly));
        stored += database.readAll();
        stored += readFile(folder.filePath(u"server.sqlite-wal"_s));
    }
    EXPECT_FALSE(stored.contains("secret-de-anne"));
    EXPECT_FALSE(stored.contains(refresh->toLatin1()));
    EXPECT_TRUE(stored.contains("pbkdf2_sha256$"));
}

TEST_F(AccountsTest, fiveWrongCodesBlockEveryFurtherTry)
{
    ServerUser u = user();
    await(u.client->registerStart(u"bob@exemple.fr"_s, personalProfile(), std::nullopt));
    const QString code = registrationCodeIn(printed, u"bob@exemple.fr"_s);
    const QString wrong = code == u"000000"_s ? u"111111"_s : u"000000"_s;
    for (int i = 0; i < 5; ++i) {
        const ApiException refused = failureOf(u.client->registerVerify(u"bob@exemple.fr"_s, wrong));
        EXPECT_EQ(refused.status(), 400) << "try " << i + 1;
        EXPECT_EQ(refused.field(u"code"_s), u"Code incorrect."_s);
    }
    const ApiException blocked = failureOf(u.client->registerVerify(u"bob@exemple.fr"_s, code));
    EXPECT_EQ(blocked.status(), 429);
    EXPECT_EQ(blocked.detail(), u"Trop de codes erronés : demandez un nouveau code."_s);
    // A new code cannot be asked for at once either: the waiting time holds.
    const ApiException tooSoon = failureOf(u.client->registerStart(u"bob@exemple.fr"_s, personalProfile(), std::nullopt));
    EXPECT_EQ(tooSoon.status(), 429);
}

TEST_F(AccountsTest, wrongPasswordsAreRefusedThenRateLimited)
{
    registered(u"carla@exemple.fr"_s);
    ServerUser u = user();
    for (int i = 0; i < 5; ++i) {
        const ApiException refused = failureOf(u.client->login(u"carla@exemple.fr"_s, u"mauvais"_s));
        EXPECT_EQ(refused.status(), 400);
        EXPECT_EQ(refused.detail(), u"Identifiant ou mot de passe incorrect."_s);
    }
    // Even the right password waits now.
    EXPECT_EQ(failureOf(u.client->login(u"carla@exemple.fr"_s, u"mot de passe sûr"_s)).status(), 429);
    EXPECT_FALSE(await(u.client->isLoggedIn()));
}

// Keeps every worker of a pool busy until released: the work handed to the pool meanwhile surely waits.
class HeldWorkers {
public:
    explicit HeldWorkers(QThreadPool& pool)
        : count_(pool.maxThreadCount())
    {
        for (int i = 0; i < count_; ++i)
            pool.start([this] { gate_.acquire(); });
    }
    ~HeldWorkers() { release(); }
    void release()
    {
        if (!std::exchange(released_, true))
            gate_.release(count_);
    }

private:
    QSemaphore gate_;
    int count_;
    bool released_ = false;
};

// A password is checked on a worker, not on the thread that answers: sign-ins waiting for their check hold up no
// other request, and tries checked side by side still cannot pass an account's limit together.
TEST_F(AccountsTest, signInsWaitingForTheirPasswordCheckHoldUpNoOtherRequest)
{
    registered(u"dora@exemple.fr"_s);
    registered(u"elie@exemple.fr"_s);
    registered(u"fanny@exemple.fr"_s);
    HeldWorkers held(server->workers());

    QStringList finished; // each sign-in's name and outcome, in the order they were answered
    std::vector<ServerUser> clients;
    std::vector<QCoro::Task<>> signIns;
    const auto signIn = [&](QString name, QCoro::Task<> login) -> QCoro::Task<> {
        try {
            co_await std::move(login);
            finished << name + u" 200"_s;
        } catch (const ApiException& error) {
            finished << name + u' ' + QString::number(error.status().value_or(0));
        }
    };
    const auto start = [&](const QString& name, const QString& login, const QString& password) {
        clients.push_back(user());
        signIns.push_back(signIn(name, clients.back().client->login(login, password)));
    };
    start(u"dora"_s, u"dora@exemple.fr"_s, u"mot de passe sûr"_s);
    start(u"elie"_s, u"elie"_s, u"mot de passe sûr"_s);
    for (int i = 0; i < 6; ++i)
        start(u"devine%1"_s.arg(i), u"fanny@exemple.fr"_s, u"devinette"_s);
    // The server has read them all: each try waiting for its check counts as a failure of its account until then,
    // and the sixth wrong one, past fanny's five, was refused at once.
    const auto failuresCounted = [&] {
        return server::cellInt(server->store().db().query(u"SELECT COUNT(*) FROM rate_failures WHERE kind = 'login'"_s)
                                   .rows.at(0)
                                   .at(0));
    };
    ASSERT_TRUE(processEventsUntil([&] { return failuresCounted() == 1 + 1 + 5 && finished.size() == 1; }))
        << failuresCounted() << ' ' << finished.join(u", "_s).toStdString();
    EXPECT_TRUE(finished.front().endsWith(u" 429"_s)) << finished.front().toStdString();

    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> health(network.get(QNetworkRequest(QUrl(server->origin() + u"/health/"_s))));
    std::unique_ptr<QNetworkReply> packages(network.get(QNetworkRequest(QUrl(server->origin() + u"/api/catalog/packages/"_s))));
    ASSERT_TRUE(processEventsUntil([&] { return health->isFinished() && packages->isFinished(); }));
    EXPECT_EQ(health->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(packages->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(finished.size(), 1) << "a sign-in was answered before its password was checked";

    held.release();
    ASSERT_TRUE(processEventsUntil([&] { return finished.size() == 8; })) << finished.join(u", "_s).toStdString();
    finished.replaceInStrings(QRegularExpression(u"^devine\\d"_s), u"devine"_s);
    finished.sort();
    EXPECT_EQ(finished, QStringList({u"devine 400"_s, u"devine 400"_s, u"devine 400"_s, u"devine 400"_s,
                                     u"devine 400"_s, u"devine 429"_s, u"dora 200"_s, u"elie 200"_s}));
    EXPECT_EQ(failuresCounted(), 5) << "a right password clears its account's count";
}

TEST_F(AccountsTest, renewalRotatesAndAReplayedRefreshTokenEndsTheSignIn)
{
    server.reset();
    server::ServerOptions options;
    options.accessTokenSeconds = 1; // expired at the next whole second
    startServer(options);
    ServerUser anne = registered(u"anne@exemple.fr"_s);
    const QString firstRefresh = *await(anne.tokens->refresh());
    // The access token lapses at the next second of the server's clock.
    const qint64 issued = server::nowSeconds();
    ASSERT_TRUE(processEventsUntil([&] { return server::nowSeconds() >= issued + 1; }, 5'000));
    // The client renews on the 401 and repeats: a new pair, the old refresh token used up.
    EXPECT_EQ(await(anne.client->me()).email, u"anne@exemple.fr"_s);
    const QString secondRefresh = *await(anne.tokens->refresh());
    EXPECT_NE(secondRefresh, firstRefresh);

    // Someone replays the old refresh token: refused, and the whole sign-in is revoked.
    ServerUser thief = user();
    await(thief.tokens->save(u"expired"_s, firstRefresh));
    EXPECT_EQ(failureOf(thief.client->me()).status(), 401);
    EXPECT_FALSE(await(thief.client->isLoggedIn()));
    ServerUser probe = user();
    await(probe.tokens->save(u"expired"_s, secondRefresh));
    EXPECT_EQ(failureOf(probe.client->me()).status(), 401);
}

TEST_F(AccountsTest, logoutRevokesTheSignInOnTheServer)
{
    ServerUser anne = registered(u"anne@exemple.fr"_s);
    const QString access = *await(anne.tokens->access());
    const QString refresh = *await(anne.tokens->refresh());
    await(anne.client->logout());
    EXPECT_FALSE(await(anne.client->isLoggedIn()));
    ServerUser replay = user();
    await(replay.tokens->save(access, refresh));
    const ApiException refused = failureOf(replay.client->me());
    EXPECT_EQ(refused.status(), 401);
    EXPECT_FALSE(await(replay.client->isLoggedIn()));
}

TEST_F(AccountsTest, profileAndInstallationsBelongToTheCaller)
{
    ServerUser anne = registered(u"anne@exemple.fr"_s);
    AccountProfile church;
    church.usage = AccountUsage::church;
    church.churchName = u"  Église du Port "_s;
    church.country = u"CI"_s;
    const UserAccount saved = await(anne.client->saveProfile(church));
    EXPECT_EQ(saved.displayName, u"Église du Port"_s);
    EXPECT_TRUE(saved.profileComplete);
    church.country.clear();
    const UserAccount incomplete = await(anne.client->saveProfile(church));
    EXPECT_FALSE(incomplete.profileComplete);
    EXPECT_EQ(incomplete.missingFields, QStringList{u"country"_s});

    Json machine = Json::object();
    machine["machine_id"] = std::string(64, 'a');
    machine["platform"] = "linux";
    await(anne.client->reportInstallation(machine));
    const SqlResult rows = server->store().db().query(u"SELECT user_id, machine_id FROM installations"_s);
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(server::cellInt(rows.rows[0][0]), saved.id);
    EXPECT_EQ(failureOf(user().client->reportInstallation(machine)).status(), 401);
}

} // namespace
} // namespace sorel::test
