// The program's start on a new data folder: the root laid out at the saved size behind the splash, the set-up
// shown outside the frame with opened documents waiting until it ends, its pages when steps come faster than their
// transitions, a signed-out user held at the account step, the rail's buttons leading to their pages in both usage
// modes afterwards, and the tour asked for at its end.
#include "tests/app/shell/shell_fixture.h"

#include "core/json/json.h"
#include "core/session/profile_host.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "ui/guided_tour.h"
#include "tests/support/api_test_server.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <QDir>
#include <QDirIterator>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace sorel;
using namespace sorel::app;
using namespace std::chrono_literals;
using sorel::test::Shell;

TEST_F(Shell, ANewDataFolderStartsOnTheSetUpThenTheRailLeadsToEveryPageInBothModes)
{
    // A first run opens on the set-up, outside the frame.
    EXPECT_EQ(router()->location(), QStringLiteral("/bienvenue"));
    EXPECT_FALSE(item(QStringLiteral("navRail"))->isVisible());
    walkThroughTheSetUp();
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->page() == QStringLiteral("LibraryView"); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("navRail"))->isVisible(); }));
    EXPECT_TRUE(item(QStringLiteral("windowButtons"))->isVisible());

    // The library's roots of Bibles and songbooks have their buttons once its categories are read.
    const QStringList projection{"/", "/categorie/bibles", "/categorie/cantiques", "/partitions", "/agenda",
                                 "/recherche", "/mediatheque", ""};
    EXPECT_TRUE(test::processEventsUntil([&] { return railLocations() == projection; })) << railLocations().join(u' ').toStdString();
    for (const QString& location : projection) {
        if (location.isEmpty())
            continue;
        router()->go(QStringLiteral("/parametres"));
        ASSERT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/parametres"); }));
        // On a loaded machine a press can land while the rail is still being laid out again: press again then.
        bool arrived = false;
        for (int attempt = 0; attempt < 5 && !arrived; ++attempt) {
            click(QStringLiteral("rail:") + location);
            arrived = test::processEventsUntil([&] { return router()->location() == location; }, 3000);
        }
        EXPECT_TRUE(arrived) << location.toStdString();
        // A category shows the page of its kind (the Bible page for a Bible category), the pages made so far
        // themselves, the others their title.
        if (location == QLatin1String("/categorie/bibles"))
            EXPECT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("bibleView")) != nullptr; }));
        else if (location == QLatin1String("/agenda"))
            EXPECT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("agendaView")) != nullptr; }));
        else if (location == QLatin1String("/mediatheque"))
            EXPECT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("mediaView")) != nullptr; }));
        else if (location == QLatin1String("/recherche"))
            EXPECT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("searchView")) != nullptr; }));
        else if (location == QLatin1String("/partitions"))
            EXPECT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("scoresView")) != nullptr; }));
        else if (!location.startsWith(QLatin1String("/categorie/")))
            EXPECT_EQ(page()->property("title").toString(), router()->title());
    }
    click(QStringLiteral("rail:/parametres"));
    EXPECT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/parametres"); }));
    router()->go(QStringLiteral("/"));
    test::processEventsUntil([] { return false; }, 200);
    shoot("mode-projection.png");

    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    router()->go(QStringLiteral("/mediatheque"));
    test::await([&]() -> QCoro::Task<void> { co_await settings->setMode(AppMode::lecture); }());
    // The media page has no place in reading mode: the frame moves away from it.
    EXPECT_TRUE(test::processEventsUntil([&] { return router()->page() == QStringLiteral("LibraryView"); }));
    EXPECT_EQ(railLocations(),
              (QStringList{"/", "/categorie/bibles", "/categorie/cantiques", "/partitions", "/agenda", "/recherche", ""}));
    EXPECT_EQ(app()->railMenu().size(), 1);
    EXPECT_EQ(item(QStringLiteral("rail:/mediatheque")), nullptr);
    test::processEventsUntil([] { return false; }, 200);
    shoot("mode-lecture.png");

    // "Plus" opens its menu level with itself: the rail's buttons stand in a column below the logo, and a menu
    // placed from the button's place in that column opened a logo's height too high.
    click(QStringLiteral("rail:menu"));
    QObject* menu = item(QStringLiteral("navRail"))->findChild<QObject*>(QStringLiteral("railMenu"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(test::processEventsUntil([&] { return menu->property("opened").toBool(); }));
    const QQuickItem* button = item(QStringLiteral("rail:menu"));
    const auto* frame = menu->property("background").value<QQuickItem*>();
    ASSERT_TRUE(button && frame);
    EXPECT_NEAR(frame->mapToScene(QPointF(0, 0)).y(), button->mapToScene(QPointF(0, button->height())).y() - 44, 2);
    EXPECT_NEAR(frame->mapToScene(QPointF(0, 0)).x(), item(QStringLiteral("navRail"))->mapToScene(QPointF(52, 0)).x(), 2);
}

TEST_F(Shell, OpenedDocumentsWaitWhileTheSetUpIsShownThenAreHandledInOrder)
{
    ASSERT_EQ(router()->location(), QStringLiteral("/bienvenue"));
    QSignalSpy handled(app(), &LaSorelApp::openedFileHandled);
    QSignalSpy snacks(app(), &LaSorelApp::snack);
    const QStringList paths{data_.filePath("un.bas"), data_.filePath("deux.bas"), data_.filePath("trois.bas")};
    for (const QString& path : paths)
        queue_.add(path);
    test::processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(handled.count(), 0);
    EXPECT_EQ(queue_.pending(), paths);

    router()->go(QStringLiteral("/"));
    ASSERT_TRUE(test::processEventsUntil([&] { return handled.count() == 3; }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(handled[i][0].toString(), paths[i]);
        EXPECT_TRUE(snacks[i][0].toString().startsWith(QFileInfo(paths[i]).fileName() + QStringLiteral(" : ")));
    }
    EXPECT_TRUE(queue_.isEmpty());
    EXPECT_TRUE(item(QStringLiteral("snackBar"))->isVisible());
}

TEST_F(Shell, StepsTakenFasterThanTheirTransitionsLeaveOnlyTheLastPage)
{
    waitForSetUpPage(QStringLiteral("welcome0"));
    QObject* wizard = item(QStringLiteral("setupWizard"))->property("model").value<QObject*>();
    ASSERT_TRUE(wizard);
    auto pages = [&] {
        // Pages are dropped later, as the program's event loop would; the test's loop deletes nothing by itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList names;
        for (QQuickItem* page : item(QStringLiteral("setupPages"))->childItems())
            names << page->objectName();
        return names;
    };
    // Two steps at once, then a third as soon as the page they brought has started coming in.
    QMetaObject::invokeMethod(wizard, "next");
    QMetaObject::invokeMethod(wizard, "next");
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("setupPage_discover1")) != nullptr; }));
    QMetaObject::invokeMethod(wizard, "next");
    waitForSetUpPage(QStringLiteral("discover2"));
    EXPECT_TRUE(test::processEventsUntil([&] { return pages() == QStringList{QStringLiteral("setupPage_discover2")}; }))
        << pages().join(u' ').toStdString();
}

TEST(ShellStart, TheRootIsLaidOutAtTheSavedSizeWhileTheSplashShowsThenFollowsTheWindow)
{
    QTemporaryDir data;
    test::writeFile(QDir(data.path()).filePath(QStringLiteral("fenetre.json")),
                    R"({"x":40,"y":30,"w":1100,"h":700,"max":false})");
    test::ClosedPort closedPort;
    test::giveServerAddress(data.path(), closedPort.origin());
    qputenv("LASOREL_DATA", data.path().toUtf8());
    QQmlEngine engine;
    OpenFileQueue queue;
    auto application = std::make_unique<MainApplication>(EngineHost{&engine, {}, nullptr, nullptr}, &queue);
    QQuickWindow* window = application->start();
    ASSERT_TRUE(window);
    std::optional<QSizeF> whileSplash;
    std::optional<QSize> splashWindow;
    QObject::connect(application.get(), &MainApplication::shellChanged, [&] {
        if (application->shell() && !application->isRevealed()) {
            const QQuickItem* root = test::findItem(window->contentItem(), QStringLiteral("applicationLoader"));
            whileSplash = QSizeF(root->width(), root->height());
            splashWindow = window->size();
        }
    });
    ASSERT_TRUE(test::processEventsUntil([&] { return application->isRevealed(); }, 30000));
    EXPECT_EQ(whileSplash, QSizeF(1100, 700));
    EXPECT_EQ(splashWindow, QSize(560, 380));
    const QQuickItem* root = test::findItem(window->contentItem(), QStringLiteral("applicationLoader"));
    // The window grows to its saved size as the window system answers, and the root follows it.
    EXPECT_TRUE(test::processEventsUntil([&] {
        return window->size() == QSize(1100, 700) && QSizeF(root->width(), root->height()) == QSizeF(window->size());
    }));
    EXPECT_EQ(QSizeF(root->width(), root->height()), QSizeF(window->size()));
    delete window;
    application.reset();
    qunsetenv("LASOREL_DATA");
}

TEST_F(Shell, ASignedOutUserIsHeldAtTheAccountStepThenResumesAtTheUsageStepAndTheNextStartOpensTheLibrary)
{
    test::ApiTestServer server;
    bool signedIn = false;
    server.route("GET", QStringLiteral("/api/auth/me/"), [&](const test::LoggedRequest&) {
        return signedIn ? test::ScriptedResponse::json(200, R"({"id":3,"email":"ana@eglise.cd","first_name":"Ana","last_name":"Kabila","usage":"personal","profile_complete":true})")
                        : test::ScriptedResponse::json(401, R"({"detail":"Non authentifié."})");
    });
    // Only refusals here: an accepted sign-in stores its tokens in the system keyring, which the core's tests
    // of the account panel stand in for.
    server.route("POST", QStringLiteral("/api/auth/token/"), [&](const test::LoggedRequest&) {
        return test::ScriptedResponse::json(401, R"({"detail":"Identifiants incorrects."})");
    });
    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    test::await([&]() -> QCoro::Task<void> { co_await settings->setServerAddress(server.origin(), true); }());
    restart();
    ASSERT_EQ(router()->location(), QStringLiteral("/bienvenue"));
    settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    window_->requestActivate();
    ASSERT_TRUE(test::processEventsUntil([&] { return window_->isActive(); }));

    for (const QString& key : {QStringLiteral("welcome0"), QStringLiteral("discover0"), QStringLiteral("discover1"),
                               QStringLiteral("discover2")}) {
        waitForSetUpPage(key);
        click(QStringLiteral("continueButton"));
    }
    waitForSetUpPage(QStringLiteral("account0"));
    // Signed out while the server answers: the sign-in form, no way past the step, no "Passer".
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("loginField")); }));
    EXPECT_FALSE(item(QStringLiteral("continueButton"))->isEnabled());
    EXPECT_FALSE(item(QStringLiteral("skipButton"))->isVisible());
    shoot("setup-account-signin.png");

    type(QStringLiteral("loginField"), QStringLiteral("ana@eglise.cd"));
    type(QStringLiteral("passwordField"), QStringLiteral("mauvais"));
    click(QStringLiteral("signInButton"));
    ASSERT_TRUE(test::processEventsUntil([&] {
        return item(QStringLiteral("accountMessage"))->property("text").toString() == QStringLiteral("Identifiants incorrects.");
    }));
    EXPECT_FALSE(item(QStringLiteral("continueButton"))->isEnabled());

    // Signed in meanwhile (signing in rebuilds the program): the set-up built again goes on at the usage step.
    signedIn = true;
    restart();
    settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    ASSERT_EQ(router()->location(), QStringLiteral("/bienvenue"));
    // The usage page writes the mode and the modules at once; the projection-only chips follow the mode.
    waitForSetUpPage(QStringLiteral("usage0"));
    click(QStringLiteral("mode_lecture"));
    ASSERT_TRUE(test::processEventsUntil([&] { return settings->state().mode == AppMode::lecture; }));
    EXPECT_FALSE(item(QStringLiteral("module_editeur"))->isEnabled());
    click(QStringLiteral("module_agenda"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !settings->state().shows(AppModule::agenda); }));
    click(QStringLiteral("module_agenda"));
    click(QStringLiteral("mode_projection"));
    ASSERT_TRUE(test::processEventsUntil([&] {
        return settings->state().mode == AppMode::projection && settings->state().shows(AppModule::agenda);
    }));
    EXPECT_TRUE(item(QStringLiteral("module_editeur"))->isEnabled());
    click(QStringLiteral("continueButton"));

    // The outputs page: a fresh setup sends the audience to the first secondary display, and the list says so
    // ("Automatique") rather than "Aucun".
    waitForSetUpPage(QStringLiteral("screens0"));
    QQuickItem* audience = item(QStringLiteral("display_audience"));
    auto automatic = [&] { return audience->property("currentText").toString().startsWith(QStringLiteral("Automatique")); };
    ASSERT_TRUE(test::processEventsUntil(automatic)) << audience->property("currentText").toString().toStdString();
    // Confirming it in the opened list stores it.
    click(QStringLiteral("display_audience"));
    ASSERT_TRUE(test::processEventsUntil([&] { return audience->property("popup").value<QObject*>()->property("opened").toBool(); }));
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(test::processEventsUntil(automatic));
    shoot("setup-screens-automatic.png");
    // Read back from the profile's folder: the audience output made for the choice, switched on.
    Json written;
    ASSERT_TRUE(test::processEventsUntil([&] {
        QDirIterator files(data_.path(), {QStringLiteral("ecrans.json")}, QDir::Files, QDirIterator::Subdirectories);
        if (!files.hasNext())
            return false;
        written = json::parse(test::readFile(files.next()));
        const Json* first = written.contains("screens") && !written["screens"].empty() ? &written["screens"][0] : nullptr;
        return first && first->value("displayId", std::string()) == "auto";
    }));
    const Json& first = written["screens"][0];
    EXPECT_EQ(first.value("id", std::string()), "ecran-1");
    EXPECT_EQ(first.value("kind", std::string()), "display");
    EXPECT_TRUE(written.value("audienceEnabled", false)) << written.dump();
    click(QStringLiteral("continueButton"));

    // The contents step: the server does not answer its requests here, so it offers to try again.
    waitForSetUpPage(QStringLiteral("contents0"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("contentsRetry")); }));
    EXPECT_FALSE(item(QStringLiteral("contentsDownload"))->isEnabled());
    click(QStringLiteral("continueButton"));

    waitForSetUpPage(QStringLiteral("ready0"));
    click(QStringLiteral("laterButton"));
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->page() == QStringLiteral("LibraryView"); }));

    // The set-up is done: the next start goes straight to the library (which may open a message by itself).
    restart();
    EXPECT_EQ(router()->page(), QStringLiteral("LibraryView"));
    EXPECT_EQ(item(QStringLiteral("setupWizard")), nullptr);
    EXPECT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("navRail")); }));
}

TEST_F(Shell, TheTourAskedForAtTheEndOfTheSetUpSpotlightsTheShownControlsAndAnswersTheKeys)
{
    window_->requestActivate();
    ASSERT_TRUE(test::processEventsUntil([&] { return window_->isActive(); }));
    walkThroughTheSetUp(QStringLiteral("tourButton"));
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->page() == QStringLiteral("LibraryView"); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("tourOverlay")); }));
    EXPECT_FALSE(app()->tourRequested());
    QObject* tour = item(QStringLiteral("tourOverlay"))->findChild<QObject*>(QStringLiteral("guidedTour"));
    ASSERT_TRUE(tour);
    // Only the steps of controls on screen: the rail's Bible and songbook entries follow the category tree, which
    // the library page reads at once, so every entry may be there.
    const int count = tour->property("count").toInt();
    EXPECT_GE(count, 2);
    EXPECT_LE(count, 13);
    auto position = [&] { return item(QStringLiteral("tourPosition"))->property("text").toString(); };
    EXPECT_EQ(position(), QStringLiteral("1 sur %1").arg(count));
    EXPECT_FALSE(item(QStringLiteral("tourPrevious"))->isVisible());

    // Asking again while it runs starts nothing new.
    app()->actions()->run(QStringLiteral("tour"));
    test::processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(tour->property("index").toInt(), 0);

    // Left does nothing on the first step; Right moves the hole to the next control, grown by 6.
    QTest::keyClick(window_, Qt::Key_Left);
    EXPECT_EQ(tour->property("index").toInt(), 0);
    QTest::keyClick(window_, Qt::Key_Right);
    ASSERT_EQ(tour->property("index").toInt(), 1);
    const QString key = tour->property("step").toMap().value(QStringLiteral("key")).toString();
    const std::optional<QRectF> control = sorel::ui::TourTargets::instance().rectOf(key);
    ASSERT_TRUE(control) << key.toStdString();
    QQuickItem* spotlight = item(QStringLiteral("spotlight"));
    const QRectF target = control->adjusted(-6, -6, 6, 6);
    ASSERT_TRUE(test::processEventsUntil([&] {
        const QRectF hole = spotlight->property("hole").toRectF();
        return std::abs(hole.x() - target.x()) < 0.01 && std::abs(hole.y() - target.y()) < 0.01
            && std::abs(hole.width() - target.width()) < 0.01 && std::abs(hole.height() - target.height()) < 0.01;
    }));
    EXPECT_EQ(position(), QStringLiteral("2 sur %1").arg(count));
    EXPECT_TRUE(item(QStringLiteral("tourPrevious"))->isVisible());
    test::processEventsUntil([] { return false; }, 300);
    shoot("tour-spotlight.png");
    // A tap on the dimmed window, inside the hole too, changes nothing.
    const QPoint inHole = control->center().toPoint();
    const QString before = router()->location();
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, inHole);
    EXPECT_EQ(tour->property("index").toInt(), 1);
    EXPECT_EQ(router()->location(), before);

    QTest::keyClick(window_, Qt::Key_Escape);
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(QStringLiteral("tourOverlay")); }));
    // The spotlight, a picture of the window's size, goes with the tour.
    EXPECT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("spotlight")) == nullptr; }));

    // From the menu: Enter goes through every step and closes after the last.
    app()->actions()->run(QStringLiteral("tour"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("tourOverlay")); }));
    EXPECT_EQ(tour->property("index").toInt(), 0);
    // Counted again: the category tree may have brought rail entries since.
    const int steps = tour->property("count").toInt();
    QStringList keys;
    for (int i = 1; i < steps; ++i) {
        keys.append(tour->property("step").toMap().value(QStringLiteral("key")).toString());
        QTest::keyClick(window_, Qt::Key_Return);
    }
    keys.append(tour->property("step").toMap().value(QStringLiteral("key")).toString());
    // The menus on screen are steps as well as the rail's entries.
    for (const QString& menu : {QStringLiteral("Fenêtre"), QStringLiteral("Aide")})
        ASSERT_TRUE(shown(QStringLiteral("menuButton:") + menu)) << menu.toStdString();
    EXPECT_TRUE(keys.contains(QStringLiteral("menu.fenetre")) && keys.contains(QStringLiteral("menu.aide")))
        << keys.join(u' ').toStdString();
    EXPECT_EQ(keys.contains(QStringLiteral("menu.projection")), shown(QStringLiteral("menuButton:Projection")))
        << keys.join(u' ').toStdString();
    EXPECT_EQ(item(QStringLiteral("tourNext"))->property("text").toString().startsWith(QStringLiteral("Terminer")), true);
    QTest::keyClick(window_, Qt::Key_Return);
    EXPECT_TRUE(test::processEventsUntil([&] { return !shown(QStringLiteral("tourOverlay")); }));
}
