// The server's state: its database (an embedded SQLite file in the data folder, or a PostgreSQL database that
// several instances share) at the schema's latest version, plus a folder of stored files. Used on the server's
// one thread.
#pragma once

#include "server/store_db.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace sorel::server {

class ServerStore {
public:
    // Opens `database` ("postgresql://…"), or when empty creates or opens "server.sqlite" in `dataFolder`, and
    // brings it to the schema's version; the stored files lie in `filesFolder` ("files" in `dataFolder` when
    // empty). A failure is a `SorelError`.
    explicit ServerStore(const QString& dataFolder, const QString& database = {}, const QString& filesFolder = {});
    ~ServerStore();
    ServerStore(const ServerStore&) = delete;
    ServerStore& operator=(const ServerStore&) = delete;

    StoreDb& db() { return *db_; }
    // Runs `work` inside one transaction, committed when it returns and rolled back when it throws; inside
    // another transaction, as a part of it that stays whole or leaves nothing.
    void transaction(const std::function<void(StoreDb&)>& work);
    // True when the database answers a statement.
    bool answers();
    static bool isPostgresAddress(const QString& database);
    // The path of a stored file, below the files folder; `relative` is made of checked names only.
    QString filePath(const QString& relative) const;
    // Writes a stored file atomically, creating its folder.
    void writeFile(const QString& relative, const QByteArray& bytes) const;
    QByteArray readFile(const QString& relative) const;
    void removeFile(const QString& relative) const;
    // Removes a stored file once the transaction open now commits (at once outside one); a rollback keeps it.
    void removeFileAfterCommit(const QString& relative);
    QString dataFolder() const { return dataFolder_; }
    // True when this opening created the database.
    bool createdNow() const { return createdNow_; }
    // The schema version the database had before this opening (0 when created now).
    int openedAtVersion() const { return openedAtVersion_; }

private:
    QString dataFolder_;
    QString filesFolder_;
    std::unique_ptr<StoreDb> db_;
    int depth_ = 0; // transactions open
    QStringList removals_; // files to remove at the outermost commit
    bool createdNow_ = false;
    int openedAtVersion_ = 0;
};

// The user name of a new account: the e-mail's local part, followed by the first free number ("anne", "anne2"…)
// when another account has it already, since a name signs in one account only.
QString freeUserName(StoreDb& db, const QString& email);

// Typed reading of result cells.
qint64 cellInt(const SqlValue& value, qint64 fallback = 0);
QString cellText(const SqlValue& value);

} // namespace sorel::server
