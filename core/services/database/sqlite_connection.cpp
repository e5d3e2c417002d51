#include "core/services/database/sqlite_connection.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <sqlite3.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace sorel {

namespace {

QString lastError(sqlite3* handle)
{
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

// Closes a statement on every path out of a helper.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// Open file connections by absolute path, so each database file has one connection in the process.
struct OpenConnections {
    QMutex mutex;
    std::map<QString, std::weak_ptr<SqliteConnection>> byPath;
};

OpenConnections& openConnections()
{
    static OpenConnections instance;
    return instance;
}

} // namespace

QString sqlValueText(const SqlValue& value)
{
    if (std::holds_alternative<std::monostate>(value))
        return QStringLiteral("NULL");
    if (const auto* i = std::get_if<qint64>(&value))
        return QString::number(*i);
    if (const auto* d = std::get_if<double>(&value))
        return QString::number(*d);
    if (const auto* t = std::get_if<QString>(&value))
        return *t;
    return QString::fromLatin1(std::get<QByteArray>(value).toHex());
}

QString sqliteCause(int code)
{
    switch (code & 0xff) {
    case SQLITE_NOTADB:
        return QStringLiteral("le fichier n'est pas une base de données");
    case SQLITE_CORRUPT:
        return QStringLiteral("le fichier est endommagé");
    case SQLITE_CANTOPEN:
        return QStringLiteral("le fichier ne peut pas être ouvert");
    case SQLITE_READONLY:
        return QStringLiteral("le fichier ne peut pas être modifié");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("l'accès au fichier est refusé");
    case SQLITE_FULL:
        return QStringLiteral("le disque est plein");
    case SQLITE_IOERR:
        return QStringLiteral("erreur de lecture ou d'écriture sur le disque");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("la base est occupée par un autre programme");
    case SQLITE_NOMEM:
        return QStringLiteral("mémoire insuffisante");
    default:
        return QStringLiteral("erreur de la base de données");
    }
}

namespace {
QString openingMessage(const QString& path, const QString& cause, const QString& engineText)
{
    QString message = QStringLiteral("La base de données « %1 » ne peut pas être ouverte : %2")
                          .arg(QDir::toNativeSeparators(path), cause);
    if (!engineText.isEmpty())
        message += QStringLiteral(" (SQLite : %1)").arg(engineText);
    return message + QLatin1Char('.');
}
} // namespace

DatabaseOpenError::DatabaseOpenError(QString path, QString cause, int code, QString engineText)
    : ErrorOf(openingMessage(path, cause, engineText), code, engineText)
    , path_(std::move(path))
    , cause_(std::move(cause))
{
}

DatabaseOpenError DatabaseOpenError::namedAs(const QString& shownPath) const
{
    return DatabaseOpenError(shownPath, cause_, code(), engineText());
}

void SqliteDb::fail(const QString& what)
{
    const QString text = lastError(handle_);
    throw SqliteError(QStringLiteral("Erreur de la base de données (%1) : %2").arg(what, text),
                      sqlite3_extended_errcode(handle_), text);
}

void SqliteDb::execScript(const QString& sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(handle_, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        throw SqliteError(QStringLiteral("Erreur de la base de données : %1").arg(text), rc, text);
    }
}

void SqliteDb::bind(sqlite3_stmt* stmt, const std::vector<SqlValue>& params)
{
    for (int i = 0; i < int(params.size()); ++i) {
        const SqlValue& p = params[size_t(i)];
        int rc = SQLITE_OK;
        if (const auto* n = std::get_if<qint64>(&p))
            rc = sqlite3_bind_int64(stmt, i + 1, *n);
        else if (const auto* d = std::get_if<double>(&p))
            rc = sqlite3_bind_double(stmt, i + 1, *d);
        else if (const auto* t = std::get_if<QString>(&p)) {
            const QByteArray utf8 = t->toUtf8();
            rc = sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else if (const auto* b = std::get_if<QByteArray>(&p))
            rc = sqlite3_bind_blob(stmt, i + 1, b->constData(), int(b->size()), SQLITE_TRANSIENT);
        else
            rc = sqlite3_bind_null(stmt, i + 1);
        if (rc != SQLITE_OK)
            fail(QStringLiteral("paramètre %1").arg(i + 1));
    }
}

void SqliteDb::execBatch(const QString& sql, const std::vector<std::vector<SqlValue>>& rows)
{
    const QByteArray text = sql.toUtf8();
    Statement s;
    if (sqlite3_prepare_v2(handle_, text.constData(), int(text.size()), &s.stmt, nullptr) != SQLITE_OK)
        fail(QStringLiteral("préparation"));
    for (const std::vector<SqlValue>& row : rows) {
        bind(s.stmt, row);
        if (sqlite3_step(s.stmt) != SQLITE_DONE)
            fail(QStringLiteral("exécution"));
        sqlite3_reset(s.stmt);
        sqlite3_clear_bindings(s.stmt);
    }
}

void SqliteDb::resetToEmpty()
{
    sqlite3_db_config(handle_, SQLITE_DBCONFIG_RESET_DATABASE, 1, 0);
    const int rc = sqlite3_exec(handle_, "VACUUM", nullptr, nullptr, nullptr);
    sqlite3_db_config(handle_, SQLITE_DBCONFIG_RESET_DATABASE, 0, 0);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("remise à zéro"));
}

SqlResult SqliteDb::query(const QString& sql, const std::vector<SqlValue>& params)
{
    const QByteArray text = sql.toUtf8();
    Statement s;
    if (sqlite3_prepare_v2(handle_, text.constData(), int(text.size()), &s.stmt, nullptr) != SQLITE_OK)
        fail(QStringLiteral("préparation"));
    if (!s.stmt)
        return {};
    return run(s.stmt, params);
}

SqlResult SqliteDb::run(sqlite3_stmt* prepared, const std::vector<SqlValue>& params)
{
    // Reset after the failure's text was read.
    struct Reset {
        sqlite3_stmt* stmt;
        ~Reset()
        {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    } const s{prepared};
    bind(s.stmt, params);
    SqlResult result;
    const int count = sqlite3_column_count(s.stmt);
    for (int c = 0; c < count; ++c)
        result.columns << QString::fromUtf8(sqlite3_column_name(s.stmt, c));
    for (;;) {
        const int rc = sqlite3_step(s.stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail(QStringLiteral("exécution"));
        std::vector<SqlValue> row;
        row.reserve(size_t(count));
        for (int c = 0; c < count; ++c) {
            switch (sqlite3_column_type(s.stmt, c)) {
            case SQLITE_INTEGER:
                row.emplace_back(qint64(sqlite3_column_int64(s.stmt, c)));
                break;
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(s.stmt, c));
                break;
            case SQLITE_TEXT:
                row.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, c)),
                                                   sqlite3_column_bytes(s.stmt, c)));
                break;
            case SQLITE_BLOB:
                row.emplace_back(QByteArray(static_cast<const char*>(sqlite3_column_blob(s.stmt, c)),
                                            sqlite3_column_bytes(s.stmt, c)));
                break;
            default:
                row.emplace_back(std::monostate{});
            }
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}

int SqliteDb::exec(const QString& sql, const std::vector<SqlValue>& params)
{
    query(sql, params);
    return sqlite3_changes(handle_);
}

int SqliteDb::userVersion()
{
    const SqlResult r = query(QStringLiteral("PRAGMA user_version"));
    return r.rows.empty() ? 0 : int(std::get<qint64>(r.rows[0][0]));
}

// The thread of one connection and its queue. The thread shares this state, so a connection released from one of
// its own jobs can let the thread finish on its own.
struct SqliteConnection::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::thread thread;

    static void loop(const std::shared_ptr<Worker>& self)
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(self->mutex);
                self->wake.wait(lock, [&] { return self->stopping || !self->jobs.empty(); });
                if (self->jobs.empty())
                    return;
                job = std::move(self->jobs.front());
                self->jobs.pop_front();
            }
            job();
        }
    }
};

SqliteConnection::SqliteConnection(QString path)
    : path_(std::move(path))
    , worker_(std::make_shared<Worker>())
{
    worker_->thread = std::thread([state = worker_] { Worker::loop(state); });
}

SqliteConnection::~SqliteConnection()
{
    {
        std::lock_guard lock(worker_->mutex);
        worker_->stopping = true;
        // Closing is the last job, so statements queued before run first.
        worker_->jobs.push_back([handle = handle_] { sqlite3_close_v2(handle); });
    }
    worker_->wake.notify_all();
    if (worker_->thread.get_id() == std::this_thread::get_id())
        worker_->thread.detach();
    else
        worker_->thread.join();
}

void SqliteConnection::post(std::function<void()> job)
{
    {
        std::lock_guard lock(worker_->mutex);
        worker_->jobs.push_back(std::move(job));
    }
    worker_->wake.notify_one();
}

QFuture<std::shared_ptr<SqliteConnection>> SqliteConnection::open(const QString& path, int version, Migration create,
                                                                  Migration upgrade)
{
    const bool memory = path == QLatin1String(":memory:");
    const QString key = memory ? path : QFileInfo(path).absoluteFilePath();
    QMutexLocker lock(&openConnections().mutex);
    if (!memory) {
        auto found = openConnections().byPath.find(key);
        if (found != openConnections().byPath.end())
            if (auto shared = found->second.lock())
                // Queued behind the opening job, so it answers only once the database is open, or fails with it.
                return shared->run([shared](SqliteDb& db) {
                    if (!db.handle())
                        throw SqliteError(QStringLiteral("La base « %1 » n'a pas pu être ouverte.").arg(shared->path()));
                    return shared;
                });
    }
    std::shared_ptr<SqliteConnection> connection(new SqliteConnection(key));
    if (!memory)
        openConnections().byPath[key] = connection;
    SqliteConnection* raw = connection.get();
    // The job holds the connection until it is opened; then only the future's result does.
    return raw->run([raw, key, memory, version, create = std::move(create), upgrade = std::move(upgrade),
                     keepUntilOpened = connection](SqliteDb&) mutable -> std::shared_ptr<SqliteConnection> {
        std::shared_ptr<SqliteConnection> self = std::move(keepUntilOpened);
        if (!memory && !QDir().mkpath(QFileInfo(key).absolutePath()))
            throw DatabaseOpenError(key, QStringLiteral("son dossier ne peut pas être créé"), SQLITE_CANTOPEN, {});
        sqlite3* handle = nullptr;
        const int rc = sqlite3_open_v2(key.toUtf8().constData(), &handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const QString message = handle ? lastError(handle) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close_v2(handle);
            throw DatabaseOpenError(key, sqliteCause(rc), rc, message);
        }
        sqlite3_busy_timeout(handle, 5000);
        SqliteDb db(handle);
        try {
            // A database left by a later release keeps its version: lowering it would make that release
            // run its upgrade steps a second time.
            if (db.userVersion() < version) {
                db.execScript(QStringLiteral("BEGIN EXCLUSIVE"));
                try {
                    // Read again under the lock: another program on the same data folder may have created or
                    // upgraded the schema since the first look.
                    const int stored = db.userVersion();
                    if (stored == 0)
                        create(db, 0, version);
                    else if (stored < version)
                        upgrade(db, stored, version);
                    if (stored < version)
                        db.execScript(QStringLiteral("PRAGMA user_version = %1").arg(version));
                    db.execScript(QStringLiteral("COMMIT"));
                } catch (...) {
                    sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
                    throw;
                }
            }
        } catch (const SqliteError& error) {
            sqlite3_close_v2(handle);
            forget(key);
            const DatabaseOpenError failure(key, sqliteCause(error.code()), error.code(),
                                            error.engineText().isEmpty() ? error.message() : error.engineText());
            qWarning().noquote() << failure.message();
            throw failure;
        } catch (const SorelError& error) {
            sqlite3_close_v2(handle);
            forget(key);
            const DatabaseOpenError failure(key, error.message(), SQLITE_ERROR, {});
            qWarning().noquote() << failure.message();
            throw failure;
        } catch (...) {
            sqlite3_close_v2(handle);
            forget(key);
            throw;
        }
        raw->handle_ = handle;
        return self;
    });
}

void SqliteConnection::forget(const QString& key)
{
    QMutexLocker lock(&openConnections().mutex);
    auto found = openConnections().byPath.find(key);
    if (found != openConnections().byPath.end())
        openConnections().byPath.erase(found);
}

} // namespace sorel
