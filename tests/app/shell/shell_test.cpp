// The real main window on a new data folder: it starts into the frame, the rail's buttons lead to their pages in
// both usage modes, the library page is kept from "/" to a reading location, opened documents wait while the
// set-up is shown and are handled in order, and quitting writes what waits even when an output never answers.
#include "app/app/la_sorel_app.h"
#include "app/app/main_application.h"
#include "app/app/multi_window.h"
#include "app/services/projection/projector_windows.h"
#include "core/app/open_file_queue.h"
#include "core/controllers/projection_controller.h"
#include "core/controllers/screens_controller.h"
#include "core/services/interface_state/interface_state.h"
#include "core/services/session/profile_host.h"
#include "core/services/session/projection_providers.h"
#include "core/services/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include <QDir>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QQmlComponent>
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

namespace {

// An output window that shows what it is sent and never answers "hide".
QCoro::Task<QVariant> hangingOnHide(QString method)
{
    if (method == QLatin1String("hide"))
        co_await QCoro::sleepFor(1h);
    co_return method == QLatin1String("ping") ? QVariant(7) : QVariant(true);
}

QQuickWindow* outputThatNeverHides(const EngineHost& host)
{
    QQmlComponent component(host.engine);
    component.setData("import QtQuick\nWindow { width: 100; height: 50 }", QUrl());
    auto* window = qobject_cast<QQuickWindow*>(component.create());
    if (!window)
        return nullptr;
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    host.windowController->setMethodHandler([](QString method, QVariant) { return hangingOnHide(std::move(method)); });
    return window;
}

class Shell : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data_.isValid());
        qputenv("LASOREL_DATA", data_.path().toUtf8());
        application_ = new MainApplication(EngineHost{&engine_, {}, nullptr, nullptr}, &queue_);
        window_ = application_->start();
        ASSERT_TRUE(window_);
        ASSERT_TRUE(test::processEventsUntil([&] { return application_->isRevealed(); }, 30000));
        ASSERT_TRUE(app());
    }
    void TearDown() override
    {
        delete window_;
        delete application_;
        qunsetenv("LASOREL_DATA");
    }

    LaSorelApp* app() const { return application_->shell(); }
    Router* router() const { return app()->router(); }
    QQuickItem* item(const QString& name) const { return test::findItem(window_->contentItem(), name); }
    QObject* page() const { return item(QStringLiteral("page"))->property("item").value<QObject*>(); }

    // A press and release in the middle of a visible item, as the user clicks it.
    void click(const QString& name)
    {
        // The rail is laid out again after a navigation: the click waits for the next frame.
        QSignalSpy frames(window_, &QQuickWindow::frameSwapped);
        window_->update();
        ASSERT_TRUE(test::processEventsUntil([&] { return frames.count() > 0; }));
        QQuickItem* target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centre);
    }

    QStringList railLocations() const
    {
        QStringList locations;
        for (const QVariant& entry : app()->railSections())
            locations << entry.toMap().value(QStringLiteral("location")).toString();
        return locations;
    }

    // Every step of the set-up by its buttons, from the welcome to the closing page's "Plus tard". No server
    // answers here, so the account step lets the user go on.
    void walkThroughTheSetUp()
    {
        const QStringList pages{"welcome0", "discover0", "discover1", "discover2", "account0", "usage0", "screens0", "ready0"};
        for (const QString& key : pages) {
            ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("setupPage_") + key) != nullptr; }))
                << key.toStdString();
            test::processEventsUntil([&] { return item(QStringLiteral("setupPage_") + key)->opacity() == 1.0; });
            shoot(qPrintable(QStringLiteral("setup-") + key + QStringLiteral(".png")));
            if (key == QLatin1String("ready0"))
                break;
            QQuickItem* next = item(QStringLiteral("continueButton"));
            ASSERT_TRUE(test::processEventsUntil([&] { return next->isEnabled(); }, 30000)) << key.toStdString();
            click(QStringLiteral("continueButton"));
        }
        click(QStringLiteral("laterButton"));
    }

    void shoot(const char* name)
    {
        const QString folder = qEnvironmentVariable("SOREL_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        window_->grabWindow().save(QDir(folder).filePath(QString::fromUtf8(name)));
    }

    QTemporaryDir data_;
    QQmlEngine engine_;
    OpenFileQueue queue_;
    MainApplication* application_ = nullptr;
    QQuickWindow* window_ = nullptr;
};

} // namespace

TEST_F(Shell, ANewDataFolderStartsOnTheSetUpThenTheRailLeadsToEveryPageInBothModes)
{
    // A first run opens on the set-up, outside the frame.
    EXPECT_EQ(router()->location(), QStringLiteral("/bienvenue"));
    EXPECT_FALSE(item(QStringLiteral("navRail"))->isVisible());
    walkThroughTheSetUp();
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/"); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("navRail"))->isVisible(); }));
    EXPECT_TRUE(item(QStringLiteral("windowButtons"))->isVisible());

    const QStringList projection{"/", "/partitions", "/agenda", "/recherche", "/mediatheque", ""};
    EXPECT_EQ(railLocations(), projection);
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
    EXPECT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/"); }));
    EXPECT_EQ(railLocations(), (QStringList{"/", "/partitions", "/agenda", "/recherche", ""}));
    EXPECT_EQ(app()->railMenu().size(), 1);
    EXPECT_EQ(item(QStringLiteral("rail:/mediatheque")), nullptr);
    test::processEventsUntil([] { return false; }, 200);
    shoot("mode-lecture.png");
}

TEST_F(Shell, TheLibraryPageIsKeptFromTheLibraryToAReadingPosition)
{
    router()->go(QStringLiteral("/"));
    ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr; }));
    QPointer<QObject> library = page();
    router()->go(QStringLiteral("/lecture/a%2Fb?phrase=x"));
    ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr; }));
    EXPECT_EQ(page(), library.data());
    EXPECT_EQ(page()->property("arguments").toMap(), (QVariantMap{{"id", "a/b"}}));
    router()->go(QStringLiteral("/agenda"));
    ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr && page() != library.data(); }));
    EXPECT_EQ(page()->property("title").toString(), QStringLiteral("Agenda"));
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

TEST_F(Shell, QuittingWritesWhatWaitsAndClosesThoughAnOutputNeverAnswers)
{
    MultiWindow::instance().setEntryPoint(outputThatNeverHides);
    MultiWindow::instance().adoptWindow(&engine_, window_);
    ProviderScope* scope = application_->profileHost()->scope();
    auto windows = scope->read(projectorWindowsProvider());
    test::await(windows->show(QStringLiteral("a"), Json{{"bounds", {0, 0, 320, 180}}, {"frame", Json::object()}}));
    // The location the frame remembers is written 400 ms after the move: quitting at once must not lose it.
    router()->go(QStringLiteral("/agenda"));

    window_->close();
    ASSERT_TRUE(test::processEventsUntil([&] { return app()->confirmingClose(); }));
    EXPECT_TRUE(window_->isVisible());
    // A second request while the confirmation shows opens nothing new.
    window_->close();
    EXPECT_TRUE(app()->confirmingClose());
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("confirmQuit")) != nullptr; }));
    QSignalSpy hidden(window_, &QWindow::visibleChanged);
    QElapsedTimer sinceConfirmation;
    sinceConfirmation.start();
    QMetaObject::invokeMethod(item(QStringLiteral("confirmQuit")), "clicked");
    ASSERT_TRUE(test::processEventsUntil([&] { return !window_->isVisible(); }, 10000));
    std::printf("Fenêtre fermée %lld ms après la confirmation\n", static_cast<long long>(sinceConfirmation.elapsed()));
    EXPECT_TRUE(app()->quitting());

    const SqlResult rows = test::await([&]() -> QCoro::Task<SqlResult> {
        co_return co_await application_->profileHost()->session()->databases().user()->query(
            QStringLiteral("SELECT value FROM kv WHERE key = 'etat:interface'"));
    }());
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(json::parse(std::get<QString>(rows.rows[0][0]).toUtf8()).value("location", std::string()), "/agenda");
    MultiWindow::instance().setEntryPoint({});
}

TEST_F(Shell, TheInterfaceLanguageAndTheShortcutsReachTheFrame)
{
    router()->go(QStringLiteral("/agenda"));
    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    test::await([&]() -> QCoro::Task<void> { co_await settings->setLanguage(QStringLiteral("en")); }());
    EXPECT_EQ(app()->language(), QStringLiteral("en"));
    EXPECT_TRUE(test::processEventsUntil([&] {
        return item(QStringLiteral("minimizeButton"))->property("text").toString() == QStringLiteral("Minimize");
    }));
    QQuickItem* settingsButton = item(QStringLiteral("rail:/parametres"));
    ASSERT_TRUE(settingsButton);
    EXPECT_EQ(settingsButton->property("label").toString(), QStringLiteral("Settings"));
    // A language the program has no texts for keeps the French ones.
    test::await([&]() -> QCoro::Task<void> { co_await settings->setLanguage(QStringLiteral("xx")); }());
    EXPECT_TRUE(test::processEventsUntil([&] {
        return item(QStringLiteral("minimizeButton"))->property("text").toString() == QStringLiteral("Réduire");
    }));

    window_->requestActivate();
    ASSERT_TRUE(test::processEventsUntil([&] { return window_->isActive(); }));
    QTest::keyClick(window_, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/recherche"); }));
}

TEST(ShellStart, TheRootIsLaidOutAtTheSavedSizeWhileTheSplashShowsThenFollowsTheWindow)
{
    QTemporaryDir data;
    test::writeFile(QDir(data.path()).filePath(QStringLiteral("fenetre.json")),
                    R"({"x":40,"y":30,"w":1100,"h":700,"max":false})");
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
    EXPECT_EQ(QSizeF(root->width(), root->height()), QSizeF(window->size()));
    delete window;
    application.reset();
    qunsetenv("LASOREL_DATA");
}

TEST_F(Shell, TheMenuBarFollowsTheModeAndItsStageMessageIsTrimmedAndCleared)
{
    router()->go(QStringLiteral("/"));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("navRail"))->isVisible(); }));
    ASSERT_TRUE(item(QStringLiteral("menuButton:Projection")));
    click(QStringLiteral("menuButton:Projection"));
    QQuickItem* start = nullptr;
    ASSERT_TRUE(test::processEventsUntil([&] {
        start = item(QStringLiteral("menuItem:Démarrer la projection"));
        return start && start->isVisible() && start->height() > 0;
    }));
    test::processEventsUntil([] { return false; }, 200);
    shoot("menu-projection.png");
    // Not live: what acts on the screen is disabled, starting is not.
    EXPECT_TRUE(start->isEnabled());
    ASSERT_TRUE(item(QStringLiteral("menuItem:Figer l'écran")));
    EXPECT_FALSE(item(QStringLiteral("menuItem:Figer l'écran"))->isEnabled());

    // The stage message: the dialog's text is trimmed; "Retirer" takes it away.
    QQuickItem* stage = item(QStringLiteral("menuItem:Message pour la scène…"));
    ASSERT_TRUE(stage);
    QMetaObject::invokeMethod(stage, "triggered");
    QQuickItem* field = nullptr;
    ASSERT_TRUE(test::processEventsUntil([&] {
        field = item(QStringLiteral("stageMessageField"));
        return field && field->isVisible();
    }));
    field->setProperty("text", QStringLiteral("  Encore 5 minutes \n"));
    QMetaObject::invokeMethod(item(QStringLiteral("showStageMessage")), "clicked");
    auto projection = application_->profileHost()->scope()->read(projectionControllerProvider());
    EXPECT_EQ(projection->state().stageMessage, QStringLiteral("Encore 5 minutes"));
    app()->actions()->run(QStringLiteral("stageMessage"));
    QQuickItem* remove = nullptr;
    ASSERT_TRUE(test::processEventsUntil([&] {
        remove = item(QStringLiteral("removeStageMessage"));
        return remove && remove->isVisible();
    }));
    QMetaObject::invokeMethod(remove, "clicked");
    EXPECT_EQ(projection->state().stageMessage, std::nullopt);

    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    test::await([&]() -> QCoro::Task<void> { co_await settings->setMode(AppMode::lecture); }());
    EXPECT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("menuButton:Projection")) == nullptr; }));
    EXPECT_TRUE(item(QStringLiteral("menuButton:Outils")));
}

TEST_F(Shell, FrameKeysNeedTheirExactModifiersAndATextFieldKeepsItsOwn)
{
    router()->go(QStringLiteral("/agenda"));
    ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr; }));
    window_->requestActivate();
    ASSERT_TRUE(test::processEventsUntil([&] { return window_->isActive(); }));
    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    auto sidebar = application_->profileHost()->scope()->read(sidebarControllerProvider());
    auto scale = [&] { return settings->state().fontScale; };
    const double start = scale();

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double scale;
    } presses[] = {
        {Qt::Key_Equal, Qt::ControlModifier, start + 0.1},
        {Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier, start + 0.1},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, start + 0.2},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, start + 0.1},
        {Qt::Key_0, Qt::ControlModifier, 1.0},
    };
    for (const auto& press : presses) {
        QTest::keyClick(window_, press.key, press.modifiers);
        EXPECT_TRUE(test::processEventsUntil([&] { return std::abs(scale() - press.scale) < 1e-9; }))
            << QKeySequence(press.key | press.modifiers.toInt()).toString().toStdString() << " " << scale();
    }
    QTest::keyClick(window_, Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(sidebar->isOpen());

    // A text field on the page: the keys it uses stay with it, the others reach the frame.
    QQmlComponent component(&engine_);
    component.setData("import QtQuick.Controls\nTextField { width: 200; text: \"un deux trois\" }", QUrl());
    auto* field = qobject_cast<QQuickItem*>(component.create());
    ASSERT_TRUE(field) << component.errorString().toStdString();
    field->setParentItem(qobject_cast<QQuickItem*>(page()));
    field->forceActiveFocus();
    field->setProperty("cursorPosition", 13);
    ASSERT_TRUE(test::processEventsUntil([&] { return field->hasActiveFocus(); }));
    QTest::keyClick(window_, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(field->property("cursorPosition").toInt(), 8);
    QTest::keyClick(window_, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_TRUE(test::processEventsUntil([&] { return std::abs(scale() - 1.1) < 1e-9; }));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("un deux trois"));
    delete field;
}

TEST_F(Shell, TheScreensMenuEntryOpensTheScreensDialogOnTheProfilesOutputs)
{
    QQuickItem* frame = item(QStringLiteral("appShell"));
    ASSERT_TRUE(frame);
    QObject* dialog = frame->findChild<QObject*>(QStringLiteral("screensDialog"));
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->property("opened").toBool());
    ASSERT_TRUE(AppActions::canRun(QStringLiteral("screens")));
    app()->actions()->run(QStringLiteral("screens"));
    ASSERT_TRUE(test::processEventsUntil([&] { return dialog->property("opened").toBool(); }));
    // The profile's own setup: its first output is the one selected.
    auto screens = application_->profileHost()->scope()->read(screensControllerProvider());
    ASSERT_FALSE(screens->state().setup.screens.empty());
    const auto* model = dialog->property("model").value<QObject*>();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->property("selectedId").toString(), screens->state().setup.screens.front().id);
    QMetaObject::invokeMethod(dialog, "close");
    ASSERT_TRUE(test::processEventsUntil([&] { return !dialog->property("visible").toBool(); }));
}
