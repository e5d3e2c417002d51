#include "server/sqlite_store_db.h"

#include <sqlite3.h>

namespace sorel::server {

SqliteStoreDb::SqliteStoreDb(const QString& path)
    : db_(nullptr)
{
    const QByteArray file = path.toUtf8();
    const int opened = sqlite3_open_v2(file.constData(), &handle_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (opened != SQLITE_OK) {
        const QString engine = QString::fromUtf8(sqlite3_errmsg(handle_));
        sqlite3_close(handle_);
        handle_ = nullptr;
        throw SqliteError(QStringLiteral("Base du serveur impossible à ouvrir : %1").arg(sqliteCause(opened)), opened,
                          engine);
    }
    sqlite3_busy_timeout(handle_, 5000);
    db_ = SqliteDb(handle_);
    db_.execScript(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;"));
}

SqliteStoreDb::~SqliteStoreDb()
{
    forgetStatements();
    if (handle_)
        sqlite3_close(handle_);
}

sqlite3_stmt* SqliteStoreDb::prepared(const QString& sql)
{
    if (sqlite3_stmt* known = statements_.value(sql))
        return known;
    // The server's statements are its own texts, a few dozen; a bound keeps a mistake from growing it.
    if (statements_.size() >= 500)
        forgetStatements();
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* made = nullptr;
    const int rc = sqlite3_prepare_v2(handle_, text.constData(), int(text.size()), &made, nullptr);
    if (rc != SQLITE_OK) {
        const QString engine = QString::fromUtf8(sqlite3_errmsg(handle_));
        throw SqliteError(QStringLiteral("Erreur de la base de données (préparation) : %1").arg(engine),
                          sqlite3_extended_errcode(handle_), engine);
    }
    if (made)
        statements_.insert(sql, made);
    return made;
}

void SqliteStoreDb::forgetStatements()
{
    for (sqlite3_stmt* statement : std::as_const(statements_))
        sqlite3_finalize(statement);
    statements_.clear();
}

SqlResult SqliteStoreDb::query(const QString& sql, const std::vector<SqlValue>& params)
{
    sqlite3_stmt* statement = prepared(sql);
    return statement ? db_.run(statement, params) : SqlResult{};
}

int SqliteStoreDb::exec(const QString& sql, const std::vector<SqlValue>& params)
{
    query(sql, params);
    return sqlite3_changes(handle_);
}

void SqliteStoreDb::execBatch(const QString& sql, const std::vector<std::vector<SqlValue>>& rows)
{
    if (sqlite3_stmt* statement = prepared(sql))
        for (const std::vector<SqlValue>& row : rows)
            db_.run(statement, row);
}

void SqliteStoreDb::execScript(const QString& sql)
{
    db_.execScript(sql);
}

QString SqliteStoreDb::schemaText(const char* portable) const
{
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
