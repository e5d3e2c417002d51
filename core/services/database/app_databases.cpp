/*
 * Opens the shared content database and a profile's user database, giving `SqliteConnection::open`
 * the wanted schema version with the callbacks that create or upgrade it. `open` awaits the
 * content database before it starts on the user one, so a failure of the first leaves the second
 * unopened.
 */
#include "core/services/database/app_databases.h"

#include "core/services/database/schemas.h"

#include <QCoro/QCoroFuture>
#include <QDir>

namespace sorel {

namespace {

QString fileIn(const QString& folder, const char* name)
{
    // Passed through unchanged: joined to a file name it would become the ordinary path
    // ":memory:/user.db".
    if (folder == QLatin1String(":memory:"))
        return folder;
    return QDir(folder).filePath(QString::fromLatin1(name));
}

} // namespace

QFuture<std::shared_ptr<SqliteConnection>> AppDatabases::openContent(const QString& folder)
{
    return SqliteConnection::open(
        fileIn(folder, "content.db"), schema::contentVersion, [](SqliteDb& db, int, int) { schema::createContent(db); },
        [](SqliteDb& db, int oldVersion, int) { schema::upgradeContent(db, oldVersion); });
}

QFuture<std::shared_ptr<SqliteConnection>> AppDatabases::openUser(const QString& folder)
{
    return SqliteConnection::open(
        fileIn(folder, "user.db"), schema::userVersion, [](SqliteDb& db, int, int) { schema::createUser(db); },
        [](SqliteDb& db, int oldVersion, int) { schema::upgradeUser(db, oldVersion); });
}

QCoro::Task<AppDatabases> AppDatabases::open(QString contentFolder, QString userFolder)
{
    auto content = co_await openContent(contentFolder);
    auto user = co_await openUser(userFolder);
    co_return AppDatabases(std::move(content), std::move(user));
}

} // namespace sorel
