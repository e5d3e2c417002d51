// The real main window on a new data folder: it starts into the frame, the rail's buttons lead to their pages in
// both usage modes, the library page is kept from "/" to a reading location, opened documents wait while the
// set-up is shown and are handled in order, and quitting writes what waits even when an output never answers.
#include "app/app/la_sorel_app.h"
#include "app/app/main_application.h"
#include "app/app/multi_window.h"
#include "app/services/projection/projector_windows.h"
#include "core/app/open_file_queue.h"
#include "core/controllers/projection_controller.h"
#include "core/services/audio/audio_cache.h"
#include "core/controllers/screens_controller.h"
#include "core/services/interface_state/interface_state.h"
#include "core/services/session/profile_host.h"
#include "core/services/session/profile_providers.h"
#include "core/services/session/projection_providers.h"
#include "core/services/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/support/support_center.h"
#include "ui/guided_tour.h"
#include "tests/support/api_test_server.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include <QDir>
#include <QDirIterator>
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
    // The hour is far longer than the waits of the test that uses this window, so "hide" counts as
    // never answered. The method name is taken by value because it must live in the coroutine's
    // frame while the coroutine is suspended.
    if (method == QLatin1String("hide"))
        co_await QCoro::sleepFor(1h);
    // Other methods answer at once: "ping" with a number, the rest with true, so the window passes
    // for a working output until it is told to hide.
    co_return method == QLatin1String("ping") ? QVariant(7) : QVariant(true);
}

// Entry point given to MultiWindow in place of the real output: it builds a bare window from
// inline QML on the host's engine and installs the handler that hangs on "hide". It returns null
// when the QML does not produce a window.
QQuickWindow* outputThatNeverHides(const EngineHost& host)
{
    QQmlComponent component(host.engine);
    component.setData("import QtQuick\nWindow { width: 100; height: 50 }", QUrl());
    auto* window = qobject_cast<QQuickWindow*>(component.create());
    if (!window)
        return nullptr;
    // Explicit C++ ownership keeps the engine's garbage collector from deleting the window if a
    // script gets hold of it.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    host.windowController->setMethodHandler([](QString method, QVariant) { return hangingOnHide(std::move(method)); });
    return window;
}

// Each test has its own data folder, engine and file queue. The application and its window are raw
// pointers that SetUp and restart() fill and TearDown deletes. The helpers find items by name at
// each call instead of keeping pointers, since navigation and restarts replace the items.
class Shell : public testing::Test {
protected:
    // The environment variable is set before the application is built, so that the program works
    // in the temporary folder. A fatal failure here makes GoogleTest skip the test body but still
    // call TearDown, which copes with pointers that are still null.
    void SetUp() override
    {
        ASSERT_TRUE(data_.isValid());
        qputenv("LASOREL_DATA", data_.path().toUtf8());
        application_ = new MainApplication(EngineHost{&engine_, {}, nullptr, nullptr}, &queue_);
        window_ = application_->start();
        ASSERT_TRUE(window_);
        // start() hands back the window before the shell is ready to use. The helpers need the
        // revealed shell, and the long limit leaves room for a slow machine.
        ASSERT_TRUE(test::processEventsUntil([&] { return application_->isRevealed(); }, 30000));
        ASSERT_TRUE(app());
    }
    // The window goes first because its views read objects of the application. The engine and the
    // queue are members, so they outlive both. The variable is removed so that it does not go on
    // naming a folder that is deleted with the fixture.
    void TearDown() override
    {
        delete window_;
        delete application_;
        qunsetenv("LASOREL_DATA");
    }

    // Ends the program and starts it again on the same data folder.
    void restart()
    {
        // The folder, the engine and the queue stay, so what the first run saved is found by the
        // second. Controllers, scopes and items obtained before this call belong to the old
        // application: a test must read them again afterwards.
        delete window_;
        delete application_;
        application_ = new MainApplication(EngineHost{&engine_, {}, nullptr, nullptr}, &queue_);
        window_ = application_->start();
        ASSERT_TRUE(window_);
        ASSERT_TRUE(test::processEventsUntil([&] { return application_->isRevealed(); }, 30000));
        ASSERT_TRUE(app());
    }

    // Waits until the set-up shows the page of `key` ("account0") fully faded in.
    void waitForSetUpPage(const QString& key)
    {
        const QString name = QStringLiteral("setupPage_") + key;
        // Two waits in this order: the second reads the item's opacity, so the item must exist
        // first. Full opacity marks the end of the fade, after which the page's buttons can be
        // clicked where they stand.
        ASSERT_TRUE(test::processEventsUntil([&] { return item(name) != nullptr; })) << key.toStdString();
        ASSERT_TRUE(test::processEventsUntil([&] { return item(name)->opacity() == 1.0; })) << key.toStdString();
    }

    // Clicks a text field and types into it, as the user does.
    void type(const QString& field, const QString& text)
    {
        click(field);
        // Key events go to the focused item of the window, so the field must hold the active focus
        // before the first character is sent.
        ASSERT_TRUE(test::processEventsUntil([&] { return item(field)->hasActiveFocus(); })) << field.toStdString();
        // Each character is sent as a Latin-1 char, so the text has to stay within Latin-1; a
        // character outside it would become 0.
        for (const QChar c : text)
            QTest::keyClick(window_, c.toLatin1());
    }

    // The first visible item below `root` whose text begins with `text`, popups included.
    static QQuickItem* itemWithText(QQuickItem* root, const QString& text)
    {
        if (!root)
            return nullptr;
        // Depth first, in child order: a match is returned before its own children are looked at,
        // and a whole branch is searched before the next sibling. An item without a "text"
        // property reads as an empty string and so does not match a non-empty prefix.
        for (QQuickItem* child : root->childItems()) {
            if (child->isVisible() && child->property("text").toString().startsWith(text))
                return child;
            if (QQuickItem* found = itemWithText(child, text))
                return found;
        }
        return nullptr;
    }

    bool shown(const QString& name) const
    {
        QQuickItem* found = item(name);
        // A missing item counts as not shown, so this can be polled while a page is being built or
        // after it has gone.
        return found && found->isVisible();
    }

    LaSorelApp* app() const { return application_->shell(); }
    Router* router() const { return app()->router(); }
    QQuickItem* item(const QString& name) const { return test::findItem(window_->contentItem(), name); }
    // The item named "page" must exist. A null result means that its "item" property is empty,
    // which the tests wait out after a navigation.
    QObject* page() const { return item(QStringLiteral("page"))->property("item").value<QObject*>(); }

    // A press and release in the middle of a visible item, as the user clicks it.
    void click(const QString& name)
    {
        // The rail is laid out again after a navigation: the click waits for the next frame.
        QSignalSpy frames(window_, &QQuickWindow::frameSwapped);
        // An idle window may draw no frame by itself, so one is asked for. The spy is made before
        // the request, so the swap cannot be missed.
        window_->update();
        ASSERT_TRUE(test::processEventsUntil([&] { return frames.count() > 0; }));
        QQuickItem* target = item(name);
        // The item is looked up only after the frame, so a button replaced by the new layout is
        // found in its new form. A failure returns from click() alone, not from the calling test.
        ASSERT_TRUE(target) << name.toStdString();
        // The centre is computed in the item's coordinates, then mapped to the scene, which is
        // what the window's mouse events use. An item of 40 by 20 placed at (100, 50) without
        // scaling is pressed at (120, 60).
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centre);
    }

    QStringList railLocations() const
    {
        QStringList locations;
        // An entry without a "location" gives an empty string and is kept, so the expected lists
        // in the tests end with "".
        for (const QVariant& entry : app()->railSections())
            locations << entry.toMap().value(QStringLiteral("location")).toString();
        return locations;
    }

    // Every step of the set-up by its buttons, from the welcome to the closing page's "Plus tard" (or another
    // of its buttons). No server answers here, so the account step lets the user go on.
    void walkThroughTheSetUp(const QString& lastButton = QStringLiteral("laterButton"))
    {
        // The order is that in which the pages come up. "ready0" must stay last: the loop leaves
        // there without pressing "continueButton", and the closing page's own button is pressed
        // instead.
        const QStringList pages{"welcome0", "discover0", "discover1", "discover2", "account0", "usage0", "screens0", "ready0"};
        for (const QString& key : pages) {
            ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("setupPage_") + key) != nullptr; }))
                << key.toStdString();
            // The result is dropped: this wait lets the fade finish for the click and the picture,
            // but a page short of full opacity does not fail the walk here.
            test::processEventsUntil([&] { return item(QStringLiteral("setupPage_") + key)->opacity() == 1.0; });
            shoot(qPrintable(QStringLiteral("setup-") + key + QStringLiteral(".png")));
            if (key == QLatin1String("ready0"))
                break;
            QQuickItem* next = item(QStringLiteral("continueButton"));
            // The button can stay disabled for a while at the account step, until the program has
            // found that no server answers; hence the limit of 30 seconds.
            ASSERT_TRUE(test::processEventsUntil([&] { return next->isEnabled(); }, 30000)) << key.toStdString();
            click(QStringLiteral("continueButton"));
        }
        click(lastButton);
    }

    void shoot(const char* name)
    {
        // Pictures are taken only when SOREL_SHOTS names a folder. Without it the call does
        // nothing, so tests can call it freely and must not count on a file being written.
        const QString folder = qEnvironmentVariable("SOREL_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        window_->grabWindow().save(QDir(folder).filePath(QString::fromUtf8(name)));
    }

    // Declared first, so destroyed last: the folder is removed only after the queue and the engine
    // have gone.
    QTemporaryDir data_;
    QQmlEngine engine_;
    OpenFileQueue queue_;
    MainApplication* application_ = nullptr;
    QQuickWindow* window_ = nullptr;
};

} // namespace

// Walks through the set-up, then visits each rail location in projection mode and repeats the
// check of the rail after a switch to reading mode. The switch is made from the media page, the
// one location that reading mode drops.
TEST_F(Shell, ANewDataFolderStartsOnTheSetUpThenTheRailLeadsToEveryPageInBothModes)
{
    // A first run opens on the set-up, outside the frame.
    EXPECT_EQ(router()->location(), QStringLiteral("/bienvenue"));
    EXPECT_FALSE(item(QStringLiteral("navRail"))->isVisible());
    walkThroughTheSetUp();
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/"); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("navRail"))->isVisible(); }));
    EXPECT_TRUE(item(QStringLiteral("windowButtons"))->isVisible());

    // The library's roots of Bibles and songbooks have their buttons once its categories are read.
    const QStringList projection{"/", "/categorie/bibles", "/categorie/cantiques", "/partitions", "/agenda",
                                 "/recherche", "/mediatheque", ""};
    // The comparison covers order as well as content, and it is polled because the two category
    // entries appear only after the library has been read. The last, empty location has no page to
    // visit and is skipped by the loop.
    EXPECT_TRUE(test::processEventsUntil([&] { return railLocations() == projection; })) << railLocations().join(u' ').toStdString();
    for (const QString& location : projection) {
        if (location.isEmpty())
            continue;
        // Each visit starts from the settings, so that arriving is a real change of location.
        // Without this the first entry, "/", would pass before its button was pressed, since the
        // set-up ends there.
        router()->go(QStringLiteral("/parametres"));
        ASSERT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/parametres"); }));
        // On a loaded machine a press can land while the rail is still being laid out again: press again then.
        bool arrived = false;
        // At most five presses of up to three seconds each. Pressing the same entry twice does no
        // harm, as both presses lead to the same location.
        for (int attempt = 0; attempt < 5 && !arrived; ++attempt) {
            click(QStringLiteral("rail:") + location);
            arrived = test::processEventsUntil([&] { return router()->location() == location; }, 3000);
        }
        EXPECT_TRUE(arrived) << location.toStdString();
        // A category shows the page of its kind (the Bible page for a Bible category), the others their title.
        if (location == QLatin1String("/categorie/bibles"))
            EXPECT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("bibleView")) != nullptr; }));
        else if (location == QLatin1String("/agenda"))
            EXPECT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("agendaView")) != nullptr; }));
        else if (!location.startsWith(QLatin1String("/categorie/")))
            EXPECT_EQ(page()->property("title").toString(), router()->title());
    }
    // The settings have a button named like the others although their location is not among
    // railLocations(). The loop ended on the media page, so this press is a real move too.
    click(QStringLiteral("rail:/parametres"));
    EXPECT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/parametres"); }));
    router()->go(QStringLiteral("/"));
    // A condition that is never true simply lets events run for 200 ms, so that the layout and the
    // animations can settle before the picture.
    test::processEventsUntil([] { return false; }, 200);
    shoot("mode-projection.png");

    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    // The media page is opened first so that the change of mode has to move the frame away; from
    // another page the wait for "/" would prove nothing about it.
    router()->go(QStringLiteral("/mediatheque"));
    // The coroutine reads its captures from the lambda object. That temporary lives until the end
    // of the full expression, and await() returns only once the coroutine is done, so the captures
    // stay valid throughout.
    test::await([&]() -> QCoro::Task<void> { co_await settings->setMode(AppMode::lecture); }());
    // The media page has no place in reading mode: the frame moves away from it.
    EXPECT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/"); }));
    // The eight entries of projection mode become seven: "/mediatheque" is gone and the others
    // keep their order.
    EXPECT_EQ(railLocations(),
              (QStringList{"/", "/categorie/bibles", "/categorie/cantiques", "/partitions", "/agenda", "/recherche", ""}));
    EXPECT_EQ(app()->railMenu().size(), 1);
    // The button is absent from the window, not merely hidden: a hidden one would still be found.
    EXPECT_EQ(item(QStringLiteral("rail:/mediatheque")), nullptr);
    test::processEventsUntil([] { return false; }, 200);
    shoot("mode-lecture.png");
}

// Checks that the route from "/" to a reading location keeps the same page object and only changes
// its arguments, while "/agenda" brings another page.
TEST_F(Shell, TheLibraryPageIsKeptFromTheLibraryToAReadingPosition)
{
    router()->go(QStringLiteral("/"));
    ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr; }));
    // A QPointer turns null when its object is destroyed. A page that was deleted and built again
    // would therefore fail the comparison below, even if it landed at the same address.
    QPointer<QObject> library = page();
    router()->go(QStringLiteral("/lecture/a%2Fb?phrase=x"));
    ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr; }));
    EXPECT_EQ(page(), library.data());
    // The identifier arrives decoded: "a%2Fb" in the location becomes "a/b" and is not split at
    // the slash. The map is compared as a whole, so the query's "phrase" must not show up among
    // the arguments.
    EXPECT_EQ(page()->property("arguments").toMap(), (QVariantMap{{"id", "a/b"}}));
    router()->go(QStringLiteral("/agenda"));
    // The library page may live on after this move, so the test waits for a different object
    // rather than for the old one to go.
    ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr && page() != library.data(); }));
    EXPECT_TRUE(item(QStringLiteral("agendaView")));
}

// Opened files must stay in the queue while the set-up is shown. Leaving the set-up releases them,
// and they come out in the order in which they were added.
TEST_F(Shell, OpenedDocumentsWaitWhileTheSetUpIsShownThenAreHandledInOrder)
{
    ASSERT_EQ(router()->location(), QStringLiteral("/bienvenue"));
    QSignalSpy handled(app(), &LaSorelApp::openedFileHandled);
    QSignalSpy snacks(app(), &LaSorelApp::snack);
    // Only paths are made here; no files are written. Handling each one must still end with a
    // message that begins with the file's name.
    const QStringList paths{data_.filePath("un.bas"), data_.filePath("deux.bas"), data_.filePath("trois.bas")};
    for (const QString& path : paths)
        queue_.add(path);
    // Gives the frame 300 ms in which it could wrongly take a file. Without this pause the count
    // of 0 would be read before events had run.
    test::processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(handled.count(), 0);
    EXPECT_EQ(queue_.pending(), paths);

    router()->go(QStringLiteral("/"));
    ASSERT_TRUE(test::processEventsUntil([&] { return handled.count() == 3; }));
    // Both signals are checked by position, which proves the order. For the first path the message
    // has to begin with "un.bas : ".
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(handled[i][0].toString(), paths[i]);
        EXPECT_TRUE(snacks[i][0].toString().startsWith(QFileInfo(paths[i]).fileName() + QStringLiteral(" : ")));
    }
    EXPECT_TRUE(queue_.isEmpty());
    EXPECT_TRUE(item(QStringLiteral("snackBar"))->isVisible());
}

// Quitting is asked for twice and confirmed once while an output hangs on "hide". The window must
// still close, and the last location must be in the database although its delayed write was not
// yet due.
TEST_F(Shell, QuittingWritesWhatWaitsAndClosesThoughAnOutputNeverAnswers)
{
    // The entry point has to be set before the output is shown, because showing it is what creates
    // the window. It is held by a process-wide instance and is therefore emptied again at the end
    // of the test.
    MultiWindow::instance().setEntryPoint(outputThatNeverHides);
    MultiWindow::instance().adoptWindow(&engine_, window_);
    ProviderScope* scope = application_->profileHost()->scope();
    auto windows = scope->read(projectorWindowsProvider());
    test::await(windows->show(QStringLiteral("a"), Json{{"bounds", {0, 0, 320, 180}}, {"frame", Json::object()}}));
    // The location the frame remembers is written 400 ms after the move: quitting at once must not lose it.
    router()->go(QStringLiteral("/agenda"));

    window_->close();
    // The first request only raises the confirmation; the window has to stay visible until the
    // user has answered.
    ASSERT_TRUE(test::processEventsUntil([&] { return app()->confirmingClose(); }));
    EXPECT_TRUE(window_->isVisible());
    // A second request while the confirmation shows opens nothing new.
    window_->close();
    EXPECT_TRUE(app()->confirmingClose());
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("confirmQuit")) != nullptr; }));
    QSignalSpy hidden(window_, &QWindow::visibleChanged);
    QElapsedTimer sinceConfirmation;
    sinceConfirmation.start();
    // The signal is emitted directly instead of through click(), so the time measured does not
    // include waiting for a frame or for the dialog's animation.
    QMetaObject::invokeMethod(item(QStringLiteral("confirmQuit")), "clicked");
    // Ten seconds against the hour that "hide" takes: the window can go in time only if quitting
    // stops waiting for the output.
    ASSERT_TRUE(test::processEventsUntil([&] { return !window_->isVisible(); }, 10000));
    std::printf("Fenêtre fermée %lld ms après la confirmation\n", static_cast<long long>(sinceConfirmation.elapsed()));
    EXPECT_TRUE(app()->quitting());

    // The database can still be queried because closing the window does not delete application_;
    // TearDown does that later.
    const SqlResult rows = test::await([&]() -> QCoro::Task<SqlResult> {
        co_return co_await application_->profileHost()->session()->databases().user()->query(
            QStringLiteral("SELECT value FROM kv WHERE key = 'etat:interface'"));
    }());
    ASSERT_EQ(rows.rows.size(), 1u);
    // The stored value is JSON text. A missing "location" reads as an empty string, so it shows up
    // as a failed comparison and not as an exception.
    EXPECT_EQ(json::parse(std::get<QString>(rows.rows[0][0]).toUtf8()).value("location", std::string()), "/agenda");
    // Later tests in the same process must not get the window that hangs.
    MultiWindow::instance().setEntryPoint({});
}

// Changes the language through the settings and checks it on a window button and a rail entry,
// then presses a shortcut to see that keys reach the frame as well.
TEST_F(Shell, TheInterfaceLanguageAndTheShortcutsReachTheFrame)
{
    router()->go(QStringLiteral("/agenda"));
    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    test::await([&]() -> QCoro::Task<void> { co_await settings->setLanguage(QStringLiteral("en")); }());
    EXPECT_EQ(app()->language(), QStringLiteral("en"));
    // The visible text is polled, because it follows the setting through bindings and may change
    // after the call has returned.
    EXPECT_TRUE(test::processEventsUntil([&] {
        return item(QStringLiteral("minimizeButton"))->property("text").toString() == QStringLiteral("Minimize");
    }));
    // The entry is found by its location, so its name does not depend on the language; only its
    // label is translated.
    QQuickItem* settingsButton = item(QStringLiteral("rail:/parametres"));
    ASSERT_TRUE(settingsButton);
    EXPECT_EQ(settingsButton->property("label").toString(), QStringLiteral("Settings"));
    // A language the program has no texts for keeps the French ones.
    test::await([&]() -> QCoro::Task<void> { co_await settings->setLanguage(QStringLiteral("xx")); }());
    // English was showing just before, so this passes only if the unknown language brings the
    // French texts back, not if the last texts are simply left in place.
    EXPECT_TRUE(test::processEventsUntil([&] {
        return item(QStringLiteral("minimizeButton"))->property("text").toString() == QStringLiteral("Réduire");
    }));

    window_->requestActivate();
    // Active focus and shortcuts depend on the window being active, and the window system grants
    // that in its own time.
    ASSERT_TRUE(test::processEventsUntil([&] { return window_->isActive(); }));
    QTest::keyClick(window_, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/recherche"); }));
}

TEST_F(Shell, WhileProjectionIsLiveTheArrowKeysStepTheLastReadingToolbarShown)
{
    router()->go(QStringLiteral("/"));
    QQuickItem* frame = item(QStringLiteral("appShell"));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("navRail"))->isVisible(); }));
    // A reading toolbar's stand-in, registered as every toolbar is when it is built.
    QQmlComponent component(qmlEngine(frame));
    // The first callback steps back and lowers the counter, the second steps forward and raises
    // it. Registering on completion makes this the last toolbar registered.
    component.setData("import QtQuick\nimport LaSorel.Ui\nItem { property int steps: 0\n"
                      "Component.onCompleted: ProjectionSteps.registerToolbar(this, () => steps--, () => steps++) }",
        QUrl());
    std::unique_ptr<QObject> made(component.create(qmlContext(frame)));
    auto* toolbar = qobject_cast<QQuickItem*>(made.get());
    ASSERT_TRUE(toolbar) << component.errorString().toStdString();
    // This sets only the visual parent. The object still belongs to the unique_ptr and is
    // destroyed when the test body ends, before TearDown deletes the window.
    toolbar->setParentItem(frame);
    const auto steps = [&] { return toolbar->property("steps").toInt(); };

    window_->requestActivate();
    ASSERT_TRUE(test::processEventsUntil([&] { return window_->isActive(); }));
    // With the focus on the frame itself, no text field or button can use up the keys first.
    frame->forceActiveFocus();
    QTest::keyClick(window_, Qt::Key_Down);
    // The key has been delivered by the time keyClick returns, so the counter can be read without
    // waiting.
    EXPECT_EQ(steps(), 0) << "not live";

    auto projection = application_->profileHost()->scope()->read(projectionControllerProvider());
    projection->start();
    ASSERT_TRUE(test::processEventsUntil([&] { return projection->state().live; }));
    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int steps;
    };
    // The numbers are running totals, so the order of the rows matters: Down takes 0 to 1, Space 1
    // to 2 and Up 2 to 1; Shift+Down and Alt+Down then leave it at 1.
    const Press presses[] = {{Qt::Key_Down, Qt::NoModifier, 1}, {Qt::Key_Space, Qt::NoModifier, 2},
        {Qt::Key_Up, Qt::NoModifier, 1}, {Qt::Key_Down, Qt::ShiftModifier, 1}, {Qt::Key_Down, Qt::AltModifier, 1}};
    for (const Press& p : presses) {
        QTest::keyClick(window_, p.key, p.modifiers);
        EXPECT_EQ(steps(), p.steps) << QKeySequence(p.key | p.modifiers).toString().toStdString();
    }
    projection->stop();
}

// This test does without the fixture because the saved geometry must be in the folder before the
// application starts, and because sizes have to be caught while the splash is still showing.
TEST(ShellStart, TheRootIsLaidOutAtTheSavedSizeWhileTheSplashShowsThenFollowsTheWindow)
{
    QTemporaryDir data;
    // The saved window is 1100 by 700 and not maximized; these are the numbers expected of the
    // root below.
    test::writeFile(QDir(data.path()).filePath(QStringLiteral("fenetre.json")),
                    R"({"x":40,"y":30,"w":1100,"h":700,"max":false})");
    qputenv("LASOREL_DATA", data.path().toUtf8());
    QQmlEngine engine;
    OpenFileQueue queue;
    auto application = std::make_unique<MainApplication>(EngineHost{&engine, {}, nullptr, nullptr}, &queue);
    QQuickWindow* window = application->start();
    ASSERT_TRUE(window);
    // Both values stay empty if the shell never appears before the reveal. An empty optional
    // differs from a size, so the comparisons below would then fail.
    std::optional<QSizeF> whileSplash;
    std::optional<QSize> splashWindow;
    // The sizes are taken inside the signal because the state is brief: the shell exists but is
    // not yet revealed. Reading them after the wait would give the final sizes.
    QObject::connect(application.get(), &MainApplication::shellChanged, [&] {
        if (application->shell() && !application->isRevealed()) {
            const QQuickItem* root = test::findItem(window->contentItem(), QStringLiteral("applicationLoader"));
            whileSplash = QSizeF(root->width(), root->height());
            splashWindow = window->size();
        }
    });
    ASSERT_TRUE(test::processEventsUntil([&] { return application->isRevealed(); }, 30000));
    // During the splash the root already has the saved 1100 by 700 while the window around it
    // measures only 560 by 380, so the two sizes must not be tied together before the reveal.
    EXPECT_EQ(whileSplash, QSizeF(1100, 700));
    EXPECT_EQ(splashWindow, QSize(560, 380));
    const QQuickItem* root = test::findItem(window->contentItem(), QStringLiteral("applicationLoader"));
    // The window grows to its saved size as the window system answers, and the root follows it.
    EXPECT_TRUE(test::processEventsUntil([&] {
        // Both conditions are tested in the same poll, since the window may reach its size one
        // step before the root does.
        return window->size() == QSize(1100, 700) && QSizeF(root->width(), root->height()) == QSizeF(window->size());
    }));
    EXPECT_EQ(QSizeF(root->width(), root->height()), QSizeF(window->size()));
    // Same order as in the fixture: the window, then the application it reads, then the variable.
    delete window;
    application.reset();
    qunsetenv("LASOREL_DATA");
}

// Opens the Projection menu while nothing is live, passes a stage message through its dialog, and
// checks that the menu goes away in reading mode.
TEST_F(Shell, TheMenuBarFollowsTheModeAndItsStageMessageIsTrimmedAndCleared)
{
    router()->go(QStringLiteral("/"));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("navRail"))->isVisible(); }));
    ASSERT_TRUE(item(QStringLiteral("menuButton:Projection")));
    click(QStringLiteral("menuButton:Projection"));
    QQuickItem* start = nullptr;
    // An entry can exist and still have no height while the menu is being laid out, so its height
    // is part of the condition.
    ASSERT_TRUE(test::processEventsUntil([&] {
        start = item(QStringLiteral("menuItem:Démarrer la projection"));
        return start && start->isVisible() && start->height() > 0;
    }));
    test::processEventsUntil([] { return false; }, 200);
    shoot("menu-projection.png");
    // Not live: what acts on the screen is disabled, starting is not.
    EXPECT_TRUE(start->isEnabled());
    ASSERT_TRUE(item(QStringLiteral("menuItem:Figer l'écran")));
    // The entry is found though it cannot be used: actions that do not apply are disabled, not
    // removed.
    EXPECT_FALSE(item(QStringLiteral("menuItem:Figer l'écran"))->isEnabled());

    // The stage message: the dialog's text is trimmed; "Retirer" takes it away.
    QQuickItem* stage = item(QStringLiteral("menuItem:Message pour la scène…"));
    ASSERT_TRUE(stage);
    // Emitting the signal runs the entry's handler without depending on where the open menu has
    // placed it.
    QMetaObject::invokeMethod(stage, "triggered");
    QQuickItem* field = nullptr;
    ASSERT_TRUE(test::processEventsUntil([&] {
        field = item(QStringLiteral("stageMessageField"));
        return field && field->isVisible();
    }));
    // Two leading spaces, a trailing space and a line break surround the text; "Encore 5 minutes"
    // is what must remain, with its inner spaces kept.
    field->setProperty("text", QStringLiteral("  Encore 5 minutes \n"));
    QMetaObject::invokeMethod(item(QStringLiteral("showStageMessage")), "clicked");
    auto projection = application_->profileHost()->scope()->read(projectionControllerProvider());
    // Read straight after the click, so the handler must set the message before it returns.
    EXPECT_EQ(projection->state().stageMessage, QStringLiteral("Encore 5 minutes"));
    // The dialog is opened a second time through the action's name, a way in that does not need
    // the menu.
    app()->actions()->run(QStringLiteral("stageMessage"));
    QQuickItem* remove = nullptr;
    ASSERT_TRUE(test::processEventsUntil([&] {
        remove = item(QStringLiteral("removeStageMessage"));
        return remove && remove->isVisible();
    }));
    QMetaObject::invokeMethod(remove, "clicked");
    // Removing the message leaves no value at all, which the state keeps apart from an empty text.
    EXPECT_EQ(projection->state().stageMessage, std::nullopt);

    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    test::await([&]() -> QCoro::Task<void> { co_await settings->setMode(AppMode::lecture); }());
    // The whole menu button disappears with the mode, whereas "Outils" below remains.
    EXPECT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("menuButton:Projection")) == nullptr; }));
    EXPECT_TRUE(item(QStringLiteral("menuButton:Outils")));
}

// Sends the frame's keys first to the bare page, then with a text field focused, and checks that
// the field keeps the keys it uses while the frame still gets the others.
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

    // Each scale is the one expected after that press, so the order matters. From a start of 1.0
    // the values run 1.1, 1.1, 1.2, 1.1, 1.0: Ctrl+Shift+Equal changes nothing, the keypad keys
    // work with Ctrl, and Ctrl+0 goes back to 1.0 whatever the start was.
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
        // Steps of 0.1 are not exact in binary, so the scales are compared with a tolerance.
        EXPECT_TRUE(test::processEventsUntil([&] { return std::abs(scale() - press.scale) < 1e-9; }))
            << QKeySequence(press.key | press.modifiers.toInt()).toString().toStdString() << " " << scale();
    }
    QTest::keyClick(window_, Qt::Key_B, Qt::ControlModifier);
    // The sidebar must already read as closed when keyClick returns; there is no wait here.
    EXPECT_FALSE(sidebar->isOpen());

    // A text field on the page: the keys it uses stay with it, the others reach the frame.
    QQmlComponent component(&engine_);
    component.setData("import QtQuick.Controls\nTextField { width: 200; text: \"un deux trois\" }", QUrl());
    auto* field = qobject_cast<QQuickItem*>(component.create());
    ASSERT_TRUE(field) << component.errorString().toStdString();
    field->setParentItem(qobject_cast<QQuickItem*>(page()));
    field->forceActiveFocus();
    // The text has 13 characters, so the cursor stands at its end. "trois" begins at index 8,
    // after "un " (3) and "deux " (5), which is where Ctrl+Left has to take it.
    field->setProperty("cursorPosition", 13);
    ASSERT_TRUE(test::processEventsUntil([&] { return field->hasActiveFocus(); }));
    QTest::keyClick(window_, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(field->property("cursorPosition").toInt(), 8);
    QTest::keyClick(window_, Qt::Key_Equal, Qt::ControlModifier);
    // The last press of the table set the scale to 1.0, so one more step gives 1.1. The text
    // checked next shows that no "=" was typed into the field.
    EXPECT_TRUE(test::processEventsUntil([&] { return std::abs(scale() - 1.1) < 1e-9; }));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("un deux trois"));
    // Only the visual parent was set, so the page does not own the field and the test deletes it.
    delete field;
}

// Takes one profile through three runs: signed out, where the account step holds the user; signed
// in, where the set-up resumes at the usage step and is completed; and a last one, which opens the
// library.
TEST_F(Shell, ASignedOutUserIsHeldAtTheAccountStepThenResumesAtTheUsageStepAndTheNextStartOpensTheLibrary)
{
    test::ApiTestServer server;
    bool signedIn = false;
    // The route reads the flag at each request, so setting signedIn later changes the answer from
    // 401 to 200 without a new route.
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
    // The address is saved first and the program restarted after it, so that the next run starts
    // out with this server. The set-up was not finished, so it opens again.
    test::await([&]() -> QCoro::Task<void> { co_await settings->setServerAddress(server.origin(), true); }());
    restart();
    ASSERT_EQ(router()->location(), QStringLiteral("/bienvenue"));
    // The earlier controller went away with the old application, so it is read again from the new
    // scope.
    settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    window_->requestActivate();
    ASSERT_TRUE(test::processEventsUntil([&] { return window_->isActive(); }));

    // The pages are walked by hand here: walkThroughTheSetUp() would wait at the account step for
    // a button that stays disabled while the server answers.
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
    // The message shown is the "detail" text of the server's 401 answer, word for word.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return item(QStringLiteral("accountMessage"))->property("text").toString() == QStringLiteral("Identifiants incorrects.");
    }));
    EXPECT_FALSE(item(QStringLiteral("continueButton"))->isEnabled());

    // Signed in meanwhile (signing in rebuilds the program): the set-up built again goes on at the usage step.
    signedIn = true;
    // The new run asks the server again and now gets the account, which is why the account step is
    // passed.
    restart();
    settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    ASSERT_EQ(router()->location(), QStringLiteral("/bienvenue"));
    // The usage page writes the mode and the modules at once; the projection-only chips follow the mode.
    waitForSetUpPage(QStringLiteral("usage0"));
    click(QStringLiteral("mode_lecture"));
    ASSERT_TRUE(test::processEventsUntil([&] { return settings->state().mode == AppMode::lecture; }));
    EXPECT_FALSE(item(QStringLiteral("module_editeur"))->isEnabled());
    // A click on a module toggles it. The first one hides the agenda, and the wait makes sure that
    // this is in the settings before the second click.
    click(QStringLiteral("module_agenda"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !settings->state().shows(AppModule::agenda); }));
    click(QStringLiteral("module_agenda"));
    click(QStringLiteral("mode_projection"));
    // The click that brings the agenda back has no wait of its own; this condition covers both it
    // and the change of mode.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return settings->state().mode == AppMode::projection && settings->state().shows(AppModule::agenda);
    }));
    EXPECT_TRUE(item(QStringLiteral("module_editeur"))->isEnabled());
    click(QStringLiteral("continueButton"));

    // The outputs page: "Automatique" for the audience, picked from the list by keyboard.
    waitForSetUpPage(QStringLiteral("screens0"));
    QQuickItem* audience = item(QStringLiteral("display_audience"));
    click(QStringLiteral("display_audience"));
    // The list must be fully open before the keys are sent, or they would act on the closed
    // control.
    ASSERT_TRUE(test::processEventsUntil([&] { return audience->property("popup").value<QObject*>()->property("opened").toBool(); }));
    QTest::keyClick(window_, Qt::Key_Down);
    QTest::keyClick(window_, Qt::Key_Return);
    // Only the beginning is compared, so the entry may carry further text after "Automatique".
    auto automatic = [&] { return audience->property("currentText").toString().startsWith(QStringLiteral("Automatique")); };
    if (!test::processEventsUntil(automatic, 3000)) {
        // The list kept the keys: pick the entry with the pointer instead.
        QQuickItem* entry = itemWithText(window_->contentItem()->parentItem(), QStringLiteral("Automatique"));
        ASSERT_TRUE(entry);
        const QPoint centre = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint();
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centre);
    }
    ASSERT_TRUE(test::processEventsUntil(automatic));
    shoot("setup-screens-automatic.png");
    // Read back from the profile's folder: the audience output made for the choice, switched on.
    Json written;
    ASSERT_TRUE(test::processEventsUntil([&] {
        // The file lies somewhere below the data folder, so it is searched for by name. Until it
        // has been written, the poll just goes on.
        QDirIterator files(data_.path(), {QStringLiteral("ecrans.json")}, QDir::Files, QDirIterator::Subdirectories);
        if (!files.hasNext())
            return false;
        written = json::parse(test::readFile(files.next()));
        // A missing or empty list gives null instead of an access to an element that is not there,
        // and the poll continues until the first output carries the choice, stored as "auto".
        const Json* first = written.contains("screens") && !written["screens"].empty() ? &written["screens"][0] : nullptr;
        return first && first->value("displayId", std::string()) == "auto";
    }));
    const Json& first = written["screens"][0];
    EXPECT_EQ(first.value("id", std::string()), "ecran-1");
    EXPECT_EQ(first.value("kind", std::string()), "display");
    // A missing key counts as switched off. The whole file is printed on failure, to show what was
    // written instead.
    EXPECT_TRUE(written.value("audienceEnabled", false)) << written.dump();
    click(QStringLiteral("continueButton"));

    waitForSetUpPage(QStringLiteral("ready0"));
    click(QStringLiteral("laterButton"));
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/"); }));

    // The set-up is done: the next start goes straight to the library.
    restart();
    // Read without a wait: restart() returns only once the shell is revealed, and by then the
    // location must already be the library's.
    EXPECT_EQ(router()->location(), QStringLiteral("/"));
    // The wizard is not built at all in this run, which is more than being hidden.
    EXPECT_EQ(item(QStringLiteral("setupWizard")), nullptr);
    EXPECT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("navRail")); }));
}

// Goes through the settings pages by location and by row. Nothing restarts the program here, so
// the scope and the controller read at the start serve for the whole test.
TEST_F(Shell, TheSettingsShowTheirPagesFollowTheLocationAndWriteEachSettingAtOnce)
{
    ProviderScope* scope = application_->profileHost()->scope();
    auto settings = scope->read(settingsControllerProvider());
    const QString heading = QStringLiteral("settingsHeading");
    // Gives an empty text while no heading exists, so it can be polled during a change of page.
    auto headingText = [&] { return item(heading) ? item(heading)->property("text").toString() : QString(); };

    // Without a page, or with one that is unknown, the appearance shows with its row selected.
    for (const QString& location : {QStringLiteral("/parametres"), QStringLiteral("/parametres?page=inconnue")}) {
        router()->go(location);
        ASSERT_TRUE(test::processEventsUntil([&] { return headingText() == QStringLiteral("Apparence"); }))
            << location.toStdString();
        EXPECT_TRUE(item(QStringLiteral("settingsRow:apparence"))->property("selected").toBool());
    }
    for (const QString& key : {QStringLiteral("apparence"), QStringLiteral("lecture"), QStringLiteral("contenu"),
                               QStringLiteral("apropos")})
        EXPECT_TRUE(shown(QStringLiteral("settingsRow:") + key)) << key.toStdString();
    test::processEventsUntil([] { return false; }, 200);
    shoot("settings-apparence.png");

    // A switch writes its setting at once.
    const bool keepAwake = settings->state().keepAwake;
    click(QStringLiteral("keepAwakeSwitch"));
    // Compared with the value read before the click, so the test does not depend on the default of
    // the setting.
    ASSERT_TRUE(test::processEventsUntil([&] { return settings->state().keepAwake != keepAwake; }));

    // A row leads to its page through the location.
    click(QStringLiteral("settingsRow:lecture"));
    // The page is part of the location, as its query; the heading checked next shows that the view
    // follows it.
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/parametres?page=lecture"); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return headingText() == QStringLiteral("Lecture et audio"); }));
    const bool followAudio = settings->state().followAudio;
    click(QStringLiteral("followAudioSwitch"));
    ASSERT_TRUE(test::processEventsUntil([&] { return settings->state().followAudio != followAudio; }));

    // The downloaded audio: its size, and "Tout supprimer" after the confirmation.
    const QString cache = scope->read(audioCacheProvider())->folder();
    QDir().mkpath(cache);
    // 3,670,016 bytes are 3.5 times 1,048,576, which the row has to show as "3.5 Mo". The file is
    // written before the page is opened, so that its size is there to be read.
    test::writeFile(QDir(cache).filePath(QStringLiteral("a.mp3")), QByteArray(3'670'016, 'a'));
    router()->go(QStringLiteral("/parametres?page=contenu"));
    ASSERT_TRUE(test::processEventsUntil([&] {
        return item(QStringLiteral("audioCacheRow")) && item(QStringLiteral("audioCacheRow"))->property("subtitle").toString() == QStringLiteral("3.5 Mo");
    }));
    shoot("settings-contenu.png");
    click(QStringLiteral("clearAudioButton"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("confirmClearButton")); }));
    click(QStringLiteral("confirmClearButton"));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("audioCacheRow"))->property("subtitle").toString() == QStringLiteral("Aucun"); }));
    // Clearing removes the folder itself, not only the files in it, and the button goes away once
    // there is nothing left to delete.
    EXPECT_FALSE(QFileInfo::exists(cache));
    EXPECT_FALSE(item(QStringLiteral("clearAudioButton"))->isVisible());

    // The diagnostics name the journal folder of the run.
    router()->go(QStringLiteral("/parametres?page=apropos"));
    ASSERT_TRUE(test::processEventsUntil([&] { return headingText() == QStringLiteral("À propos"); }));
    // Guards the instance that the next check dereferences.
    ASSERT_TRUE(SupportCenter::instance());
    EXPECT_EQ(item(QStringLiteral("journalFolderRow"))->property("subtitle").toString(),
              QDir::toNativeSeparators(SupportCenter::instance()->folder()));
    // The switch may become usable only some time after the page appears, so it is polled.
    EXPECT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("crashReportsSwitch"))->isEnabled(); }));
    shoot("settings-apropos.png");
}

// Puts a package row straight into the content database, then checks how the contents page lists
// it, how it affects the languages offered, and what deleting it leaves behind.
TEST_F(Shell, AContentPackageDeletedFromTheContentsPageLeavesTheListAndSaysSo)
{
    // The database is fetched at each call because restart() replaces the session; a pointer kept
    // from before would belong to the old one.
    auto content = [&] { return application_->profileHost()->session()->databases().content(); };
    // The insertion runs asynchronously, so the test waits for it before restarting; the new run
    // must find the row.
    content()->exec(QStringLiteral(R"(INSERT INTO "Paquet" VALUES ('sermons', 'fr', 4, 0))")).waitForFinished();
    restart();
    router()->go(QStringLiteral("/parametres?page=contenu"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("deleteLibraryButton")); }));
    QQuickItem* row = item(QStringLiteral("libraryRow"));
    // The language code 'fr' of the row appears as the name "Français", and its 4 as "Version 4".
    EXPECT_TRUE(row->property("title").toString().endsWith(QStringLiteral(" — Français")));
    EXPECT_EQ(row->property("subtitle").toString(), QStringLiteral("Version 4"));
    // The installed package's language is offered in the language choice, before a current one that is not.
    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    settings->setLanguage(QStringLiteral("sw"));
    auto offered = [&] {
        QStringList codes;
        for (const QVariant& choice : app()->settingsView()->property("languages").toList())
            codes << choice.toMap().value(QStringLiteral("code")).toString();
        return codes;
    };
    // "fr" is offered because of the package and "sw" only because it is the current language.
    // Once French is chosen again, "sw" has no reason left to be listed.
    EXPECT_TRUE(test::processEventsUntil([&] { return offered() == QStringList{"fr", "sw"}; })) << offered().join(u',').toStdString();
    settings->setLanguage(QStringLiteral("fr"));
    ASSERT_TRUE(test::processEventsUntil([&] { return offered() == QStringList{"fr"}; }));
    test::processEventsUntil([] { return false; }, 200);
    shoot("settings-contenu-bibliotheques.png");

    // The spy is made just before the click, so the first message it holds comes from the
    // deletion.
    QSignalSpy snacks(app(), &LaSorelApp::snack);
    click(QStringLiteral("deleteLibraryButton"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !snacks.isEmpty(); }));
    EXPECT_EQ(snacks.at(0).at(0).toString(), QStringLiteral("Bibliothèque supprimée."));
    EXPECT_TRUE(test::processEventsUntil([&] { return !shown(QStringLiteral("deleteLibraryButton")); }));
    EXPECT_TRUE(shown(QStringLiteral("snackBar")));
    const SqlResult left = content()->query(QStringLiteral(R"(SELECT COUNT(*) FROM "Paquet")")).result();
    // The count comes back as a 64-bit integer, and the expected value is given that type because
    // the comparison covers the type as well as the number.
    EXPECT_EQ(left.rows.at(0).at(0), SqlValue(qint64(0)));
}

// Starts with a server that knows the account, then signs out through the page and its
// confirmation, and follows the program into the guest profile.
TEST_F(Shell, TheAccountPageShowsTheSignedInAccountAndSigningOutOpensTheGuestProfile)
{
    test::ApiTestServer server;
    server.route("GET", QStringLiteral("/api/auth/me/"), [&](const test::LoggedRequest&) {
        return test::ScriptedResponse::json(200, R"({"id":3,"email":"ana@eglise.cd","first_name":"Ana","last_name":"Kabila","usage":"personal","profile_complete":true})");
    });
    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    test::await([&]() -> QCoro::Task<void> { co_await settings->setServerAddress(server.origin(), true); }());
    restart();
    // Kept to recognize the new scope: the wait after signing out ends only when the key differs
    // from this one.
    const QString before = application_->profileHost()->scopeKey();
    router()->go(QStringLiteral("/parametres?page=compte"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("signedInCard")); }));
    EXPECT_EQ(item(QStringLiteral("accountName"))->property("text").toString(), QStringLiteral("Ana Kabila"));
    EXPECT_FALSE(shown(QStringLiteral("accountContinueButton")));
    ASSERT_TRUE(shown(QStringLiteral("signOutButton")));
    test::processEventsUntil([] { return false; }, 200);
    shoot("settings-compte.png");

    click(QStringLiteral("signOutButton"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("confirmSignOutButton")); }));
    shoot("settings-compte-deconnexion.png");
    click(QStringLiteral("confirmSignOutButton"));
    // The guest profile opens in a new scope, with a new root.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return application_->profileHost()->scope() && application_->profileHost()->scopeKey() != before && app();
    }, 30000));
    const QString guest = application_->profileHost()->session()->activeKey();
    // If the registry has no guest profile, the "?" takes its place and the comparison fails
    // instead of reading an empty optional.
    EXPECT_EQ(application_->profileHost()->registry().guest().value_or(QStringLiteral("?")), guest);
    // The scope key is the profile's key with a suffix: a profile "x" would give "x#1".
    EXPECT_EQ(application_->profileHost()->scopeKey(), guest + QStringLiteral("#1"));
}

// Runs the tour twice: first as the set-up's last button asks for it, with arrows, a tap and
// Escape, then from its action, with Enter to the end.
TEST_F(Shell, TheTourAskedForAtTheEndOfTheSetUpSpotlightsTheShownControlsAndAnswersTheKeys)
{
    window_->requestActivate();
    ASSERT_TRUE(test::processEventsUntil([&] { return window_->isActive(); }));
    walkThroughTheSetUp(QStringLiteral("tourButton"));
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/"); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("tourOverlay")); }));
    // The request is used up once the overlay shows, so it does not start the tour again.
    EXPECT_FALSE(app()->tourRequested());
    QObject* tour = item(QStringLiteral("tourOverlay"))->findChild<QObject*>(QStringLiteral("guidedTour"));
    ASSERT_TRUE(tour);
    // No Bible or songbook is installed: their rail entries are not there, nor their steps.
    const int count = tour->property("count").toInt();
    // The number of steps depends on which controls are there, so only a range is fixed and the
    // texts below are built from the count: with 8 steps, "1 sur 8".
    EXPECT_GE(count, 2);
    EXPECT_LE(count, 11);
    auto position = [&] { return item(QStringLiteral("tourPosition"))->property("text").toString(); };
    EXPECT_EQ(position(), QStringLiteral("1 sur %1").arg(count));
    EXPECT_FALSE(item(QStringLiteral("tourPrevious"))->isVisible());

    // Asking again while it runs starts nothing new.
    app()->actions()->run(QStringLiteral("tour"));
    test::processEventsUntil([] { return false; }, 200);
    // The index still points at the first step after the second request, so the running tour was
    // left as it was.
    EXPECT_EQ(tour->property("index").toInt(), 0);

    // Left does nothing on the first step; Right moves the hole to the next control, grown by 6.
    QTest::keyClick(window_, Qt::Key_Left);
    EXPECT_EQ(tour->property("index").toInt(), 0);
    QTest::keyClick(window_, Qt::Key_Right);
    ASSERT_EQ(tour->property("index").toInt(), 1);
    const QString key = tour->property("step").toMap().value(QStringLiteral("key")).toString();
    // The rectangle comes from the targets' own registry, so the hole is compared with where the
    // control really is, not with fixed numbers.
    const std::optional<QRectF> control = sorel::ui::TourTargets::instance().rectOf(key);
    ASSERT_TRUE(control) << key.toStdString();
    QQuickItem* spotlight = item(QStringLiteral("spotlight"));
    // Grown by 6 on each side: a control at (10, 20) of 100 by 40 gives a hole at (4, 14) of 112
    // by 52.
    const QRectF target = control->adjusted(-6, -6, 6, 6);
    // The hole may take time to reach its place, so its rectangle is polled, with a small
    // tolerance for fractions.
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
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, inHole);
    // Neither the step nor the location has moved, so the press did not reach the control under
    // the hole.
    EXPECT_EQ(tour->property("index").toInt(), 1);
    EXPECT_EQ(router()->location(), QStringLiteral("/"));

    QTest::keyClick(window_, Qt::Key_Escape);
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(QStringLiteral("tourOverlay")); }));

    // From the menu: Enter goes through every step and closes after the last.
    app()->actions()->run(QStringLiteral("tour"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("tourOverlay")); }));
    // The same tour object is used again and has gone back to the first step.
    EXPECT_EQ(tour->property("index").toInt(), 0);
    // One press fewer than there are steps leads to the last one: with 5 steps, four presses go
    // from index 0 to 4. The press after the label check closes the tour.
    for (int i = 1; i < count; ++i)
        QTest::keyClick(window_, Qt::Key_Return);
    EXPECT_EQ(item(QStringLiteral("tourNext"))->property("text").toString().startsWith(QStringLiteral("Terminer")), true);
    QTest::keyClick(window_, Qt::Key_Return);
    EXPECT_TRUE(test::processEventsUntil([&] { return !shown(QStringLiteral("tourOverlay")); }));
}

// Opens the dialog through its action and compares the selected output with the first one in the
// profile's state.
TEST_F(Shell, TheScreensMenuEntryOpensTheScreensDialogOnTheProfilesOutputs)
{
    QQuickItem* frame = item(QStringLiteral("appShell"));
    ASSERT_TRUE(frame);
    // The dialog is a popup and not an item, so item() cannot return it; it is found as a child
    // object of the frame.
    QObject* dialog = frame->findChild<QObject*>(QStringLiteral("screensDialog"));
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->property("opened").toBool());
    ASSERT_TRUE(AppActions::canRun(QStringLiteral("screens")));
    app()->actions()->run(QStringLiteral("screens"));
    ASSERT_TRUE(test::processEventsUntil([&] { return dialog->property("opened").toBool(); }));
    // The profile's own setup: its first output is the one selected.
    auto screens = application_->profileHost()->scope()->read(screensControllerProvider());
    // An empty list has no first element, so this has to hold before front() is called.
    ASSERT_FALSE(screens->state().setup.screens.empty());
    const auto* model = dialog->property("model").value<QObject*>();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->property("selectedId").toString(), screens->state().setup.screens.front().id);
    QMetaObject::invokeMethod(dialog, "close");
    // "opened" turns false as soon as closing begins, "visible" only when the closing transition
    // is over. Waiting for the latter lets the dialog finish before teardown.
    ASSERT_TRUE(test::processEventsUntil([&] { return !dialog->property("visible").toBool(); }));
}
