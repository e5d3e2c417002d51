// The reader in the real main window on a new data folder, with a content package imported: a location with a
// sentence places and flashes its paragraph, a Shift-click selects a range, the paragraph at the top edge comes
// back in a narrower window, and closing the reader keeps the listening position the player will resume from.
#include "app/app/la_sorel_app.h"
#include "app/controllers/reader_page_model.h"
#include "core/app/router.h"
#include "core/controllers/player_controller.h"
#include "core/controllers/reader_controller.h"
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/interface_state/state_store.h"
#include "core/services/sermons/content_repository.h"
#include "core/services/session/audio_providers.h"
#include "core/services/session/library_providers.h"
#include "core/services/session/profile_session.h"
#include "core/services/session/shell_providers.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;

namespace {

// The language and the id of the package below, joined by a colon; the three must agree or the
// reader finds no message.
const QString messageId = QStringLiteral("fr:61-0312");

// 60 paragraphs of three sentences, ids 1000 + 10 × paragraph + n: long enough to scroll far.
Json readerPackage()
{
    // Ids follow the paragraph number: the second sentence of paragraph 40 is 1000 + 400 + 1 =
    // 1401. Three sentences in a step of ten never collide with the next paragraph. The last start
    // is (180 + 2) × 1000 = 182,000 ms, inside the message's duration.
    Json paragraphs = Json::array();
    for (int p = 1; p <= 60; ++p) {
        Json sentences = Json::array();
        for (int n = 0; n < 3; ++n)
            sentences.push_back(Json{{"id", 1000 + 10 * p + n},
                                     {"text", "Phrase " + std::to_string(n + 1) + " du paragraphe " + std::to_string(p) +
                                                  ", assez longue pour tenir sur plusieurs lignes quand la fenêtre est étroite."},
                                     {"startMs", (p * 3 + n) * 1000}});
        paragraphs.push_back(Json{{"number", p}, {"sentences", sentences}});
    }
    // The tests below expect texts made from these values: the date line under the title and the
    // name of the exported PDF.
    Json message = {{"id", "61-0312"}, {"title", "Qui est ce Jésus"}, {"dateCode", "61-0312"},
                    {"preachedAt", "1961-03-12 19:30:00"}, {"durationMs", 300'000}, {"paragraphs", paragraphs}};
    return Json{{"format", "LaSorel.content/1"}, {"language", "fr"}, {"category", "sermons"},
                {"messages", Json::array({message})}};
}

class ReaderWindow : public test::MainWindowTest {
protected:
    // The base fixture comes first because the import goes through its scope, and the import is
    // awaited so that the message is there before a test opens it.
    void SetUp() override
    {
        test::MainWindowTest::SetUp();
        auto content = scope()->read(contentRepositoryProvider());
        test::await(content->importBytes(json::dump(readerPackage())));
    }

    QQuickItem* list() const { return item(QStringLiteral("readingList")); }
    QQuickItem* readerView() const { return item(QStringLiteral("readerView")); }
    // Looked up on each call, since leaving the reader destroys the view and reopening makes
    // another. It is null while no reader is shown.
    ReaderPageModel* page() const
    {
        QQuickItem* view = readerView();
        return view ? qobject_cast<ReaderPageModel*>(view->property("model").value<QObject*>()) : nullptr;
    }
    // Opens the reader at `location` and waits until it has placed its list.
    void open(const QString& location)
    {
        router()->go(location);
        // The view exists before its list has been placed, so `restored` is awaited too; a
        // `contentY` read earlier could be the one before placement. A failed ASSERT returns from
        // this helper only, and the calling test goes on.
        ASSERT_TRUE(test::processEventsUntil([&] {
            QQuickItem* view = readerView();
            return view && view->property("restored").toBool() && list() && list()->isVisible();
        }));
    }
    // Leaves the reader: its state goes, recording what it records on closing.
    void leave()
    {
        router()->go(QStringLiteral("/parametres"));
        ASSERT_TRUE(test::processEventsUntil([&] { return !readerView(); }));
    }
    // The row crossing the top edge of the list, and how far it reaches above it.
    std::pair<int, double> topRow() const
    {
        // `indexAt` takes content coordinates, in which the top edge of the view is `contentY`. If
        // a row starts at 2000 and `contentY` is 2013, the result is that row and 13. Where no row
        // lies there the index is -1, no item is found and the distance is 0.
        QQuickItem* view = list();
        const double y = view->property("contentY").toDouble();
        int row = -1;
        QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, view->width() / 2), Q_ARG(qreal, y));
        QQuickItem* at = nullptr;
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, at), Q_ARG(int, row));
        return {row, at ? y - at->y() : 0};
    }
    std::shared_ptr<ReaderController> reader() const { return scope()->read(readerControllerProvider()(messageId)); }
    void clickRow(const QString& name, Qt::KeyboardModifiers modifiers)
    {
        // The point is just inside the row's top left corner, on its first line and so on its
        // first sentence. The row has to be on screen, because the click is sent to the window at
        // that place.
        QQuickItem* row = item(name);
        ASSERT_TRUE(row) << name.toStdString();
        QTest::mouseClick(window_, Qt::LeftButton, modifiers, row->mapToScene(QPointF(4, 6)).toPoint());
    }
    // `result()` blocks until the read is done, so the value is the one stored at the time of the
    // call; it is empty when no position was stored.
    std::optional<std::int64_t> storedAudio() const
    {
        return scope()->read(annotationRepositoryProvider())->positionFor(messageId).result();
    }
};

TEST_F(ReaderWindow, ASentencePlacesAndFlashesItsParagraphAndShiftSelectsARange)
{
    // Sentence 1401 belongs to paragraph 40, which is row 39 because rows count from 0.
    open(Routes::reader(messageId, 1000 + 10 * 40 + 1));
    QQuickItem* row = item(QStringLiteral("paragraph:40"));
    ASSERT_TRUE(row);
    // Mapped to the list itself rather than to its content, so this is the distance from the
    // visible top edge, whatever the scroll offset.
    const double top = row->mapToItem(list(), QPointF(0, 0)).y();
    EXPECT_NEAR(top, 0.3 * list()->height(), 2) << "at 30 % of the view";
    EXPECT_EQ(readerView()->property("flashRow").toInt(), 39);
    ASSERT_TRUE(test::processEventsUntil([&] { return readerView()->property("flashT").toDouble() > 0; }));
    EXPECT_EQ(item(QStringLiteral("readerDetails"))->property("text").toString(), QStringLiteral("Le 12 mars 1961 à 19:30"));
    shoot(window_, "reader_sentence.png");

    // The plain click selects sentence 1400 and sets the start of the range. The Shift-click on
    // paragraph 41 extends it to 1410, taking in 1401 and 1402 between them, which makes four.
    clickRow(QStringLiteral("paragraph:40"), Qt::NoModifier);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->selectionCount() == 1; }));
    clickRow(QStringLiteral("paragraph:41"), Qt::ShiftModifier);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->selectionCount() == 4; }));
    EXPECT_EQ(reader()->state().value->selection, (std::vector<std::int64_t>{1400, 1401, 1402, 1410}));
    shoot(window_, "reader_selection.png");
}

TEST_F(ReaderWindow, ReopenedNarrowerTheSameParagraphStandsAtTheTop)
{
    // The width is fixed before opening, so that the later 760 px is sure to wrap the paragraphs
    // differently.
    window_->resize(1400, 900);
    open(Routes::reader(messageId));
    QQuickItem* view = list();
    // The paragraph 24 (row 23) 13 px above the top edge.
    QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, 23), Q_ARG(int, 0 /* ListView.Beginning */));
    // The list is first aligned on the row and then moved 13 px further, which gives a distance
    // that can be recognised after reopening.
    view->setProperty("contentY", view->property("contentY").toDouble() + 13);
    const auto [row, delta] = topRow();
    ASSERT_EQ(row, 23);
    ASSERT_NEAR(delta, 13, 1);
    auto store = scope()->read(readingStateStoreProvider());
    const QString key = readerStateKey(messageId);
    // The position reaches the store some time after the scroll, so it is polled. `top` holds the
    // paragraph number, 24 for row 23, and a missing entry reads as 0, which never matches.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const auto saved = store->read(key);
        return saved && saved->value("top", 0) == 24;
    }));
    EXPECT_NEAR(store->read(key)->value("topDelta", 0.0), 13, 1);
    leave();

    window_->resize(760, 900);
    // The new width must be in force before the reader opens, or the list would be placed for the
    // old one.
    ASSERT_TRUE(test::processEventsUntil([&] { return window_->width() == 760; }));
    open(Routes::reader(messageId));
    // The row and the distance into it are compared, not `contentY`, because narrower paragraphs
    // are taller and the same row starts further down.
    const auto [again, againDelta] = topRow();
    EXPECT_EQ(again, 23);
    EXPECT_NEAR(againDelta, 13, 1);
    shoot(window_, "reader_narrow.png");
}

TEST_F(ReaderWindow, ClosingKeepsTheListeningPositionThePlayerResumesFrom)
{
    auto annotations = scope()->read(annotationRepositoryProvider());
    // Stored and waited for before the reader opens, so the 42 s are already there when it closes.
    annotations->savePosition(messageId, 42'000).waitForFinished();
    open(Routes::reader(messageId));
    leave();
    ASSERT_TRUE(test::processEventsUntil([&] { return annotations->positionFor(messageId).result() == 42'000; }));
    EXPECT_EQ(storedAudio(), 42'000) << "a reader the player never played keeps the stored position";

    // Listening from the reader, then leaving it: the position heard is what a later open resumes from.
    open(Routes::reader(messageId));
    auto player = scope()->read(playerControllerProvider());
    test::await(player->open(reader()->state().value->message));
    test::await(player->seek(std::chrono::seconds(75)));
    // The player has to report the new position before the reader is left, since that position is
    // what ends up stored.
    ASSERT_TRUE(test::processEventsUntil([&] { return player->state().position >= std::chrono::seconds(75); }));
    leave();
    // The upper bound leaves up to a second for playback to move on between the seek and the
    // closing.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const auto stored = storedAudio();
        return stored && *stored >= 75'000 && *stored < 76'000;
    }));
    // With the player closed, the next opening and closing of the reader has no playback position
    // to record.
    test::await(player->close());

    open(Routes::reader(messageId));
    leave();
    const std::int64_t heard = *storedAudio();
    EXPECT_GE(heard, 75'000) << "reopening the reader without the player keeps it";
    test::await(player->open(reader()->state().value->message));
    // One millisecond is allowed for rounding between the stored value and the player's position.
    EXPECT_GE(player->state().position, std::chrono::milliseconds(heard - 1));
    test::await(player->close());
}

TEST_F(ReaderWindow, TheToolbarsExportSaysWhereTheFileWentOrWhyItFailed)
{
    open(Routes::reader(messageId));
    // The first argument of the signal is the text shown. Each check takes its signal out of the
    // spy, so the second wait can end only on the second export's message.
    QSignalSpy snacks(app(), &LaSorelApp::snack);
    click(QStringLiteral("readingTool_exportPdf"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !snacks.isEmpty(); }));
    const QString path = QDir(data_.path()).filePath(QStringLiteral("61-0312 Qui est ce Jésus.pdf"));
    EXPECT_EQ(snacks.takeFirst().at(0).toString(), QStringLiteral("PDF enregistré : ") + path);
    EXPECT_TRUE(QFileInfo::exists(path));

    // The temporary file cannot be made: the failure is said, the first file stays.
    const QByteArray before = test::readFile(path);
    // A directory stands where the export would create its temporary file, so writing fails before
    // the finished PDF is touched.
    ASSERT_TRUE(QDir().mkpath(temporarySiblingOf(path)));
    click(QStringLiteral("readingTool_exportPdf"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !snacks.isEmpty(); }));
    EXPECT_TRUE(snacks.takeFirst().at(0).toString().startsWith(QStringLiteral("Export impossible : ")));
    EXPECT_EQ(test::readFile(path), before);
}

TEST_F(ReaderWindow, AMissingMessageShowsItsError)
{
    // `open()` would wait for a list that is placed and visible, so this test navigates by itself
    // and waits for the error instead.
    router()->go(Routes::reader(QStringLiteral("fr:nulle-part")));
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* error = item(QStringLiteral("readerError"));
        return error && error->isVisible();
    }));
    EXPECT_EQ(item(QStringLiteral("readerError"))->property("message").toString(),
              QStringLiteral("Message introuvable : fr:nulle-part"));
    shoot(window_, "reader_missing.png");
}

} // namespace
