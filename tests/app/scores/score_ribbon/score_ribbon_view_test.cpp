// The ribbon in a window of its own, on the real editor controller over a score list in a temporary profile: the
// tabs and the play-only band, taps and steps on the drawn controls, the header style tiles, the title row's
// fields and save indicator, the controls a keystroke leaves alone, and the quick play control following a real
// score player (its sound to a null output).
#include "app/services/media/mpv_media_player.h"
#include "tests/app/scores/score_ribbon/ribbon_fixture.h"
#include "tests/support/quick_support.h"
#include "ui/theme.h"

#include <QDir>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

// Each test loads this scene around a fixture holding a real editor and the ribbon's actions, then
// drives the window with synthetic clicks and keys. `show()` has to run first, because the
// lookups, clicks and typing go through the fixture and scene it creates. Results are read from
// two sides: properties of drawn items, found by object name, and the document or editor state
// behind them. Bindings and saves settle in the event loop, so a check that follows an action
// usually waits on a condition first. The temporary data folder is shared by the whole suite.
const QByteArray ribbonScene = R"(import QtQuick
    import LaSorel
    Rectangle {
        property QtObject editor
        property QtObject pageActions
        property alias view: view
        color: "white"
        ScoreRibbonView {
            id: view
            width: parent.width
            controller: editor
            actions: pageActions
        }
    })";

class ScoreRibbonView : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        data_ = new QTemporaryDir;
        // The process's audio output keeps its settings here rather than in the user's folder.
        qputenv("LASOREL_DATA", data_->path().toUtf8());
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the folder from disk, so this waits until the
        // last test of the suite is over.
        delete data_;
        data_ = nullptr;
    }

    // Callers wrap this in ASSERT_NO_FATAL_FAILURE, because a failed ASSERT in a helper returns
    // from the helper alone and the test body would otherwise run on.
    void show(std::unique_ptr<ScorePlayback> playback = {})
    {
        ui::registerThemeFonts();
        // The fixture is built before the scene because the scene's properties hold plain pointers
        // to its editor and actions.
        f_ = std::make_unique<RibbonFixture>(hymn(), std::move(playback));
        scene_ = renderQml(ribbonScene, QSize(1400, 200),
                           {{u"editor"_s, QVariant::fromValue<QObject*>(f_->editor.get())},
                            {u"pageActions"_s, QVariant::fromValue<QObject*>(f_->actions.get())}});
        // Key events and `hasActiveFocus()` depend on the window being active, so the title row
        // test could not type without this.
        scene_.view->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(scene_.view.get()));
        ASSERT_TRUE(processEventsUntil([&] { return shown(u"ribbonTab:home"_s); }));
    }

    RibbonFixture& f() { return *f_; }
    QQuickItem* view() const { return qvariant_cast<QQuickItem*>(scene_.root()->property("view")); }
    app::ScoreRibbon* ribbon() const
    {
        return qobject_cast<app::ScoreRibbon*>(qvariant_cast<QObject*>(view()->property("ribbon")));
    }
    QQuickItem* item(const QString& name) const { return findItem(scene_.root(), name); }
    // A missing item counts as not shown, so a misspelt name would satisfy an EXPECT_FALSE. The
    // width test rejects items that are visible but not yet laid out.
    bool shown(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found && found->isVisible() && found->width() > 0;
    }
    // The drawn control of a ribbon row (the loader's item).
    QQuickItem* control(const QString& id) const
    {
        // Null means either that no loader has this name or that the loader has no item yet;
        // callers that use the result directly rely on the row's tab being shown.
        QQuickItem* loader = item(u"ribbon:"_s + id);
        return loader ? qvariant_cast<QQuickItem*>(loader->property("item")) : nullptr;
    }
    // Presses the middle of the item through the window, as a user would. It waits for the item to
    // be visible but not enabled, so a greyed control can be clicked to prove that nothing
    // happens.
    void click(QQuickItem* target)
    {
        ASSERT_TRUE(target);
        // Placed and drawn before it is pressed.
        ASSERT_TRUE(processEventsUntil([&] { return target->isVisible() && target->width() > 0; }));
        QTest::qWait(0);
        // An unscaled 40 x 20 item whose corner is at (100, 10) in the scene is pressed at (120,
        // 20).
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(scene_.view.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // Waits for the ribbon's own tab value, which does not prove that the tab's controls are drawn
    // yet.
    void chooseTab(const QString& tab)
    {
        click(item(u"ribbonTab:"_s + tab));
        ASSERT_TRUE(processEventsUntil([&] { return ribbon()->shownTab() == tab; }));
    }
    // Saves a picture of the window into the folder named by SOREL_SHOTS, when set.
    void shoot(const char* name) const
    {
        const QString folder = qEnvironmentVariable("SOREL_SHOTS");
        if (folder.isEmpty())
            return;
        // `save` does not create missing folders, so the path is made first; `mkpath` also
        // succeeds when it already exists.
        QDir().mkpath(folder);
        scene_.grab().save(QDir(folder).filePath(QString::fromUtf8(name)));
    }
    // Sends one event per QChar to whatever has focus, so the caller must focus a field first. The
    // key code is unknown and the text alone carries the character.
    void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, scene_.view.get(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    static inline QTemporaryDir* data_ = nullptr;
    // Declared before `scene_` because members are destroyed in reverse order: the window and its
    // bindings go first, while the editor they point to still exists.
    std::unique_ptr<RibbonFixture> f_;
    RenderedScene scene_;
};

TEST_F(ScoreRibbonView, TabsShowTheirGroupsAndPlayOnlyKeepsTheUsersTab)
{
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_TRUE(item(u"ribbonTab:home"_s)->property("selected").toBool());
    EXPECT_TRUE(shown(u"ribbon:home.copy"_s));
    shoot("ribbon_home.png");
    ASSERT_NO_FATAL_FAILURE(chooseTab(u"layout"_s));
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"ribbon:layout.header.classic"_s); }));
    shoot("ribbon_layout.png");
    EXPECT_FALSE(shown(u"ribbon:home.copy"_s));

    ASSERT_NO_FATAL_FAILURE(chooseTab(u"insert"_s));
    shoot("ribbon_insert.png");
    ASSERT_NO_FATAL_FAILURE(chooseTab(u"layout"_s));
    // Play-only is switched on while layout is the chosen tab, so that the end of the test can
    // tell a remembered tab from a fallback to home.
    view()->setProperty("playOnly", true);
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"ribbon:play.play"_s); }));
    shoot("ribbon_play_only.png");
    EXPECT_TRUE(shown(u"ribbonTab:play"_s));
    for (const QString& tab : {u"file"_s, u"home"_s, u"insert"_s, u"layout"_s, u"view"_s, u"help"_s})
        EXPECT_FALSE(shown(u"ribbonTab:"_s + tab)) << tab.toStdString();
    // The number, title, indicator and quick play stay.
    EXPECT_TRUE(shown(u"ribbonNumber"_s));
    EXPECT_TRUE(shown(u"ribbonTitle"_s));
    EXPECT_TRUE(shown(u"ribbonSave"_s));
    EXPECT_TRUE(shown(u"quickPlay"_s));

    view()->setProperty("playOnly", false);
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"ribbon:layout.header.classic"_s); }));
    EXPECT_TRUE(item(u"ribbonTab:layout"_s)->property("selected").toBool());
}

TEST_F(ScoreRibbonView, DrawnControlsRunTheirRowsAndFollowTheDocument)
{
    ASSERT_NO_FATAL_FAILURE(show());
    // Without a cursor "Copier la mesure" is greyed and a click does nothing.
    QQuickItem* copy = control(u"home.copy"_s);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->isEnabled());
    // The click is sent to the disabled item on purpose, and the clipboard must stay empty.
    click(copy);
    EXPECT_FALSE(f().state().hasClipboard);
    f().select(0, 1, 0, 0);
    // `copy` is the item fetched before the selection, so this also shows that the same control
    // becomes enabled without being replaced.
    ASSERT_TRUE(processEventsUntil([&] { return copy->isEnabled(); }));
    click(copy);
    ASSERT_TRUE(processEventsUntil([&] { return f().state().hasClipboard; }));
    EXPECT_TRUE(control(u"home.paste"_s)->isEnabled());

    ASSERT_NO_FATAL_FAILURE(chooseTab(u"file"_s));
    click(control(u"file.pdf"_s));
    // The whole list is compared: one `exportPdf` call and no other, including from the earlier
    // clicks on copy.
    ASSERT_TRUE(processEventsUntil([&] { return f().actions->calls == QStringList{u"exportPdf"_s}; }));

    // Each header tile shows the document's style; a tap sets it and selects that tile alone.
    ASSERT_NO_FATAL_FAILURE(chooseTab(u"layout"_s));
    // `styles` and `values` share their index, so both must keep the same order.
    const QStringList styles{u"classic"_s, u"signature"_s, u"aligned"_s};
    const SolfaHeaderStyle values[] = {SolfaHeaderStyle::classic, SolfaHeaderStyle::signature,
                                       SolfaHeaderStyle::aligned};
    // In the order 1, 2, 0 every tap after the first changes the style, and ending on classic
    // makes the edit to aligned below a change too.
    for (int chosen : {1, 2, 0}) {
        click(control(u"layout.header."_s + styles[chosen]));
        ASSERT_TRUE(processEventsUntil([&] { return f().doc().headerStyle == values[chosen]; }));
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(control(u"layout.header."_s + styles[s])->property("selected").toBool(), s == chosen)
                << styles[s].toStdString();
    }
    // Edits the document without touching a tile, so the selection has to come from the document
    // rather than from the click.
    f().editor->edit([](SolfaDoc& doc) { doc.headerStyle = SolfaHeaderStyle::aligned; });
    ASSERT_TRUE(processEventsUntil([&] { return control(u"layout.header.aligned"_s)->property("selected").toBool(); }));
    EXPECT_FALSE(control(u"layout.header.classic"_s)->property("selected").toBool());

    // A margin's plus, drawn: 13 mm becomes 14.
    QQuickItem* left = control(u"layout.margin.left"_s);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->property("value").toInt(), 13);
    // The search starts at the left margin's control, so it finds the plus belonging to that one.
    click(findItem(left, u"plus"_s));
    ASSERT_TRUE(processEventsUntil([&] { return left->property("value").toInt() == 14; }));
    // 14 mm is 14 * 72 / 25.4 = 39.69 points. The 0.25 tolerance allows for rounding but still
    // excludes the old 13 mm, which is 36.85.
    EXPECT_NEAR(f().doc().margins.left, 14 * 72 / 25.4, 0.25);
}

TEST_F(ScoreRibbonView, TitleRowFieldsWriteEachKeystrokeAndTheIndicatorFollowsTheSave)
{
    ASSERT_NO_FATAL_FAILURE(show());
    QQuickItem* save = item(u"ribbonSave"_s);
    EXPECT_EQ(save->property("text").toString(), u"✓ Enregistré · v%1"_s.arg(f().entry->version));

    QQuickItem* number = item(u"ribbonNumber"_s);
    click(number);
    ASSERT_TRUE(processEventsUntil([&] { return number->hasActiveFocus(); }));
    type(u"12"_s);
    ASSERT_TRUE(processEventsUntil([&] { return f().doc().number == u"12"; }));
    // Two keystrokes, "1" and "2", must share one undo step.
    EXPECT_EQ(f().editor->undoDepth(), 1);
    EXPECT_EQ(save->property("text").toString(), u"Enregistrement…"_s);

    QQuickItem* title = item(u"ribbonTitle"_s);
    click(title);
    ASSERT_TRUE(processEventsUntil([&] { return title->hasActiveFocus(); }));
    // Moves the caret behind the existing text, so that " !" is appended to "Cantique" wherever
    // the click had put it.
    QTest::keyClick(scene_.view.get(), Qt::Key_End);
    type(u" !"_s);
    ASSERT_TRUE(processEventsUntil([&] { return f().doc().title == u"Cantique !"; }));
    // Typed within two seconds: one step for the number and the title.
    EXPECT_EQ(f().editor->undoDepth(), 1);

    // Moves the fixture's time on instead of waiting in real time; the pending save has to
    // complete after these 700 ms.
    f().advanceMs(700);
    ASSERT_TRUE(processEventsUntil([&] { return save->property("text").toString().startsWith(u"✓"); }));
    EXPECT_EQ(save->property("text").toString(), u"✓ Enregistré · v%1"_s.arg(f().entry->version));
}

TEST_F(ScoreRibbonView, AKeystrokeInACellRebuildsNoControl)
{
    ASSERT_NO_FATAL_FAILURE(show());
    f().select(0, 1, 0, 0);
    f().editor->setText(*f().state().cursor, u"m"_s);
    // The first edit turns undo on, which is itself a ribbon change, so it must settle before the
    // baseline below is taken.
    ASSERT_TRUE(processEventsUntil([&] { return control(u"home.undo"_s) && control(u"home.undo"_s)->isEnabled(); }));
    // Keeps the item addresses: a control that was rebuilt would come back as a different object
    // even if it looked the same.
    QList<QQuickItem*> before;
    for (const QString& id : {u"home.paste"_s, u"home.copy"_s, u"home.undo"_s, u"home.notesFont"_s, u"home.key"_s})
        before << control(id);
    const int changes = ribbon()->changeCount();
    for (const QString& text : {u"m."_s, u"m.r"_s})
        f().editor->setText(*f().state().cursor, text);
    // Lets queued updates run, so that a delayed rebuild would show up in the checks that follow.
    QTest::qWait(0);
    EXPECT_EQ(ribbon()->changeCount(), changes);
    int i = 0;
    // The ids must stay in the same order as in the loop that filled `before`, since `i` pairs
    // them up.
    for (const QString& id : {u"home.paste"_s, u"home.copy"_s, u"home.undo"_s, u"home.notesFont"_s, u"home.key"_s})
        EXPECT_EQ(control(id), before[i++]) << id.toStdString();
}

TEST_F(ScoreRibbonView, QuickPlayFollowsTheScorePlayer)
{
    QTemporaryDir places;
    auto player = std::make_unique<SolfaPlayer>(
        []() -> std::shared_ptr<MediaPlayer> { return app::makeMpvMediaPlayer({{"ao", "null"}}); },
        SolfaPlayer::Places{places.filePath(u"tmp"_s), places.filePath(u"cache"_s)});
    QDir(places.path()).mkpath(u"tmp"_s);
    ASSERT_NO_FATAL_FAILURE(show(std::make_unique<SolfaPlayerPlayback>(std::move(player))));
    // Ownership of the player has moved into the playback, so the test reaches it again through
    // the ribbon.
    auto* solfa = qobject_cast<SolfaPlayer*>(ribbon()->player());
    ASSERT_TRUE(solfa);
    QQuickItem* button = item(u"quickPlayButton"_s);
    QQuickItem* stop = item(u"quickStop"_s);
    EXPECT_EQ(button->property("text").toString(), u"Lecture"_s);
    EXPECT_FALSE(stop->isEnabled());

    // Preparing can begin and end between two polls, so it is caught by the signal and checked
    // inside the handler.
    bool sawPreparing = false;
    QObject::connect(solfa, &SolfaPlayer::preparingChanged, [&] {
        if (solfa->preparing()) {
            sawPreparing = true;
            // While the sound is made the button cannot be pressed again, and stop waits for playing.
            EXPECT_FALSE(button->isEnabled());
            EXPECT_FALSE(stop->isEnabled());
        }
    });
    click(button);
    // The sound has to be made before it can play, hence the long limit of 20 seconds.
    ASSERT_TRUE(processEventsUntil([&] { return solfa->playing(); }, 20000));
    EXPECT_TRUE(sawPreparing);
    EXPECT_EQ(button->property("text").toString(), u"Pause"_s);
    EXPECT_TRUE(stop->isEnabled());

    click(button);
    ASSERT_TRUE(processEventsUntil([&] { return solfa->paused(); }));
    EXPECT_EQ(button->property("text").toString(), u"Reprendre"_s);
    EXPECT_TRUE(stop->isEnabled());

    // The play tab's big tools follow the same player.
    ASSERT_NO_FATAL_FAILURE(chooseTab(u"play"_s));
    EXPECT_EQ(control(u"play.play"_s)->property("label").toString(), u"Reprendre"_s);
    EXPECT_TRUE(control(u"play.stop"_s)->isEnabled());
    click(stop);
    ASSERT_TRUE(processEventsUntil([&] { return !solfa->playing(); }));
    EXPECT_EQ(button->property("text").toString(), u"Lecture"_s);
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_FALSE(control(u"play.stop"_s)->isEnabled());
    // `places` and the flag captured by the lambda end with this body, while the fixture lives on
    // until teardown, so the editor is disposed here first.
    f().editor->dispose();
}

} // namespace
} // namespace sorel::test
