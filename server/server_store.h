// The server's state: one SQLite database in WAL mode with full synchronous commits (an answered write survives a
// crash of the server), plus a folder of stored files beside it. Used on the server's one thread.
#pragma once

#include "core/services/database/sqlite_connection.h"

#include <QString>

#include <functional>

struct sqlite3;

namespace sorel::server {

class ServerStore {
public:
    // Opens or creates "server.sqlite" and the "files" folder in `dataFolder`; a failure is a `SqliteError`.
    explicit ServerStore(const QString& dataFolder);
    ~ServerStore();
    ServerStore(const ServerStore&) = delete;
    ServerStore& operator=(const ServerStore&) = delete;

    SqliteDb& db() { return db_; }
    // Runs `work` inside one transaction, committed when it returns and rolled back when it throws.
    void transaction(const std::function<void(SqliteDb&)>& work);
    // The path of a stored file, below the files folder; `relative` is made of checked names only.
    QString filePath(const QString& relative) const;
    // Writes a stored file atomically, creating its folder.
    void writeFile(const QString& relative, const QByteArray& bytes) const;
    QByteArray readFile(const QString& relative) const;
    void removeFile(const QString& relative) const;
    QString dataFolder() const { return dataFolder_; }
    // True when this opening created the database.
    bool createdNow() const { return createdNow_; }
    // The schema version the database had before this opening (0 when created now).
    int openedAtVersion() const { return openedAtVersion_; }

private:
    QString dataFolder_;
    sqlite3* handle_ = nullptr;
    bool createdNow_ = false;
    int openedAtVersion_ = 0;
    SqliteDb db_;
};

// The user name of a new account: the e-mail's local part, followed by the first free number ("anne", "anne2"…)
// when another account has it already, since a name signs in one account only.
QString freeUserName(SqliteDb& db, const QString& email);

// Typed reading of result cells.
qint64 cellInt(const SqlValue& value, qint64 fallback = 0);
QString cellText(const SqlValue& value);

} // namespace sorel::server
