// The project's API server in this process with a temporary data folder, a real content and user database of
// the program in another folder, the program's API client between them, and a trace of the statements that
// write the content database.
#pragma once

#include "core/services/api/api_client.h"
#include "core/services/database/app_databases.h"
#include "core/services/reader/content_repository.h"
#include "server/api_server.h"

#include "tests/support/postgres_cluster.h"
#include "tests/support/loopback_timeouts.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>

namespace sorel::test {

// The statements that change a database, as its worker runs them.
class WriteTrace {
public:
    void attach(SqliteConnection& connection)
    {
        connection.run([this](SqliteDb& db) {
            sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, &WriteTrace::onStatement, this);
        }).waitForFinished();
    }
    QStringList take()
    {
        QMutexLocker lock(&mutex_);
        return std::exchange(writes_, {});
    }

private:
    static int onStatement(unsigned, void* self, void* statement, void*)
    {
        auto* trace = static_cast<WriteTrace*>(self);
        const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))).trimmed();
        for (const char* verb : {"INSERT", "UPDATE", "DELETE", "REPLACE"})
            if (sql.startsWith(QLatin1String(verb), Qt::CaseInsensitive)) {
                QMutexLocker lock(&trace->mutex_);
                trace->writes_ << sql;
            }
        return 0;
    }
    QMutex mutex_;
    QStringList writes_;
};

template <typename T>
T got(QFuture<T> future)
{
    future.waitForFinished();
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

struct LibrarySync : ::testing::Test {
    QTemporaryDir folder;
    std::unique_ptr<server::ApiServer> server;
    QString printed; // the server's journal lines
    AppDatabases databases;
    std::shared_ptr<ApiClient> api;

    void SetUp() override
    {
        server::ServerOptions options;
        options.dataFolder = folder.filePath(QStringLiteral("serveur"));
        options.database = serverDatabaseFor(options.dataFolder);
        options.port = 0;
        server = std::make_unique<server::ApiServer>(options);
        QObject::connect(server.get(), &server::ApiServer::logged, [this](const QString& line) { printed += line + u'\n'; });
        ASSERT_TRUE(server->start()) << server->errorText().toStdString();
        const QString app = folder.filePath(QStringLiteral("programme"));
        QDir().mkpath(app);
        databases = await(AppDatabases::open(app, app));
        api = std::make_shared<ApiClient>(server->origin(), std::make_shared<SessionTokenStore>(),
                                          test::loopbackTimeouts());
    }

    std::shared_ptr<ContentRepository> repository() const { return std::make_shared<ContentRepository>(databases.content()); }

    // The built-in French package, imported as the first start does.
    void importBuiltInPackage() const
    {
        QFile asset(QStringLiteral(":/sorel/content/fr.json"));
        ASSERT_TRUE(asset.open(QIODevice::ReadOnly));
        await(repository()->importBytes(asset.readAll()));
    }

    qint64 count(const QString& sql) const
    {
        const SqlResult rows = got(databases.content()->query(sql));
        return std::get<qint64>(rows.rows.at(0).at(0));
    }
};

} // namespace sorel::test
