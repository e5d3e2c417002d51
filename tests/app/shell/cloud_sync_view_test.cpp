// The account's backup in the real main window: the account page's row with the last sync and its summary and its
// way to the account's web page, and the restore banner with "Réessayer" when the server stops during an account
// restore.
#include "tests/app/shell/shell_fixture.h"

#include "app/controllers/sync/cloud_sync_model.h"
#include "core/app/app_version.h"
#include "core/controllers/sync/cloud_sync_controller.h"
#include "core/session/profile_host.h"
#include "core/session/shell_providers.h"
#include "core/session/sync_providers.h"
#include "core/services/settings/settings_controller.h"
#include "tests/support/api_test_server.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace sorel;
using sorel::test::Shell;

// One scripted server serves the whole test, and two flags its handlers read steer it through
// three phases: an ordinary run that ends well, a restore caught half-way and then cut off, and a
// retry that succeeds. The phases depend on their order, since the restore is told apart from the
// first run by its place in the server's log, and the retry button exists only after the failure.
TEST_F(Shell, TheAccountPageShowsTheLastSyncAndTheBannerOffersARetryAfterAFailedRestore)
{
    walkThroughTheSetUp();
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->page() == QStringLiteral("LibraryView"); }, 30000));

    test::ApiTestServer server;
    // Once the server "stops", every connection is dropped; until then the journal's pull, a run's last exchange,
    // can be held, so the run is caught half-way.
    bool answering = true;
    bool holdPull = false;
    // The flag is read at each request, not when a route is registered, so flipping it later
    // changes the routes already in place. The two /api/auth/ routes don't go through here and
    // keep answering 200 during the "stop".
    const auto json = [&](int status, const QByteArray& body) {
        return answering ? test::ScriptedResponse::json(status, body) : test::ScriptedResponse::dropped();
    };
    server.route("GET", QStringLiteral("/api/auth/me/"), [&](const test::LoggedRequest&) {
        return test::ScriptedResponse::json(200, R"({"id":3,"email":"ana@eglise.cd","display_name":"Ana Kabila","usage":"personal","country":"CD","profile_complete":true})");
    });
    server.route("GET", QStringLiteral("/api/auth/google/"), [&](const test::LoggedRequest&) {
        return test::ScriptedResponse::json(200, R"({"enabled":false,"client_id":"","scopes":[]})");
    });
    // An empty manifest means the account holds nothing yet, so the first run has only things to
    // send; the "0 reçu" checked below rests on it.
    server.route("GET", QStringLiteral("/api/sync/manifest/"), [&](const test::LoggedRequest&) {
        return json(200, R"({"sections":{},"scores":[],"files":[],"songbooks":[]})");
    });
    server.route("POST", QStringLiteral("/api/sync/devices/"), [&](const test::LoggedRequest&) { return json(201, "{}"); });
    server.route("POST", QStringLiteral("/api/sync/push/"), [&](const test::LoggedRequest&) { return json(200, R"({"accepted":1})"); });
    server.route("GET", QStringLiteral("/api/sync/pull/"), [&](const test::LoggedRequest&) {
        // A pull is held only while the server still answers; once it has "stopped", a new pull
        // falls through to json() and is dropped like the rest.
        if (holdPull && answering)
            return test::ScriptedResponse::held();
        return json(200, R"({"entries":[],"cursor":0,"has_more":false})");
    });
    for (const char* section : {"config", "agendas", "modeles", "annonces", "bibles", "listes"})
        server.route("PUT", QStringLiteral("/api/sync/sections/%1/").arg(QLatin1String(section)),
                     [&, section](const test::LoggedRequest&) {
                         // The leading QByteArray makes each + a concatenation; for "config" the
                         // body begins {"name":"config","version":1.
                         return json(200, QByteArray(R"({"name":")") + section + R"(","version":1,"data":{},"device_name":"Poste"})");
                     });
    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    test::await([&]() -> QCoro::Task<void> { co_await settings->setServerAddress(server.origin(), true); }());
    restart();

    // Signed in: the account page's backup row, once the first run after the sign-in ended.
    router()->go(QStringLiteral("/parametres?page=compte"));
    // The item may not exist until the page has loaded, hence the null test. The text streamed
    // after the assertion is built only on failure, and lists the requests received, such as "GET
    // /api/sync/manifest/".
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* tile = item(QStringLiteral("cloudTile"));
        return tile && tile->isVisible()
               && tile->property("subtitle").toString().startsWith(QStringLiteral("Dernière synchronisation : "));
    }, 30000)) << (item(QStringLiteral("cloudTile")) ? item(QStringLiteral("cloudTile"))->property("subtitle").toString().toStdString() : "")
               << " " << [&] {
                      QStringList paths;
                      for (const test::LoggedRequest& request : server.log())
                          paths << QString::fromLatin1(request.method) + u' ' + request.path;
                      return paths.join(u", ").toStdString();
                  }();
    // The leading space leaves the number sent open, while the plural "envoyés" and the zero are
    // fixed.
    EXPECT_TRUE(item(QStringLiteral("cloudTile"))->property("subtitle").toString().contains(QStringLiteral(" envoyés, 0 reçu."))) << "the sections and lists went up";
    EXPECT_FALSE(shown(QStringLiteral("cloudSyncBanner"))) << "an ordinary run shows no banner";
    // "Modifier mon profil" opens the account's page of the web site.
    ASSERT_TRUE(shown(QStringLiteral("editProfileButton")));
    EXPECT_EQ(item(QStringLiteral("editProfileText"))->property("text").toString(), QStringLiteral("Modifier mon profil"));
    QStringList opened;
    // A separate model with a recording callback stands in for the button's click, so the address
    // is captured instead of opened.
    CloudSyncModel(nullptr, [&](const QString& url) { opened << url; }).editProfile();
    EXPECT_EQ(opened, QStringList{siteAddress() + QStringLiteral("/compte")});
    EXPECT_TRUE(opened.front().startsWith(QStringLiteral("https://")));
    // The predicate is never true, so this just runs the event loop for 300 ms before the picture
    // is taken; the result is ignored on purpose.
    test::processEventsUntil([] { return false; }, 300);
    shoot("parametres-compte-sauvegarde.png");

    // An account restore: the manifest comes, the items are compared, the journal's pull is under way, then the
    // server stops.
    holdPull = true;
    // The first run has already logged a pull, so the search for the held one starts from this
    // index.
    const qsizetype before = server.log().size();
    std::shared_ptr<CloudSyncController> sync = application_->profileHost()->scope()->read(cloudSyncControllerProvider());
    sync->synchronize(true);
    // Gives the log order of the restore's first pull, which answerHeld() needs, or 0 while none
    // has arrived.
    const auto heldPull = [&]() -> int {
        for (qsizetype i = before; i < server.log().size(); ++i)
            if (server.log()[i].path == QStringLiteral("/api/sync/pull/"))
                return server.log()[i].order;
        return 0;
    };
    // With its pull held the run can't finish, so the busy state and the banner can be checked
    // without a race.
    ASSERT_TRUE(test::processEventsUntil([&] { return heldPull() != 0 && shown(QStringLiteral("cloudSyncBanner")); }, 30000));
    // The log covers the server's whole life: one manifest request from the first run, at least
    // one more from the restore.
    EXPECT_GE(server.requestsTo(QStringLiteral("/api/sync/manifest/")).size(), 2) << "the restore read the manifest first";
    EXPECT_TRUE(sync->state().busy && sync->state().restoring);
    EXPECT_TRUE(item(QStringLiteral("cloudSyncBannerText"))->property("text").toString().startsWith(
        QStringLiteral("Restauration de votre compte…")));
    EXPECT_FALSE(shown(QStringLiteral("cloudSyncRetry")));
    test::processEventsUntil([] { return false; }, 300);
    shoot("bandeau-restauration-en-cours.png");
    answering = false;
    // The flag goes down before the held pull is dropped, so a request sent in reaction to the
    // drop fails too.
    ASSERT_TRUE(server.answerHeld(heldPull(), test::ScriptedResponse::dropped()));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("cloudSyncRetry")); }, 30000));
    EXPECT_TRUE(item(QStringLiteral("cloudSyncBannerText"))->property("text").toString().startsWith(
        QStringLiteral("Récupération du compte interrompue : ")));
    EXPECT_TRUE(item(QStringLiteral("cloudTile"))->property("subtitle").toString().startsWith(QStringLiteral("Échec : ")));
    test::processEventsUntil([] { return false; }, 300);
    shoot("bandeau-restauration-interrompue.png");

    // "Réessayer" with the server back: the restore goes through and the banner goes.
    answering = true;
    // Both flags must be reset: with the pull still held, the retried run would never end and the
    // wait below would time out.
    holdPull = false;
    click(QStringLiteral("cloudSyncRetry"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(QStringLiteral("cloudSyncBanner")) && !sync->state().busy; }, 30000));
    EXPECT_FALSE(sync->state().erreur);
}
