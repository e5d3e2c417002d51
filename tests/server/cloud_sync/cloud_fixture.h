// One account on the project's API server (in this process, on a port of the system's choice) and the computers
// that sync with it: each with a user database of its own in its own folder, its own token store and API client
// signed in to the account, and a clock of its own for the annotations it writes.
#pragma once

#include "core/services/annotations/annotation_repository.h"
#include "core/services/api/api_client.h"
#include "core/services/api/token_store.h"
#include "core/services/database/app_databases.h"
#include "server/api_server.h"

#include "tests/support/postgres_cluster.h"
#include "tests/support/loopback_timeouts.h"
#include "tests/support/server_process.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace sorel::test {

struct Computer {
    QString folder;
    std::shared_ptr<SqliteConnection> user;
    std::shared_ptr<AnnotationRepository> annotations;
    std::shared_ptr<SessionTokenStore> tokens = std::make_shared<SessionTokenStore>();
    std::shared_ptr<ApiClient> api;
    QDateTime clock;

    QString value(const QString& key) const
    {
        auto reading = annotations->getValue(key);
        reading.waitForFinished();
        return reading.result().value_or(QString());
    }
    int outboxSize() const
    {
        auto counting = user->query(QStringLiteral("SELECT COUNT(*) FROM outbox"));
        counting.waitForFinished();
        return int(std::get<qint64>(counting.result().rows.at(0).at(0)));
    }
};

struct CloudFixture : ::testing::Test {
    QTemporaryDir folder;
    std::unique_ptr<server::ApiServer> server;
    QString printed; // the server's journal lines
    static constexpr const char* password = "mot de passe sûr";

    void SetUp() override { server = startServer(folder.filePath(QStringLiteral("serveur"))); }

    std::unique_ptr<server::ApiServer> startServer(const QString& data)
    {
        server::ServerOptions options;
        options.dataFolder = data;
        options.database = serverDatabaseFor(data);
        options.port = 0;
        auto made = std::make_unique<server::ApiServer>(options);
        QObject::connect(made.get(), &server::ApiServer::logged, [this](const QString& line) { printed += line + u'\n'; });
        EXPECT_TRUE(made->start()) << made->errorText().toStdString();
        return made;
    }

    // A computer of its own folder talking to `origin` (the fixture's server when empty), signed in to nobody.
    std::unique_ptr<Computer> computer(const QString& name, QString origin = {})
    {
        auto made = std::make_unique<Computer>();
        made->folder = folder.filePath(name);
        QDir().mkpath(made->folder);
        auto opening = AppDatabases::openUser(made->folder);
        opening.waitForFinished();
        made->user = opening.result();
        made->clock = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
        Computer* self = made.get();
        made->annotations = std::make_shared<AnnotationRepository>(made->user, [self] {
            self->clock = self->clock.addSecs(1);
            return self->clock;
        });
        made->api = std::make_shared<ApiClient>(origin.isEmpty() ? server->origin() : origin, made->tokens,
                                                test::loopbackTimeouts());
        return made;
    }

    // Creates the account `email` from `computer`, which stays signed in to it.
    void registerAccount(Computer& computer, const QString& email)
    {
        AccountProfile profile;
        profile.usage = AccountUsage::personal;
        profile.firstName = QStringLiteral("Anne");
        profile.lastName = QStringLiteral("Martin");
        profile.country = QStringLiteral("FR");
        await(computer.api->registerStart(email, profile, std::nullopt));
        const QString code = registrationCodeIn(printed, email);
        ASSERT_EQ(code.size(), 6);
        const QString token = await(computer.api->registerVerify(email, code));
        await(computer.api->registerComplete(token, QString::fromUtf8(password), QString::fromUtf8(password)));
    }

    static void signIn(Computer& computer, const QString& email)
    {
        await(computer.api->login(email, QString::fromUtf8(password)));
    }
};

} // namespace sorel::test
