/*
 * Serves the store's calls from one SQLite file. The constructor opens the handle, then builds
 * `db_` on it and on the statement cache, and the other methods pass through `db_`. Closing goes
 * the other way: cached statements first, then the handle.
 */
#include "server/sqlite_store_db.h"

#include <sqlite3.h>

namespace sorel::server {

SqliteStoreDb::SqliteStoreDb(const QString& path)
    : db_(nullptr)
{
    const QByteArray file = path.toUtf8();
    const int opened = sqlite3_open_v2(file.constData(), &handle_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite usually gives a handle even when opening fails, so its message is read before the
    // close.
    if (opened != SQLITE_OK) {
        const QString engine = QString::fromUtf8(sqlite3_errmsg(handle_));
        sqlite3_close(handle_);
        handle_ = nullptr;
        throw SqliteError(QStringLiteral("Base du serveur impossible à ouvrir : %1").arg(sqliteCause(opened)), opened,
                          engine);
    }
    sqlite3_busy_timeout(handle_, 5000);
    db_ = SqliteDb(handle_, &statements_);
    // SQLite keeps `foreign_keys` per connection and ignores it inside a transaction, so it is set
    // at each opening.
    db_.execScript(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;"));
}

SqliteStoreDb::~SqliteStoreDb()
{
    // `sqlite3_close` refuses a connection that still has unfinalized statements.
    statements_.clear();
    if (handle_)
        sqlite3_close(handle_);
}

SqlResult SqliteStoreDb::query(const QString& sql, const std::vector<SqlValue>& params)
{
    return db_.query(sql, params);
}

int SqliteStoreDb::exec(const QString& sql, const std::vector<SqlValue>& params)
{
    return db_.exec(sql, params);
}

void SqliteStoreDb::execBatch(const QString& sql, const std::vector<std::vector<SqlValue>>& rows)
{
    db_.execBatch(sql, rows);
}

void SqliteStoreDb::execScript(const QString& sql)
{
    db_.execScript(sql);
}

QString SqliteStoreDb::schemaText(const char* portable) const
{
    // SQLite tables number their rows themselves, so "{rowid}" vanishes.
    return QString::fromLatin1(portable)
        .replace(QStringLiteral("{serial}"), QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"))
        .replace(QStringLiteral("{rowid}"), QString());
}

int SqliteStoreDb::schemaVersion()
{
    return db_.userVersion();
}

void SqliteStoreDb::setSchemaVersion(int version)
{
    db_.execScript(QStringLiteral("PRAGMA user_version=%1;").arg(version));
}

} // namespace sorel::server
