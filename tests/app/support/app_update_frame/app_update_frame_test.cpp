// The real main window with the process's updater (started by the data-folder step) pointed at a scripted server
// that has a newer release: the menu's "Rechercher des mises à jour" checks it, the strip's button and the about
// page's dot appear, the button opens the about page, whose card offers the site to a copy that is not installed.
#include "app/app/app_actions.h"
#include "app/app/la_sorel_app.h"
#include "core/app/router.h"
#include "core/json/json.h"
#include "core/services/support/app_updater.h"
#include "tests/support/api_test_server.h"
#include "tests/support/main_window_test.h"
#include "tests/support/server_address.h"
#include "tests/support/test_support.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

using namespace sorel;

class UpdateInTheFrame : public test::MainWindowTest {
protected:
    bool shown(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
};

TEST_F(UpdateInTheFrame, ANewVersionShowsTheStripButtonWhichOpensTheAboutPageAndItsCard)
{
    AppUpdater* updater = AppUpdater::instance();
    ASSERT_TRUE(updater);
    EXPECT_FALSE(updater->isInstalled());
    test::ApiTestServer server;
    server.route("GET", "/api/releases/latest/", [](const test::LoggedRequest&) {
        return test::ScriptedResponse::json(
            200, R"({"version":"9.0.0","download_url":"https://lasorel.org/telecharger/9.0.0.tar.gz",)"
                 R"("download_sha256":")" + QByteArray(64, 'a') + R"("})");
    });
    router()->go(QStringLiteral("/parametres?page=apparence"));
    EXPECT_FALSE(shown(QStringLiteral("appUpdateButton")));

    // The menu's "Rechercher des mises à jour" is a manual check of the releases: one that fails says so (an
    // automatic one would stay silent), one that succeeds finds the new version.
    const test::ClosedPort unreachable;
    updater->setServerAddress(unreachable.origin());
    app()->actions()->run(QStringLiteral("checkUpdates"));
    ASSERT_TRUE(test::processEventsUntil([&] { return updater->status() == AppUpdateStatus::error; }, 30000))
        << appUpdateStatusName(updater->status()).toStdString();
    EXPECT_EQ(updater->error(), QStringLiteral("Serveur injoignable. Vérifiez la connexion à Internet."));
    updater->setServerAddress(server.origin());
    app()->actions()->run(QStringLiteral("checkUpdates"));
    ASSERT_TRUE(test::processEventsUntil([&] { return updater->status() == AppUpdateStatus::available; }, 30000))
        << appUpdateStatusName(updater->status()).toStdString();
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("appUpdateButton")); }));
    EXPECT_TRUE(shown(QStringLiteral("settingsDot:apropos")));
    EXPECT_FALSE(shown(QStringLiteral("settingsDot:apparence")));
    click(QStringLiteral("appUpdateButton"));
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/parametres?page=apropos"); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("appUpdateFrame")); }));
    EXPECT_FALSE(shown(QStringLiteral("appVersionRow")));
    EXPECT_EQ(item(QStringLiteral("appUpdatePrimary"))->property("text").toString(),
              QStringLiteral("Télécharger depuis le site"));
    EXPECT_TRUE(shown(QStringLiteral("appUpdateDevelopmentNote")));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/releases/latest/")).front().query,
              (QList<QPair<QString, QString>>{{QStringLiteral("platform"), QStringLiteral("linux")}}));
}

} // namespace
