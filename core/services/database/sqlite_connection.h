// One SQLite database served by a worker thread of its own.
//
// Every statement runs on that worker, so the user-interface thread never waits on the disk: `run` hands a job to
// the worker and returns a QFuture. Inside a job, `SqliteDb` gives the raw handle plus small helpers that always
// bind values as parameters. Other services (translations, interface state, repositories) build on `run`.
#pragma once

#include "core/error.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QPromise>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sorel {

// A failing SQLite call, with SQLite's result code and, when SQLite gave one, its own (English) text.
class SqliteError : public ErrorOf<SqliteError> {
public:
    SqliteError(QString message, int code = 1, QString engineText = {})
        : ErrorOf(std::move(message))
        , code_(code)
        , engineText_(std::move(engineText))
    {
    }
    int code() const { return code_; }
    QString engineText() const { return engineText_; }

private:
    int code_;
    QString engineText_;
};

// The cause of a failure in French, from SQLite's result code ("le fichier n'est pas une base de données").
QString sqliteCause(int code);

// A database file that could not be opened or brought to its schema version. The message names the file, gives
// the cause in French and SQLite's own text after it, in parentheses.
class DatabaseOpenError : public ErrorOf<DatabaseOpenError, SqliteError> {
public:
    DatabaseOpenError(QString path, QString cause, int code, QString engineText);
    QString path() const { return path_; }
    QString cause() const { return cause_; }
    // The same failure with the file named as `shownPath` (relative to the data folder, for the splash).
    DatabaseOpenError namedAs(const QString& shownPath) const;

private:
    QString path_;
    QString cause_;
};

// One bound parameter or one result cell: NULL, integer, real, text or blob.
using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

struct SqlResult {
    QStringList columns;
    std::vector<std::vector<SqlValue>> rows;
};

// The handle of an open database, used only on its worker inside a job.
class SqliteDb {
public:
    explicit SqliteDb(sqlite3* handle)
        : handle_(handle)
    {
    }
    sqlite3* handle() const { return handle_; }

    // Runs a batch of statements without parameters (schema statements).
    void execScript(const QString& sql);
    // Runs one statement with bound parameters; returns every row.
    SqlResult query(const QString& sql, const std::vector<SqlValue>& params = {});
    // Runs one statement with bound parameters; returns the number of changed rows.
    int exec(const QString& sql, const std::vector<SqlValue>& params = {});
    // Runs one statement once per row of parameters, prepared once (bulk inserts inside a transaction).
    void execBatch(const QString& sql, const std::vector<std::vector<SqlValue>>& rows);
    // Runs a statement that the caller prepared on this handle and keeps between runs, with bound parameters;
    // returns every row and leaves the statement reset for its next run, also when it fails.
    SqlResult run(sqlite3_stmt* prepared, const std::vector<SqlValue>& params);
    int userVersion();
    // Empties the database, even a damaged one, keeping its file and this connection open.
    void resetToEmpty();

private:
    [[noreturn]] void fail(const QString& what);
    void bind(sqlite3_stmt* stmt, const std::vector<SqlValue>& params);
    sqlite3* handle_;
};

class SqliteConnection {
public:
    // Creation (old version 0) or upgrade (old version below the new one) of a schema, inside the open's transaction.
    using Migration = std::function<void(SqliteDb& db, int oldVersion, int newVersion)>;

    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Opens (creating it when missing) the database at `path`, or a private one for ":memory:", on a new worker.
    // When the stored user version is below `version`, one exclusive transaction runs `create` (version 0) or
    // `upgrade` (a lower version) and stores the new version; on any failure it is rolled back, the connection is
    // closed and the future fails with the error. A higher stored version is left as it is. A file database is
    // shared: opening the same path again gives the connection already open.
    static QFuture<std::shared_ptr<SqliteConnection>> open(const QString& path, int version, Migration create,
                                                           Migration upgrade);

    QString path() const { return path_; }

    // Runs `job` on this database's worker, after the jobs already queued, and gives its result. A failure of
    // the job (SqliteError or any other exception) fails the future with that exception.
    template <typename F>
    auto run(F job) -> QFuture<std::invoke_result_t<F, SqliteDb&>>
    {
        using T = std::invoke_result_t<F, SqliteDb&>;
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        post([this, promise, job = std::move(job)]() mutable {
            try {
                SqliteDb db(handle_);
                if constexpr (std::is_void_v<T>)
                    job(db);
                else
                    promise->addResult(job(db));
            } catch (const QException& error) {
                promise->setException(error);
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    // One statement with bound parameters on the worker: its rows, or the number of rows it changed.
    QFuture<SqlResult> query(const QString& sql, std::vector<SqlValue> params = {})
    {
        return run([sql, params = std::move(params)](SqliteDb& db) { return db.query(sql, params); });
    }
    QFuture<int> exec(const QString& sql, std::vector<SqlValue> params = {})
    {
        return run([sql, params = std::move(params)](SqliteDb& db) { return db.exec(sql, params); });
    }

private:
    struct Worker;
    SqliteConnection(QString path);
    void post(std::function<void()> job);
    static void forget(const QString& key);

    QString path_;
    std::shared_ptr<Worker> worker_;
    sqlite3* handle_ = nullptr;
};

// A value's text form for messages and tests.
QString sqlValueText(const SqlValue& value);

// Runs `work` inside one transaction on `db` (inside a job): committed when it returns, rolled back when it throws.
template <typename F>
auto inTransaction(SqliteDb& db, F work)
{
    db.execScript(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
            work();
            db.execScript(QStringLiteral("COMMIT"));
        } else {
            auto result = work();
            db.execScript(QStringLiteral("COMMIT"));
            return result;
        }
    } catch (...) {
        try {
            db.execScript(QStringLiteral("ROLLBACK"));
        } catch (const SqliteError&) {
            // The first failure is the one to report.
        }
        throw;
    }
}

} // namespace sorel
