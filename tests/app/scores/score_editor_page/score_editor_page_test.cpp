// The score editor page in the real main window, on a new profile holding the editor's hymn and anthem: the route
// of a stored score and of an unknown one, the keys the page takes before the window's own, the Ctrl wheel,
// following after a stop, the JSON and PDF exports, printing through fake spooler programs, the projection kept in
// step with one update a turn, the bar, and what leaving the page keeps.
#include "app/app/la_sorel_app.h"
#include "app/controllers/scores/score_editor_page_model.h"
#include "app/services/scores/score_projection.h"
#include "app/services/scores/cups_printing.h"
#include "core/app/router.h"
#include "core/app/state_notifier.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/scores/score_editor_controller.h"
#include "core/controllers/scores/score_playback.h"
#include "core/controllers/scores/score_preferences.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/controllers/scores/score_projection.h"
#include "core/models/scores/score_entry.h"
#include "core/models/settings/app_settings.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/solfa/solfa_player.h"
#include "core/session/profile_providers.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"
#include "tests/core/scores/score_editor/score_editor_fixture.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QFont>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

// Drives the score editor page through a running main window, partly by calls on its page model
// and partly by key, wheel and mouse events. SetUp stores two scores; a test then opens one by its
// route and compares what the page shows with the editor controller, the score store and the
// projection. The accessors look everything up again at each call, since the page belongs to the
// current route and goes when the window leaves it. Much of the work lands on later event turns,
// so steps are followed by a wait on a condition rather than by an immediate check.
class ScoreEditorPage : public MainWindowTest {
protected:
    // A fatal assertion in the base SetUp returns from that function alone, so this one looks for
    // the failure itself before it touches a profile that may not be there.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // The ids are kept rather than the entries; tests look the entry up again by id when they
        // need what is stored at that moment.
        hymnId_ = scores()->add(hymn())->id;
        anthemId_ = scores()->add(anthem())->id;
    }

    std::shared_ptr<ScoresController> scores() const { return scope()->read(scoresControllerProvider()); }
    std::shared_ptr<ProjectionController> projection() const { return scope()->read(projectionControllerProvider()); }
    // Null while no editor view is in the window, or when the view's property holds no page yet.
    // Waits that run across a route change therefore test the result before using it.
    app::ScoreEditorPageModel* page() const
    {
        QQuickItem* view = item(u"scoreEditorView"_s);
        return view ? qobject_cast<app::ScoreEditorPageModel*>(view->property("page").value<QObject*>()) : nullptr;
    }
    // Needs a page that found its score: for an unknown id the page is there but its editor is
    // null, and this would dereference it.
    ScoreEditorController& editor() const { return *page()->editor(); }
    // Goes to the score's route and returns once the page is ready for input. For an id with no
    // score it returns as soon as the page carries that id, as no sheet or ribbon will come.
    void open(const QString& id)
    {
        router()->go(Routes::scoreEditor(id));
        // The id is compared as well as the page's presence, because a page from the previous
        // route may still be the current one just after the call to the router.
        ASSERT_TRUE(processEventsUntil([&] { return page() && page()->scoreId() == id; }))
            << router()->location().toStdString() << " " << bool(item(u"scoreEditorView"_s)) << " " << (page() ? page()->scoreId().toStdString() : "null") << " " << item(u"scoreEditorView"_s)->property("page").toString().toStdString();
        // A failed assertion here ends open() but not the test that called it, which is why tests
        // that depend on the score assert found() again.
        if (page()->found())
            ASSERT_TRUE(processEventsUntil([&] { return shown(u"scoreSheetView"_s) && shown(u"scoreRibbon"_s); }));
    }
    // The order matters: an item has active focus only while its window is the active one, so the
    // window is activated and waited for before the view asks for focus.
    void focusPage()
    {
        window_->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
        item(u"scoreEditorView"_s)->forceActiveFocus();
        ASSERT_TRUE(processEventsUntil([&] { return item(u"scoreEditorView"_s)->hasActiveFocus(); }));
    }
    // The vertical and the paged layout have separate lists. This gives the vertical one while it
    // is visible and otherwise looks up the paged one, so a caller can read the scroll position in
    // either layout.
    QQuickItem* sheetList() const
    {
        QQuickItem* vertical = item(u"verticalSheet"_s);
        return vertical && vertical->isVisible() ? vertical : item(u"pageSheet"_s);
    }
    // The cast is to a reference, so a playback of any other type throws std::bad_cast here
    // instead of giving a null to check.
    SolfaPlayer& player() const { return dynamic_cast<SolfaPlayerPlayback&>(editor().playback()).player(); }
    // An error counts as well as preparing or playing: on a machine where sound cannot start, the
    // error text still shows that the key reached the player.
    bool playerAsked() const { return player().preparing() || player().playing() || !player().errorText().isEmpty(); }
    void setProjectionMode(bool on) { scope()->read(projectionModeProvider())->setState(on); }
    double fontScale() const { return scope()->read(settingsControllerProvider())->state().fontScale; }

    QString hymnId_;
    QString anthemId_;
};

TEST_F(ScoreEditorPage, AStoredScoreOpensWithItsRibbonAndSheetAndAnUnknownIdShowsTheEmptyState)
{
    // The stored layout and frame are applied as the page opens; the page's own choice is stored.
    const std::shared_ptr<ScoreSettingsController> settings = scope()->read(scoreSettingsProvider());
    settings->setViewMode(ScoreViewMode::page);
    settings->setPlayingFrame(false);
    open(hymnId_);
    ASSERT_TRUE(page()->found());
    EXPECT_EQ(editor().doc().title, u"Cantique"_s);
    EXPECT_TRUE(processEventsUntil([&] { return editor().state().viewMode == ScoreViewMode::page && shown(u"pageSheet"_s); }));
    EXPECT_FALSE(editor().state().playingFrame);
    // A choice made on the page must go through to the shared score settings at once; the check
    // reads them back with no event turn in between.
    page()->setViewMode(ScoreViewMode::horizontal);
    EXPECT_EQ(settings->current().viewMode, ScoreViewMode::horizontal);
    // Puts the vertical layout and the playing frame back, again through the two routes: one from
    // the page, one straight in the settings.
    page()->setViewMode(ScoreViewMode::vertical);
    settings->setPlayingFrame(true);
    EXPECT_FALSE(shown(u"scoreNotFound"_s));
    EXPECT_FALSE(shown(u"projectionBar"_s));

    // Two ways to have no score: an id that is not stored, and the bare editor route, where the
    // page's id is the empty string.
    for (const QString& id : {u"inconnu"_s, QString()}) {
        router()->go(id.isEmpty() ? u"/partitions/editeur"_s : Routes::scoreEditor(id));
        ASSERT_TRUE(processEventsUntil([&] { return page() && page()->scoreId() == id && shown(u"scoreNotFound"_s); }))
            << id.toStdString();
        EXPECT_FALSE(page()->found());
        EXPECT_EQ(page()->editor(), nullptr);
        EXPECT_FALSE(shown(u"scoreSheetView"_s));
        // Even Ctrl+Z must be passed on when there is no editor, so the key handler has to cope
        // with a null controller before it looks at its table.
        EXPECT_FALSE(page()->handleKey(Qt::Key_Z, Qt::ControlModifier, QString(), nullptr));
    }
    click(u"backToScores"_s);
    EXPECT_TRUE(processEventsUntil([&] { return router()->location() == u"/partitions"_s; }));
}

// Every row of the key table on the real controller: the effect, or the press passed on.
TEST_F(ScoreEditorPage, EachKeyRowActsOnTheScoreOrPassesThePressOn)
{
    open(hymnId_);
    ASSERT_TRUE(page()->found());
    QQuickItem* field = item(u"ribbonNumber"_s);
    ASSERT_TRUE(field);
    // The ribbon's field may be the text input itself or a control wrapped round one, so both are
    // tried. The key handler is given the inner input, the item that would hold the focus while
    // typing.
    QQuickItem* input = field->inherits("QQuickTextInput") ? field : nullptr;
    for (QQuickItem* child : field->findChildren<QQuickItem*>())
        if (child->inherits("QQuickTextInput"))
            input = child;
    ASSERT_TRUE(input);

    enum class Cell { none, note, lyric };
    // The last member tells the rows apart: empty for the notes, 0 for the first verse. Beat 1
    // leaves room on both sides, so Right can reach 2 and Left can reach 0.
    const SolfaCursor note{0, 0, 0, 1, std::nullopt};
    const SolfaCursor lyric{0, 0, 0, 1, 0};
    // One key press: what is pressed, which cell is selected, whether a field is being typed in,
    // and whether the page should take the press. The effect is checked in addition to the
    // returned value.
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        Cell cell;
        bool typing;
        bool taken;
        // Checks the effect on the controller; `before` is the controller's state before the press.
        std::function<bool(ScoreEditorController&, const ScoreEditorState& before)> effect;
    };
    // For rows where the returned value is the whole check, chiefly the presses passed on.
    const auto none = [](ScoreEditorController&, const ScoreEditorState&) { return true; };
    const auto measures = [](ScoreEditorController& c) { return int(c.doc().systems[0].measures.size()); };
    // Taken before the first row runs, because the counts build up: Ctrl+D leaves one measure more
    // than this and Ctrl+M, some rows later, two more.
    const int measures0 = measures(editor());
    const int systems0 = int(editor().doc().systems.size());
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const std::vector<Case> cases{
        {"Ctrl+Z undoes", Qt::Key_Z, ctrl, {}, Cell::none, true, true,
         [](auto& c, auto&) { return !c.state().canUndo && c.state().canRedo; }},
        {"Ctrl+Shift+Z redoes", Qt::Key_Z, ctrl | Qt::ShiftModifier, {}, Cell::none, false, true,
         [](auto& c, auto&) { return c.state().canUndo; }},
        {"Ctrl+Y redoes", Qt::Key_Y, ctrl, {}, Cell::none, false, true, none},
        {"Ctrl+S saves", Qt::Key_S, ctrl, {}, Cell::none, false, true, [](auto& c, auto&) { return !c.state().dirty; }},
        {"Ctrl+I opens the marks", Qt::Key_I, ctrl, {}, Cell::none, true, true,
         [this](auto&, auto&) { return page()->marksShown(); }},
        {"Ctrl+I again closes them", Qt::Key_I, ctrl, {}, Cell::none, false, true,
         [this](auto&, auto&) { return !page()->marksShown(); }},
        {"Ctrl+= zooms in", Qt::Key_Equal, ctrl, {}, Cell::none, false, true,
         [](auto& c, auto& b) { return qFuzzyCompare(c.state().zoom, b.zoom + 0.1); }},
        {"Ctrl+numpad + zooms in", Qt::Key_Plus, ctrl | Qt::KeypadModifier, {}, Cell::none, false, true,
         [](auto& c, auto& b) { return qFuzzyCompare(c.state().zoom, b.zoom + 0.1); }},
        {"Ctrl+- zooms out", Qt::Key_Minus, ctrl, {}, Cell::none, false, true,
         [](auto& c, auto& b) { return qFuzzyCompare(c.state().zoom, b.zoom - 0.1); }},
        {"Ctrl+0 resets the zoom", Qt::Key_0, ctrl | Qt::KeypadModifier, {}, Cell::none, false, true,
         [](auto& c, auto&) { return c.state().zoom == 1.0; }},
        {"Ctrl+D without a cell is passed on", Qt::Key_D, ctrl, {}, Cell::none, false, false, none},
        {"Ctrl+D duplicates the measure", Qt::Key_D, ctrl, {}, Cell::note, false, true,
         [&](auto& c, auto&) { return measures(c) == measures0 + 1; }},
        {"Ctrl+M adds a measure", Qt::Key_M, ctrl, {}, Cell::lyric, true, true,
         [&](auto& c, auto&) { return measures(c) == measures0 + 2; }},
        {"Ctrl+Enter adds a system", Qt::Key_Return, ctrl, {}, Cell::note, false, true,
         [&](auto& c, auto&) { return int(c.doc().systems.size()) == systems0 + 1; }},
        {"Ctrl+L slurs the beat", Qt::Key_L, ctrl, {}, Cell::note, false, true,
         [](auto& c, auto& b) { return c.state().revision != b.revision; }},
        {"Ctrl+L on a verse is passed on", Qt::Key_L, ctrl, {}, Cell::lyric, false, false, none},
        {"Ctrl+K on a verse is passed on", Qt::Key_K, ctrl, {}, Cell::lyric, false, false, none},
        {"Ctrl+C copies the measure", Qt::Key_C, ctrl, {}, Cell::note, false, true,
         [](auto& c, auto&) { return c.state().hasClipboard; }},
        {"Ctrl+C while typing is the field's", Qt::Key_C, ctrl, {}, Cell::note, true, false, none},
        {"Ctrl+V pastes the measure", Qt::Key_V, ctrl, {}, Cell::note, false, true,
         [](auto& c, auto& b) { return c.state().revision != b.revision; }},
        {"Ctrl+V while typing is the field's", Qt::Key_V, ctrl, {}, Cell::note, true, false, none},
        {"another Ctrl key is passed on", Qt::Key_W, ctrl, {}, Cell::note, false, false, none},
        {"Space while typing is the field's", Qt::Key_Space, {}, u" "_s, Cell::note, true, false, none},
        {"a letter while typing is the field's", Qt::Key_D, {}, u"d"_s, Cell::note, true, false, none},
        {"Escape without playback clears the cell", Qt::Key_Escape, {}, {}, Cell::note, false, true,
         [](auto& c, auto&) { return !c.state().cursor; }},
        {"an arrow without a cell is passed on", Qt::Key_Right, {}, {}, Cell::none, false, false, none},
        {"Right moves a beat on", Qt::Key_Right, {}, {}, Cell::note, false, true,
         [](auto& c, auto&) { return c.state().cursor && c.state().cursor->beat == 2; }},
        {"Left moves a beat back", Qt::Key_Left, {}, {}, Cell::note, false, true,
         [](auto& c, auto&) { return c.state().cursor && c.state().cursor->beat == 0; }},
        {"Tab moves a beat on", Qt::Key_Tab, {}, {}, Cell::note, false, true,
         [](auto& c, auto&) { return c.state().cursor && c.state().cursor->beat == 2; }},
        {"Shift+Tab moves a beat back", Qt::Key_Backtab, Qt::ShiftModifier, {}, Cell::note, false, true,
         [](auto& c, auto&) { return c.state().cursor && c.state().cursor->beat == 0; }},
        {"Down goes to the next row", Qt::Key_Down, {}, {}, Cell::note, false, true,
         [](auto& c, auto& b) { return c.state().cursor != b.cursor; }},
        {"Up goes to the previous row", Qt::Key_Up, {}, {}, Cell::lyric, false, true,
         [](auto& c, auto& b) { return c.state().cursor != b.cursor; }},
        {"Enter opens the cell editor", Qt::Key_Return, {}, {}, Cell::note, false, true,
         [](auto& c, auto&) { return c.state().editing; }},
        {"F2 opens the cell editor", Qt::Key_F2, {}, {}, Cell::note, false, true,
         [](auto& c, auto&) { return c.state().editing; }},
        {"Delete empties the cell", Qt::Key_Delete, {}, {}, Cell::note, false, true,
         [](auto& c, auto&) { return c.textAt(SolfaCursor{0, 0, 0, 1, std::nullopt}).isEmpty(); }},
        {"D opens the cell editor with d", Qt::Key_D, Qt::ShiftModifier, u"D"_s, Cell::note, false, true,
         [](auto& c, auto&) { return c.state().editing && c.state().pendingText == u"d"_s; }},
        {"x is passed on", Qt::Key_X, {}, u"x"_s, Cell::note, false, false, none},
        {"a letter without a cell is passed on", Qt::Key_D, {}, u"d"_s, Cell::none, false, false, none},
    };
    // Something to undo first.
    editor().setText(note, u"s"_s);
    for (const Case& c : cases) {
        // Rows such as Enter and F2 leave the cell editor open; it is closed here so that the next
        // row starts from a plain selection.
        editor().stopEditing();
        editor().select(c.cell == Cell::none ? std::nullopt
                                             : std::optional(c.cell == Cell::note ? note : lyric));
        // A copy, not a reference: the effects compare the zoom, revision and cursor after the
        // press with these earlier values.
        const ScoreEditorState before = editor().state();
        // Typing is conveyed by the last argument alone: the focused text input, or null when no
        // field has the keys.
        const bool taken = page()->handleKey(c.key, int(c.modifiers), c.text, c.typing ? input : nullptr);
        EXPECT_EQ(taken, c.taken) << c.name;
        EXPECT_TRUE(c.effect(editor(), before)) << c.name;
    }
}

// Space, F5 and Escape drive the player; they reach it through a real key press in the window.
TEST_F(ScoreEditorPage, ThePlayKeysTakeEffectAlsoWhileTypingAndEscapeStops)
{
    open(hymnId_);
    focusPage();
    QTest::keyClick(window_, Qt::Key_F5);
    ASSERT_TRUE(processEventsUntil([&] { return playerAsked(); }));
    // Escape is tried only if playback really started. Where the player reported an error instead,
    // there is nothing to stop and the first half of the test stands alone.
    if (player().playing() || player().preparing()) {
        EXPECT_TRUE(page()->handleKey(Qt::Key_Escape, 0, QString(), nullptr));
        EXPECT_TRUE(processEventsUntil([&] { return !player().playing() && !player().preparing(); }));
    }
}

TEST_F(ScoreEditorPage, TheFocusedPageTakesCtrlEqualsF5AndSpaceBeforeTheShellAndAnotherPageLeavesThemToIt)
{
    // Projection mode is on so that the keys have a rival use: the window's own F5 and Space act
    // on the projection.
    setProjectionMode(true);
    open(hymnId_);
    focusPage();
    // Ctrl+= outside the editor changes the program's font scale, so an unchanged scale is the
    // proof that the press stopped at the page.
    const double scale = fontScale();
    QTest::keyClick(window_, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_TRUE(processEventsUntil([&] { return qFuzzyCompare(editor().state().zoom, 1.1); }));
    EXPECT_EQ(fontScale(), scale);

    // Compared with its value before the press rather than with a fixed one: F5 must start the
    // player and leave the projection as it was.
    const bool live = projection()->state().live;
    QTest::keyClick(window_, Qt::Key_F5);
    ASSERT_TRUE(processEventsUntil([&] { return playerAsked(); }));
    EXPECT_EQ(projection()->state().live, live);
    editor().stop();

    // Space while the projection is live plays rather than stepping it.
    projectScoreEntry(*projection(), *scores()->byId(anthemId_), 1);
    ASSERT_TRUE(projection()->state().live);
    editor().stop();
    player().stop();
    // Playback left over from F5 would satisfy playerAsked() before Space is even pressed, so the
    // player has to be idle first.
    ASSERT_TRUE(processEventsUntil([&] { return !player().playing() && !player().preparing(); }));
    focusPage();
    QSignalSpy snacks(app(), &app::LaSorelApp::snack);
    QTest::keyClick(window_, Qt::Key_Space);
    EXPECT_TRUE(processEventsUntil([&] { return playerAsked(); }));
    editor().stop();

    // From here on the same keys are pressed with no editor page to take them, and must have the
    // effects that were ruled out above.
    router()->go(u"/partitions"_s);
    ASSERT_TRUE(processEventsUntil([&] { return !item(u"scoreEditorView"_s) && item(u"scoresView"_s); }));
    // Focus goes to the window's root item, so no control of the scores list is in line for the
    // keys first.
    window_->contentItem()->forceActiveFocus();
    QTest::keyClick(window_, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_TRUE(processEventsUntil([&] { return fontScale() > scale; }));
    QTest::keyClick(window_, Qt::Key_F5);
    // The projection has been live since the anthem was projected, so F5 arriving at the shell
    // shows as live going off.
    EXPECT_TRUE(processEventsUntil([&] { return projection()->state().live != true; }));
}

TEST_F(ScoreEditorPage, CtrlAndTheWheelZoomTheSheetWhileTheWheelAloneScrollsIt)
{
    open(anthemId_);
    QQuickItem* wheelArea = item(u"sheetWheel"_s);
    ASSERT_TRUE(wheelArea);
    const QPoint at = centreOf(u"sheetWheel"_s);
    // Sends the event straight to the window at the middle of the sheet. Qt counts wheel angles in
    // eighths of a degree, so 120 is one notch of a usual mouse; the pixel delta stays empty, as
    // with such a mouse.
    const auto turn = [&](int dy, Qt::KeyboardModifiers modifiers, int dx = 0) {
        QWheelEvent event(at, window_->mapToGlobal(at), QPoint(), QPoint(dx, dy), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window_, &event);
    };
    struct Case {
        const char* name;
        double from;
        int dy;
        int dx;
        double expected;
    };
    // One event moves the zoom by 0.1 whatever its source, from 1.0 to 1.1 or 0.9. At 2.5 and 0.5,
    // the two bounds, a further step changes nothing. A purely horizontal turn has no vertical
    // part and counts as a step out.
    const Case cases[] = {
        {"away zooms in", 1.0, 120, 0, 1.1},
        {"towards zooms out", 1.0, -120, 0, 0.9},
        {"horizontal alone zooms out", 1.0, 0, 120, 0.9},
        {"away at the top stays", 2.5, 120, 0, 2.5},
        {"towards at the bottom stays", 0.5, -120, 0, 0.5},
    };
    for (const Case& c : cases) {
        // Each case sets its own starting zoom, so the result of one does not carry over to the
        // next.
        editor().setZoom(c.from);
        QCoreApplication::processEvents();
        turn(c.dy, Qt::ControlModifier, c.dx);
        // Repeated steps of 0.1 are not exact in binary, hence a tolerance instead of equality.
        EXPECT_NEAR(editor().state().zoom, c.expected, 1e-9) << c.name;
    }
    editor().setZoom(1);
    // The sheet has to be laid out and well taller than the view before the plain wheel is tried;
    // with too little content the position could not move.
    ASSERT_TRUE(processEventsUntil([&] { return sheetList() && sheetList()->property("contentHeight").toDouble() > 2000; }));
    const double top = sheetList()->property("contentY").toDouble();
    turn(-240, Qt::NoModifier);
    EXPECT_TRUE(processEventsUntil([&] { return sheetList()->property("contentY").toDouble() > top; }));
    EXPECT_EQ(editor().state().zoom, 1.0);
}

// The follow memories go with a stop: playing from the first system again brings it back into view.
TEST_F(ScoreEditorPage, PlayingAgainAfterAStopRevealsTheFirstSystemAgain)
{
    open(anthemId_);
    page()->setViewMode(ScoreViewMode::vertical);
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"verticalSheet"_s); }));
    QQuickItem* list = item(u"verticalSheet"_s);
    // Only the measure and the system vary; the 0.5 is the length of a beat in seconds, which the
    // pre-reveal time at the end of this test is worked out from.
    const auto beat = [](int sys, int meas) { return SolfaBeat{0, true, 0.5, meas, 0, sys}; };
    page()->beatMoved(beat(0, 0));
    EXPECT_EQ(page()->follower().lastRevealed(), 0);
    // An empty beat stands for a stop. Both memories must go: were system 0 still remembered as
    // last revealed, the next start would see no change of system and leave the view where it is.
    page()->beatMoved(std::nullopt);
    EXPECT_FALSE(page()->follower().lastRevealed());
    EXPECT_FALSE(page()->follower().lastPreRevealed());
    // Scrolls far away from the first system and waits for it to show, so that the later drop
    // below 400 can only come from the reveal.
    list->setProperty("contentY", 20000);
    ASSERT_TRUE(processEventsUntil([&] { return list->property("contentY").toDouble() > 5000; }));
    page()->beatMoved(beat(0, 0));
    EXPECT_TRUE(processEventsUntil([&] { return list->property("contentY").toDouble() < 400; }));

    // The last measure of a system brings the next one in, once.
    QSignalSpy reveals(page(), &app::ScoreEditorPageModel::revealWanted);
    const int last = int(editor().doc().systems[0].measures.size()) - 1;
    page()->beatMoved(beat(0, last));
    // A second beat in the same last measure, to show that the next system is not asked for twice.
    page()->beatMoved(SolfaBeat{1, false, 0.5, last, 0.5, 0});
    ASSERT_EQ(reveals.count(), 1);
    EXPECT_EQ(reveals[0][0].toInt(), 0);
    EXPECT_EQ(reveals[0][1].toInt(), 1);
    // The four beats of the measure, half a second each.
    EXPECT_EQ(reveals[0][2].toInt(), 2000);
}

TEST_F(ScoreEditorPage, AJsonExportWritesTheBareScoreOrSaysWhyAndLeavesNoFile)
{
    open(hymnId_);
    QSignalSpy snacks(app(), &app::LaSorelApp::snack);
    // Given without an extension and as a file URL, the form a file dialog hands over; the page
    // turns it into a local path and adds ".json".
    const QString path = data_.filePath(u"export"_s);
    page()->exportJsonTo(QUrl::fromLocalFile(path).toString());
    QFile written(path + u".json"_s);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Compared byte for byte with the document's own JSON at an indent of one, so any wrapper or
    // added field round the score would fail here.
    EXPECT_EQ(written.readAll().toStdString(), editor().doc().toJson().dump(1));
    ASSERT_EQ(snacks.count(), 1);
    EXPECT_EQ(snacks[0][0].toString(), u"Partition exportée : %1.json"_s.arg(path));

    // A folder that cannot be made: its place is a file.
    const QString blocked = data_.filePath(u"fichier"_s);
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // This time a plain path, not a URL, and with the extension in capitals. The parent is an
    // ordinary file, so the write has to fail.
    page()->exportJsonTo(blocked + u"/partition.JSON"_s);
    ASSERT_EQ(snacks.count(), 2);
    EXPECT_TRUE(snacks[1][0].toString().startsWith(u"Partition non exportée : "_s)) << snacks[1][0].toString().toStdString();
    EXPECT_FALSE(QFile::exists(blocked + u"/partition.JSON"_s));
    // Looks at the folder after a success and a failure together: neither may leave a temporary
    // file behind.
    EXPECT_EQ(QDir(data_.path()).entryList({u"*.tmp"_s}).size(), 0);
}

TEST_F(ScoreEditorPage, APdfExportIsEngravedOnceWhileASecondIsIgnored)
{
    open(hymnId_);
    QSignalSpy snacks(app(), &app::LaSorelApp::snack);
    // Emitted when the page wants a place for the PDF to be chosen. Counting it separates asking
    // for a path from exporting to one already given.
    QSignalSpy asked(page(), &app::ScoreEditorPageModel::pdfWanted);
    EXPECT_TRUE(page()->suggestedFile(u"pdf"_s).toLocalFile().endsWith(u"/Cantique.pdf"_s));
    const QString path = data_.filePath(u"cantique.PDF"_s);
    // Returns while the engraving is still under way; the busy flag is what holds back the three
    // further requests below.
    page()->exportPdfTo(path);
    ASSERT_TRUE(page()->pdfBusy());
    // The key is still taken while busy, so it does not fall through to the window, but it asks
    // for nothing.
    EXPECT_TRUE(page()->handleKey(Qt::Key_E, Qt::ControlModifier, QString(), nullptr));
    page()->exportPdf();
    page()->exportPdfTo(data_.filePath(u"second"_s));
    EXPECT_EQ(asked.count(), 0);
    // Engraving may take far longer than an ordinary event turn, hence the limit of a minute.
    ASSERT_TRUE(processEventsUntil([&] { return !page()->pdfBusy(); }, 60000));
    ASSERT_EQ(snacks.count(), 1);
    EXPECT_EQ(snacks[0][0].toString(), u"PDF enregistré : %1"_s.arg(path));
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The fixed start of a PDF, enough to tell that a real document was written under the path
    // exactly as given, capitals included.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_FALSE(QFile::exists(data_.filePath(u"second.pdf"_s)));
    // With the first export done, the same call asks for a path again, so the busy flag does not
    // outlast its job.
    page()->exportPdf();
    EXPECT_EQ(asked.count(), 1);
}

// Fake spooler programs first on PATH: `lpstat` lists what the case gives, `lp` writes its arguments one a line.
class Spooler {
public:
    // The text becomes the format of a shell printf between single quotes: a written \n turns into
    // a line break, and the text may hold neither a single quote nor a percent sign.
    explicit Spooler(const QString& printers)
    {
        write(u"lpstat"_s, u"#!/bin/sh\nprintf '%1'\n"_s.arg(printers));
        // The shell's printf repeats its format for each argument, giving one line apiece, so an
        // argument with spaces stays whole. QString::arg replaces %1 and leaves %s for the shell.
        write(u"lp"_s, u"#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\necho 'request id is Bureau-1'\n"_s
                           .arg(argumentsFile()));
        path_ = qgetenv("PATH");
        // The folder goes in front of the old PATH instead of replacing it: the fakes are found
        // first and other programs still resolve.
        qputenv("PATH", (folder_.path() + u":"_s).toUtf8() + path_);
    }
    // The body runs before the members are destroyed, so PATH stops naming the folder before the
    // folder is removed.
    ~Spooler() { qputenv("PATH", path_); }
    QString argumentsFile() const { return folder_.filePath(u"lp-arguments"_s); }
    // An empty list means that lp has not run. Skipping empty parts drops the piece after the last
    // line break, and would drop an empty argument too.
    QStringList arguments() const
    {
        QFile file(argumentsFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    void write(const QString& name, const QString& script)
    {
        QFile file(folder_.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(script.toUtf8());
        // Without the execute permission the script would be passed over in the search of PATH.
        // The QFile closes as it leaves scope, so the script is complete before anything runs it.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QTemporaryDir folder_;
    QByteArray path_;
};

TEST_F(ScoreEditorPage, PrintingHandsThePdfToLpAsSeparateArgumentsAndWithoutAPrinterSaysSo)
{
    open(hymnId_);
    {
        // The inner block puts PATH back before the second spooler is made. A printer's name is
        // the first word of its line, so the second line yields "Salle;" and its remaining words
        // are dropped.
        Spooler spooler(u"Bureau accepting requests since Sat 19 Dec 2026\\nSalle; rm -rf accepting requests\\n"_s);
        QSignalSpy snacks(app(), &app::LaSorelApp::snack);
        page()->listPrinters();
        ASSERT_TRUE(processEventsUntil([&] { return page()->printersListed(); }));
        EXPECT_EQ(page()->printers(), (QStringList{u"Bureau"_s, u"Salle;"_s}));
        page()->printOn(u"Bureau"_s, 2, u"1-2"_s);
        ASSERT_TRUE(processEventsUntil([&] { return snacks.count() == 1; }, 60000));
        EXPECT_EQ(snacks[0][0].toString(), u"Partition envoyée à l'imprimante Bureau"_s);
        const QStringList arguments = spooler.arguments();
        ASSERT_EQ(arguments.size(), 10) << arguments.join(u' ').toStdString();
        // Each value is an argument of its own, with no shell to split or interpret it. The "--"
        // ends the options, so the path after it is read as a file whatever it begins with.
        EXPECT_EQ(arguments.mid(0, 9), (QStringList{u"-d"_s, u"Bureau"_s, u"-n"_s, u"2"_s, u"-P"_s, u"1-2"_s, u"-t"_s,
                                                    u"Cantique"_s, u"--"_s}));
        EXPECT_TRUE(arguments[9].endsWith(u".pdf"_s));
    }
    // This lpstat prints nothing, so the list comes back empty; the print panel must then say so
    // and offer the PDF export in its place.
    Spooler none(QString{});
    focusPage();
    QTest::keyClick(window_, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(processEventsUntil([&] { return shown(u"noPrinter"_s) && shown(u"printExportPdf"_s); }));
}

TEST_F(ScoreEditorPage, EditsInOneTurnReachTheProjectionAsOneUpdateWithTheLastText)
{
    // One audience output on the display, as the operator projects to.
    const std::shared_ptr<ScreensController> screens = scope()->read(screensControllerProvider());
    // A changed copy of the first configured screen, handed back through updateScreen; the display
    // is named after the primary screen so that the output has somewhere to appear.
    OutputScreen output = screens->state().setup.screens.front();
    output.kind = OutputKind::display;
    output.displayId = QGuiApplication::primaryScreen()->name();
    screens->updateScreen(output);
    open(hymnId_);
    page()->toggleProjection();
    ASSERT_TRUE(processEventsUntil([&] { return page()->projected() && shown(u"projectionBar"_s); }));
    // What the output window shows of the cell: its projected score's first row.
    const auto shownCell = [&]() -> QString {
        QQuickWindow* screen = shownOutputWindow();
        QQuickItem* view = screen ? findItem(screen->contentItem(), u"scoreProjectionView"_s) : nullptr;
        auto* model = view ? qobject_cast<app::ScoreProjection*>(view->property("projection").value<QObject*>()) : nullptr;
        if (!model || !model->page().doc || model->page().doc->systems.empty())
            return QString();
        return model->page().doc->systems[0].measures[0].beats[0][0];
    };
    ASSERT_TRUE(processEventsUntil([&] { return !shownCell().isNull(); }));
    const std::int64_t rev = projection()->state().score->rev;
    int updates = 0;
    std::int64_t seen = rev;
    // Counts changes of the revision, not notifications, as the state also changes for things that
    // keep the revision. The page is the connection's context, so the connection ends with it.
    QObject::connect(projection().get(), &StateNotifierBase::stateChanged, page(), [&] {
        if (projection()->state().score && projection()->state().score->rev != seen) {
            seen = projection()->state().score->rev;
            ++updates;
        }
    });
    const SolfaCursor cell{0, 0, 0, 0, std::nullopt};
    // No event runs between the five edits, so they fall in one turn: the revision may rise by
    // one, and the projected text must be the last of them.
    for (const QString& text : {u"d"_s, u"dr"_s, u"drm"_s, u"drmf"_s, u"drmfs"_s})
        editor().setText(cell, text);
    ASSERT_TRUE(processEventsUntil([&] { return updates == 1; }));
    // One more turn gives a late second update the chance to show itself before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(projection()->state().score->rev, rev + 1);
    EXPECT_TRUE(processEventsUntil([&] { return shownCell() == u"drmfs"_s; })) << shownCell().toStdString();
    // An edit in a later turn is not merged with the earlier ones and brings the second update, at
    // rev + 2.
    editor().setText(cell, u"drmfsl"_s);
    ASSERT_TRUE(processEventsUntil([&] { return updates == 2; }));
    EXPECT_EQ(projection()->state().score->rev, rev + 2);
    EXPECT_EQ(projection()->state().score->doc->toJson(), editor().doc().toJson());
    EXPECT_TRUE(processEventsUntil([&] { return shownCell() == u"drmfsl"_s; })) << shownCell().toStdString();
    // A cursor move sends nothing.
    editor().select(SolfaCursor{0, 1, 0, 0, std::nullopt});
    QCoreApplication::processEvents();
    EXPECT_EQ(updates, 2);

    // The bar's changes keep the revision; the zoom stays within its bounds.
    page()->setProjectedMode(u"line"_s);
    // More steps than are needed to reach the top, so the zoom has to be held at 3.0. One step of
    // 0.1 back then reads as 290 %.
    for (int i = 0; i < 30; ++i)
        page()->stepProjectedZoom(1);
    EXPECT_EQ(projection()->state().score->mode, ScoreProjectionMode::line);
    EXPECT_DOUBLE_EQ(projection()->state().score->zoom, 3.0);
    EXPECT_FALSE(page()->canGrow());
    page()->stepProjectedZoom(-1);
    EXPECT_EQ(page()->projectedZoomText(), u"290 %"_s);
    EXPECT_EQ(projection()->state().score->rev, rev + 2);

    // Projecting another score from the list takes the bar away.
    projectScoreEntry(*projection(), *scores()->byId(anthemId_), 5);
    EXPECT_TRUE(processEventsUntil([&] { return !page()->projected() && !shown(u"projectionBar"_s); }));
}

TEST_F(ScoreEditorPage, LeavingSavesTheLastEditAndTakesTheBeatOffTheProjectedScore)
{
    open(hymnId_);
    page()->toggleProjection();
    ASSERT_TRUE(processEventsUntil([&] { return page()->projected(); }));
    projection()->setScoreBeat(ScoreBeat{0, 1, 0});
    // Puts a beat into the projected score itself, the place checked after leaving; the callback
    // works on a copy because it receives the current score as const.
    projection()->updateScore([](const ProjectedScore& score) {
        ProjectedScore next = score;
        next.beat = ScoreBeat{0, 1, 0};
        return next;
    });
    // The page is left straight after the edit, with no event turn in between, so the text can
    // reach the store only if leaving saves it.
    editor().setText(SolfaCursor{0, 0, 0, 0, std::nullopt}, u"t"_s);
    router()->go(u"/partitions"_s);
    ASSERT_TRUE(processEventsUntil([&] { return !item(u"scoreEditorView"_s); }));
    // The page goes on a later turn, as the view that reads it is destroyed.
    ASSERT_TRUE(processEventsUntil([&] {
        // Objects marked with deleteLater are not reliably freed by processing events from within
        // a test body; sending the deferred deletions explicitly makes the page go and clean up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return projection()->state().score && !projection()->state().score->beat;
    }));
    // Leaving removes the beat but not the score: the hymn stays projected.
    EXPECT_EQ(projection()->state().score->id, hymnId_);
    EXPECT_FALSE(projection()->state().score->beat);
    EXPECT_EQ(scores()->byId(hymnId_)->doc->systems[0].measures[0].beats[0][0], u"t"_s);
}

} // namespace
} // namespace sorel::test

namespace sorel::test {
namespace {

// The ribbon's help tool opens the editor's own shortcuts (not the program's), in their order, the keys in a bold
// monospaced column; "Fermer" closes it and gives the keys back to the page.
TEST_F(ScoreEditorPage, TheHelpToolShowsTheEditorsShortcutsAndClosesBackToThePage)
{
    open(hymnId_);
    focusPage();
    auto* ribbon = item(u"scoreRibbon"_s)->property("ribbon").value<QObject*>();
    ASSERT_TRUE(ribbon);
    // The dialog is looked up as a QObject: a popup is not an item in the visual tree, though its
    // content and footer are, and those are searched as items further down.
    QObject* dialog = item(u"scoreEditorView"_s)->findChild<QObject*>(u"editorShortcutsDialog"_s);
    ASSERT_TRUE(dialog);
    QMetaObject::invokeMethod(ribbon, "tap", Q_ARG(QString, u"help.shortcuts"_s));
    ASSERT_TRUE(processEventsUntil([&] { return dialog->property("opened").toBool(); }));
    EXPECT_FALSE(shown(u"shortcutsDialog"_s)) << "the program's own list stays closed";
    EXPECT_EQ(dialog->property("title").toString(), u"Raccourcis de l'éditeur"_s);
    EXPECT_DOUBLE_EQ(dialog->property("width").toDouble(), 560);

    QStringList keys;
    QStringList texts;
    QQuickItem* list = findItem(dialog->property("contentItem").value<QQuickItem*>(), u"shortcutsList"_s);
    ASSERT_TRUE(list);
    QList<QQuickItem*> lines;
    // Collects the rows without going into them, so anything nested in a row is not taken for a
    // line of its own. It is a std::function because a lambda cannot call itself by name.
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
        for (QQuickItem* child : at->childItems()) {
            if (child->inherits("QQuickRow"))
                lines.append(child);
            else
                walk(child);
        }
    };
    walk(list);
    // Child items come in creation or stacking order, which need not be the order on screen.
    // Comparing y gives reading order as long as the rows share one parent, since y is relative to
    // it.
    std::sort(lines.begin(), lines.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    // A row's first child is its key and the second its text; the fixed width of the first is what
    // lines the texts up.
    for (QQuickItem* line : lines) {
        const QList<QQuickItem*> cells = line->childItems();
        ASSERT_GE(cells.size(), 2);
        keys.append(cells[0]->property("text").toString());
        texts.append(cells[1]->property("text").toString());
        EXPECT_DOUBLE_EQ(cells[0]->width(), 210);
        const QFont face = cells[0]->property("font").value<QFont>();
        EXPECT_EQ(face.family(), u"monospace"_s);
        EXPECT_EQ(face.weight(), QFont::Bold);
    }
    ASSERT_EQ(keys.size(), 17);
    EXPECT_EQ(keys.first(), u"Espace"_s);
    EXPECT_EQ(texts.first(), u"Lecture / pause (hors saisie) ; sur une note choisie : lecture depuis elle"_s);
    EXPECT_EQ(keys[8], u"Ctrl+ + / Ctrl+ - / Ctrl+0"_s);
    EXPECT_EQ(keys.last(), u"Échap"_s);
    EXPECT_EQ(texts.last(), u"Fin de la saisie, puis quitter la case"_s);

    QQuickItem* close = findItem(dialog->property("footer").value<QQuickItem*>(), u"shortcutsClose"_s);
    ASSERT_TRUE(close);
    // The click needs window coordinates, so the button's centre is mapped from its own system to
    // the scene.
    QTest::mouseClick(window_, Qt::LeftButton, {}, close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
    ASSERT_TRUE(processEventsUntil([&] { return !dialog->property("visible").toBool(); }));
    // Closing must hand the focus back to the page; otherwise its keys would stay dead until the
    // next click.
    EXPECT_TRUE(processEventsUntil([&] { return item(u"scoreEditorView"_s)->hasActiveFocus(); }));
}

} // namespace
} // namespace sorel::test
