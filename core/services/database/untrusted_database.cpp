#include "core/services/database/untrusted_database.h"

#include <QFile>

#include <sqlite3.h>

namespace sorel {
namespace {

sqlite3* openUntrusted(const QString& path)
{
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle,
        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE, nullptr);
    const auto refuse = [&](int code) {
        const QString engineText = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(code));
        sqlite3_close_v2(handle);
        throw DatabaseOpenError(path, sqliteCause(code), code, engineText);
    };
    if (rc != SQLITE_OK)
        refuse(rc);
    int set = 0;
    if (sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, &set) != SQLITE_OK || set != 1)
        refuse(SQLITE_ERROR);
    if (sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &set) != SQLITE_OK || set != 0)
        refuse(SQLITE_ERROR);
    if (sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, &set) != SQLITE_OK || set != 0)
        refuse(SQLITE_ERROR);
    // Opening is lazy: reading the schema tells a database from any other file.
    if (const int checked = sqlite3_exec(handle, "PRAGMA trusted_schema=OFF; SELECT count(*) FROM sqlite_master",
            nullptr, nullptr, nullptr);
        checked != SQLITE_OK)
        refuse(checked);
    return handle;
}

} // namespace

UntrustedDatabase::UntrustedDatabase(const QString& path)
    : handle_(openUntrusted(path))
    , db_(handle_)
{
}

UntrustedDatabase::~UntrustedDatabase()
{
    sqlite3_close_v2(handle_);
}

} // namespace sorel
