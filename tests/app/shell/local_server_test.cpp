// The program against the real local server from an empty data folder, as a user's first run goes: the set-up's
// account step registers an account with the code the server printed, the account's own profile opens, the set-up
// ends and the gate lets the user through; with the server stopped, the next start is offline and usable. The
// tokens go to a keyring of the test's own, so the test runs on a session bus of its own.
#include "tests/app/shell/shell_fixture.h"

#include "core/controllers/account/account_controller.h"
#include "core/services/profiles/profile_registry.h"
#include "core/session/profile_host.h"
#include "core/session/profile_session.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "tests/support/secret_service.h"
#include "tests/support/server_process.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTask>
#include <QQuickItem>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

using namespace sorel;
using sorel::test::Shell;

namespace {

// The program starts only in the process on its own bus, once that bus has a keyring: a program that asked first
// would have D-Bus start a locked one.
class ShellOnOwnBus : public Shell {
protected:
    void SetUp() override
    {
        if (!test::onOwnBus())
            return;
        keyringReady_ = test::startSecretService(keyring_.path());
        Shell::SetUp();
    }

    QTemporaryDir keyring_;
    bool keyringReady_ = false;
};

// Scrolls the set-up's page until `target` is in view, as a user would before clicking it.
void reveal(QQuickItem* target)
{
    for (QQuickItem* view = target ? target->parentItem() : nullptr; view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable"))
            continue;
        auto* content = view->property("contentItem").value<QQuickItem*>();
        const double top = target->mapToItem(content, QPointF(0, 0)).y();
        const double bottom = view->property("contentHeight").toDouble() - view->height();
        view->setProperty("contentY", std::clamp(top - view->height() / 3, 0.0, std::max(bottom, 0.0)));
        return;
    }
}

std::optional<AccountState> accountState(app::MainApplication& application)
{
    return application.profileHost()->scope()->read(accountControllerProvider())->state();
}

} // namespace

TEST_F(ShellOnOwnBus, OnTheLocalServerTheSetUpRegistersAnAccountWhoseProfileOpensAndWithoutTheServerTheNextStartIsOffline)
{
    if (test::ranOnOwnBus())
        return;
    if (!keyringReady_)
        GTEST_SKIP() << "no Secret Service can run here (no session bus or no gnome-keyring-daemon)";
    QTemporaryDir serverData;
    test::ServerProcess server(serverData.path());
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    test::await([&]() -> QCoro::Task<void> { co_await settings->setServerAddress(server.origin(), true); }());
    restart();
    ASSERT_EQ(router()->location(), QStringLiteral("/bienvenue"));
    window_->requestActivate();
    ASSERT_TRUE(test::processEventsUntil([&] { return window_->isActive(); }));
    const QString guest = application_->profileHost()->session()->activeKey();

    for (const QString& key : {QStringLiteral("welcome0"), QStringLiteral("discover0"), QStringLiteral("discover1"),
                               QStringLiteral("discover2")}) {
        waitForSetUpPage(key);
        click(QStringLiteral("continueButton"));
    }
    waitForSetUpPage(QStringLiteral("account0"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("registerLink")); }, 15000));

    // The registration form: a church in Kinshasa.
    click(QStringLiteral("registerLink"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("usage_church")); }));
    click(QStringLiteral("usage_church"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("profile_email")); }));
    type(QStringLiteral("profile_church_name"), QStringLiteral("Eglise de la Gombe"));
    type(QStringLiteral("profile_email"), QStringLiteral("ana@eglise.cd"));
    reveal(item(QStringLiteral("profile_address")));
    type(QStringLiteral("profile_address"), QStringLiteral("12 avenue Lemera"));
    reveal(item(QStringLiteral("countryChoice")));
    click(QStringLiteral("countryChoice"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("searchDialogField")); }));
    type(QStringLiteral("searchDialogField"), QStringLiteral("243"));
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* list = item(QStringLiteral("searchDialogList"));
        return list && list->property("count").toInt() == 1;
    }));
    click(QStringLiteral("searchRow0"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(QStringLiteral("searchDialogField")); }));
    reveal(item(QStringLiteral("cityChoice")));
    click(QStringLiteral("cityChoice"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("searchRow0")); }, 15000));
    click(QStringLiteral("searchRow0"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("profile_locality")); }));
    reveal(item(QStringLiteral("profile_locality")));
    type(QStringLiteral("profile_locality"), QStringLiteral("Kintambo"));
    reveal(item(QStringLiteral("profile_phone")));
    type(QStringLiteral("profile_phone"), QStringLiteral("0812345678"));
    shoot("serveur-local-inscription.png");
    reveal(item(QStringLiteral("profileSubmitButton")));
    click(QStringLiteral("profileSubmitButton"));

    // The code step, with the code the server printed as it would have sent it.
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("codeField")); }, 15000))
        << item(QStringLiteral("profileGeneralLine"))->property("text").toString().toStdString();
    const QString code = server.registrationCode(QStringLiteral("ana@eglise.cd"));
    ASSERT_EQ(code.size(), 6) << server.output().toStdString();
    test::processEventsUntil([] { return false; }, 300);
    shoot("serveur-local-code.png");
    type(QStringLiteral("codeField"), code);
    click(QStringLiteral("verifyButton"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("newPasswordField")); }, 15000));
    type(QStringLiteral("newPasswordField"), QStringLiteral("Lemera-2024"));
    type(QStringLiteral("confirmationField"), QStringLiteral("Lemera-2024"));
    click(QStringLiteral("createAccountButton"));

    // The first account of this computer takes the guest profile it signed in from as its own profile.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const std::optional<AccountState> state = accountState(*application_);
        return state && state->account && !state->busy;
    }, 30000)) << server.output().toStdString();
    EXPECT_EQ(accountState(*application_)->account->email, QStringLiteral("ana@eglise.cd"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("signedInCard")); }));
    const ProfileRegistry& registry = application_->profileHost()->registry();
    ASSERT_EQ(registry.accounts().size(), 1u);
    EXPECT_EQ(registry.accounts().front().email, QStringLiteral("ana@eglise.cd"));
    EXPECT_EQ(registry.accounts().front().dir, guest);
    EXPECT_EQ(registry.active(), guest);
    EXPECT_FALSE(registry.guest());
    // The account's first sync restores it meanwhile, and each change the steps make is sent 5 s later: the
    // footer waits while one runs, so a click that came just as a sync started is made again once it ended.
    const auto onwards = [&](const QString& key) {
        const QString page = QStringLiteral("setupPage_") + key;
        for (int attempt = 0; attempt < 5 && !item(page); ++attempt) {
            ASSERT_TRUE(test::processEventsUntil([&] {
                QQuickItem* next = item(QStringLiteral("continueButton"));
                return next && next->isEnabled();
            }, 30000));
            click(QStringLiteral("continueButton"));
            test::processEventsUntil([&] { return item(page) != nullptr; }, 5000);
        }
        waitForSetUpPage(key);
    };
    for (const char* key : {"usage0", "screens0", "contents0", "ready0"}) {
        onwards(QString::fromLatin1(key));
        if (HasFatalFailure())
            return;
    }
    click(QStringLiteral("laterButton"));
    // The gate lets the signed-in account through.
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->page() == QStringLiteral("LibraryView"); }, 15000));
    router()->go(QStringLiteral("/parametres?page=compte"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("accountTile")); }, 15000));
    EXPECT_EQ(item(QStringLiteral("accountTile"))->property("subtitle").toString().section(QLatin1Char(' '), 0, 0),
              QStringLiteral("ana@eglise.cd"));
    test::processEventsUntil([] { return false; }, 300);
    shoot("serveur-local-compte.png");

    // The server stopped: the next start opens the same profile, offline, and lets the user work.
    const QString profile = application_->profileHost()->session()->activeKey();
    server.stop();
    restart();
    EXPECT_EQ(application_->profileHost()->session()->activeKey(), profile);
    ASSERT_TRUE(test::processEventsUntil([&] {
        const std::optional<AccountState> state = accountState(*application_);
        return state && state->offline;
    }, 30000));
    // Where the user left off, not held at the gate; the library opens too.
    EXPECT_EQ(router()->location(), QStringLiteral("/parametres?page=compte"));
    router()->go(QStringLiteral("/"));
    EXPECT_TRUE(test::processEventsUntil([&] { return router()->page() == QStringLiteral("LibraryView"); }));
    EXPECT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("navRail")); }));
    test::processEventsUntil([] { return false; }, 300);
    shoot("serveur-local-hors-ligne.png");
}
