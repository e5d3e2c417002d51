// The score's properties dialog in the real main window, on an editor controller over the profile's own score list
// and a songbook of three songs: typing a word is one undo step, choosing a song links the score in one edit, and
// the fields open with the document's values.
#include "app/app/la_sorel_app.h"
#include "core/controllers/scores/score_editor_controller.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/models/scores/score_entry.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/services/songbooks/songbook_store.h"
#include "core/session/profile_providers.h"
#include "tests/core/scores/score_editor/score_editor_fixture.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

// The guid and the title of a song carry the same number, so typing 2 in the link test must end on
// the guid mien-2; keep the two in step.
QByteArray book()
{
    Json songs = Json::array();
    for (int n = 1; n <= 3; ++n)
        songs.push_back(Json{{"ID", n}, {"Guid", "mien-" + std::to_string(n)}, {"Text", "Chant " + std::to_string(n)},
                             {"Verses", Json::array({Json{{"ID", 1}, {"Text", "Paroles"}}})}});
    return VideoPsalm::encodeBytes(Json{{"Text", "Mes chants"}, {"Songs", songs}});
}

class PropertiesDialogWindow : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the lines below would use an application that was not set up.
        if (HasFatalFailure())
            return;
        SongbookStore::InstallOptions own;
        own.name = u"Mes chants"_s;
        // The install is awaited so that the songbook is in the store before a dialog lists it;
        // its id, mien, is what a linked score stores as its songbook.
        await(scope()->read(songbookStoreProvider())->install(u"mien"_s, book(), own));
        auto doc = hymn();
        doc->author = u"Paul"_s;
        doc->themes = {u"Noël"_s};
        std::shared_ptr<ScoresController> scores = scope()->read(scoresControllerProvider());
        editor_ = std::make_unique<ScoreEditorController>(scores->add(doc), ScoreEditorController::Saving::to(*scores),
                                                          std::make_unique<ScriptedPlayback>(player_));
    }
    void TearDown() override
    {
        // The dialog was handed the editor by openFor, so it goes first, then the editor, and the
        // window's own teardown comes last.
        if (dialog_)
            delete dialog_;
        if (editor_)
            editor_->dispose();
        editor_.reset();
        MainWindowTest::TearDown();
    }

    void openDialog()
    {
        QQmlComponent component(engine_.get());
        component.setData("import LaSorel\nPropertiesDialog {}\n", QUrl(u"qrc:/test/PropertiesDialog.qml"_s));
        // The app is passed as an initial property, so it is set while the object is being created
        // rather than after its bindings have run.
        dialog_ = component.createWithInitialProperties({{u"app"_s, QVariant::fromValue<QObject*>(app())}},
                                                        engine_->rootContext());
        ASSERT_TRUE(dialog_) << component.errorString().toStdString();
        // TearDown deletes the dialog itself, so the QML engine must not collect it as garbage in
        // the meantime.
        QQmlEngine::setObjectOwnership(dialog_, QQmlEngine::CppOwnership);
        dialog_->setParent(window_->contentItem());
        // Outside an item tree the pop-up has no overlay of its own: it opens over the main window's content.
        dialog_->setProperty("parent", QVariant::fromValue<QObject*>(window_->contentItem()));
        // A QML function with untyped parameters takes each one as a QVariant, hence the wrapped
        // pointer.
        QMetaObject::invokeMethod(dialog_, "openFor", Q_ARG(QVariant, QVariant::fromValue<QObject*>(editor_.get())));
        // A failure here only leaves this helper, which is why the tests call it inside
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(processEventsUntil([&] { return dialog_->property("opened").toBool() && shown(u"property:title"_s); }));
    }
    QString textOf(const QString& name) const { return item(name)->property("text").toString(); }
    void type(const QString& text)
    {
        // One key event per character, carried as text with no real key code, so that letters such
        // as ë need no keyboard layout.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, window_, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    std::shared_ptr<ScriptedPlayback::Record> player_ = std::make_shared<ScriptedPlayback::Record>();
    std::unique_ptr<ScoreEditorController> editor_;
    QObject* dialog_ = nullptr;
};

TEST_F(PropertiesDialogWindow, AWordTypedInTheTitleIsOneUndoStep)
{
    ASSERT_NO_FATAL_FAILURE(openDialog());
    EXPECT_EQ(textOf(u"property:title"_s), u"Cantique"_s);
    EXPECT_EQ(textOf(u"property:author"_s), u"Paul"_s);
    click(u"property:title"_s);
    ASSERT_TRUE(processEventsUntil([&] { return item(u"property:title"_s)->hasActiveFocus(); }));
    // Ctrl+A selects Cantique, so the first letter typed replaces it instead of being added to it.
    QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
    type(u"Noël"_s);
    // Four key events reach the field, yet the depth must be 1 and one undo must give Cantique
    // back, not Noë.
    ASSERT_TRUE(processEventsUntil([&] { return editor_->doc().title == u"Noël"; }));
    EXPECT_EQ(editor_->undoDepth(), 1);
    editor_->undo();
    EXPECT_EQ(editor_->doc().title, u"Cantique"_s);
    EXPECT_EQ(editor_->undoDepth(), 0);
}

TEST_F(PropertiesDialogWindow, ChoosingASongLinksTheScoreInOneEdit)
{
    ASSERT_NO_FATAL_FAILURE(openDialog());
    ASSERT_TRUE(processEventsUntil([&] { return item(u"songLinkSongbook"_s) && item(u"songLinkSongbook"_s)->property("count").toInt() == 1; }));
    QQuickItem* books = item(u"songLinkSongbook"_s);
    // Emitting the signal with index 0 stands for picking the only songbook in the list, without
    // opening its pop-up.
    QMetaObject::invokeMethod(books, "activated", Q_ARG(int, 0));
    ASSERT_TRUE(processEventsUntil([&] { return item(u"songLinkSearch"_s) && item(u"songLinkSearch"_s)->isEnabled(); }));
    // Choosing the songbook alone changes nothing.
    EXPECT_EQ(editor_->undoDepth(), 0);
    // The field lies below the dialog's fold: it takes the focus as a tab would give it.
    ASSERT_TRUE(processEventsUntil([&] {
        // The item is looked up again and the focus asked for again on each pass, until the field
        // really holds it.
        QQuickItem* search = item(u"songLinkSearch"_s);
        if (search && !search->hasActiveFocus())
            search->forceActiveFocus();
        return search && search->hasActiveFocus();
    }));
    type(u"2"_s);
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return editor_->doc().songGuid == u"mien-2"; }));
    EXPECT_EQ(editor_->doc().songbook, u"mien"_s);
    EXPECT_EQ(editor_->undoDepth(), 1);
    EXPECT_TRUE(editor_->doc().hasSongLink());
    // One undo has to clear both the songbook and the song, since the link was made as a single
    // edit.
    editor_->undo();
    EXPECT_EQ(editor_->doc().songbook, u""_s);
    EXPECT_EQ(editor_->doc().songGuid, u""_s);
}

} // namespace
} // namespace sorel::test
