// The store's contract on either engine: the values it binds come back as they went, and instances that open one
// empty database at once bring it to the schema's version once.
#include "server/postgres_store_db.h"
#include "server/server_store.h"

#include "tests/support/postgres_cluster.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

TEST(StoreTest, boundValuesComeBackAsTheyWent)
{
    QTemporaryDir folder;
    server::ServerStore store(folder.path(), serverDatabaseFor(folder.path()));
    store.db().execScript(u"CREATE TABLE cells (n BIGINT, x DOUBLE PRECISION, t TEXT, b BYTEA, z TEXT);"_s);
    const QByteArray bytes("\0\x01\xff'?\"", 6);
    const std::vector<SqlValue> values{qint64(9'007'199'254'740'993), 2.5, u"« l'été ? »"_s, bytes, std::monostate()};
    store.db().exec(u"INSERT INTO cells (n, x, t, b, z) VALUES (?, ?, ?, ?, ?)"_s, values);
    const SqlResult read = store.db().query(u"SELECT n, x, t, b, z FROM cells WHERE t = ? AND n = ?"_s,
                                            {u"« l'été ? »"_s, qint64(9'007'199'254'740'993)});
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0], values);
    // A question mark inside quoted text is no parameter.
    EXPECT_EQ(server::cellText(store.db().query(u"SELECT '?' || ?"_s, {u"!"_s}).rows.at(0).at(0)), u"?!"_s);
}

// A batch is sent in one go on PostgreSQL: its rows are all stored, or, when one fails, none is and the store
// answers the next request as before.
TEST(StoreTest, aBatchStoresEveryRowOrNoneAndTheStoreGoesOn)
{
    QTemporaryDir folder;
    server::ServerStore store(folder.path(), serverDatabaseFor(folder.path()));
    store.db().execScript(u"CREATE TABLE cells (n BIGINT PRIMARY KEY, t TEXT NOT NULL);"_s);
    const QString insert = u"INSERT INTO cells (n, t) VALUES (?, ?)"_s;
    const auto rows = [](std::initializer_list<qint64> numbers) {
        std::vector<std::vector<SqlValue>> made;
        for (const qint64 n : numbers)
            made.push_back({n, u"ligne %1"_s.arg(n)});
        return made;
    };
    store.transaction([&](server::StoreDb& db) { db.execBatch(insert, rows({1, 2, 3, 4, 5})); });
    EXPECT_THROW(store.transaction([&](server::StoreDb& db) { db.execBatch(insert, rows({6, 7, 3, 8})); }), SorelError);
    const auto count = [&] { return server::cellInt(store.db().query(u"SELECT COUNT(*) FROM cells"_s).rows.at(0).at(0)); };
    EXPECT_EQ(count(), 5);
    store.transaction([&](server::StoreDb& db) { db.execBatch(insert, rows({6, 7})); });
    EXPECT_EQ(count(), 7);
}

TEST(StoreTest, instancesOpeningOneEmptyDatabaseAtOnceMigrateItOnce)
{
    QTemporaryDir folder;
    const QString database = serverDatabaseFor(folder.path());
    std::vector<std::thread> instances;
    std::atomic<int> failures = 0;
    for (int i = 0; i < 4; ++i)
        instances.emplace_back([&, i] {
            try {
                server::ServerStore store(folder.filePath(u"instance%1"_s.arg(i)), database, folder.filePath(u"files"_s));
            } catch (const std::exception&) {
                ++failures;
            }
        });
    for (std::thread& instance : instances)
        instance.join();
    EXPECT_EQ(failures, 0);
    // Each instance of the embedded engine has its own file; PostgreSQL's one database is at the version once.
    if (serverTestsOnPostgres()) {
        server::ServerStore store(folder.filePath(u"instance0"_s), database);
        EXPECT_FALSE(store.createdNow());
        EXPECT_EQ(store.db().query(u"SELECT version FROM schema_version"_s).rows.size(), 1u);
    }
}

} // namespace
} // namespace sorel::test
