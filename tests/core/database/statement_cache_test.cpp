// The prepared statements a connection keeps: each reused one starts clean, follows schema changes, and none is
// left when the database is emptied or the cache cleared.
#include "core/services/database/sqlite_connection.h"
#include "core/services/database/statement_cache.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace sorel;

namespace {

std::shared_ptr<SqliteConnection> openTable(const QString& path)
{
    const auto create = [](SqliteDb& db, int, int) {
        db.execScript(QStringLiteral("CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT)"));
    };
    return SqliteConnection::open(path, 1, create, create).result();
}

int keptStatements(sqlite3* handle)
{
    int count = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s; s = sqlite3_next_stmt(handle, s))
        ++count;
    return count;
}

sqlite3_stmt* prepare(sqlite3* handle, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr), SQLITE_OK) << sql;
    return stmt;
}

} // namespace

TEST(KeptStatements, AReusedStatementRunsAsANewOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.db"));
    const auto connection = openTable(path);
    connection->run([](SqliteDb& db) {
        const QString pair = QStringLiteral("SELECT ?1, ?2");
        EXPECT_EQ(db.query(pair, {qint64(1), qint64(2)}).rows,
                  (std::vector<std::vector<SqlValue>>{{qint64(1), qint64(2)}}));
        // The second parameter left out: the first run's value is not bound any more.
        EXPECT_EQ(db.query(pair, {qint64(3)}).rows,
                  (std::vector<std::vector<SqlValue>>{{qint64(3), std::monostate{}}}));
        EXPECT_GE(keptStatements(db.handle()), 1);

        // A step that fails leaves the statement ready for the next values.
        const QString insert = QStringLiteral("INSERT INTO t (k, v) VALUES (?, ?)");
        db.exec(insert, {QStringLiteral("a"), QStringLiteral("1")});
        EXPECT_THROW(db.exec(insert, {QStringLiteral("a"), QStringLiteral("2")}), SqliteError);
        EXPECT_EQ(db.exec(insert, {QStringLiteral("b"), QStringLiteral("3")}), 1);
        db.execBatch(insert, {{QStringLiteral("c"), QStringLiteral("4")}, {QStringLiteral("d"), QStringLiteral("5")}});
        EXPECT_EQ(db.query(QStringLiteral("SELECT k, v FROM t ORDER BY k")).rows.size(), 4u);

        // A kept statement follows the schema.
        const QString all = QStringLiteral("SELECT * FROM t");
        EXPECT_EQ(db.query(all).columns, (QStringList{QStringLiteral("k"), QStringLiteral("v")}));
        db.execScript(QStringLiteral("ALTER TABLE t ADD COLUMN w INTEGER DEFAULT 7"));
        EXPECT_EQ(db.query(all).columns, (QStringList{QStringLiteral("k"), QStringLiteral("v"), QStringLiteral("w")}));
    }).waitForFinished();

    // No kept statement holds the file: another program can take it whole at once.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE t SET v = 'x'; COMMIT", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(other);
    sqlite3_close(other);
    EXPECT_EQ(connection->query(QStringLiteral("SELECT DISTINCT v FROM t")).result().rows,
              (std::vector<std::vector<SqlValue>>{{QStringLiteral("x")}}));

    // Emptying the database forgets them all.
    connection->run([](SqliteDb& db) {
        db.resetToEmpty();
        EXPECT_EQ(keptStatements(db.handle()), 0);
        EXPECT_THROW(db.query(QStringLiteral("SELECT * FROM t")), SqliteError);
    }).waitForFinished();
}

TEST(KeptStatements, EachIsHandedOutOnceAndTheLeastRecentGoesFirst)
{
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &handle), SQLITE_OK);
    {
        StatementCache cache;
        const QByteArray one = "SELECT 1";
        EXPECT_EQ(cache.take(one), nullptr);
        sqlite3_stmt* first = prepare(handle, one.constData());
        cache.giveBack(one, first);
        EXPECT_EQ(cache.take(one), first);
        // Out of the cache while it runs: the same text asked again is prepared apart.
        EXPECT_EQ(cache.take(one), nullptr);
        sqlite3_stmt* second = prepare(handle, one.constData());
        cache.giveBack(one, first);
        cache.giveBack(one, second);
        EXPECT_EQ(cache.size(), 1);
        EXPECT_EQ(keptStatements(handle), 1);

        QList<QByteArray> texts;
        for (int i = 0; i < StatementCache::defaultCapacity; ++i)
            texts << "SELECT " + QByteArray::number(i + 2);
        for (const QByteArray& text : texts)
            cache.giveBack(text, prepare(handle, text.constData()));
        EXPECT_EQ(cache.size(), StatementCache::defaultCapacity);
        EXPECT_EQ(keptStatements(handle), StatementCache::defaultCapacity);
        EXPECT_EQ(cache.take(one), nullptr); // the least recently given back
        sqlite3_stmt* last = cache.take(texts.last());
        ASSERT_NE(last, nullptr);
        ASSERT_EQ(sqlite3_step(last), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(last, 0), StatementCache::defaultCapacity + 1);
        cache.giveBack(texts.last(), last);

        cache.clear();
        EXPECT_EQ(cache.size(), 0);
        cache.giveBack(one, prepare(handle, one.constData()));
    }
    // The cache's end finalized the last one too: the handle closes with nothing left open.
    EXPECT_EQ(sqlite3_close(handle), SQLITE_OK);
}
