// The two databases every profile works with: the shared content database and the profile's user database.
//
// Opening creates or upgrades each schema on the database's own worker; every later statement goes through
// `SqliteConnection::run`, so the user-interface thread only awaits futures.
#pragma once

#include <QFuture>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace sorel {

class SqliteConnection;

class AppDatabases {
public:
    // Opens "<contentFolder>/content.db" at version 11, then "<userFolder>/user.db" at version 6.
    // The folder name ":memory:" opens both in memory. Fails with the SqliteError of the first that fails.
    static QCoro::Task<AppDatabases> open(QString contentFolder, QString userFolder);
    static QFuture<std::shared_ptr<SqliteConnection>> openUser(const QString& folder);
    static QFuture<std::shared_ptr<SqliteConnection>> openContent(const QString& folder);

    // The same content database with another profile's user database (profile switch).
    AppDatabases withUser(std::shared_ptr<SqliteConnection> user) const { return AppDatabases(content_, std::move(user)); }

    const std::shared_ptr<SqliteConnection>& content() const { return content_; }
    const std::shared_ptr<SqliteConnection>& user() const { return user_; }

    AppDatabases() = default;
    AppDatabases(std::shared_ptr<SqliteConnection> content, std::shared_ptr<SqliteConnection> user)
        : content_(std::move(content))
        , user_(std::move(user))
    {
    }

private:
    std::shared_ptr<SqliteConnection> content_;
    std::shared_ptr<SqliteConnection> user_;
};

} // namespace sorel
