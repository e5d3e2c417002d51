// The engine of a deployment: one PostgreSQL database reached through libpq, shared by every instance of the
// server. Statements are prepared once per connection; their `?` parameters become PostgreSQL's numbered ones.
// Rows a transaction must keep as it read them are locked (`SELECT … FOR UPDATE`), since several instances write
// at once.
#pragma once

#include "server/store_db.h"

#include <QHash>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace sorel::server {

class PostgresStoreDb : public StoreDb {
public:
    // Connects to `address` ("postgresql://user@host/db?…", or libpq's "key=value" form); a failure is a
    // `StoreError` with the engine's own text.
    explicit PostgresStoreDb(const QString& address);
    ~PostgresStoreDb() override;
    PostgresStoreDb(const PostgresStoreDb&) = delete;
    PostgresStoreDb& operator=(const PostgresStoreDb&) = delete;

    SqlResult query(const QString& sql, const std::vector<SqlValue>& params = {}) override;
    int exec(const QString& sql, const std::vector<SqlValue>& params = {}) override;
    void execBatch(const QString& sql, const std::vector<std::vector<SqlValue>>& rows) override;
    void execScript(const QString& sql) override;

    QString engineName() const override { return QStringLiteral("PostgreSQL"); }
    QString beginStatement() const override { return QStringLiteral("BEGIN;"); }
    QString forUpdate() const override { return QStringLiteral(" FOR UPDATE"); }
    QString schemaText(const char* portable) const override;
    int schemaVersion() override;
    void setSchemaVersion(int version) override;
    void lockSchema() override;
    void reconnectIfLost() override;

    // `sql` with its `?` parameters numbered as PostgreSQL writes them ("$1", "$2"…), quoted text left alone.
    static QByteArray numberedParameters(const QString& sql);

private:
    // The name of `sql`'s statement on this connection, prepared at its first use.
    QByteArray statementOf(const QString& sql);
    // Runs a prepared statement; the result belongs to the caller.
    PGresult* run(const QString& sql, const std::vector<SqlValue>& params);
    [[noreturn]] void fail(const QString& what, PGresult* result);

    PGconn* connection_ = nullptr;
    QHash<QString, QByteArray> prepared_; // statement text → its name on this connection
};

} // namespace sorel::server
