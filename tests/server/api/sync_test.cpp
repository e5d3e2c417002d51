// The annotation journal: pushes are kept once per entry, pulls page through the other devices' entries with a
// cursor, and an entry the server acknowledged survives a crash of the server program.
#include "tests/server/api/server_fixture.h"
#include "tests/support/loopback_timeouts.h"

#include "server/server_store.h"

#include <QDir>
#include <QSet>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

using SyncTest = ServerFixture;

QList<JournalEntry> entries(int from, int count)
{
    QList<JournalEntry> list;
    for (int i = from; i < from + count; ++i) {
        Json payload = Json::object();
        payload["n"] = i;
        list.append(JournalEntry{u"e%1"_s.arg(i), u"highlight"_s, u"g%1"_s.arg(i), payload,
                                 QDateTime::currentDateTimeUtc()});
    }
    return list;
}

// Pulls everything after `cursor` for `device`, page by page.
QSet<QString> pullAll(ApiClient& client, const QString& device, int* pages = nullptr)
{
    QSet<QString> ids;
    qint64 cursor = 0;
    for (int page = 1;; ++page) {
        const JournalPage got = await(client.pull(device, cursor));
        for (const JournalEntry& entry : got.entries)
            ids.insert(entry.clientEntryId);
        EXPECT_GE(got.cursor, cursor);
        cursor = got.cursor;
        if (!got.hasMore) {
            if (pages)
                *pages = page;
            return ids;
        }
    }
}

// Registers each of `devices` for the client's account.
void registerAll(ApiClient& client, const QStringList& devices)
{
    for (const QString& device : devices)
        await(client.registerDevice(device, u"Poste "_s + device));
}

TEST_F(SyncTest, pullsPageThroughTheOtherDevicesEntriesWithACursor)
{
    ServerUser anne = registered(u"anne@exemple.fr"_s);
    registerAll(*anne.client, {u"portable"_s, u"bureau"_s, u"tablette"_s});
    EXPECT_EQ(await(anne.client->push(u"portable"_s, entries(0, 450))), 450);
    EXPECT_EQ(await(anne.client->push(u"portable"_s, entries(440, 20))), 20); // ten again, ten new
    await(anne.client->push(u"bureau"_s, entries(1000, 3)));

    int pages = 0;
    const QSet<QString> onDesk = pullAll(*anne.client, u"bureau"_s, &pages);
    EXPECT_EQ(onDesk.size(), 460);
    EXPECT_FALSE(onDesk.contains(u"e1000"_s)); // its own entries are not sent back
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(pullAll(*anne.client, u"portable"_s).size(), 3);

    // A pull from the last cursor brings only what came after it.
    const JournalPage all = await(anne.client->pull(u"tablette"_s, 0));
    await(anne.client->push(u"portable"_s, entries(2000, 1)));
    qint64 cursor = all.cursor;
    QSet<QString> later;
    for (JournalPage page = await(anne.client->pull(u"tablette"_s, cursor));; page = await(anne.client->pull(u"tablette"_s, cursor))) {
        for (const JournalEntry& entry : page.entries)
            later.insert(entry.clientEntryId);
        cursor = page.cursor;
        if (!page.hasMore)
            break;
    }
    EXPECT_TRUE(later.contains(u"e2000"_s));
    EXPECT_FALSE(later.contains(u"e0"_s));
}

TEST_F(SyncTest, anUnregisteredDeviceIsUnknown)
{
    ServerUser anne = registered(u"anne@exemple.fr"_s);
    for (const ApiException& refused : {failureOf(anne.client->push(u"inconnu"_s, entries(0, 1))),
                                        failureOf(anne.client->pull(u"inconnu"_s, 0))}) {
        EXPECT_EQ(refused.status(), 404);
        EXPECT_EQ(refused.detail(), u"Appareil inconnu."_s);
    }
    registerAll(*anne.client, {u"inconnu"_s});
    EXPECT_EQ(await(anne.client->push(u"inconnu"_s, entries(0, 1))), 1);
}

TEST_F(SyncTest, malformedEntriesAreRefusedWhole)
{
    ServerUser anne = registered(u"anne@exemple.fr"_s);
    registerAll(*anne.client, {u"pc"_s, u"autre"_s});
    ApiRequest request;
    request.method = "POST";
    request.path = u"/api/sync/push/"_s;
    request.json = Json{{"device_id", "pc"}, {"entries", Json::array({entries(0, 1)[0].toJson(), Json{{"entity", "note"}}})}};
    const ApiException refused = failureOf(anne.client->call(request));
    EXPECT_EQ(refused.status(), 400);
    EXPECT_TRUE(pullAll(*anne.client, u"autre"_s).isEmpty());
}

// How the server's own database answers a pull page's question, read from its file beside the running server.
QString queryPlan(const QString& folder, const QString& sql, const std::vector<SqlValue>& params)
{
    sqlite3* handle = nullptr;
    const QByteArray path = QDir(folder).filePath(u"server.sqlite"_s).toUtf8();
    EXPECT_EQ(sqlite3_open_v2(path.constData(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    QString plan;
    {
        SqliteDb db(handle);
        const SqlResult rows = db.query(u"EXPLAIN QUERY PLAN "_s + sql, params);
        for (const auto& row : rows.rows)
            plan += server::cellText(row.back()) + u'\n';
    }
    sqlite3_close(handle);
    return plan;
}

QString pullPlan(const QString& folder)
{
    return queryPlan(folder, u"SELECT seq, device_id, entry FROM journal WHERE user_id = ? AND seq > ? ORDER BY seq LIMIT ?"_s,
                     {qint64(1), qint64(0), qint64(201)});
}

// A page is read from the cursor on, whatever the account holds: neither the account's other entries nor a sort
// of all of them (a first pull of 50,000 entries read the whole account 250 times); and the expired tokens that
// each sign-in clears are found by their expiry, not by reading every token. A server whose database was made
// before those indexes gets them when it opens, its journal kept.
TEST_F(SyncTest, aPullPageAndTheExpiredTokensAreReadWithoutGoingThroughEverything)
{
    if (serverTestsOnPostgres())
        GTEST_SKIP() << "the plan read here is the embedded engine's";
    ServerUser anne = registered(u"anne@exemple.fr"_s);
    registerAll(*anne.client, {u"portable"_s, u"bureau"_s});
    await(anne.client->push(u"portable"_s, entries(0, 250)));
    for (const bool upgraded : {false, true}) {
        SCOPED_TRACE(upgraded ? "database of the previous version" : "new database");
        if (upgraded) {
            server.reset();
            sqlite3* handle = nullptr;
            ASSERT_EQ(sqlite3_open(QDir(folder.path()).filePath(u"server.sqlite"_s).toUtf8().constData(), &handle),
                      SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(handle,
                                   "DROP INDEX journal_cursor; DROP TABLE catalog_version; DROP TABLE rate_failures; "
                                   "DROP TABLE google_grants; DROP TABLE feedback_space; DROP INDEX tokens_expiry; "
                                   "PRAGMA user_version=3;",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(handle);
            startServer({});
        }
        const QString plan = pullPlan(folder.path());
        EXPECT_TRUE(plan.contains(u"seq>?"_s)) << plan.toStdString();
        EXPECT_FALSE(plan.contains(u"TEMP B-TREE"_s)) << plan.toStdString();
        const QString expired = queryPlan(folder.path(), u"DELETE FROM tokens WHERE expires_at <= ?"_s, {qint64(0)});
        EXPECT_TRUE(expired.contains(u"tokens_expiry"_s)) << expired.toStdString();
        // The same sign-in against the server as it listens now (a restart takes another port).
        ApiClient client(server->origin(), anne.tokens, test::loopbackTimeouts());
        EXPECT_EQ(pullAll(client, u"bureau"_s).size(), 250);
    }
}

TEST(SyncCrashTest, aKilledServerKeepsEveryEntryItAcknowledged)
{
    QTemporaryDir folder;
    ServerProcess program(folder.path());
    ASSERT_TRUE(program.start()) << program.output().toStdString();
    auto tokens = std::make_shared<SessionTokenStore>();
    ApiClient client(program.origin(), tokens, test::loopbackTimeouts());
    await(client.registerStart(u"anne@exemple.fr"_s, ServerFixture::personalProfile(), std::nullopt));
    const QString token = await(client.registerVerify(u"anne@exemple.fr"_s, program.registrationCode(u"anne@exemple.fr"_s)));
    await(client.registerComplete(token, u"mot de passe sûr"_s, u"mot de passe sûr"_s));
    registerAll(client, {u"portable"_s, u"bureau"_s});

    // Pushes run one after another; the server is killed while one is on its way.
    QSet<QString> acknowledged;
    int next = 0;
    bool running = true;
    auto pushing = [&]() -> QCoro::Task<> {
        while (running) {
            const QList<JournalEntry> page = entries(next, 50);
            next += 50;
            try {
                co_await client.push(u"portable"_s, page);
            } catch (const ApiException&) {
                running = false; // the server is gone
                co_return;
            }
            for (const JournalEntry& entry : page)
                acknowledged.insert(entry.clientEntryId);
        }
    };
    QCoro::Task<> task = pushing();
    ASSERT_TRUE(processEventsUntil([&] { return acknowledged.size() >= 500; }, 60'000));
    program.kill();
    ASSERT_TRUE(processEventsUntil([&] { return !running; }, 30'000));

    ASSERT_TRUE(program.start()) << program.output().toStdString();
    ApiClient again(program.origin(), tokens, test::loopbackTimeouts());
    QSet<QString> stored;
    qint64 cursor = 0;
    for (;;) {
        const JournalPage page = await(again.pull(u"bureau"_s, cursor));
        for (const JournalEntry& entry : page.entries)
            stored.insert(entry.clientEntryId);
        cursor = page.cursor;
        if (!page.hasMore)
            break;
    }
    for (const QString& id : acknowledged)
        ASSERT_TRUE(stored.contains(id)) << id.toStdString() << " was acknowledged and is lost";
}

} // namespace
} // namespace sorel::test
