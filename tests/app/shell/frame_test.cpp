// The frame around the pages of a started program: the library page kept to a reading location, the interface
// language and the shortcuts, the keys and the menu bar, the settings, contents, account and screens pages, and
// quitting, which writes what waits even when an output never answers.
#include "core/session/audio_providers.h"
#include "tests/app/shell/shell_fixture.h"

#include "app/app/multi_window.h"
#include "app/services/projection/projector_windows.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/services/audio/audio_cache.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/services/interface_state/interface_state.h"
#include "core/session/audio_providers.h"
#include "core/session/profile_host.h"
#include "core/session/profile_providers.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/support/support_center.h"
#include "tests/support/api_test_server.h"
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
using sorel::test::Shell;

namespace {

// An output window that shows what it is sent and never answers "hide".
QCoro::Task<QVariant> hangingOnHide(QString method)
{
    // The name is taken by value because the coroutine outlives the call that starts it. One hour
    // is far beyond the ten seconds the quitting test allows, so a shutdown that waited for this
    // answer without a limit would fail that test.
    if (method == QLatin1String("hide"))
        co_await QCoro::sleepFor(1h);
    // Every other method is answered at once: "ping" with the number 7, the rest with true, so
    // that showing the output and sending to it go through normally and only hiding hangs.
    co_return method == QLatin1String("ping") ? QVariant(7) : QVariant(true);
}

// Entry point handed to MultiWindow in place of the real output window. It builds a bare Window in
// the host's own engine, installs the handler above on the host's controller and returns null when
// the QML gives no window.
QQuickWindow* outputThatNeverHides(const EngineHost& host)
{
    QQmlComponent component(host.engine);
    component.setData("import QtQuick\nWindow { width: 100; height: 50 }", QUrl());
    auto* window = qobject_cast<QQuickWindow*>(component.create());
    if (!window)
        return nullptr;
    // The window is returned as a bare pointer and outlives the local component. With C++
    // ownership the QML garbage collector can't delete it while the program still uses it.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    // Each call is passed on to the coroutine, and the name is moved into it so that no reference
    // to the handler's argument is left when "hide" suspends.
    host.windowController->setMethodHandler([](QString method, QVariant) { return hangingOnHide(std::move(method)); });
    return window;
}

} // namespace

// Covers the whole way out: the first close only asks, the confirmation closes the window within a
// limit, and the pending location is then found in the user database.
TEST_F(Shell, QuittingWritesWhatWaitsAndClosesThoughAnOutputNeverAnswers)
{
    // Set before show() below, so that the output opened there is built by the function above.
    MultiWindow::instance().setEntryPoint(outputThatNeverHides);
    MultiWindow::instance().adoptWindow(&engine_, window_);
    ProviderScope* scope = application_->profileHost()->scope();
    auto windows = scope->read(projectorWindowsProvider());
    // Awaited, so that the output is already open when the close request comes. The bounds are a
    // 320 by 180 rectangle at the origin and the frame sent is an empty object.
    test::await(windows->show(QStringLiteral("a"), Json{{"bounds", {0, 0, 320, 180}}, {"frame", Json::object()}}));
    // The location the frame remembers is written 400 ms after the move: quitting at once must not lose it.
    router()->go(QStringLiteral("/agenda"));

    // The request is expected to be held back: the window stays visible and the program only
    // enters its confirming state.
    window_->close();
    ASSERT_TRUE(test::processEventsUntil([&] { return app()->confirmingClose(); }));
    EXPECT_TRUE(window_->isVisible());
    // A second request while the confirmation shows opens nothing new.
    window_->close();
    EXPECT_TRUE(app()->confirmingClose());
    // The confirming state can be set before the dialog's button exists, so the button is waited
    // for separately; invoking a signal on a null item would do nothing.
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("confirmQuit")) != nullptr; }));
    QSignalSpy hidden(window_, &QWindow::visibleChanged);
    QElapsedTimer sinceConfirmation;
    // The elapsed time is only printed. What the test enforces is the ten-second limit of the wait
    // below.
    sinceConfirmation.start();
    // Emitting the button's signal directly makes the step independent of where the dialog lies
    // and of whether it is still opening.
    QMetaObject::invokeMethod(item(QStringLiteral("confirmQuit")), "clicked");
    ASSERT_TRUE(test::processEventsUntil([&] { return !window_->isVisible(); }, 10000));
    std::printf("Fenêtre fermée %lld ms après la confirmation\n", static_cast<long long>(sinceConfirmation.elapsed()));
    EXPECT_TRUE(app()->quitting());

    // The lambda is a coroutine that reads its captures through the closure object. The temporary
    // closure lives until the end of this full expression, and await() returns before that, so the
    // captures stay valid across the suspension.
    const SqlResult rows = test::await([&]() -> QCoro::Task<SqlResult> {
        co_return co_await application_->profileHost()->session()->databases().user()->query(
            QStringLiteral("SELECT value FROM kv WHERE key = 'etat:interface'"));
    }());
    // An assertion, not an expectation, because the next line indexes the first row.
    ASSERT_EQ(rows.rows.size(), 1u);
    // The stored value is JSON text. A missing "location" reads as an empty string and fails the
    // comparison with "/agenda" instead of throwing.
    EXPECT_EQ(json::parse(std::get<QString>(rows.rows[0][0]).toUtf8()).value("location", std::string()), "/agenda");
    // MultiWindow is a singleton that outlives this test, so the entry point is emptied; a later
    // test would otherwise open outputs that never hide.
    MultiWindow::instance().setEntryPoint({});
}

// Moving from the library to a reading location must keep the same page object and change only its
// arguments, while another section must replace the page.
TEST_F(Shell, TheLibraryPageIsKeptFromTheLibraryToAReadingPosition)
{
    router()->go(QStringLiteral("/"));
    ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr; }));
    // A QPointer turns null when its object is destroyed. If the library page were deleted and
    // rebuilt, the comparison below would fail, even if the new page happened to get the old
    // address.
    QPointer<QObject> library = page();
    router()->go(QStringLiteral("/lecture/a%2Fb?phrase=x"));
    ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr; }));
    EXPECT_EQ(page(), library.data());
    // The escaped slash belongs to the identifier: "a%2Fb" is one path segment and arrives decoded
    // as "a/b". The query's "phrase" is not among the arguments, since the whole map is compared.
    EXPECT_EQ(page()->property("arguments").toMap(), (QVariantMap{{"id", "a/b"}}));
    router()->go(QStringLiteral("/agenda"));
    // The library page may still be current just after go(), so the wait asks for a page that is
    // both present and different.
    ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr && page() != library.data(); }));
    EXPECT_TRUE(item(QStringLiteral("agendaView")));
}

// Changes the language through the settings controller and checks that texts already on screen
// follow, then checks one shortcut through a real key event.
TEST_F(Shell, TheInterfaceLanguageAndTheShortcutsReachTheFrame)
{
    router()->go(QStringLiteral("/agenda"));
    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    test::await([&]() -> QCoro::Task<void> { co_await settings->setLanguage(QStringLiteral("en")); }());
    EXPECT_EQ(app()->language(), QStringLiteral("en"));
    // The setting is stored when the await returns, but the frame's texts are looked at through
    // the event loop, since they may change a little later.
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

    // The window must be active before keys are sent: Qt matches shortcuts only for the active
    // window.
    window_->requestActivate();
    ASSERT_TRUE(test::processEventsUntil([&] { return window_->isActive(); }));
    QTest::keyClick(window_, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/recherche"); }));
}

TEST_F(Shell, WhileProjectionIsLiveTheArrowKeysStepTheLastReadingToolbarShown)
{
    // A page without a reader of its own (the library opens a message, and its toolbar, by itself).
    router()->go(QStringLiteral("/partitions"));
    QQuickItem* frame = item(QStringLiteral("appShell"));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("navRail"))->isVisible(); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("readingToolbar")) == nullptr; }));
    // A reading toolbar's stand-in, registered as every toolbar is when it is built.
    // It holds a button and a text field, to take the focus as a page's controls do.
    QQmlComponent component(qmlEngine(frame));
    // The first callback passed to registerToolbar goes back and the second goes forward, so
    // "steps" is a signed position. "pressed" counts the button's own clicks, which must stay at
    // zero.
    component.setData("import QtQuick\nimport QtQuick.Controls\nimport LaSorel.Ui\n"
                      "Item { property int steps: 0; property int pressed: 0; width: 300; height: 100\n"
                      "Button { objectName: 'standInButton'; text: 'b'; onClicked: parent.pressed++ }\n"
                      "TextField { objectName: 'standInField'; x: 150; width: 120 }\n"
                      "Component.onCompleted: ProjectionSteps.registerToolbar(this, () => steps--, () => steps++) }",
        QUrl());
    // Created in the frame's QML context. The unique_ptr owns the object: setParentItem() below
    // sets only the visual parent, not the QObject parent that would delete it.
    std::unique_ptr<QObject> made(component.create(qmlContext(frame)));
    auto* toolbar = qobject_cast<QQuickItem*>(made.get());
    ASSERT_TRUE(toolbar) << component.errorString().toStdString();
    toolbar->setParentItem(frame);
    const auto steps = [&] { return toolbar->property("steps").toInt(); };

    window_->requestActivate();
    ASSERT_TRUE(test::processEventsUntil([&] { return window_->isActive(); }));
    frame->forceActiveFocus();
    // The same key is tried before projection starts, to show that stepping depends on the live
    // state and not merely on a registered toolbar.
    QTest::keyClick(window_, Qt::Key_Down);
    EXPECT_EQ(steps(), 0) << "not live";

    auto projection = application_->profileHost()->scope()->read(projectionControllerProvider());
    projection->start();
    // start() is followed by a wait because the live state is what the arrow keys depend on;
    // pressing earlier could test the idle state again.
    ASSERT_TRUE(test::processEventsUntil([&] { return projection->state().live; }));
    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The position expected after this press, counted from the start of the round, not the
        // change made by the press alone.
        int steps;
    };
    // The position runs 1, 2, 1, 2, 1 for the plain keys: Down, Space and Right go forward, Up and
    // Left go back. Shift, Alt or Control with an arrow, and Page Down, then leave it at 1.
    const Press presses[] = {{Qt::Key_Down, Qt::NoModifier, 1}, {Qt::Key_Space, Qt::NoModifier, 2},
        {Qt::Key_Up, Qt::NoModifier, 1}, {Qt::Key_Right, Qt::NoModifier, 2}, {Qt::Key_Left, Qt::NoModifier, 1},
        {Qt::Key_Down, Qt::ShiftModifier, 1}, {Qt::Key_Down, Qt::AltModifier, 1},
        {Qt::Key_Right, Qt::ControlModifier, 1}, {Qt::Key_PageDown, Qt::NoModifier, 1}};
    // On the frame, and with a control of the page holding the focus: the key steps before the control sees it
    // (a focused button would press itself again on Space, a list would move its row).
    auto* button = toolbar->findChild<QQuickItem*>(QStringLiteral("standInButton"));
    ASSERT_TRUE(button);
    for (QQuickItem* focused : {frame, button}) {
        SCOPED_TRACE(focused->objectName().toStdString());
        // Each round ends one step further than it began, so the second starts from 1 and not from
        // 0. Subtracting this value lets both rounds share the same table.
        const int before = steps();
        focused->forceActiveFocus();
        // Checked before pressing, because a round whose control had not really taken the focus
        // would prove nothing about who sees the key first.
        ASSERT_TRUE(focused->hasActiveFocus());
        for (const Press& p : presses) {
            QTest::keyClick(window_, p.key, p.modifiers);
            EXPECT_EQ(steps() - before, p.steps) << QKeySequence(p.key | p.modifiers).toString().toStdString();
        }
    }
    EXPECT_EQ(toolbar->property("pressed").toInt(), 0) << "Space pressed the focused button";
    // Typing in a text field never steps.
    auto* field = toolbar->findChild<QQuickItem*>(QStringLiteral("standInField"));
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    // Both rounds have moved the position by now, so the field's keys are compared with the
    // current value rather than with zero.
    const int typed = steps();
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Space, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left})
        QTest::keyClick(window_, key);
    EXPECT_EQ(steps(), typed);
    // The space must arrive as text, exactly once, while the arrows only move the cursor. This
    // shows the keys reached the field and were not simply swallowed.
    EXPECT_EQ(field->property("text").toString(), QStringLiteral(" "));
    projection->stop();
}

// Walks the Projection menu from idle to a stage message shown and removed, then switches the
// mode, which takes the menu itself away.
TEST_F(Shell, TheMenuBarFollowsTheModeAndItsStageMessageIsTrimmedAndCleared)
{
    // Not the library: a message it opens by itself would move the page under the open menu.
    router()->go(QStringLiteral("/parametres"));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("navRail"))->isVisible(); }));
    ASSERT_TRUE(item(QStringLiteral("menuButton:Projection")));
    click(QStringLiteral("menuButton:Projection"));
    QQuickItem* start = nullptr;
    // The entry is looked up again on every pass, as it may not exist until the menu opens. A
    // height above zero means it has been laid out.
    ASSERT_TRUE(test::processEventsUntil([&] {
        start = item(QStringLiteral("menuItem:Démarrer la projection"));
        return start && start->isVisible() && start->height() > 0;
    }));
    // The condition is never true, so this simply runs the event loop for 200 ms and lets the menu
    // settle before the picture is taken.
    test::processEventsUntil([] { return false; }, 200);
    shoot("menu-projection.png");
    // Not live: what acts on the screen is disabled, starting is not.
    EXPECT_TRUE(start->isEnabled());
    ASSERT_TRUE(item(QStringLiteral("menuItem:Figer l'écran")));
    EXPECT_FALSE(item(QStringLiteral("menuItem:Figer l'écran"))->isEnabled());

    // An entry that changes the menu's own entries still closes it.
    auto returnWindow = [&] {
        // Reads the controller's state anew on each call, so the wait below sees the change.
        return application_->profileHost()->scope()->read(projectionControllerProvider())->state().settings.showReturnWindow;
    };
    // Kept to compare with, so the check holds whichever way the setting starts. This local name
    // hides the shown() helper for the rest of the test.
    const bool shown = returnWindow();
    QQuickItem* toggle = item(QStringLiteral("menuItem:Fenêtre « Retour projection »"));
    ASSERT_TRUE(toggle);
    QMetaObject::invokeMethod(toggle, "triggered");
    ASSERT_TRUE(test::processEventsUntil([&] { return returnWindow() != shown; }));
    // The entry may be destroyed or merely hidden once the menu closes, so either counts as
    // closed.
    EXPECT_TRUE(test::processEventsUntil([&] {
        QQuickItem* open = item(QStringLiteral("menuItem:Démarrer la projection"));
        return !open || !open->isVisible();
    })) << "the Projection menu stays open";
    // The menu was just closed by its entry, so it is opened again to reach the stage message, and
    // the pointer to its first entry is renewed.
    click(QStringLiteral("menuButton:Projection"));
    ASSERT_TRUE(test::processEventsUntil([&] {
        start = item(QStringLiteral("menuItem:Démarrer la projection"));
        return start && start->isVisible() && start->height() > 0;
    }));

    // The stage message: the dialog's text is trimmed; "Retirer" takes it away.
    QQuickItem* stage = item(QStringLiteral("menuItem:Message pour la scène…"));
    ASSERT_TRUE(stage);
    QMetaObject::invokeMethod(stage, "triggered");
    QQuickItem* field = nullptr;
    ASSERT_TRUE(test::processEventsUntil([&] {
        field = item(QStringLiteral("stageMessageField"));
        return field && field->isVisible();
    }));
    // The new profile has no stage output: the message would show nowhere, and the dialog says where to add one.
    EXPECT_FALSE(item(QStringLiteral("showStageMessage"))->isEnabled());
    ASSERT_TRUE(item(QStringLiteral("noStageOutput"))->isVisible());
    EXPECT_EQ(item(QStringLiteral("noStageOutput"))->property("text").toString(),
              QStringLiteral("Aucun écran de scène : ajoutez-en un dans Écrans"));
    // Closed before the setup changes, so that the next run of the action opens the dialog afresh
    // with the new outputs.
    QMetaObject::invokeMethod(item(QStringLiteral("stageMessageDialog")), "close");
    auto screens = application_->profileHost()->scope()->read(screensControllerProvider());
    // setSetup() takes a whole setup, so the change starts from a copy of the current one;
    // building a new one would drop the outputs already there.
    ScreenSetup withStage = screens->state().setup;
    // Copying the first output fills in the fields this test doesn't care about. Only the
    // identifier, which must differ from the original's, the role and the kind are replaced.
    OutputScreen stageScreen = withStage.screens.front();
    stageScreen.id = QStringLiteral("scene-1");
    stageScreen.role = ScreenRole::stage;
    stageScreen.kind = OutputKind::ndi;
    withStage.screens.push_back(stageScreen);
    screens->setSetup(withStage);
    // The same action as the menu entry, run by its name, which avoids opening the menu a third
    // time.
    app()->actions()->run(QStringLiteral("stageMessage"));
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* show = item(QStringLiteral("showStageMessage"));
        return show && show->isVisible() && show->isEnabled();
    }));
    EXPECT_FALSE(item(QStringLiteral("noStageOutput"))->isVisible());
    // This is the field found at the first opening: the dialog was closed, not destroyed, so the
    // pointer is still used. The spaces at both ends and the line break must go, leaving "Encore 5
    // minutes".
    field->setProperty("text", QStringLiteral("  Encore 5 minutes \n"));
    QMetaObject::invokeMethod(item(QStringLiteral("showStageMessage")), "clicked");
    auto projection = application_->profileHost()->scope()->read(projectionControllerProvider());
    // Read straight after the signal without running the event loop, so the handler has to set the
    // message synchronously. The same holds for the removal below.
    EXPECT_EQ(projection->state().stageMessage, QStringLiteral("Encore 5 minutes"));
    app()->actions()->run(QStringLiteral("stageMessage"));
    QQuickItem* remove = nullptr;
    ASSERT_TRUE(test::processEventsUntil([&] {
        remove = item(QStringLiteral("removeStageMessage"));
        return remove && remove->isVisible();
    }));
    QMetaObject::invokeMethod(remove, "clicked");
    // Removing must leave no message at all; an empty string would not equal nullopt and would
    // fail here.
    EXPECT_EQ(projection->state().stageMessage, std::nullopt);

    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    test::await([&]() -> QCoro::Task<void> { co_await settings->setMode(AppMode::lecture); }());
    // The menu's button must disappear, not just be disabled. Checking another menu's button next
    // shows that the bar itself is still there.
    EXPECT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("menuButton:Projection")) == nullptr; }));
    EXPECT_TRUE(item(QStringLiteral("menuButton:Outils")));
}

// Two halves: a table of zoom keys where one extra modifier must change nothing, then a focused
// text field that uses some keys and lets others through to the frame.
TEST_F(Shell, FrameKeysNeedTheirExactModifiersAndATextFieldKeepsItsOwn)
{
    router()->go(QStringLiteral("/agenda"));
    ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr; }));
    window_->requestActivate();
    ASSERT_TRUE(test::processEventsUntil([&] { return window_->isActive(); }));
    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    auto sidebar = application_->profileHost()->scope()->read(sidebarControllerProvider());
    auto scale = [&] { return settings->state().fontScale; };
    // The first four rows are relative to this value, so they don't rely on the default scale.
    // Only Ctrl+0 has an absolute target.
    const double start = scale();

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The scale after this press, with all the earlier ones applied. Starting from 1.0 the
        // rows give 1.1, still 1.1 because Shift is one modifier too many, then 1.2, 1.1 and
        // finally 1.0.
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
        // Steps of 0.1 have no exact binary form, so sums are compared within a small tolerance;
        // plain equality could fail on rounding alone.
        EXPECT_TRUE(test::processEventsUntil([&] { return std::abs(scale() - press.scale) < 1e-9; }))
            << QKeySequence(press.key | press.modifiers.toInt()).toString().toStdString() << " " << scale();
    }
    QTest::keyClick(window_, Qt::Key_B, Qt::ControlModifier);
    // Checked without a wait, so the sidebar has to close while the key event is being handled.
    EXPECT_FALSE(sidebar->isOpen());

    // A text field on the page: the keys it uses stay with it, the others reach the frame.
    QQmlComponent component(&engine_);
    component.setData("import QtQuick.Controls\nTextField { width: 200; text: \"un deux trois\" }", QUrl());
    auto* field = qobject_cast<QQuickItem*>(component.create());
    ASSERT_TRUE(field) << component.errorString().toStdString();
    // Placed inside the current page, where a page's own field would be, so that unused keys
    // travel up from it through the page to the frame.
    field->setParentItem(qobject_cast<QQuickItem*>(page()));
    field->forceActiveFocus();
    // 13 is the length of "un deux trois", so the cursor stands at the very end.
    field->setProperty("cursorPosition", 13);
    ASSERT_TRUE(test::processEventsUntil([&] { return field->hasActiveFocus(); }));
    QTest::keyClick(window_, Qt::Key_Left, Qt::ControlModifier);
    // Ctrl+Left moves back one word: "trois" begins at index 8, after "un ", three characters, and
    // "deux ", five. A frame that took the key for itself would leave the cursor at 13.
    EXPECT_EQ(field->property("cursorPosition").toInt(), 8);
    QTest::keyClick(window_, Qt::Key_Equal, Qt::ControlModifier);
    // Ctrl+0 ended the table at exactly 1.0, so one more step gives 1.1. The text is then checked
    // to show that the key left nothing in the field.
    EXPECT_TRUE(test::processEventsUntil([&] { return std::abs(scale() - 1.1) < 1e-9; }));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("un deux trois"));
    // create() gives the field no QObject parent and the page is only its visual parent, so the
    // test deletes it itself.
    delete field;
}

// Goes through the settings pages in turn, by location and by row, and reads each change back from
// the controller, the disk or the support center rather than from the control alone.
TEST_F(Shell, TheSettingsShowTheirPagesFollowTheLocationAndWriteEachSettingAtOnce)
{
    ProviderScope* scope = application_->profileHost()->scope();
    auto settings = scope->read(settingsControllerProvider());
    const QString heading = QStringLiteral("settingsHeading");
    // Gives an empty string while no heading exists, so the waits below can poll during a page
    // change without touching a null item.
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

    // A control sits right after its row's label column, not at the far edge of a wide card: every row of the
    // page puts its control at one x, near its label.
    {
        QQuickItem* language = item(QStringLiteral("languageChoice"));
        QQuickItem* keepAwakeControl = item(QStringLiteral("keepAwakeSwitch"));
        ASSERT_TRUE(language && keepAwakeControl);
        // Measures the item that holds the control, not the control, so controls of different
        // widths and insets can be compared. Scene coordinates put both on the same scale.
        const auto left = [](QQuickItem* control) { return control->parentItem()->mapToScene(QPointF(0, 0)).x(); };
        // The row is found by climbing three parents from the control. Adding or removing a level
        // in the row's QML changes which item this is, and the width and distance below with it.
        const QQuickItem* rowOfLanguage = language->parentItem()->parentItem()->parentItem();
        const qreal rowLeft = rowOfLanguage->mapToScene(QPointF(0, 0)).x();
        // The sum allows 389 units between the row's left edge and the control.
        EXPECT_LE(left(language) - rowLeft, 16 + 360 + 12 + 1);
        EXPECT_EQ(left(language), left(keepAwakeControl));
        // In a narrow card the distance check could pass even with the control at the far edge, so
        // the width is checked as well.
        EXPECT_GT(rowOfLanguage->width(), 800) << "a wide card, where the far edge is far";
    }

    // A switch writes its setting at once.
    const bool keepAwake = settings->state().keepAwake;
    click(QStringLiteral("keepAwakeSwitch"));
    ASSERT_TRUE(test::processEventsUntil([&] { return settings->state().keepAwake != keepAwake; }));

    // A row leads to its page through the location.
    click(QStringLiteral("settingsRow:lecture"));
    // The page is part of the location's query, so clicking a row and going to that address lead
    // to the same state.
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->location() == QStringLiteral("/parametres?page=lecture"); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return headingText() == QStringLiteral("Lecture et audio"); }));
    const bool followAudio = settings->state().followAudio;
    click(QStringLiteral("followAudioSwitch"));
    ASSERT_TRUE(test::processEventsUntil([&] { return settings->state().followAudio != followAudio; }));

    // The downloaded audio: its size, and "Tout supprimer" after the confirmation.
    const QString cache = scope->read(audioCacheProvider())->folder();
    QDir().mkpath(cache);
    // 3,670,016 bytes are 3.5 times 1,048,576, so the row must read "3.5 Mo". The file is written
    // before the page opens, so that its size is there to be counted.
    test::writeFile(QDir(cache).filePath(QStringLiteral("a.mp3")), QByteArray(3'670'016, 'a'));
    router()->go(QStringLiteral("/parametres?page=contenu"));
    ASSERT_TRUE(test::processEventsUntil([&] {
        return item(QStringLiteral("audioCacheRow")) && item(QStringLiteral("audioCacheRow"))->property("subtitle").toString() == QStringLiteral("3.5 Mo");
    }));
    shoot("settings-contenu.png");
    click(QStringLiteral("clearAudioButton"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("confirmClearButton")); }));
    // Taken before confirming, since the check is that deleting raises the number; reading it
    // afterwards would leave nothing to compare.
    const int cacheRevision = scope->read(audioCacheRevisionProvider())->state();
    click(QStringLiteral("confirmClearButton"));
    // The subtitle turning to "Aucun" marks the end of the deletion, so the revision, the folder
    // and the button are checked only after it.
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("audioCacheRow"))->property("subtitle").toString() == QStringLiteral("Aucun"); }));
    EXPECT_GT(scope->read(audioCacheRevisionProvider())->state(), cacheRevision) << "every cached mark is read again";
    // The folder itself must be gone, not just the file in it.
    EXPECT_FALSE(QFileInfo::exists(cache));
    EXPECT_FALSE(item(QStringLiteral("clearAudioButton"))->isVisible());

    // The diagnostics name the journal folder of the run.
    router()->go(QStringLiteral("/parametres?page=apropos"));
    ASSERT_TRUE(test::processEventsUntil([&] { return headingText() == QStringLiteral("À propos"); }));
    // Asserted first because the next check calls through the pointer.
    ASSERT_TRUE(SupportCenter::instance());
    EXPECT_EQ(item(QStringLiteral("journalFolderRow"))->property("subtitle").toString(),
              QDir::toNativeSeparators(SupportCenter::instance()->folder()));
    // The switch may become usable only after the page is shown, so its enabled state is waited
    // for instead of read once.
    EXPECT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("crashReportsSwitch"))->isEnabled(); }));
    shoot("settings-apropos.png");
}

// Runs against a scripted server: stores its address, restarts the program on it, then checks the
// rail, the installed package, the languages offered and the deletion, which must survive another
// restart.
TEST_F(Shell, WithTheLocalServerTheRailFollowsItsCategoriesAndTheContentsPageListsTheFrenchPackage)
{
    // A signed-in account, so that no account gate covers the pages, and the server's categories.
    test::ApiTestServer server;
    // The routes are set up before the address is stored and the program restarted, so the first
    // requests already find their answers.
    server.route("GET", QStringLiteral("/api/auth/me/"), [&](const test::LoggedRequest&) {
        return test::ScriptedResponse::json(200, R"({"id":3,"email":"ana@eglise.cd","first_name":"Ana","last_name":"Kabila","usage":"personal","profile_complete":true})");
    });
    server.route("GET", QStringLiteral("/api/catalog/categories/"), [&](const test::LoggedRequest&) {
        return test::ScriptedResponse::json(200, R"([
            {"slug":"sermons","name":"Prédications","kind":"sermons","icon":"mic","order":1},
            {"slug":"bibles","name":"Bible","kind":"bibles","icon":"bible","order":3},
            {"slug":"cantiques","name":"Recueils de cantiques","kind":"cantiques","icon":"music","order":4}])");
    });
    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    // Awaited, so that the address is stored before restart() takes the program down and the new
    // run can read it.
    test::await([&]() -> QCoro::Task<void> { co_await settings->setServerAddress(server.origin(), true); }());
    restart();
    // The server names the songbooks' root in its own words; the rail takes them once the refresh stored them.
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* songbooks = item(QStringLiteral("rail:/categorie/cantiques"));
        return songbooks && songbooks->property("label").toString() == QStringLiteral("Recueils de cantiques");
    }, 15000));

    // The built-in French package, imported at the first start, under the server's name of its category.
    router()->go(QStringLiteral("/parametres?page=contenu"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("deleteLibraryButton")); }));
    // The rows are made again when the server's categories arrive: each look finds the row anew.
    const auto rowText = [&](const char* property) {
        // A missing row gives an empty string, so polling while the rows are being rebuilt
        // compares unequal instead of reading through null.
        QQuickItem* row = item(QStringLiteral("libraryRow"));
        return row ? row->property(property).toString() : QString();
    };
    // The title joins the server's category name to the package's language, so it becomes right
    // only once the categories have arrived.
    EXPECT_TRUE(test::processEventsUntil([&] { return rowText("title") == QStringLiteral("Prédications — Français"); }))
        << rowText("title").toStdString();
    EXPECT_EQ(rowText("subtitle"), QStringLiteral("Version 1"));
    // The installed package's language is offered in the language choice, before a current one that is not.
    settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    settings->setLanguage(QStringLiteral("sw"));
    auto offered = [&] {
        QStringList codes;
        // Each choice is a map, and only its code is kept, in the order offered, since the order
        // is part of what is checked.
        for (const QVariant& choice : app()->settingsView()->property("languages").toList())
            codes << choice.toMap().value(QStringLiteral("code")).toString();
        return codes;
    };
    // Only French is installed. Swahili is listed second because it is the current language, and
    // it must leave the list once French is chosen again below.
    EXPECT_TRUE(test::processEventsUntil([&] { return offered() == QStringList{"fr", "sw"}; })) << offered().join(u',').toStdString();
    settings->setLanguage(QStringLiteral("fr"));
    ASSERT_TRUE(test::processEventsUntil([&] { return offered() == QStringList{"fr"}; }));
    test::processEventsUntil([] { return false; }, 200);
    shoot("settings-contenu-bibliotheques.png");

    // Attached before the click, so that a message sent during the click is not missed.
    QSignalSpy snacks(app(), &LaSorelApp::snack);
    click(QStringLiteral("deleteLibraryButton"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !snacks.isEmpty(); }));
    EXPECT_EQ(snacks.at(0).at(0).toString(), QStringLiteral("Bibliothèque supprimée."));
    EXPECT_TRUE(test::processEventsUntil([&] { return !shown(QStringLiteral("deleteLibraryButton")); }));
    EXPECT_TRUE(shown(QStringLiteral("snackBar")));
    shoot("settings-contenu-supprimee.png");
    auto content = [&] { return application_->profileHost()->session()->databases().content(); };
    // result() blocks until the query has answered, so no event loop is needed here. The table
    // must be empty, which shows that the package left the database and not only the page.
    const SqlResult left = content()->query(QStringLiteral(R"(SELECT COUNT(*) FROM "Paquet")")).result();
    // SqlValue compares by type as well as by value, hence the explicit 64-bit zero.
    EXPECT_EQ(left.rows.at(0).at(0), SqlValue(qint64(0)));

    // Every library removed: the next start brings no package back.
    restart();
    router()->go(QStringLiteral("/parametres?page=contenu"));
    // The cache row shows that the page has been built; without it, a missing delete button would
    // prove nothing.
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("audioCacheRow")) != nullptr; }));
    // Gives a late import 300 ms to appear before its absence is checked.
    test::processEventsUntil([] { return false; }, 300);
    EXPECT_FALSE(shown(QStringLiteral("deleteLibraryButton")));
}

// Checks how the server's account fields are put together on the page, then follows signing out
// through its confirmation to the profile that replaces the account's.
TEST_F(Shell, TheAccountPageShowsTheSignedInAccountAndSigningOutOpensTheGuestProfile)
{
    test::ApiTestServer server;
    server.route("GET", QStringLiteral("/api/auth/me/"), [&](const test::LoggedRequest&) {
        return test::ScriptedResponse::json(200, R"({"id":3,"email":"ana@eglise.cd","display_name":"Ana Kabila","username":"ana","first_name":"Ana","last_name":"Kabila","usage":"personal","country":"CD","city":"Kinshasa","phone":"+243812345678","profile_complete":true})");
    });
    auto settings = application_->profileHost()->scope()->read(settingsControllerProvider());
    test::await([&]() -> QCoro::Task<void> { co_await settings->setServerAddress(server.origin(), true); }());
    restart();
    // Taken after the restart and before signing out, so that the wait at the end can tell the new
    // scope from this one.
    const QString before = application_->profileHost()->scopeKey();
    router()->go(QStringLiteral("/parametres?page=compte"));
    // Signed in: the account and profile tiles, no panel.
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("accountTile")); }));
    EXPECT_EQ(item(QStringLiteral("accountTile"))->property("title").toString(), QStringLiteral("Ana Kabila"));
    // The title comes from the display name, and the subtitle joins the address to the username
    // with an at sign in front.
    EXPECT_EQ(item(QStringLiteral("accountTile"))->property("subtitle").toString(), QStringLiteral("ana@eglise.cd · @ana"));
    // The server sends only the country code "CD"; the tile shows the French name of the country
    // between the city and the phone number.
    EXPECT_EQ(item(QStringLiteral("profileTile"))->property("subtitle").toString(),
              QStringLiteral("Kinshasa, République démocratique du Congo · +243812345678"));
    EXPECT_FALSE(shown(QStringLiteral("signedInCard")));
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
    // A registry without a guest gives "?", which fails the comparison instead of throwing on an
    // empty optional.
    EXPECT_EQ(application_->profileHost()->registry().guest().value_or(QStringLiteral("?")), guest);
    // The scope's key is the profile's key followed by "#1", so it is not the same string as the
    // active key.
    EXPECT_EQ(application_->profileHost()->scopeKey(), guest + QStringLiteral("#1"));
}

// Checks that the screens dialog is made on demand, opens on the profile's first output and closes
// again.
TEST_F(Shell, TheScreensMenuEntryOpensTheScreensDialogOnTheProfilesOutputs)
{
    QQuickItem* frame = item(QStringLiteral("appShell"));
    ASSERT_TRUE(frame);
    // The frame starts without its dialogs: this one is made when first asked for.
    EXPECT_FALSE(frame->findChild<QObject*>(QStringLiteral("screensDialog")));
    ASSERT_TRUE(AppActions::canRun(QStringLiteral("screens")));
    app()->actions()->run(QStringLiteral("screens"));
    QObject* dialog = nullptr;
    // Looked up as a QObject, since a popup is not an item. "opened" turns true only when the
    // popup has fully opened, later than "visible".
    ASSERT_TRUE(test::processEventsUntil([&] {
        dialog = frame->findChild<QObject*>(QStringLiteral("screensDialog"));
        return dialog && dialog->property("opened").toBool();
    }));
    // The profile's own setup: its first output is the one selected.
    auto screens = application_->profileHost()->scope()->read(screensControllerProvider());
    // The first output is read below, and front() on an empty list would be undefined.
    ASSERT_FALSE(screens->state().setup.screens.empty());
    const auto* model = dialog->property("model").value<QObject*>();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->property("selectedId").toString(), screens->state().setup.screens.front().id);
    QMetaObject::invokeMethod(dialog, "close");
    // "visible" stays true while the popup is closing, so the end of the closing is waited for.
    ASSERT_TRUE(test::processEventsUntil([&] { return !dialog->property("visible").toBool(); }));
}
