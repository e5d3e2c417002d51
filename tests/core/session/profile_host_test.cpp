/*
 * Drives ProfileHost through account and guest switches and checks what each one leaves in the
 * session, the scope, the registry on disk and the databases. The fixture starts the host on the
 * default profile with a few stored states, and the tests then await openAccount or openGuest. A
 * switch drops the current scope, goes through its steps and ends with a new scope, whether it
 * succeeded or fell back to the previous profile. The scope key, made of the active profile's key,
 * a # and a rising number, shows how many scopes have been built. Tests replace wait_ to observe,
 * fail or hold a switch at its pauses.
 */
#include "core/app/open_file_queue.h"
#include "core/controllers/account/account_panel.h"
#include "core/services/api/api_client.h"
#include "core/services/api/token_store.h"
#include "core/services/interface_state/state_store.h"
#include "core/session/profile_host.h"
#include "tests/support/api_test_server.h"
#include "tests/support/loopback_timeouts.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <chrono>
#include <stdexcept>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Finishes at once, so a switch does not really pause unless a test sets wait_.
QCoro::Task<void> noWait(int)
{
    co_return;
}

// Blocks until the query ends. A failure stored in the future is thrown again here, which is what
// lets a test check that a connection still works.
SqlResult rows(const std::shared_ptr<SqliteConnection>& db, const QString& sql)
{
    auto future = db->query(sql);
    future.waitForFinished();
    return future.result();
}

// host_ is declared last so that it is destroyed first: it holds a pointer to queue_, and its wait
// callback reads wait_ through the fixture.
class Host : public testing::Test {
protected:
    void SetUp() override
    {
        ProfileRegistry registry = ProfileRegistry::load(data_.path());
        auto databases = test::await(AppDatabases::open(data_.filePath(QStringLiteral("data")),
                                                        registry.paths(registry.active()).data()));
        // Three states and one songbook that a later switch can be checked against: the interface
        // and installation states are to follow into a new account's profile, the reading state
        // and the songbook are not.
        databases.user()
            ->exec(QStringLiteral("INSERT INTO kv VALUES ('etat:interface', '{\"location\":\"/bible\"}'), "
                                  "('etat:installation', '{\"done\":true}'), ('etat:lecture', '{}')"))
            .waitForFinished();
        test::writeFile(registry.paths(registry.active()).songbooks() + QStringLiteral("/cantiques.json"), "{}");
        auto session = std::make_unique<ProfileSession>(registry, registry.active(), databases, data_.path(), QString());
        // The session is loaded before the host receives it, so the host starts with a ready
        // profile and scope number 0.
        test::await(session->load());
        // The callback looks at wait_ on each call rather than copying it, so a test can set it
        // after the host is built.
        host_ = std::make_unique<ProfileHost>(registry, data_.path(), std::move(session), &queue_, QString(),
                                              [this](int ms) { return wait_ ? wait_(ms) : noWait(ms); });
    }

    // Asks the current session each time, so after a switch it gives the new profile's connection.
    std::shared_ptr<SqliteConnection> user() const { return host_->session()->databases().user(); }

    QTemporaryDir data_;
    OpenFileQueue queue_;
    ProfileHost::Wait wait_;
    std::unique_ptr<ProfileHost> host_;
};

// Sorted by key, so expected lists must be in alphabetical order.
QStringList keys(const std::shared_ptr<SqliteConnection>& db)
{
    QStringList found;
    for (const auto& row : rows(db, QStringLiteral("SELECT key FROM kv ORDER BY key")).rows)
        found.append(std::get<QString>(row[0]));
    return found;
}

} // namespace

TEST_F(Host, AccountSwitchSeedsTheNewProfileInANewScope)
{
    // The default profile's key is empty, which leaves only the scope number.
    EXPECT_EQ(host_->scopeKey(), QStringLiteral("#0"));
    EXPECT_EQ(host_->scope()->read(profileSwitcherProvider()).get(), static_cast<ProfileSwitcher*>(host_.get()));
    EXPECT_EQ(host_->scope()->read(openFileQueueProvider()).get(), &queue_);

    // The first account adopts the guest's folder, which is the active one: no switch.
    const QString first = ProfileRegistry::accountKey(QStringLiteral("https://api.example"), 1);
    EXPECT_FALSE(test::await(host_->openAccount(first, QStringLiteral("paul@example.org"), QStringLiteral("Paul"))));
    EXPECT_EQ(host_->scopeKey(), QStringLiteral("#0"));

    const QString account = ProfileRegistry::accountKey(QStringLiteral("https://api.example"), 42);
    // The default folder now belongs to account 1, so account 42 needs a profile of its own. The
    // call returns true for a real switch and the scope number goes from 0 to 1.
    EXPECT_TRUE(test::await(host_->openAccount(account, QStringLiteral("marie@example.org"), QStringLiteral("Marie"))));
    const QString key = host_->session()->activeKey();
    EXPECT_FALSE(key.isEmpty());
    EXPECT_EQ(host_->scopeKey(), key + QStringLiteral("#1"));
    EXPECT_EQ(rows(user(), QStringLiteral(R"(SELECT count(*) FROM "Parametre")")).rows[0][0], SqlValue(qint64(1)));
    // etat:lecture stayed behind: two of the three seeded states were carried over.
    EXPECT_EQ(keys(user()), (QStringList{"etat:installation", "etat:interface"}));
    // Comes from the copied interface state, so the new profile opens where the previous one was.
    EXPECT_EQ(host_->session()->initialLocation(), QStringLiteral("/bible"));
    EXPECT_FALSE(QDir(host_->session()->paths().songbooks()).exists());
    // Loading the registry afresh shows that the active profile was saved to disk, not just
    // changed in memory.
    EXPECT_EQ(ProfileRegistry::load(data_.path()).active(), key);

    // The account's own profile is already active: nothing happens.
    EXPECT_FALSE(test::await(host_->openAccount(account, QStringLiteral("marie@example.org"), QStringLiteral("Marie"))));
    EXPECT_EQ(host_->scopeKey(), key + QStringLiteral("#1"));
}

TEST_F(Host, SigningOutWithDiscardWipesTheAccountAfterTheGuestIsActive)
{
    const QString account = ProfileRegistry::accountKey(QStringLiteral("https://api.example"), 7);
    // As the first account, this one adopts the folder already open. The database checked below is
    // therefore the one SetUp opened, and the guest must get another folder before it can be
    // wiped.
    test::await(host_->openAccount(account, QStringLiteral("a@example.org"), QStringLiteral("A")));
    const QString accountDir = host_->session()->activeKey();
    const QString accountDb = host_->registry().paths(accountDir).data() + QStringLiteral("/user.db");
    ASSERT_TRUE(QFile::exists(accountDb));

    test::await(host_->openGuest(true));
    EXPECT_EQ(host_->session()->activeKey(), host_->registry().guest().value_or(QString()));
    EXPECT_FALSE(QFile::exists(accountDb));
    // The account's entry must go along with its files, or a later sign-in would be sent to a
    // wiped folder.
    EXPECT_FALSE(ProfileRegistry::load(data_.path()).dirOf(account).has_value());
}

TEST_F(Host, ReopeningTheActiveProfileKeepsItsDatabaseUsable)
{
    test::await(host_->openGuest(false));
    const QString guest = host_->session()->activeKey();
    // The guest is already active, yet this still runs a full switch: the key stays the same and
    // the scope number reaches 2.
    test::await(host_->openGuest(false));
    EXPECT_EQ(host_->session()->activeKey(), guest);
    EXPECT_EQ(host_->scopeKey(), guest + QStringLiteral("#2"));
    // Old and new sessions use the same database file, so closing the old one must not take the
    // new connection with it.
    EXPECT_NO_THROW(rows(user(), QStringLiteral("SELECT count(*) FROM kv")));
    EXPECT_TRUE(QFile::exists(host_->registry().paths(guest).data() + QStringLiteral("/user.db")));
}

TEST_F(Host, AFailedSwitchShowsThePreviousProfileWithTheError)
{
    // The default folder goes to an account, so the guest needs a folder of its own.
    EXPECT_FALSE(test::await(host_->openAccount(ProfileRegistry::accountKey(QStringLiteral("https://api.example"), 1),
                                                QStringLiteral("paul@example.org"), QStringLiteral("Paul"))));
    const std::shared_ptr<SqliteConnection> before = user();
    // A file where the guest's folder must go.
    test::writeFile(data_.filePath(QStringLiteral("profils")), "pas un dossier");
    EXPECT_THROW(test::await(host_->openGuest(false)), SorelError);
    EXPECT_FALSE(host_->isSwitching());
    EXPECT_FALSE(host_->error().isEmpty());
    EXPECT_EQ(host_->session()->activeKey(), QString());
    // The previous profile returns in a new scope, numbered 1, because the old scope was already
    // gone when the switch failed.
    EXPECT_EQ(host_->scopeKey(), QStringLiteral("#1"));
    // The very same connection is back, not a second one opened on the file. Holding it in before
    // also keeps its address from being reused, so equality is proof.
    EXPECT_EQ(user(), before);
    EXPECT_EQ(ProfileRegistry::load(data_.path()).active(), QString());
}

TEST_F(Host, WhileSwitchingTheFrameShowsProgressWithoutAScope)
{
    QStringList labels;
    // The label is cleared when the switch ends; skipping empty values keeps just the progress
    // steps.
    QObject::connect(host_.get(), &ProfileHost::labelChanged, [&] {
        if (!host_->label().isEmpty())
            labels.append(host_->label());
    });
    bool seenSwitching = false;
    wait_ = [&](int) -> QCoro::Task<void> {
        // Overwritten at each pause, so the last one decides. During a switch there must be
        // neither a scope nor a scope key.
        seenSwitching = host_->isSwitching() && !host_->scope() && host_->scopeKey().isEmpty();
        co_return;
    };
    test::await(host_->openGuest(false));
    EXPECT_TRUE(seenSwitching);
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.first(), QStringLiteral("Ouverture des bases de données…"));
    EXPECT_TRUE(labels.contains(QStringLiteral("Réglages…")));
    EXPECT_FALSE(host_->isSwitching());
    EXPECT_TRUE(host_->label().isEmpty());
    EXPECT_TRUE(host_->error().isEmpty());
}

TEST_F(Host, AnyFailureAfterTheTearDownBringsThePreviousProfileBackWithTheError)
{
    const std::shared_ptr<SqliteConnection> before = user();
    // Pauses of zero pass and the first positive one throws. The exception is a plain
    // runtime_error, so the recovery has to cover more than SorelError.
    wait_ = [](int ms) -> QCoro::Task<void> {
        if (ms > 0)
            throw std::runtime_error("plus de mémoire");
        co_return;
    };
    // The caller still receives the original exception, although the host has put the previous
    // profile back.
    EXPECT_THROW(test::await(host_->openGuest(false)), std::runtime_error);
    EXPECT_FALSE(host_->isSwitching());
    ASSERT_NE(host_->scope(), nullptr);
    EXPECT_EQ(host_->scopeKey(), QStringLiteral("#1"));
    EXPECT_EQ(user(), before);
    EXPECT_TRUE(host_->error().contains(QStringLiteral("plus de mémoire")));
    host_->dismissError();
    EXPECT_TRUE(host_->error().isEmpty());
}

TEST_F(Host, ASwitchAskedWhileAnotherIsUnderWayIsRefused)
{
    const QString account = ProfileRegistry::accountKey(QStringLiteral("https://api.example"), 9);
    // The first switch waits for the event loop at its first step, so it is surely under way below, even when
    // the database worker finishes before the switch would otherwise suspend.
    wait_ = [](int) -> QCoro::Task<void> { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); };
    // The task starts running when it is called, not when it is awaited, so the host is already
    // switching on the next line.
    QCoro::Task<void> first = host_->openGuest(false);
    ASSERT_TRUE(host_->isSwitching());
    EXPECT_THROW(test::await(host_->openGuest(false)), SorelError);
    EXPECT_THROW(test::await(host_->openAccount(account, QStringLiteral("l@example.org"), QStringLiteral("L"))),
                 SorelError);
    test::await(std::move(first));
    EXPECT_FALSE(host_->isSwitching());
    // Number 1 means that the two refused calls built no scope.
    EXPECT_EQ(host_->scopeKey(), host_->session()->activeKey() + QStringLiteral("#1"));
    EXPECT_FALSE(ProfileRegistry::load(data_.path()).dirOf(account).has_value()) << "the refused switch left no trace";
}

TEST_F(Host, AHostGoneDuringASwitchEndsItQuietly)
{
    wait_ = [this](int ms) -> QCoro::Task<void> {
        // The reset is posted to the event loop instead of being done here, where the host is
        // still inside its own call. It then runs during the 20 ms sleep, with the switch
        // suspended.
        if (ms > 0)
            QTimer::singleShot(0, [this] { host_.reset(); });
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    };
    EXPECT_NO_THROW(test::await(host_->openGuest(false)));
    // Confirms that the host really was destroyed on the way; otherwise the absence of an
    // exception would prove nothing.
    EXPECT_EQ(host_, nullptr);
}

// The test's store has a write delay of 60000 ms, far longer than the test, so the value can reach
// the database only because the switch closes the scope that holds the store.
TEST_F(Host, StatesWaitingToBeWrittenReachTheOldProfileBeforeItCloses)
{
    // A state store living in the profile's scope, as the reading state does.
    static const Provider<StateStore> states(
        QStringLiteral("testStates"),
        [](Ref& ref) { return std::make_shared<StateStore>(ref.watch(databasesProvider())->user(), 60000); },
        {databasesProvider()});
    std::shared_ptr<StateStore> store = host_->scope()->read(states);
    ASSERT_TRUE(test::processEventsUntil([&] { return store->isLoaded(); }));
    store->write(QStringLiteral("lecture"), Json{{"page", 12}});
    // Lets go of the test's own reference, which would otherwise keep the store alive after its
    // scope is gone.
    store.reset();
    const QString defaultData = host_->session()->paths().data();

    // The first account takes the default folder; the second one has its own.
    EXPECT_FALSE(test::await(host_->openAccount(ProfileRegistry::accountKey(QStringLiteral("https://api.example"), 1),
                                                QStringLiteral("paul@example.org"), QStringLiteral("Paul"))));
    EXPECT_TRUE(test::await(host_->openAccount(ProfileRegistry::accountKey(QStringLiteral("https://api.example"), 2),
                                               QStringLiteral("marie@example.org"), QStringLiteral("Marie"))));
    // Makes sure the host has left the default folder, so the database opened next is the closed
    // profile's.
    ASSERT_NE(host_->session()->paths().data(), defaultData);
    auto reopening = AppDatabases::openUser(defaultData);
    reopening.waitForFinished();
    const SqlResult stored = rows(reopening.result(), QStringLiteral("SELECT value FROM kv WHERE key = 'etat:lecture'"));
    ASSERT_EQ(stored.rows.size(), 1u);
    // The seeded value was an empty object, so page 12 can only come from the pending write.
    EXPECT_EQ(json::parse(std::get<QString>(stored.rows[0][0]).toUtf8()), (Json{{"page", 12}}));
}

// The account panel moves between profiles as the user signs in and out: the first account adopts the open profile,
// signing out opens the guest profile, and signing in again opens the account's own profile once more.
TEST_F(Host, SigningInOpensTheAccountsProfileAndSigningOutTheGuests)
{
    test::ApiTestServer server;
    // Stands for the server's view of the session: the profile request answers 401 until a token
    // has been issued.
    bool signedIn = false;
    server.route("POST", QStringLiteral("/api/auth/token/"), [&](const test::LoggedRequest&) {
        signedIn = true;
        return test::ScriptedResponse::json(200, R"({"access":"a1","refresh":"r1"})");
    });
    server.route("GET", QStringLiteral("/api/auth/me/"), [&](const test::LoggedRequest&) {
        if (!signedIn)
            return test::ScriptedResponse::json(401, R"({"detail":"Non authentifié."})");
        return test::ScriptedResponse::json(200, R"({"id":7,"email":"ana@example.org","display_name":"Ana","profile_complete":true})");
    });
    auto client = std::make_shared<ApiClient>(server.origin(), std::make_shared<SessionTokenStore>(),
                                              test::loopbackTimeouts());
    // The switcher is the host itself, so the panel can keep using it after the scope it was read
    // from has been replaced.
    AccountPanel panel(client, host_->scope()->read(profileSwitcherProvider()));
    test::await(panel.refresh());
    const QString first = host_->session()->activeKey();
    const QString account = ProfileRegistry::accountKey(server.origin(), 7);

    test::await(panel.signIn(QStringLiteral("ana@example.org"), QStringLiteral("secret")));
    EXPECT_EQ(panel.state().view(), AccountPanelView::signedIn);
    // Still number 0: signing in adopted the open profile without a switch, and the registry now
    // maps the account to that folder.
    EXPECT_EQ(host_->scopeKey(), first + QStringLiteral("#0"));
    EXPECT_EQ(ProfileRegistry::load(data_.path()).dirOf(account), first);

    // Set before signing out, so that a profile request made from then on is answered with 401.
    signedIn = false;
    test::await(panel.signOut());
    EXPECT_EQ(panel.state().view(), AccountPanelView::signIn);
    const QString guest = host_->session()->activeKey();
    // The first folder belongs to the account now, so the guest cannot be given it.
    EXPECT_NE(guest, first);
    EXPECT_EQ(host_->scopeKey(), guest + QStringLiteral("#1"));

    test::await(panel.signIn(QStringLiteral("ana@example.org"), QStringLiteral("secret")));
    // The account is already registered, so this returns to its own folder instead of adopting the
    // guest's. It is a real switch, hence number 2.
    EXPECT_EQ(host_->session()->activeKey(), first);
    EXPECT_EQ(host_->scopeKey(), first + QStringLiteral("#2"));
    EXPECT_EQ(ProfileRegistry::load(data_.path()).active(), first);
}
