// The account pages in the real main window: without a stored sign-in the gate "/compte" shows the sign-in form,
// whether the server is reachable or not; an account with an incomplete profile completes it there and reaches "/";
// the settings' account page shows the signed-in account's tiles, and "apropos" the version row and the shortcuts
// above the journal's rows.
#include "tests/app/shell/shell_fixture.h"

#include "core/controllers/account/account_controller.h"
#include "core/services/api/api_providers.h"
#include "core/services/api/token_store.h"
#include "core/session/profile_host.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "tests/support/api_test_server.h"
#include "tests/support/quick_support.h"
#include "tests/support/server_address.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTask>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace sorel;
using sorel::test::Shell;

// The server out of reach (the profile's closed port): a stored sign-in works offline past the gate, and without
// one the gate holds at once, with the sign-in form and no offline notice.
TEST_F(Shell, WithoutAStoredSignInAnUnreachableServerKeepsTheGate)
{
    walkThroughTheSetUp();
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->page() == QStringLiteral("LibraryView"); }, 30000));
    const auto accountState = [&] { return application_->profileHost()->scope()->read(accountControllerProvider())->state(); };
    ASSERT_TRUE(accountState() && accountState()->offline);

    installTokenStores([] { return std::make_shared<SessionTokenStore>(); });
    const auto storedAgain = qScopeGuard([] { test::storeSignInForEveryProfile(); });
    restart();
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/compte"); }, 30000));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("loginField")); }, 15000));
    ASSERT_TRUE(accountState());
    EXPECT_FALSE(accountState()->offline);
    EXPECT_FALSE(accountState()->account);
    EXPECT_EQ(accountState()->message, QString());
}

TEST_F(Shell, TheGateHoldsASignedOutUserAndLetsAnAccountThroughOnceItsProfileIsComplete)
{
    walkThroughTheSetUp();
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->page() == QStringLiteral("LibraryView"); }, 30000));

    // Signed out, then signed in with an incomplete profile, then complete once the profile is saved.
    test::ApiTestServer server;
    enum class Account { none, incomplete, complete } account = Account::none;
    server.route("GET", QStringLiteral("/api/auth/me/"), [&](const test::LoggedRequest&) {
        switch (account) {
        case Account::none:
            return test::ScriptedResponse::json(401, R"({"detail":"Non authentifié."})");
        case Account::incomplete:
            return test::ScriptedResponse::json(200, R"({"id":3,"email":"ana@eglise.cd","display_name":"Ana Kabila","profile_complete":false,"missing_fields":["usage"]})");
        case Account::complete:
            break;
        }
        return test::ScriptedResponse::json(200, R"({"id":3,"email":"ana@eglise.cd","display_name":"Ana Kabila","usage":"church","church_name":"Église de la Gombe","country":"CD","locality":"Kintambo","phone":"+243812345678","profile_complete":true})");
    });
    server.route("GET", QStringLiteral("/api/auth/google/"), [&](const test::LoggedRequest&) {
        return test::ScriptedResponse::json(200, R"({"enabled":false,"client_id":"","scopes":[]})");
    });
    server.route("GET", QStringLiteral("/api/geo/countries/CD/cities/"), [&](const test::LoggedRequest&) {
        return test::ScriptedResponse::json(200, R"([{"id":2314302,"name":"Kinshasa","region":"Kinshasa"}])");
    });
    QByteArray saved;
    server.route("PUT", QStringLiteral("/api/auth/profile/"), [&](const test::LoggedRequest& request) {
        saved = request.body;
        account = Account::complete;
        return test::ScriptedResponse::json(200, R"({"id":3,"email":"ana@eglise.cd","display_name":"Ana Kabila","usage":"church","church_name":"Église de la Gombe","country":"CD","locality":"Kintambo","phone":"+243812345678","profile_complete":true})");
    });
    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    test::await([&]() -> QCoro::Task<void> { co_await settings->setServerAddress(server.origin(), true); }());
    restart();

    // No stored sign-in: the gate with the sign-in form, and Google greyed out.
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/compte"); }, 30000));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("loginField")); }, 15000));
    ASSERT_TRUE(test::processEventsUntil([&] { return !item(QStringLiteral("googleButton"))->isEnabled(); }));
    router()->go(QStringLiteral("/parametres"));
    EXPECT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/compte"); }));
    test::processEventsUntil([] { return false; }, 300);
    shoot("compte-connexion.png");

    // An account whose profile lacks its usage: the completion form, with "Utiliser un autre compte".
    account = Account::incomplete;
    restart();
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/compte"); }, 30000));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("otherAccountButton")); }, 15000));
    EXPECT_TRUE(shown(QStringLiteral("usageHint")));
    EXPECT_FALSE(shown(QStringLiteral("profileSubmitButton")));
    click(QStringLiteral("usage_church"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("profileSubmitButton")); }));
    type(QStringLiteral("profile_church_name"), QStringLiteral("Eglise de la Gombe"));
    type(QStringLiteral("profile_address"), QStringLiteral("12 avenue Lemera"));
    // The pickers' dialog: a country by its dialling code, then the free locality.
    click(QStringLiteral("countryChoice"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("searchDialogField")); }));
    type(QStringLiteral("searchDialogField"), QStringLiteral("243"));
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* list = item(QStringLiteral("searchDialogList"));
        return list && list->property("count").toInt() == 1;
    }));
    shoot("compte-choix-pays.png");
    click(QStringLiteral("searchRow0"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(QStringLiteral("searchDialogField")); }));
    click(QStringLiteral("cityChoice"));
    // The free locality first, then the server's places.
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("searchRow1")); }, 15000));
    shoot("compte-choix-ville.png");
    click(QStringLiteral("searchRow0"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("profile_locality")); }));
    type(QStringLiteral("profile_locality"), QStringLiteral("Kintambo"));
    type(QStringLiteral("profile_phone"), QStringLiteral("0812345678"));
    shoot("compte-profil.png");
    click(QStringLiteral("profileSubmitButton"));
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->page() == QStringLiteral("LibraryView"); }, 15000))
        << item(QStringLiteral("profileGeneralLine"))->property("text").toString().toStdString();
    EXPECT_TRUE(saved.contains(R"("phone":"+243812345678")")) << saved.constData();
    EXPECT_TRUE(saved.contains(R"("locality":"Kintambo")")) << saved.constData();

    // The settings: the account's tiles; "apropos": the version row and the shortcuts.
    router()->go(QStringLiteral("/parametres?page=compte"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("accountTile")); }));
    EXPECT_EQ(item(QStringLiteral("profileTile"))->property("title").toString(),
              QStringLiteral("Église · Église de la Gombe"));
    test::processEventsUntil([] { return false; }, 300);
    shoot("parametres-compte-connecte.png");
    router()->go(QStringLiteral("/parametres?page=apropos"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("shortcutsRow")); }));
    EXPECT_EQ(item(QStringLiteral("appVersionRow"))->property("title").toString(), QStringLiteral("La Sorel 1.7.1"));
    EXPECT_EQ(item(QStringLiteral("appVersionRow"))->property("subtitle").toString(), QStringLiteral("Lire, écouter, méditer"));
    EXPECT_TRUE(shown(QStringLiteral("journalFolderRow")));
    test::processEventsUntil([] { return false; }, 300);
    shoot("parametres-apropos.png");
}
