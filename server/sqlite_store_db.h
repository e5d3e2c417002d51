// The embedded engine: one SQLite file in WAL mode with full synchronous commits (an answered write survives a
// crash of the server). A write transaction holds the whole database. Each statement is prepared once, as the
// other engine's are: preparing took an eighth of the server's thread under load.
#pragma once

#include "server/store_db.h"

#include "core/services/database/statement_cache.h"

struct sqlite3;

namespace sorel::server {

class SqliteStoreDb : public StoreDb {
public:
    // Opens or creates the database file at `path`; a failure is a `SqliteError`.
    explicit SqliteStoreDb(const QString& path);
    ~SqliteStoreDb() override;
    SqliteStoreDb(const SqliteStoreDb&) = delete;
    SqliteStoreDb& operator=(const SqliteStoreDb&) = delete;

    SqlResult query(const QString& sql, const std::vector<SqlValue>& params = {}) override;
    int exec(const QString& sql, const std::vector<SqlValue>& params = {}) override;
    void execBatch(const QString& sql, const std::vector<std::vector<SqlValue>>& rows) override;
    void execScript(const QString& sql) override;

    QString engineName() const override { return QStringLiteral("SQLite"); }
    QString beginStatement() const override { return QStringLiteral("BEGIN IMMEDIATE;"); }
    QString forUpdate() const override { return {}; }
    QString schemaText(const char* portable) const override;
    int schemaVersion() override;
    void setSchemaVersion(int version) override;
    void lockSchema() override {}

private:
    sqlite3* handle_ = nullptr;
    // The server's statements are its own texts, about a hundred: each is kept once prepared.
    StatementCache statements_{256};
    SqliteDb db_;
};

} // namespace sorel::server
