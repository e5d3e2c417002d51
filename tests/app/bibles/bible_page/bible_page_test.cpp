// The Bible page in the real main window on a new data folder, with a Bible imported into the profile: the rail
// leads to it, a typed reference opens the chapter on its verse, a word lists its hits, verses are selected with
// the mouse, highlighted, noted, copied and projected, and what was written survives a restart.
#include "app/app/la_sorel_app.h"
#include "app/app/main_application.h"
#include "app/controllers/annotations/annotations_page_model.h"
#include "app/controllers/bibles/bible_page_model.h"
#include "core/app/open_file_queue.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/models/theme/sorel_colors.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/bibles/bible_repository.h"
#include "core/session/bible_providers.h"
#include "core/session/profile_host.h"
#include "core/session/profile_providers.h"
#include "core/session/profile_session.h"
#include "core/session/projection_providers.h"
#include "tests/core/bibles/bibles/bible_fixture.h"
#include "tests/support/quick_support.h"
#include "tests/support/server_address.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroFuture>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;
using namespace Qt::StringLiterals;

namespace {

// Gives the text of each verse of the test Bible. John 3:16 to 18 have sentences of their own,
// which the searches and selections rely on: "aimé" stands in verse 16 alone, and "Dieu" in both
// 16 and 17. Any other verse is named by its numbers, so John 3:15 reads "Parole 43 3 15."
QString verseText(int book, int chapter, int verse)
{
    if (book == 43 && chapter == 3) {
        switch (verse) {
        case 16: return u"Car Dieu a tant aimé le monde qu'il a donné son Fils unique."_s;
        case 17: return u"Dieu, en effet, n'a pas envoyé son Fils dans le monde pour juger le monde."_s;
        case 18: return u"Celui qui croit en lui n'est point jugé."_s;
        default: break;
        }
    }
    return u"Parole %1 %2 %3."_s.arg(book).arg(chapter).arg(verse);
}

// Runs the whole application on a temporary data folder and drives it by mouse and keyboard, then
// reads the outcome from the page model, the controllers and the items on screen. The application
// can be stopped and started again within a test, since the data folder, the engine and the queue
// belong to the fixture. Pointers got from page(), item() or scope() belong to one run and must be
// fetched again after a restart.
class BiblePage : public testing::Test {
protected:
    // The order matters: the folder and the server address have to be in place before start()
    // reads them, and the Bible and the categories can be added only through the scope of a
    // running application.
    void SetUp() override
    {
        ASSERT_TRUE(data_.isValid());
        qputenv("LASOREL_DATA", data_.path().toUtf8());
        test::giveServerAddress(data_.path(), closedPort_.origin());
        // A failed ASSERT leaves only the function it stands in. This wrapper makes SetUp stop
        // too, before it uses an application that did not start.
        ASSERT_NO_FATAL_FAILURE(start());
        // The library gets a Bible category, and the profile a Bible in it and a highlight category.
        ProviderScope* scope = this->scope();
        // The lambda may capture by reference because await runs the coroutine to its end before
        // the lambda is destroyed. The insert leaves an existing category as it is.
        test::await([&]() -> QCoro::Task<void> {
            auto content = application_->profileHost()->session()->databases().content();
            co_await content->exec(uR"(INSERT OR IGNORE INTO "Categorie" ("NomCategorie", "Code", "TypeContenu", "Ordre")
                                        VALUES ('Bibles', 'bibles', 'bibles', 1))"_s);
        }());
        auto bibles = scope->read(bibleRepositoryProvider());
        // The sizes are relied on further down: the tests expect four chapters in John, and a
        // third chapter that ends at verse 36.
        test::await(bibles->importBytes(test::frenchBibleBytes(4, 36, verseText), u"lsg"_s, u"bibles"_s));
        auto annotations = scope->read(annotationRepositoryProvider());
        // The identifier is kept because the highlight buttons of the selection bar are named
        // after it.
        category_ = test::await([&]() -> QCoro::Task<Category> {
            co_return co_await annotations->saveCategory(0xFFF2A93B, u"Jaune"_s, 0);
        }()).guid;
        // The category was inserted by plain SQL, so the cached list is dropped to have it read
        // again.
        scope->invalidate(categoriesProvider().name());
        ASSERT_TRUE(test::processEventsUntil([&] { return app()->categoryKind(u"bibles"_s) == u"bibles"_s; }));
    }
    // The application goes first, while its data folder and the variable naming it still exist.
    void TearDown() override
    {
        stop();
        qunsetenv("LASOREL_DATA");
    }

    // Builds the application on the fixture's engine, queue and folder, and returns once its
    // window is revealed. SetUp calls it first; a test calls it again after stop() to simulate a
    // restart.
    void start()
    {
        application_ = new MainApplication(EngineHost{&engine_, {}, nullptr, nullptr}, &queue_);
        window_ = application_->start();
        ASSERT_TRUE(window_);
        ASSERT_TRUE(test::processEventsUntil([&] { return application_->isRevealed(); }, 30000));
        ASSERT_TRUE(app());
    }
    // Clearing the pointers lets TearDown call this again when a restart failed halfway, since
    // deleting a null pointer does nothing.
    void stop()
    {
        delete window_;
        delete application_;
        window_ = nullptr;
        application_ = nullptr;
    }

    LaSorelApp* app() const { return application_->shell(); }
    ProviderScope* scope() const { return application_->profileHost()->scope(); }
    QQuickItem* item(const QString& name) const { return test::findItem(window_->contentItem(), name); }
    // Looks the model up through the view on screen at each call, so it follows page changes and
    // restarts. It is null while no Bible page is shown, which the waits for navigation test
    // before using it.
    BiblePageModel* page() const
    {
        QQuickItem* view = item(u"bibleView"_s);
        return view ? qobject_cast<BiblePageModel*>(view->property("model").value<QObject*>()) : nullptr;
    }
    // Needs an open Bible page. A verse that is not in the chapter gives an empty map, whose
    // fields read as 0, false or an empty text.
    QVariantMap verse(int number) const
    {
        for (const QVariant& row : page()->verses())
            if (row.toMap().value(u"number"_s).toInt() == number)
                return row.toMap();
        return {};
    }

    // Waits for the next frame, so that the scene is laid out, then gives the centre of a visible item.
    QPoint centreOf(const QString& name)
    {
        QSignalSpy frames(window_, &QQuickWindow::frameSwapped);
        window_->update();
        EXPECT_TRUE(test::processEventsUntil([&] { return frames.count() > 0; }));
        QQuickItem* target = item(name);
        // A missing item records a failure and gives the origin; a hidden one records a failure
        // too, but its centre is still returned.
        EXPECT_TRUE(target && target->isVisible()) << name.toStdString();
        if (!target)
            return {};
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    // The scrolling list of the reading area.
    QQuickItem* readingList() const
    {
        QQuickItem* reading = item(u"bibleReading"_s);
        return reading ? reading->property("list").value<QQuickItem*>() : nullptr;
    }
    // The window point just right of the caret before `offset` of a verse row, in the middle of its line.
    QPoint pointInVerse(int number, int offset) const
    {
        // The search starts at the row of the verse, because the rows share the name of their text
        // item.
        QQuickItem* edit = test::findItem(item(u"verse:%1"_s.arg(number)), u"readingEdit"_s);
        EXPECT_TRUE(edit) << "verse " << number;
        if (!edit)
            return {};
        QRectF caret;
        QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, caret), Q_ARG(int, offset));
        // The caret's rectangle is in the coordinates of the text item. One pixel to its right
        // falls inside the character that follows: a caret at x 40 gives 41.
        return edit->mapToScene(QPointF(caret.x() + 1, caret.center().y())).toPoint();
    }
    // What the "bible" layer shows, else what is staged there.
    std::optional<ProjectedContent> bibleContent() const
    {
        const ProjectionState& state = scope()->read(projectionControllerProvider())->state();
        if (auto shown = state.contentOf(ProjectionLayer::bible))
            return shown;
        // Staged content counts only when it was prepared for the "bible" layer; what is staged
        // for another layer gives no value.
        return state.staged && state.staged->layer == ProjectionLayer::bible ? state.staged : std::nullopt;
    }
    // Selecting a verse scrolls it into place: a click waits until the reading area stands still.
    void settle()
    {
        QQuickItem* reading = readingList();
        if (!reading)
            return;
        // Five polls in a row must find the position unchanged, and any movement sets the count
        // back to zero. A list already at rest at 300 needs six readings: the first records 300
        // and the next five confirm it.
        double last = -1;
        int still = 0;
        ASSERT_TRUE(test::processEventsUntil([&] {
            // The redraw asked for at each poll keeps frames coming, so that a running scroll
            // animation goes on.
            window_->update();
            const double y = reading->property("contentY").toDouble();
            still = y == last ? still + 1 : 0;
            last = y;
            return still >= 5;
        }));
    }
    // Waits for the list to rest before the centre is computed; a point taken during a scroll
    // could belong to another verse by the time of the click.
    void click(const QString& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton)
    {
        settle();
        QTest::mouseClick(window_, button, modifiers, centreOf(name));
    }
    // Each character as the keyboard sends it, accented letters included.
    void type(const QString& text)
    {
        for (const QChar c : text) {
            // Letters are given as their capital key: "a" is sent as the A key with the text "a".
            // A character beyond ASCII, such as "é", has no such key here and travels by its text
            // alone.
            const Qt::Key key = c.unicode() < 0x80 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, window_, key, QString(c), Qt::NoModifier);
        }
    }
    // Typing adds to what the field already holds, so the tests clear an earlier search before
    // calling this.
    void typeInSearch(const QString& text)
    {
        click(u"bibleSearchField"_s);
        type(text);
    }
    void shoot(const char* name)
    {
        // Pictures go to the folder named by SOREL_SHOTS, or to one in the build folder when the
        // variable is absent.
        const QString folder = qEnvironmentVariable("SOREL_SHOTS", QStringLiteral(SOREL_BINARY_DIR "/shots"));
        QDir().mkpath(folder);
        window_->grabWindow().save(QDir(folder).filePath(QString::fromUtf8(name)));
    }
    // Checks that the rail offers the category, then goes there through the router. It returns
    // once both the model and the chapter pane exist, which the helpers above depend on.
    void openBiblePage()
    {
        ASSERT_TRUE(test::processEventsUntil([&] {
            for (const QVariant& entry : app()->railSections())
                if (entry.toMap().value(u"location"_s) == u"/categorie/bibles"_s)
                    return true;
            return false;
        })) << "the rail leads to the Bible category";
        app()->router()->go(u"/categorie/bibles"_s);
        ASSERT_TRUE(test::processEventsUntil([&] { return page() && item(u"bibleChapterPane"_s); }, 10000));
    }

    QTemporaryDir data_;
    test::ClosedPort closedPort_;
    // The application and the window hold on to this engine and the queue, so both must last until
    // stop() has deleted them.
    QQmlEngine engine_;
    OpenFileQueue queue_;
    MainApplication* application_ = nullptr;
    QQuickWindow* window_ = nullptr;
    QString category_;
};

} // namespace

// Walks through a reader's whole path: a reference, a word search, a selection that is copied and
// highlighted, a note, a restart, and the way back from the annotations page. The steps build on
// one another, as the restart checks what the earlier ones wrote.
TEST_F(BiblePage, AReferenceOpensTheVerseAWordListsItsHitsAndAnnotationsSurviveARestart)
{
    ASSERT_NO_FATAL_FAILURE(openBiblePage());
    // This pointer belongs to the first run of the application and must not be used after stop()
    // below.
    QQuickItem* pane = item(u"bibleChapterPane"_s);

    typeInSearch(u"Jean 3:16"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"suggestion:0"_s) != nullptr; }))
        << "a reference is suggested as a passage";
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(test::processEventsUntil([&] {
        return page()->heading() == u"Jean 3"_s && page()->selectedVerse() == 16;
    }));
    ASSERT_TRUE(test::processEventsUntil([&] { return pane->property("flashT").toDouble() > 0; }))
        << "the verse flashes";
    // The verse stands in the top third of the view once the scroll ends, marked until another verse is chosen.
    const auto placeOf = [&](int verse) {
        // The top of the row as a share of the height of the reading area: a row 150 pixels down a
        // 600 pixel view gives 0.25, within the limits tested below. A row that is not built gives
        // -1, which fails them.
        const QQuickItem* reading = item(u"bibleReading"_s);
        const QQuickItem* row = item(u"verse:"_s + QString::number(verse));
        return row ? row->mapToItem(reading, QPointF(0, 0)).y() / reading->height() : -1.0;
    };
    const auto marked = [&] {
        // Collects every marked verse rather than testing 16 alone, so that a mark left on a
        // second verse would show.
        QList<int> verses;
        for (const QVariant& row : page()->property("verses").toList())
            if (row.toMap().value(u"target"_s).toBool())
                verses << row.toMap().value(u"number"_s).toInt();
        return verses;
    };
    ASSERT_TRUE(test::processEventsUntil([&] {
        const double y = placeOf(16);
        return y > 0.05 && y < 1.0 / 3;
    })) << "the verse is brought to the top third, at " << placeOf(16);
    // It stays there once the scroll has ended.
    const double reached = placeOf(16);
    // The result is ignored on purpose. The wait gives a late movement half a second to appear and
    // ends early if one does; the two checks that follow judge where the verse stands.
    test::processEventsUntil([&] { return std::abs(placeOf(16) - reached) > 0.01; }, 500);
    EXPECT_GT(placeOf(16), 0.05);
    EXPECT_LT(placeOf(16), 1.0 / 3);
    EXPECT_EQ(marked(), QList<int>{16});
    shoot("bible-page.png");

    click(u"clearBibleSearch"_s);
    typeInSearch(u"aimé"_s);
    // Two entries are expected, numbered from 0, so the visibility of the second proves that both
    // are there.
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* last = item(u"suggestion:1"_s);
        return last && last->isVisible();
    })) << "the overlay lists the verse and the search of all verses";
    shoot("bible-search-overlay.png");
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->showingHits() && !page()->hits().isEmpty(); }));
    // A condition that is false at every poll spends the full 400 ms, long enough for late
    // suggestions to reopen the list if they were going to.
    test::processEventsUntil([] { return false; }, 400); // past the suggestions' pause
    EXPECT_FALSE(item(u"suggestion:0"_s) && item(u"suggestion:0"_s)->isVisible()) << "the suggestions close over the results";
    const QVariantMap hit = page()->hits().first().toMap();
    // Only John 3:16 contains the word, so the first hit is known whatever the order of the
    // results.
    EXPECT_EQ(hit.value(u"reference"_s).toString(), u"Jean 3:16"_s);
    EXPECT_TRUE(hit.value(u"snippet"_s).toString().contains(u"<b>aimé</b>"_s)) << hit.value(u"snippet"_s).toString().toStdString();
    click(u"clearBibleSearch"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !page()->showingHits() && item(u"verse:16"_s); }));

    // Verses 16 to 18 by a click and a Shift click, copied as they stand, then highlighted.
    click(u"verse:16"_s);
    // Shift extends the selection from the verse clicked before to this one, so verse 17 is
    // included without a click of its own.
    click(u"verse:18"_s, Qt::ShiftModifier);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->selectionLabel() == u"Jean 3:16-18"_s; }));

    click(u"copyAction"_s);
    // The copy joins the verses with spaces, leaves their numbers out, and puts the reference and
    // the Bible's short name on a second line.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              verseText(43, 3, 16) + u' ' + verseText(43, 3, 17) + u' ' + verseText(43, 3, 18) +
                  u"\n— Jean 3:16-18 (LSG)"_s);
    click(u"highlight:"_s + category_);
    // Verse 17 was never clicked, so its colour shows that the whole range was highlighted. The
    // bar must have closed as well, since the next step opens it anew.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return !verse(17).value(u"highlight"_s).toString().isEmpty() && !page()->selectionBarShown();
    }));
    // The verse just before the range must have stayed plain.
    EXPECT_TRUE(verse(15).value(u"highlight"_s).toString().isEmpty());

    // A note on verse 16, through the selection bar and the note dialog.
    click(u"verse:16"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->selectionBarShown(); }));
    click(u"noteAction"_s);
    // The keys go to the window, which passes them to the focused item; typing before the field
    // has the focus would lose the text or send it elsewhere.
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"noteField"_s) && item(u"noteField"_s)->hasActiveFocus(); }));
    type(u"  Pour dimanche  "_s);
    click(u"noteSave"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return verse(16).value(u"noted"_s).toBool(); }));
    // The spaces typed around the note are gone: "  Pour dimanche  " is kept as "Pour dimanche".
    EXPECT_EQ(page()->selectionNoteText(), u"Pour dimanche"_s);
    // Escape belongs to the pane while it has the focus, as after a click on a verse.
    item(u"bibleChapterPane"_s)->forceActiveFocus();
    QTest::keyClick(window_, Qt::Key_Escape);
    ASSERT_TRUE(test::processEventsUntil([&] { return !page()->selectionBarShown(); })) << "Escape clears the selection";

    // The second run shares the data folder with the first, but the objects in memory are gone, so
    // the chapter, the highlight and the note must come from what was stored.
    stop();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(openBiblePage());
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->heading() == u"Jean 3"_s && item(u"verse:16"_s); }))
        << "the page reopens on the chapter it showed";
    // A wait of its own, because the annotations may reach the rows after the chapter's text is
    // there.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return verse(16).value(u"noted"_s).toBool() &&
               !verse(18).value(u"highlight"_s).toString().isEmpty();
    })) << "the highlight and the note were kept";
    shoot("bible-page-after-restart.png");

    // The annotations page lists them with their passage, and a card opens the passage again.
    app()->router()->go(u"/annotations"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"highlight:0"_s) != nullptr; }, 10000));
    shoot("annotations-page.png");
    click(u"annotationTab:1"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"note:0"_s) && item(u"note:0"_s)->isVisible(); }));
    click(u"note:0"_s);
    // The Bible page is left and opened again here, so page() can be null during the wait and is
    // tested first.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return page() && page()->heading() == u"Jean 3"_s && page()->selectedVerse() == 16;
    })) << "the note opens its verse on the Bible page";
}

// Selects three verses and projects them from the menu of the middle one. On the way it checks how
// the selection is drawn, by reading the items and the style values rather than the pixels.
TEST_F(BiblePage, TheVerseMenuProjectsTheSelectedVersesTogether)
{
    ASSERT_NO_FATAL_FAILURE(openBiblePage());
    typeInSearch(u"Jean 3:16"_s);
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->selectedVerse() == 16 && item(u"verse:18"_s); }));
    click(u"verse:16"_s);
    click(u"verse:18"_s, Qt::ShiftModifier);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->selectionLabel() == u"Jean 3:16-18"_s; }));

    // The selected verses stand on bands of the selection colour, three of them (once the reference's flash is
    // over); their numbers are at least 11 px in the scripture accent, which keeps 4.5:1 on the page and the band.
    const ThemeRoles roles = ThemeRoles::of(true);
    int bands = 0;
    int tinted = 0;
    // A std::function, because the lambda calls itself to go down through all the descendants of
    // the item it is given.
    std::function<void(QQuickItem*)> count = [&](QQuickItem* at) {
        for (QQuickItem* child : at->childItems()) {
            if (child->objectName() == u"verseSelectedMark"_s && child->isVisible()) {
                bands += 1;
                // The colour belongs to the parent of the mark. The comparison adds 1 when it
                // matches the selection colour and 0 otherwise, so tinted can be compared with
                // bands.
                tinted += child->parentItem()->property("color").value<QColor>() == QColor::fromRgba(roles.selection);
            }
            count(child);
        }
    };
    ASSERT_TRUE(test::processEventsUntil([&] {
        // Both counts restart at each poll; otherwise a second pass over the same three bands
        // would make six.
        bands = tinted = 0;
        count(window_->contentItem());
        return bands == 3 && tinted == 3;
    })) << bands << " bands, " << tinted << " tinted";
    // The first style range starts at character 0, where a row holds the number of its verse.
    const QVariantMap number = page()->paragraphStyles().first().toMap();
    EXPECT_EQ(number.value(u"start"_s).toInt(), 0);
    EXPECT_GE(number.value(u"size"_s).toInt(), 11);
    EXPECT_EQ(number.value(u"color"_s).value<QColor>(), QColor::fromRgba(roles.scripture));
    EXPECT_GE(contrastRatio(roles.scripture, SorelColors::dark().panel), 4.5);

    // A right click on a verse of the selection acts on the whole selection.
    click(u"verse:17"_s, Qt::NoModifier, Qt::RightButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"verseMenu:project"_s) && item(u"verseMenu:copy"_s); }));
    EXPECT_EQ(item(u"verseMenu:project"_s)->property("text").toString(), u"Projeter ces 3 versets"_s);
    click(u"verseMenu:project"_s);

    auto projection = scope()->read(projectionControllerProvider());
    ASSERT_TRUE(test::processEventsUntil([&] {
        // Verse 18 is the last of the selection, so its word "jugé" shows that the text goes to
        // the end; the expectation below looks for the two other verses.
        const auto shown = projection->state().contentOf(ProjectionLayer::bible);
        return shown && !shown->bands.isEmpty() && shown->bands.first().text.contains(u"jugé"_s);
    }));
    const QString text = projection->state().contentOf(ProjectionLayer::bible)->bands.first().text;
    EXPECT_TRUE(text.contains(u"aimé le monde"_s) && text.contains(u"envoyé son Fils"_s)) << text.toStdString();
    // Neither the right click on verse 17 nor the projection moves the selection away from its
    // first verse.
    EXPECT_EQ(page()->selectedVerse(), 16);
}

// Drags the mouse over the text itself, which is a selection of characters and not of verses. The
// copy keeps exactly what is marked, while the projection drops the verse numbers and works out
// the reference from where the drag took place.
TEST_F(BiblePage, ADragAcrossVersesSelectsCopiesAndProjectsExactlyTheirText)
{
    ASSERT_NO_FATAL_FAILURE(openBiblePage());
    typeInSearch(u"Jean 3:16"_s);
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->selectedVerse() == 16 && item(u"verse:18"_s); }));
    // The points of the drag are computed once, so the list has to stand still before they are
    // taken.
    ASSERT_NO_FATAL_FAILURE(settle());
    QQuickItem* reading = item(u"bibleReading"_s);

    // From the first word of verse 16, after its number, to the end of verse 18, through verse 17; the word
    // "Dieu" opens verse 17 and stands in verse 16 too, so only the drag's place tells which verse it is.
    const QString row17 = u"17 "_s + verseText(43, 3, 17);
    // A row's text is the number, a space and the verse, so its size, used below as an offset, is
    // the position after the last character.
    const QString row18 = u"18 "_s + verseText(43, 3, 18);
    // Offset 3 skips the three characters "16 " and lands before the first letter of the verse.
    const QPoint from = pointInVerse(16, 3);
    const QPoint to = pointInVerse(18, int(row18.size()));
    QTest::mousePress(window_, Qt::LeftButton, {}, from);
    // The stop over verse 17 gives the drag an intermediate position, as a real mouse would,
    // instead of a jump from press to release.
    QTest::mouseMove(window_, pointInVerse(17, 8));
    QTest::mouseMove(window_, to);
    QTest::mouseRelease(window_, Qt::LeftButton, {}, to);

    // The first line has no number because the drag began after it. The two others were crossed
    // from their start, so they keep theirs, and a newline separates the rows.
    const QString expected = verseText(43, 3, 16) + u'\n' + row17 + u'\n' + row18;
    EXPECT_EQ(reading->property("selectedText").toString(), expected);
    // Emptied first, so that the text found afterwards can come only from this copy.
    QGuiApplication::clipboard()->clear();
    QTest::keySequence(window_, QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected) << "a copy takes exactly the selected text";

    // The projection follows a moment after the release, so it is awaited. The ending of the key
    // tells a text selection from a single verse, whose key ends with its number.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const auto content = bibleContent();
        return content && content->key.endsWith(u"sélection"_s);
    })) << "the settled selection is projected";
    const ProjectedContent projected = *bibleContent();
    EXPECT_EQ(projected.title, u"Jean 3:16-18"_s);
    EXPECT_EQ(projected.bands.first().text,
              verseText(43, 3, 16) + u' ' + verseText(43, 3, 17) + u' ' + verseText(43, 3, 18))
        << "the verses' texts without their numbers";
    EXPECT_FALSE(page()->selectionBarShown()) << "a drag selects text, not verses";

    // A word of verse 17 alone is projected as verse 17, though verse 16 holds the same word first.
    const QPoint word = pointInVerse(17, 3);
    // Offsets 3 to 7 of "17 Dieu, en effet" cover the four letters of "Dieu" and stop before the
    // comma.
    QTest::mousePress(window_, Qt::LeftButton, {}, word);
    QTest::mouseMove(window_, pointInVerse(17, 5));
    QTest::mouseMove(window_, pointInVerse(17, 7));
    QTest::mouseRelease(window_, Qt::LeftButton, {}, pointInVerse(17, 7));
    // The title is the real test here: the projected word alone would not show which of the two
    // verses it came from.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const auto content = bibleContent();
        return content && content->title == u"Jean 3:17"_s;
    }));
    EXPECT_EQ(bibleContent()->bands.first().text, u"Dieu"_s);

    // A click clears the text selection and selects the verse clicked, which is shown in its place.
    click(u"verse:18"_s);
    // The key now ends with the verse number and the label names verse 18, so the projection and
    // the verse selection have both moved to the click.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const auto content = bibleContent();
        return content && content->key.endsWith(u":18"_s) && page()->selectionLabel() == u"Jean 3:18"_s;
    }));
    EXPECT_EQ(reading->property("selectedText").toString(), QString());
}

// Goes through the toolbar in the order of a service: go live, press a verse, step to the next,
// freeze, hide the text, stop. The projection's own state is checked after each button, and the
// page's flags where the page mirrors them.
TEST_F(BiblePage, TheReadingToolbarDrivesProjectionAndALivePressProjectsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(openBiblePage());
    typeInSearch(u"Jean 3:16"_s);
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->selectedVerse() == 16 && item(u"verse:18"_s); }));
    auto projection = scope()->read(projectionControllerProvider());
    // Reads only what the layer shows. Unlike bibleContent() it ignores staged content, so staged
    // verses cannot satisfy the live checks.
    auto shownKey = [&] {
        const auto shown = projection->state().contentOf(ProjectionLayer::bible);
        return shown ? shown->key : QString();
    };

    click(u"readingTool_toggleProjection"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return projection->state().live && page()->live(); }));
    // While live the press itself projects, before the button is released.
    ASSERT_NO_FATAL_FAILURE(settle());
    // The centre is computed once and used for both the press and the release, so a scroll caused
    // by the projection cannot turn the gesture into a drag to another point.
    const QPoint verse17 = centreOf(u"verse:17"_s);
    QTest::mousePress(window_, Qt::LeftButton, {}, verse17);
    // The button is still down at this point, so the projection cannot be the effect of a
    // completed click.
    EXPECT_TRUE(test::processEventsUntil([&] { return shownKey().endsWith(u":17"_s); }));
    QTest::mouseRelease(window_, Qt::LeftButton, {}, verse17);
    EXPECT_FALSE(page()->selectionBarShown()) << "projecting live leaves the annotation selection alone";

    click(u"readingTool_next"_s);
    // The step starts from the verse on show, so 17 is followed by 18.
    ASSERT_TRUE(test::processEventsUntil([&] { return shownKey().endsWith(u":18"_s); }));
    click(u"readingTool_toggleFreeze"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return projection->state().frozen && page()->frozen(); }));
    click(u"readingTool_toggleTextHidden"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return projection->state().textHidden; }));
    click(u"readingTool_toggleProjection"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !projection->state().live; }));
}

// Gives a Bible a name full of markup, with an image address on a counting server, and checks that
// the name stays plain characters and that the server gets no request for it.
TEST_F(BiblePage, TheRecallBarShowsBookAndBibleNamesAsText)
{
    // A name taken from a file that holds markup is shown as those characters, and its image is never fetched.
    test::RequestCounter server;
    ASSERT_TRUE(server.isListening());
    const QString crafted = u"<b>Sainte</b> <font color='red'>Bible</font><img src=\"%1\">"_s.arg(server.url("donnee"));
    Json tree = test::frenchBibleTree(4, 36, verseText);
    tree["Text"] = crafted.toStdString();
    // Imported under the same code as the fixture's Bible and before the page opens, so that the
    // page reads the crafted name when it loads.
    test::await(scope()->read(bibleRepositoryProvider())->importBytes(bible_json::encode(tree), u"lsg"_s, u"bibles"_s));
    ASSERT_NO_FATAL_FAILURE(openBiblePage());
    typeInSearch(u"Jean 3:18"_s);
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->selectedVerse() == 18; }));
    QQuickItem* name = nullptr;
    ASSERT_TRUE(test::processEventsUntil([&] {
        name = item(u"recallSubtitle"_s);
        // The subtitle is three spaces followed by the name with its markup unchanged.
        return name && name->property("text").toString() == u"   "_s + crafted;
    }));
    QQuickItem* reference = item(u"recallTitle"_s);
    ASSERT_TRUE(reference);
    for (QQuickItem* text : {name, reference})
        EXPECT_EQ(text->property("textFormat").toInt(), int(Qt::PlainText)) << text->objectName().toStdString();

    // A rich text beside it that does fetch shows the server is reached: the name's image never was.
    QQmlComponent probe(&engine_);
    // The probe uses the same engine as the page, so its image takes the same way to the network
    // as one in the name would.
    probe.setData(u"import QtQuick\nText { textFormat: Text.RichText; text: '<img src=\"%1\">' }"_s.arg(server.url("temoin")).toUtf8(),
                  QUrl());
    std::unique_ptr<QObject> witness(probe.create());
    ASSERT_TRUE(witness);
    // The text joins the window's scene, as a visual item needs a parent to be part of it. The
    // unique_ptr still owns the item and deletes it at the end of the test.
    qobject_cast<QQuickItem*>(witness.get())->setParentItem(window_->contentItem());
    EXPECT_TRUE(test::processEventsUntil([&] { return server.paths.contains(u"/temoin"_s); }, 20000));
    // Checked after the probe's request has arrived: by then a request for the other image would
    // have had the time to show, and the server is known to be reachable.
    EXPECT_FALSE(server.paths.contains(u"/donnee"_s)) << server.paths.join(u',').toStdString();
}

// Checks the two halves of an import separately: the page asks for the toolkit's dialog, then a
// path is handed over as if that dialog had returned it.
TEST_F(BiblePage, WithoutTheFileChooserPortalTheToolkitDialogImports)
{
    // The test's session bus runs no portal, as many desktops do.
    ASSERT_NO_FATAL_FAILURE(openBiblePage());
    QSignalSpy asked(page(), &BiblePageModel::fileDialogAsked);
    page()->pickBibleFile();
    ASSERT_TRUE(test::processEventsUntil([&] { return asked.count() == 1; })) << "the toolkit's dialog is asked for";
    EXPECT_EQ(page()->importNameFilters().last(), u"Tous les fichiers (*)"_s);

    const QString path = data_.filePath(u"Zef.xml"_s);
    // The smallest useful file: one book, one chapter and one verse, with a Bible name that the
    // check below can look for.
    test::writeFile(path, R"(<XMLBIBLE biblename="Choisie"><BIBLEBOOK bnumber="1"><CHAPTER cnumber="1">)"
                          R"(<VERS vnumber="1">Au commencement</VERS></CHAPTER></BIBLEBOOK></XMLBIBLE>)");
    page()->importFileAt(QUrl::fromLocalFile(path));
    // The import runs in the background, so the installed Bibles are read again at each poll until
    // the new name appears.
    ASSERT_TRUE(test::processEventsUntil([&] {
        for (const BibleInfo& bible : test::await(scope()->read(bibleRepositoryProvider())->installed()))
            if (bible.name == u"Choisie"_s)
                return true;
        return false;
    }));
}

// Adds a verse first to an agenda that exists, then to one created from the menu. Two agendas are
// made beforehand, so the list of the menu can be checked for what it leaves out as well.
TEST_F(BiblePage, TheVerseMenuAddsTheVersesToAnotherAgendaOrToANewOne)
{
    auto agendas = scope()->read(agendaControllerProvider());
    // The last argument differs between the two: true makes an agenda the default of its kind,
    // which the menu treats apart.
    const QString service = agendas->create(u"Culte"_s, AgendaKind::autre, false).id;
    const QString readings = agendas->create(u"Lectures"_s, AgendaKind::versets, true).id;
    ASSERT_NO_FATAL_FAILURE(openBiblePage());
    typeInSearch(u"Jean 3:16"_s);
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->selectedVerse() == 16 && item(u"verse:16"_s); }));

    // The default verses agenda has its own entry; every other agenda one of these.
    click(u"verse:16"_s, Qt::NoModifier, Qt::RightButton);
    // The entries carry the identifier of their agenda in their name, so the right one is found
    // whatever the title or the order.
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"verseMenu:agenda:"_s + service) != nullptr; }));
    EXPECT_EQ(item(u"verseMenu:agenda:"_s + service)->property("text").toString(), u"Ajouter à « Culte » (Autre)"_s);
    EXPECT_FALSE(item(u"verseMenu:agenda:"_s + readings));
    click(u"verseMenu:agenda:"_s + service);
    // The agenda is looked up again in the current state at each poll, as its content changes when
    // the verse is added.
    ASSERT_TRUE(test::processEventsUntil([&] { return agendas->state().find(service)->items.size() == 1; }));
    EXPECT_TRUE(agendas->state().find(service)->items[0].text.startsWith(u"Jean 3:16"_s));

    // A new agenda, of the verses kind, gets the verse.
    click(u"verse:16"_s, Qt::NoModifier, Qt::RightButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"verseMenu:agenda-new"_s) != nullptr; }));
    click(u"verseMenu:agenda-new"_s);
    // The title field must have the focus before type() sends its keys to the window.
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"newAgendaTitle"_s) && item(u"newAgendaTitle"_s)->hasActiveFocus(); }));
    type(u"Veillée"_s);
    QTest::keyClick(window_, Qt::Key_Return);
    // Two agendas were created above, so a third in the list is the one just made.
    ASSERT_TRUE(test::processEventsUntil([&] { return agendas->state().agendas.size() == 3; }));
    // The new agenda stands first in the list. It is copied, so that its identifier remains usable
    // while the state goes on changing.
    const Agenda made = agendas->state().agendas.front();
    EXPECT_EQ(made.title, u"Veillée"_s);
    EXPECT_EQ(made.kind, AgendaKind::versets);
    // Creating the agenda and adding the verse are awaited apart, as the agenda can be seen before
    // its first item.
    ASSERT_TRUE(test::processEventsUntil([&] { return agendas->state().find(made.id)->items.size() == 1; }));
}

// Steps forward and back over the border between two books, then opens a chapter from the grid of
// the picker.
TEST_F(BiblePage, TheNavigationBarStepsAcrossBooksAndThePickerOpensAChapter)
{
    ASSERT_NO_FATAL_FAILURE(openBiblePage());
    typeInSearch(u"Jean 4:1"_s);
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->heading() == u"Jean 4"_s; }));
    // John has four chapters in this Bible: the next one is the first chapter of Acts.
    click(u"nextChapter"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->heading() == u"Actes 1"_s; }));
    EXPECT_FALSE(page()->atFirstChapter());
    // Going back from the first chapter of Acts must land on the last chapter of John, not on its
    // first.
    click(u"previousChapter"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->heading() == u"Jean 4"_s; }));

    click(u"chapterPicker"_s);
    // Waits for the cell to be visible and not merely to exist, because the picker's items can be
    // present while it is closed.
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* cell = item(u"chapterCell:2"_s);
        return cell && cell->isVisible();
    }));
    // The count of chapters comes from the imported Bible, which has four for John.
    EXPECT_EQ(item(u"chapterPickerHeader"_s)->property("text").toString(), u"Jean · 4 chapitres"_s);
    click(u"chapterCell:2"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->heading() == u"Jean 2"_s; }));
    // A closed picker may destroy its cells or hide them; both are accepted.
    EXPECT_TRUE(test::processEventsUntil([&] {
        QQuickItem* cell = item(u"chapterCell:2"_s);
        return !cell || !cell->isVisible();
    })) << "choosing a chapter closes the picker";
}

// A typed reference opens only what the Bible has: a chapter or a verse it lacks finds no verse instead of showing
// another chapter, a range past the chapter's end stops at its last verse, and a verse that exists is marked.
TEST_F(BiblePage, AReferenceToWhatTheBibleLacksFindsNothingAndARangeStopsAtTheChaptersEnd)
{
    ASSERT_NO_FATAL_FAILURE(openBiblePage());
    QQuickItem* pane = item(u"bibleChapterPane"_s);
    // Starts from chapter 2, which none of the references below names, so a search that wrongly
    // opened a chapter would change the heading.
    typeInSearch(u"Jean 2:5"_s);
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->heading() == u"Jean 2"_s; }));

    // Three ways to miss: a chapter and a verse both far out of range, a verse beyond the 36 of an
    // existing chapter, and the first verse of a chapter beyond John's fourth.
    for (const QString& missing : {u"Jean 99:99"_s, u"Jean 3:99"_s, u"Jean 9:1"_s}) {
        click(u"clearBibleSearch"_s);
        typeInSearch(missing);
        QTest::keyClick(window_, Qt::Key_Return);
        // An empty list of hits alone would also be true before the search, so the page must be
        // showing its results and the pane for them must be visible.
        ASSERT_TRUE(test::processEventsUntil([&] {
            QQuickItem* hits = item(u"bibleHits"_s);
            return page()->showingHits() && page()->hits().isEmpty() && hits && hits->isVisible();
        })) << missing.toStdString();
        EXPECT_EQ(page()->heading(), u"Jean 2"_s) << missing.toStdString() << ": the open chapter stays";
    }
    shoot("bible-reference-missing.png");

    click(u"clearBibleSearch"_s);
    typeInSearch(u"Jean 3:16-999"_s);
    QTest::keyClick(window_, Qt::Key_Return);
    // The range starts at verse 16, and the row of verse 36 shows that the chapter is loaded to
    // its last verse.
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->selectedVerse() == 16 && item(u"verse:36"_s); }));
    // The end of the range is cut to what the chapter holds: 16-999 becomes 16-36 in the heading.
    EXPECT_EQ(page()->heading(), u"Jean 3:16-36"_s);

    click(u"clearBibleSearch"_s);
    typeInSearch(u"Jean 3:16"_s);
    QTest::keyClick(window_, Qt::Key_Return);
    // The heading goes back to the plain chapter, so nothing of the earlier range remains once a
    // single verse is asked for.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return page()->heading() == u"Jean 3"_s && page()->selectedVerse() == 16;
    }));
    // The flash is read from the pane, whose value rises above 0 while the verse is being pointed
    // out.
    ASSERT_TRUE(test::processEventsUntil([&] { return pane->property("flashT").toDouble() > 0; }))
        << "verse 16 is marked";
}
