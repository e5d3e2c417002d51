// The one opener of SQLite files that a user chooses (song and Bible modules of other programs).
//
// Such a file is outside input: it is opened read-only, in defensive mode, with its schema untrusted (views and
// triggers cannot call functions with side effects) and without extension loading, as a private connection used
// on the calling thread only. Callers run it on a worker.
#pragma once

#include "core/services/database/sqlite_connection.h"

#include <QString>

namespace sorel {

class UntrustedDatabase {
public:
    // Throws DatabaseOpenError when the file cannot be opened or is no SQLite database.
    explicit UntrustedDatabase(const QString& path);
    ~UntrustedDatabase();
    UntrustedDatabase(const UntrustedDatabase&) = delete;
    UntrustedDatabase& operator=(const UntrustedDatabase&) = delete;

    SqliteDb& db() { return db_; }

private:
    sqlite3* handle_ = nullptr;
    SqliteDb db_;
};

} // namespace sorel
