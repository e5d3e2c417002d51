// The account against the project's own server program: a new account registered at the set-up's account step
// with the code the server wrote to its log, the account's own profile opened, the gate holding a signed-out user
// and letting the account through, and a later start with the server stopped that is offline and usable.
#include "tests/app/shell/shell_fixture.h"

#include "core/services/session/profile_host.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/session/shell_providers.h"
#include "tests/support/server_process.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTask>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using sorel::test::Shell;

TEST_F(Shell, AnAccountRegisteredAtTheSetUpPassesTheGateAndAStartWithoutTheServerIsOffline)
{
    QTemporaryDir serverData;
    test::ServerProcess server(serverData.path());
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    test::await([&]() -> QCoro::Task<void> { co_await settings->setServerAddress(server.origin(), false); }());
    restart();
    const QString guestKey = application_->profileHost()->scopeKey();
    for (const QString& key : {QStringLiteral("welcome0"), QStringLiteral("discover0"), QStringLiteral("discover1"),
                               QStringLiteral("discover2")}) {
        waitForSetUpPage(key);
        click(QStringLiteral("continueButton"));
    }
    waitForSetUpPage(QStringLiteral("account0"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("registerLink")); }));

    // Registration: the address and the profile, the code from the server's log, the password.
    click(QStringLiteral("registerLink"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("emailField")); }));
    type(QStringLiteral("emailField"), QStringLiteral("anne@exemple.fr"));
    click(QStringLiteral("usage_personal"));
    type(QStringLiteral("firstNameField"), QStringLiteral("Anne"));
    type(QStringLiteral("lastNameField"), QStringLiteral("Martin"));
    type(QStringLiteral("countryField"), QStringLiteral("FR"));
    click(QStringLiteral("sendCodeButton"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("codeField")); }, 15000))
        << item(QStringLiteral("accountMessage"))->property("text").toString().toStdString();
    shoot("account-code-step.png");
    const QString code = server.registrationCode(QStringLiteral("anne@exemple.fr"));
    ASSERT_EQ(code.size(), 6) << server.output().toStdString();
    type(QStringLiteral("codeField"), code);
    click(QStringLiteral("verifyButton"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("newPasswordField")); }, 15000));
    type(QStringLiteral("newPasswordField"), QStringLiteral("mot de passe sûr"));
    type(QStringLiteral("confirmationField"), QStringLiteral("mot de passe sûr"));
    click(QStringLiteral("createAccountButton"));

    // Signed in, the account's own profile opens and its set-up goes on after the account step.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return application_->profileHost()->scope() && application_->profileHost()->scopeKey() != guestKey && app();
    }, 30000)) << server.output().toStdString();
    const QString accountKey = application_->profileHost()->session()->activeKey();
    EXPECT_NE(application_->profileHost()->registry().guest().value_or(QString()), accountKey);
    waitForSetUpPage(QStringLiteral("usage0"));
    click(QStringLiteral("continueButton"));
    waitForSetUpPage(QStringLiteral("screens0"));
    click(QStringLiteral("continueButton"));
    waitForSetUpPage(QStringLiteral("ready0"));
    click(QStringLiteral("laterButton"));
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/"); }));
    EXPECT_FALSE(router()->accountGate());

    router()->go(QStringLiteral("/parametres?page=compte"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("signedInCard")); }));
    EXPECT_EQ(item(QStringLiteral("accountName"))->property("text").toString(), QStringLiteral("Anne Martin"));
    shoot("account-settings-signed-in.png");

    // Signed out (the guest profile), the gate holds every page; signing in there lets the account through.
    click(QStringLiteral("signOutButton"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("confirmSignOutButton")); }));
    click(QStringLiteral("confirmSignOutButton"));
    ASSERT_TRUE(test::processEventsUntil([&] {
        return application_->profileHost()->scope() && application_->profileHost()->session()->activeKey() != accountKey
               && app() && router()->accountGate();
    }, 30000));
    router()->go(QStringLiteral("/"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("accountGate")); }));
    EXPECT_EQ(router()->location(), QStringLiteral("/compte"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("loginField")); }));
    shoot("account-gate.png");
    type(QStringLiteral("loginField"), QStringLiteral("anne@exemple.fr"));
    type(QStringLiteral("passwordField"), QStringLiteral("mot de passe sûr"));
    click(QStringLiteral("signInButton"));
    ASSERT_TRUE(test::processEventsUntil([&] {
        return application_->profileHost()->scope() && application_->profileHost()->session()->activeKey() == accountKey
               && app() && router()->location() != QStringLiteral("/compte") && !router()->accountGate();
    }, 30000)) << server.output().toStdString();

    // The server stops: the next start is offline, and usable.
    server.stop();
    restart();
    ASSERT_EQ(application_->profileHost()->session()->activeKey(), accountKey);
    router()->go(QStringLiteral("/parametres?page=compte"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("offlineTitle")); }, 30000));
    EXPECT_FALSE(router()->accountGate());
    router()->go(QStringLiteral("/agenda"));
    EXPECT_EQ(router()->location(), QStringLiteral("/agenda"));
    shoot("account-offline.png");
}
