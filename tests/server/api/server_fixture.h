// The API server of the project, in this process on a port of the system's choice with a temporary data folder,
// and the program's own API client talking to it.
#pragma once

#include "core/services/api/api_client.h"
#include "server/api_server.h"

#include "tests/support/postgres_cluster.h"
#include "tests/support/loopback_timeouts.h"
#include "tests/support/server_process.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace sorel::test {

// One signed-in user of the server: its own token store and client.
struct ServerUser {
    std::shared_ptr<SessionTokenStore> tokens = std::make_shared<SessionTokenStore>();
    std::unique_ptr<ApiClient> client;
};

struct ServerFixture : ::testing::Test {
    QTemporaryDir folder;
    std::unique_ptr<server::ApiServer> server;
    QString printed; // the server's journal lines

    void SetUp() override { startServer({}); }

    void startServer(server::ServerOptions options)
    {
        options.dataFolder = folder.path();
        options.database = serverDatabaseFor(folder.path());
        options.port = 0;
        server = std::make_unique<server::ApiServer>(options);
        QObject::connect(server.get(), &server::ApiServer::logged, [this](const QString& line) { printed += line + u'\n'; });
        ASSERT_TRUE(server->start()) << server->errorText().toStdString();
    }

    ServerUser user()
    {
        ServerUser u;
        u.client = std::make_unique<ApiClient>(server->origin(), u.tokens, test::loopbackTimeouts());
        return u;
    }

    static AccountProfile personalProfile()
    {
        AccountProfile profile;
        profile.usage = AccountUsage::personal;
        profile.firstName = QStringLiteral("Anne");
        profile.lastName = QStringLiteral("Martin");
        profile.country = QStringLiteral("FR");
        return profile;
    }

    // Registers `email` through the three steps, reading the code from the server's journal.
    ServerUser registered(const QString& email, const QString& password = QStringLiteral("mot de passe sûr"))
    {
        ServerUser u = user();
        await(u.client->registerStart(email, personalProfile(), std::nullopt));
        const QString code = registrationCodeIn(printed, email);
        EXPECT_EQ(code.size(), 6);
        const QString token = await(u.client->registerVerify(email, code));
        await(u.client->registerComplete(token, password, password));
        return u;
    }

    template <typename T>
    static ApiException failureOf(QCoro::Task<T>&& task)
    {
        try {
            await(std::move(task));
        } catch (const ApiException& error) {
            return error;
        }
        ADD_FAILURE() << "the call did not fail";
        return ApiException(QString());
    }
};

} // namespace sorel::test
