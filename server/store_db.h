// The server's database as the routes reach it, whatever engine holds it: statements with `?` parameters, always
// bound, never spliced into the text. The statements are written once in the SQL both engines accept (upserts as
// `INSERT … ON CONFLICT … DO UPDATE`, new ids by `RETURNING id`); what the engines spell differently is answered
// here, each difference in one place.
#pragma once

#include "core/services/database/sqlite_connection.h"

#include <QString>

#include <vector>

namespace sorel::server {

// A failing statement of the server's database.
class StoreError : public ErrorOf<StoreError> {
public:
    using ErrorOf::ErrorOf;
};

// A database the server cannot reach (its connection lost, its engine stopped): the request may be sent again.
class StoreUnavailableError : public ErrorOf<StoreUnavailableError, StoreError> {
public:
    using ErrorOf::ErrorOf;
};

class StoreDb {
public:
    virtual ~StoreDb() = default;

    // Runs one statement with bound parameters; returns every row.
    virtual SqlResult query(const QString& sql, const std::vector<SqlValue>& params = {}) = 0;
    // Runs one statement with bound parameters; returns the number of changed rows.
    virtual int exec(const QString& sql, const std::vector<SqlValue>& params = {}) = 0;
    // Runs one statement once per row of parameters (bulk inserts inside a transaction).
    virtual void execBatch(const QString& sql, const std::vector<std::vector<SqlValue>>& rows) = 0;
    // Runs statements without parameters (schema steps, transaction control).
    virtual void execScript(const QString& sql) = 0;

    // "SQLite" or "PostgreSQL", for the journal.
    virtual QString engineName() const = 0;
    // The statement that opens a transaction which may write.
    virtual QString beginStatement() const = 0;
    // Appended to a SELECT inside a transaction whose rows must stay as read until it ends (a version compared,
    // a token spent). Empty where an open write transaction holds the whole database already.
    virtual QString forUpdate() const = 0;
    // A schema step written once, with the column forms the engines spell apart: "{serial}" an id given by the
    // database, "{rowid}" the column of a table's row number where the engine has none of its own.
    virtual QString schemaText(const char* portable) const = 0;
    // The schema version stored in the database (0 when empty), and its update inside the migration transaction.
    virtual int schemaVersion() = 0;
    virtual void setSchemaVersion(int version) = 0;
    // Inside the migration transaction: no other instance migrates the same database at once.
    virtual void lockSchema() = 0;
    // A connection the engine lost is opened again.
    virtual void reconnectIfLost() {}
};

} // namespace sorel::server
