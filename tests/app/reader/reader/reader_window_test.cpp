// The reader in the real main window on a new data folder, with a content package imported: a location with a
// sentence places and flashes its paragraph, a Shift-click selects a range, the paragraph at the top edge comes
// back in a narrower window, closing the reader keeps the listening position the player will resume from, and a
// clicked sentence or a step projects its paragraph onto a real output window.
#include "app/app/la_sorel_app.h"
#include "app/app/output_window_app.h"
#include "app/controllers/reader/reader_page_model.h"
#include "app/controllers/support/feedback_dialog_model.h"
#include "app/controllers/support/support_dialogs.h"
#include "app/services/support/file_opener.h"
#include "core/app/router.h"
#include "core/controllers/audio/player_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/reader/reader_controller.h"
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/interface_state/state_store.h"
#include "core/models/settings/app_settings.h"
#include "core/services/reader/content_repository.h"
#include "core/services/settings/settings_controller.h"
#include "core/session/audio_providers.h"
#include "core/session/library_providers.h"
#include "core/session/profile_session.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlExpression>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;

namespace {

// Package language and message id joined by a colon. The projection keys checked further down,
// such as "61-0312#3", carry the date code and paragraph number without this language prefix.
const QString messageId = QStringLiteral("fr:61-0312");

// 60 paragraphs of three sentences, ids 1000 + 10 × paragraph + n: long enough to scroll far.
Json readerPackage()
{
    Json paragraphs = Json::array();
    for (int p = 1; p <= 60; ++p) {
        Json sentences = Json::array();
        // Ids step by 10 per paragraph and n stays below 3, so no two sentences share one. Start
        // times run on without a gap, one second apart: paragraph 1 begins at 3 s, paragraph 12 at
        // (12 * 3 + 0) = 36 s with id 1120, and the last sentence, 1602, at 182 s.
        for (int n = 0; n < 3; ++n)
            sentences.push_back(Json{{"id", 1000 + 10 * p + n},
                                     {"text", "Phrase " + std::to_string(n + 1) + " du paragraphe " + std::to_string(p) +
                                                  ", assez longue pour tenir sur plusieurs lignes quand la fenêtre est étroite."},
                                     {"startMs", (p * 3 + n) * 1000}});
        paragraphs.push_back(Json{{"number", p}, {"sentences", sentences}});
    }
    // The duration of 300 s lies past the last sentence start at 182 s, so every seek made in
    // these tests falls inside the message. The time in preachedAt is what the details line later
    // shows as "Le 12 mars 1961 à 19:30".
    Json message = {{"id", "61-0312"}, {"title", "Qui est ce Jésus"}, {"dateCode", "61-0312"},
                    {"preachedAt", "1961-03-12 19:30:00"}, {"durationMs", 300'000}, {"paragraphs", paragraphs}};
    return Json{{"format", "LaSorel.content/1"}, {"language", "fr"}, {"category", "sermons"},
                {"messages", Json::array({message})}};
}

// Fixture shared by the tests below: a main window whose data already holds the message. The
// helpers look items and models up again at every call instead of caching them, because leaving
// the reader destroys its view. A test normally calls open() first, since page() and list() give
// null while no reader is on screen.
class ReaderWindow : public test::MainWindowTest {
protected:
    void SetUp() override
    {
        test::MainWindowTest::SetUp();
        auto content = scope()->read(contentRepositoryProvider());
        // Awaited, so the message is stored before a test body runs; a reader opened earlier could
        // find nothing under its id.
        test::await(content->importBytes(json::dump(readerPackage())));
    }

    QQuickItem* list() const { return item(QStringLiteral("readingList")); }
    QQuickItem* readerView() const { return item(QStringLiteral("readerView")); }
    // Null when no reader is shown or when its "model" property holds another type. Callers
    // dereference the result directly, so the reader has to be open when they ask.
    ReaderPageModel* page() const
    {
        QQuickItem* view = readerView();
        return view ? qobject_cast<ReaderPageModel*>(view->property("model").value<QObject*>()) : nullptr;
    }
    // Opens the reader at `location` and waits until it has placed its list.
    void open(const QString& location)
    {
        router()->go(location);
        // "restored" is waited for as well as visibility, because a visible list may still be
        // moving to its saved or requested place, and positions measured then would be wrong. The
        // helper returns void since ASSERT_TRUE leaves the function with a bare return.
        ASSERT_TRUE(test::processEventsUntil([&] {
            QQuickItem* view = readerView();
            return view && view->property("restored").toBool() && list() && list()->isVisible();
        }));
    }
    // Leaves the reader: its state goes, recording what it records on closing.
    void leave()
    {
        router()->go(QStringLiteral("/parametres"));
        // The route change alone proves nothing about the old view. Waiting until the item is gone
        // makes sure that what the reader does on closing has at least begun before a test looks
        // at stored state.
        ASSERT_TRUE(test::processEventsUntil([&] { return !readerView(); }));
    }
    // The row crossing the top edge of the list, and how far it reaches above it.
    std::pair<int, double> topRow() const
    {
        // indexAt takes content coordinates, so contentY itself is the top edge, probed at half
        // the width. When nothing lies there, row stays -1, no item is found and the distance is
        // 0. With row 23 starting at y and contentY at y + 13, the result is {23, 13}.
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
        QQuickItem* row = item(name);
        ASSERT_TRUE(row) << name.toStdString();
        // The point (4, 6) lies in the first line near the left edge, so the click lands on the
        // first sentence of the paragraph: a click on "paragraph:40" selects 1400. Mapping to the
        // scene is needed because mouseClick expects window coordinates.
        QTest::mouseClick(window_, Qt::LeftButton, modifiers, row->mapToScene(QPointF(4, 6)).toPoint());
    }
    // A click on a row at a point of its text, with any button.
    void clickRowWith(const QString& name, Qt::MouseButton button)
    {
        QQuickItem* row = item(name);
        ASSERT_TRUE(row) << name.toStdString();
        QTest::mouseClick(window_, button, Qt::NoModifier, row->mapToScene(QPointF(4, 6)).toPoint());
    }
    // The labels of a row's paragraph menu, in order, dividers as "—".
    QStringList menuLabels(int row) const
    {
        // Asks the model for the entries directly, so no menu has to be open. Rows count from 0
        // here, while the item names count paragraphs from 1: row 4 is "paragraph:5".
        QStringList labels;
        for (const QVariant& entry : page()->menuEntries(row)) {
            const QVariantMap map = entry.toMap();
            labels << (map.value(QStringLiteral("action")) == QStringLiteral("divider")
                           ? QStringLiteral("—") : map.value(QStringLiteral("label")).toString());
        }
        return labels;
    }
    std::optional<std::int64_t> storedAudio() const
    {
        // result() blocks until the query has finished. The optional is empty when no position is
        // stored for the message.
        return scope()->read(annotationRepositoryProvider())->positionFor(messageId).result();
    }
};

TEST_F(ReaderWindow, ASentencePlacesAndFlashesItsParagraphAndShiftSelectsARange)
{
    // Sentence 1401 is the second of paragraph 40, which stands in row 39. The location names a
    // sentence, but what is placed at 30 % of the height is the top of its whole paragraph.
    open(Routes::reader(messageId, 1000 + 10 * 40 + 1));
    QQuickItem* row = item(QStringLiteral("paragraph:40"));
    ASSERT_TRUE(row);
    const double top = row->mapToItem(list(), QPointF(0, 0)).y();
    EXPECT_NEAR(top, 0.3 * list()->height(), 2) << "at 30 % of the view";
    EXPECT_EQ(readerView()->property("flashRow").toInt(), 39);
    // flashT is polled rather than read once because the flash is animated and may still be at 0
    // when the list has just been placed.
    ASSERT_TRUE(test::processEventsUntil([&] { return readerView()->property("flashT").toDouble() > 0; }));
    EXPECT_EQ(item(QStringLiteral("readerDetails"))->property("text").toString(), QStringLiteral("Le 12 mars 1961 à 19:30"));
    shoot(window_, "reader_sentence.png");

    // The first click sets the start of the range at 1400, whatever sentence the location named.
    // The Shift-click on 1410 then takes in everything between them: 1400, 1401 and 1402 from
    // paragraph 40 and 1410 from paragraph 41, four in all.
    clickRow(QStringLiteral("paragraph:40"), Qt::NoModifier);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->selectionCount() == 1; }));
    clickRow(QStringLiteral("paragraph:41"), Qt::ShiftModifier);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->selectionCount() == 4; }));
    EXPECT_EQ(reader()->state().value->selection, (std::vector<std::int64_t>{1400, 1401, 1402, 1410}));
    shoot(window_, "reader_selection.png");
}

TEST_F(ReaderWindow, ReopenedNarrowerTheSameParagraphStandsAtTheTop)
{
    window_->resize(1400, 900);
    open(Routes::reader(messageId));
    QQuickItem* view = list();
    // The paragraph 24 (row 23) 13 px above the top edge.
    QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, 23), Q_ARG(int, 0 /* ListView.Beginning */));
    // Moving on by 13 px leaves row 23 crossing the top edge, so the test covers the offset inside
    // a paragraph as well as the paragraph itself.
    view->setProperty("contentY", view->property("contentY").toDouble() + 13);
    const auto [row, delta] = topRow();
    ASSERT_EQ(row, 23);
    ASSERT_NEAR(delta, 13, 1);
    auto store = scope()->read(readingStateStoreProvider());
    const QString key = readerStateKey(messageId);
    // The state is written some time after the scroll, hence the wait. "top" holds the paragraph
    // number, 24, not the row, 23; the fallback 0 is no paragraph's number, so a missing field
    // cannot pass.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const auto saved = store->read(key);
        return saved && saved->value("top", 0) == 24;
    }));
    EXPECT_NEAR(store->read(key)->value("topDelta", 0.0), 13, 1);
    leave();

    window_->resize(760, 900);
    // The new width must be in force before the reader opens. At 760 px the text wraps onto more
    // lines and the rows above become taller, so a saved contentY would point to another
    // paragraph; the paragraph number and its offset still find the same place.
    ASSERT_TRUE(test::processEventsUntil([&] { return window_->width() == 760; }));
    open(Routes::reader(messageId));
    const auto [again, againDelta] = topRow();
    EXPECT_EQ(again, 23);
    EXPECT_NEAR(againDelta, 13, 1);
    shoot(window_, "reader_narrow.png");
}

TEST_F(ReaderWindow, ClosingKeepsTheListeningPositionThePlayerResumesFrom)
{
    auto annotations = scope()->read(annotationRepositoryProvider());
    // Waiting for the write to finish keeps it ahead of whatever the reader reads on opening or
    // records on closing.
    annotations->savePosition(messageId, 42'000).waitForFinished();
    open(Routes::reader(messageId));
    leave();
    ASSERT_TRUE(test::processEventsUntil([&] { return annotations->positionFor(messageId).result() == 42'000; }));
    EXPECT_EQ(storedAudio(), 42'000) << "a reader the player never played keeps the stored position";

    // Listening from the reader, then leaving it: the position heard is what a later open resumes from.
    open(Routes::reader(messageId));
    auto player = scope()->read(playerControllerProvider());
    // The player receives the message the reader has already loaded, so it and the reader refer to
    // the same id. The reader must be open and loaded here because state().value is dereferenced.
    test::await(player->open(reader()->state().value->message));
    test::await(player->seek(std::chrono::seconds(75)));
    ASSERT_TRUE(test::processEventsUntil([&] { return player->state().position >= std::chrono::seconds(75); }));
    leave();
    // Recording goes on after the view has disappeared, so the stored value is polled. The player
    // was moved but not started, which is why a range of one second from 75 000 ms is enough.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const auto stored = storedAudio();
        return stored && *stored >= 75'000 && *stored < 76'000;
    }));
    // The player is closed before the reader opens again. Otherwise the next visit would still
    // have a playing position to record, and the check that a silent visit keeps the stored one
    // would mean nothing.
    test::await(player->close());

    open(Routes::reader(messageId));
    leave();
    const std::int64_t heard = *storedAudio();
    EXPECT_GE(heard, 75'000) << "reopening the reader without the player keeps it";
    test::await(player->open(reader()->state().value->message));
    // The player counts in its own time unit, so one millisecond of rounding below the stored
    // value is accepted.
    EXPECT_GE(player->state().position, std::chrono::milliseconds(heard - 1));
    test::await(player->close());
}

TEST_F(ReaderWindow, ANewCurrentSentenceRedrawsOnlyTheRowsItLeavesAndEnters)
{
    open(Routes::reader(messageId));
    auto* text = qobject_cast<QAbstractItemModel*>(item(QStringLiteral("readerReading"))->property("textModel").value<QObject*>());
    ASSERT_TRUE(text);
    auto player = scope()->read(playerControllerProvider());
    test::await(player->open(reader()->state().value->message));
    // Sentence ids 1000 + 10 × paragraph + n start at (3 × paragraph + n) s; paragraph p is row p − 1.
    test::await(player->seek(std::chrono::milliseconds(36'300)));
    // 36.3 s lies in the second that belongs to sentence 1120. The extra 300 ms keeps a seek clear
    // of the boundary between two sentences, where a slightly early landing would give the one
    // before.
    ASSERT_TRUE(test::processEventsUntil([&] { return player->state().currentSentenceId == 1120; }));
    // The spy is created once 1120 is current, so the changes made by opening the player and by
    // the first seek are not among those recorded.
    QSignalSpy changed(text, &QAbstractItemModel::dataChanged);
    // Rows follow from the ids: second 37 is 1121, still in row 11; second 40 is 3 * 13 + 1, so
    // 1131 in row 12, leaving row 11; second 6 is 3 * 2 + 0, so 1020 in row 1, leaving row 12.
    const struct {
        const char* name;
        int seconds;
        std::int64_t sentence;
        std::vector<int> redrawn;
    } steps[] = {
        {"the next one in the same paragraph", 37, 1121, {11}},
        {"one in the next paragraph", 40, 1131, {11, 12}},
        {"far back", 6, 1020, {1, 12}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        changed.clear();
        test::await(player->seek(std::chrono::milliseconds(step.seconds * 1000 + 300)));
        ASSERT_TRUE(test::processEventsUntil([&] { return player->state().currentSentenceId == step.sentence; }));
        std::vector<int> redrawn;
        // A dataChanged signal covers a range from its first to its last index, so it is spread
        // into single rows and repeats are dropped. One signal spanning rows 1 to 12 would thus
        // give twelve rows and fail the "far back" step, which expects two.
        for (const QList<QVariant>& signal : changed)
            for (int row = signal.at(0).value<QModelIndex>().row(); row <= signal.at(1).value<QModelIndex>().row(); ++row)
                if (std::find(redrawn.begin(), redrawn.end(), row) == redrawn.end())
                    redrawn.push_back(row);
        // Sorted because the order in which the left row and the entered row are announced does
        // not matter.
        std::sort(redrawn.begin(), redrawn.end());
        EXPECT_EQ(redrawn, step.redrawn);
    }
    test::await(player->close());
}

TEST_F(ReaderWindow, TheCurrentSentenceIsTintedUnderItsOwnWordsAfterAChangeAndANewWidth)
{
    window_->resize(1400, 900);
    open(Routes::reader(messageId));
    auto player = scope()->read(playerControllerProvider());
    test::await(player->open(reader()->state().value->message));
    auto* text = item(QStringLiteral("readerReading"))->property("textModel").value<QObject*>();
    ASSERT_TRUE(text);
    // The cell of one character of row 11 ("paragraph:12") in the window's picture.
    auto cellOf = [&](int offset) {
        // The row is looked up at every call since a resize or a scroll may replace the delegate.
        // An empty rectangle is returned while it does not exist, which the polling below can
        // meet.
        QQuickItem* row = item(QStringLiteral("paragraph:12"));
        if (!row)
            return QRect();
        // The arguments and results are QVariants because functions declared in QML are invoked
        // that way from C++.
        QVariant atValue, nextValue;
        QMetaObject::invokeMethod(row, "rectangleAt", Q_RETURN_ARG(QVariant, atValue), Q_ARG(QVariant, offset));
        QMetaObject::invokeMethod(row, "rectangleAt", Q_RETURN_ARG(QVariant, nextValue), Q_ARG(QVariant, offset + 1));
        const QRectF at = atValue.toRectF();
        const QRectF next = nextValue.toRectF();
        // The cell ends where the next character starts, if that one is on the same line and more
        // than 2 px further on; otherwise it is taken as 6 px wide. At x = 100 with the next at
        // 109 the sampled width is 7 px; at the end of a line it is 106 - 100 - 2 = 4 px. The 1 px
        // margin keeps the neighbours' pixels out.
        const qreal right = next.y() == at.y() && next.x() > at.x() + 2 ? next.x() : at.x() + 6;
        return row->mapRectToScene(QRectF(at.x() + 1, at.y() + 1, right - at.x() - 2, at.height() - 2)).toRect();
    };
    const QColor tint = page()->currentColor();
    // Ordinary alpha blending of the tint over the paper, channel by channel. With alpha 0.25, a
    // tint value of 200 over a paper value of 240 gives 200 * 0.25 + 240 * 0.75 = 230.
    auto tinted = [&](QRgb paper) {
        const double a = tint.alphaF();
        return qRgb(qRound(tint.red() * a + qRed(paper) * (1 - a)), qRound(tint.green() * a + qGreen(paper) * (1 - a)),
                    qRound(tint.blue() * a + qBlue(paper) * (1 - a)));
    };
    // Sentences 1121 and 1122 are the second and the last of paragraph 12, each over more than one line.
    const struct {
        const char* name;
        int seconds;
        std::int64_t sentence;
        int width;
    } steps[] = {
        {"the second sentence", 37, 1121, 1400},
        {"the next one", 38, 1122, 1400},
        {"the window narrower", 38, 1122, 760},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        window_->resize(step.width, 900);
        test::await(player->seek(std::chrono::milliseconds(step.seconds * 1000 + 300)));
        // Both conditions are needed: the last step seeks to the sentence that is already current,
        // so the sentence alone would be true at once, before the new width arrives.
        ASSERT_TRUE(test::processEventsUntil([&] {
            return player->state().currentSentenceId == step.sentence && window_->width() == step.width;
        }));
        // "paragraph" is a row counted from 0, and "start" and "end" are character offsets in that
        // row's text, the same offsets rectangleAt takes.
        const QVariantMap playing = text->property("playing").toMap();
        ASSERT_EQ(playing.value(QStringLiteral("paragraph")).toInt(), 11);
        const int start = playing.value(QStringLiteral("start")).toInt();
        const int end = playing.value(QStringLiteral("end")).toInt();
        // Letters at the start and the end of the sentence (on different lines, the last word clear of the
        // toolbar over the text's right edge), and letters of its neighbours.
        const std::vector<int> inside = {start + 1, end - 7};
        // Sentence 1121 has a neighbour on either side. 1122 ends its paragraph, so no character
        // follows it in the row and only the one before it can be sampled.
        const std::vector<int> outside = step.sentence == 1121 ? std::vector<int>{start - 4, end + 4}
                                                               : std::vector<int>{start - 4};
        QImage picture;
        QRgb paper = 0;
        // Layout, scrolling and painting follow the state change at their own pace, so the list is
        // positioned and the window grabbed again until the tint matches. The paper colour comes
        // from a neighbouring sentence in the same picture, which makes the expected colour
        // independent of the theme.
        const bool drawn = test::processEventsUntil([&] {
            QMetaObject::invokeMethod(list(), "positionViewAtIndex", Q_ARG(int, 11), Q_ARG(int, 0 /* ListView.Beginning */));
            picture = window_->grabWindow().convertToFormat(QImage::Format_ARGB32);
            paper = test::commonestColour(picture, cellOf(outside.front()));
            for (const int offset : inside)
                if (!test::sameColour(test::commonestColour(picture, cellOf(offset)), tinted(paper), 4))
                    return false;
            return true;
        });
        EXPECT_TRUE(drawn);
        // The two sampled letters must be on different lines, or the test would not show that the
        // tint follows a sentence across a line break.
        EXPECT_NE(cellOf(inside.front()).top(), cellOf(inside.back()).top()) << "the sentence fits on one line";
        for (const int offset : outside)
            EXPECT_TRUE(test::sameColour(test::commonestColour(picture, cellOf(offset)), paper, 2)) << offset;
    }
    shoot(window_, "reader_current_tint.png");
    test::await(player->close());
}

TEST_F(ReaderWindow, TheToolbarsExportSaysWhereTheFileWentOrWhyItFailed)
{
    // The desktop's programs stand in for a list of what was asked of them.
    struct Recorded : FileOpener {
        // The list is borrowed, not owned: it belongs to the test and has to be alive whenever a
        // button reaches this opener.
        explicit Recorded(QStringList* asked) : asked(asked) {}
        void open(const QString& path) override { asked->append(QStringLiteral("ouvrir ") + path); }
        void showInFolder(const QString& path) override { asked->append(QStringLiteral("dossier ") + path); }
        QStringList* asked;
    };
    QStringList asked;
    // Set before the first export, so that the snack's buttons do not start real programs on the
    // machine running the tests.
    app()->setFileOpener(std::make_unique<Recorded>(&asked));
    open(Routes::reader(messageId));
    // Two channels are watched. A written file is reported through the snack host with its two
    // buttons, and a failure through the snack signal; the test relies on that difference when it
    // expects the spy to be empty after two successful exports.
    QSignalSpy snacks(app(), &LaSorelApp::snack);
    const SnackHost& snack = app()->support()->snacks();
    const auto offered = [&] {
        return shown(QStringLiteral("snackAction")) && shown(QStringLiteral("snackSecondAction"));
    };
    click(QStringLiteral("readingTool_exportPdf"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !snack.text().isEmpty() && offered(); }));
    // Into the documents folder, never the data folder; the snack opens the file or shows it in its folder.
    const QString path = QDir(data_.path()).filePath(QStringLiteral("Documents/61-0312 Qui est ce Jésus.pdf"));
    EXPECT_EQ(snack.text(), QStringLiteral("PDF enregistré : ") + path);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(item(QStringLiteral("snackAction"))->property("text").toString(), QStringLiteral("Ouvrir"));
    EXPECT_EQ(item(QStringLiteral("snackSecondAction"))->property("text").toString(),
              QStringLiteral("Afficher dans le dossier"));
    click(QStringLiteral("snackAction"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !asked.isEmpty(); }));
    // Using an action closes the snack, so the second export has to bring up a new one before its
    // other button can be pressed.
    EXPECT_FALSE(shown(QStringLiteral("snackBar")));
    // The same message gives the same name, so this export replaces the first file, and both
    // recorded requests carry the same path.
    click(QStringLiteral("readingTool_exportPdf"));
    ASSERT_TRUE(test::processEventsUntil([&] { return offered(); }));
    click(QStringLiteral("snackSecondAction"));
    ASSERT_TRUE(test::processEventsUntil([&] { return asked.size() == 2; }));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("ouvrir ") + path, QStringLiteral("dossier ") + path}));
    EXPECT_TRUE(snacks.isEmpty()) << "a written file's report has its actions";

    // The temporary file cannot be made: the failure is said, the first file stays.
    const QByteArray before = test::readFile(path);
    ASSERT_TRUE(QDir().mkpath(temporarySiblingOf(path)));
    click(QStringLiteral("readingTool_exportPdf"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !snacks.isEmpty(); }));
    EXPECT_TRUE(snacks.takeFirst().at(0).toString().startsWith(QStringLiteral("Export impossible : ")));
    // A directory standing at the temporary path stops the write before the finished file is
    // touched, so its bytes equal those read after the second export.
    EXPECT_EQ(test::readFile(path), before);
}

TEST_F(ReaderWindow, AClickedSentenceProjectsItsParagraphAndTheStepsFollow)
{
    auto settings = scope()->read(settingsControllerProvider());
    // The mode is settled before the reader opens, since opening in projection mode is what stages
    // the first paragraph.
    settings->setMode(AppMode::projection).waitForFinished();
    auto projection = scope()->read(projectionControllerProvider());
    open(Routes::reader(messageId));
    auto staged = [&] { return projection->state().staged ? projection->state().staged->key : QString(); };
    // Inside this test the lambda hides the fixture's shown(name). It gives the key of the content
    // on the citations layer, or an empty string when the layer has none, so comparisons need no
    // null check.
    auto shown = [&] {
        const auto content = projection->state().contentOf(ProjectionLayer::citations);
        return content ? content->key : QString();
    };
    // Opening stages the first paragraph; a click while not live selects the sentence and stages its paragraph.
    ASSERT_TRUE(test::processEventsUntil([&] { return staged() == QStringLiteral("61-0312#1"); }));
    clickRow(QStringLiteral("paragraph:3"), Qt::NoModifier);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->selectionCount() == 1; }));
    // Either place is accepted: what matters here is that paragraph 3 became the current unit, not
    // whether it is waiting or already on the layer.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return staged() == QStringLiteral("61-0312#3") || shown() == QStringLiteral("61-0312#3");
    }));
    EXPECT_EQ(page()->projectedRow(), -1) << "nothing is marked while not live";

    // Live on the real output window: a click projects the clicked paragraph and tints its row.
    ASSERT_NO_FATAL_FAILURE(test::audienceToTheFirstDisplay(*scope()));
    projection->start();
    // Going live is asynchronous. A click made too early would still count as one outside live
    // mode and would select a sentence instead of projecting.
    ASSERT_TRUE(test::processEventsUntil([&] { return projection->state().live; }));
    clickRow(QStringLiteral("paragraph:5"), Qt::NoModifier);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown() == QStringLiteral("61-0312#5"); }));
    EXPECT_EQ(page()->projectedRow(), 4);
    // The one selected sentence is still that of paragraph 3, chosen before going live.
    EXPECT_EQ(page()->selectionCount(), 1) << "a click while live leaves the selection";
    app::ProjectorApp* output = nullptr;
    // The output window is created and filled after the controller's state has changed, so it is
    // searched for repeatedly, with 15 seconds allowed for a real window to appear.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return (output = outputShowing(ProjectionLayer::citations, QStringLiteral("61-0312#5"))) != nullptr;
    }, 15000));
    QQuickWindow* outputWindow = windowOf(output);
    ASSERT_TRUE(outputWindow);
    ASSERT_TRUE(test::waitForBrightPicture(outputWindow));
    shoot(outputWindow, "reader_output_paragraph.png");
    shoot(window_, "reader_projected_row.png");

    // The toolbar's steps go to the neighbouring paragraph and bring its row into view.
    click(QStringLiteral("readingTool_next"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown() == QStringLiteral("61-0312#6"); }));
    click(QStringLiteral("readingTool_previous"));
    // From paragraph 6, two steps back lead through 5 to 4. The wait is on the final key, so the
    // passing 5 does not have to be caught.
    click(QStringLiteral("readingTool_previous"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown() == QStringLiteral("61-0312#4"); }));
    projection->stop();
}

TEST_F(ReaderWindow, TheSelectionBarAndTheNoteEditor)
{
    open(Routes::reader(messageId));
    auto reader = this->reader();
    // Clicked in the order 5, then 2: the note shown is the one of the first sentence in reading order.
    clickRow(QStringLiteral("paragraph:5"), Qt::NoModifier);
    // A plain click adds to the selection rather than replacing it, which is why two clicks in
    // separate paragraphs give two sentences.
    clickRow(QStringLiteral("paragraph:2"), Qt::NoModifier);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->selectionCount() == 2; }));
    // No existing note id is passed, so a new note is made. Sentence 1020 is the first of
    // paragraph 2: clicked last, yet first in reading order.
    test::await(reader->saveNote(std::nullopt, 1020, QStringLiteral("Pour dimanche")));
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->selectionHasNote(); }));
    ASSERT_TRUE(shown(QStringLiteral("readerSelectionBar")));
    EXPECT_EQ(item(QStringLiteral("readerSelectionCount"))->property("text").toString(), QStringLiteral("2 phrases"));

    // Labelled buttons at 720 px, icons with their label as tooltip below.
    QQuickItem* bar = item(QStringLiteral("readerSelectionBar"));
    // The right anchor is released first because an item anchored on both sides takes its width
    // from the anchors and ignores an assigned one. The expression runs in the bar's own QML
    // context, so the names resolve as they do in its file.
    auto sized = [&](int width) {
        QQmlExpression(qmlContext(bar), bar, QStringLiteral("anchors.right = undefined; width = %1").arg(width))
            .evaluate();
    };
    sized(720);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("noteAction")) &&
                                                       item(QStringLiteral("noteAction"))->property("text").isValid(); }));
    EXPECT_FALSE(bar->property("compact").toBool());
    EXPECT_EQ(item(QStringLiteral("noteAction"))->property("text").toString(), QStringLiteral("Voir la note"));
    shoot(window_, "reader_selection_bar.png");
    // The pair 720 and 700 brackets the point of change: full labels at the first width, compact
    // at the second.
    sized(700);
    ASSERT_TRUE(test::processEventsUntil([&] { return bar->property("compact").toBool(); }));
    // The button is fetched anew at each try because the compact bar may build another item under
    // the same name, with the label moved from "text" to "tooltip".
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* note = item(QStringLiteral("noteAction"));
        return note && note->property("tooltip").toString() == QStringLiteral("Voir la note");
    }));
    EXPECT_EQ(item(QStringLiteral("listenAction")), nullptr) << "a message without audio offers no listening";

    // The editor opens on that note; a blank text saves nothing and deletes nothing.
    click(QStringLiteral("noteAction"));
    ASSERT_TRUE(test::processEventsUntil([&] {
        return item(QStringLiteral("readerNoteField")) && item(QStringLiteral("readerNoteField"))->hasActiveFocus();
    }));
    EXPECT_EQ(item(QStringLiteral("readerNoteField"))->property("text").toString(), QStringLiteral("Pour dimanche"));
    ASSERT_TRUE(shown(QStringLiteral("readerNoteDelete")));
    shoot(window_, "reader_note_editor.png");
    item(QStringLiteral("readerNoteField"))->setProperty("text", QStringLiteral("   "));
    click(QStringLiteral("readerNoteSave"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(QStringLiteral("readerNoteField")); }));
    // "Supprimer" removes the note, not the selection; the blank save before it changed nothing.
    click(QStringLiteral("noteAction"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("readerNoteDelete")); }));
    EXPECT_EQ(item(QStringLiteral("readerNoteField"))->property("text").toString(), QStringLiteral("Pour dimanche"));
    click(QStringLiteral("readerNoteDelete"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !page()->selectionHasNote(); }));
    // Deleting the note leaves both sentences selected, so the copy that follows still has
    // something to work on. It starts with paragraph 2 although 5 was clicked first: copying goes
    // by reading order.
    EXPECT_EQ(page()->selectionCount(), 2);
    EXPECT_TRUE(reader->state().value->notes.empty());

    click(QStringLiteral("copyAction"));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("Phrase 1 du paragraphe 2")));
}

TEST_F(ReaderWindow, TheParagraphMenuByModeAndSelection)
{
    auto settings = scope()->read(settingsControllerProvider());
    settings->setMode(AppMode::lecture).waitForFinished();
    settings->setModule(AppModule::agenda, false).waitForFinished();
    open(Routes::reader(messageId));
    clickRow(QStringLiteral("paragraph:2"), Qt::NoModifier);
    clickRow(QStringLiteral("paragraph:5"), Qt::NoModifier);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->selectionCount() == 2; }));

    // "row" is where the menu is opened, counted from 0. Rows 1 and 4 are the selected paragraphs
    // 2 and 5, so the menu speaks of both; row 2 is paragraph 3, outside the selection, and its
    // menu covers that paragraph alone.
    struct Case {
        const char* name;
        AppMode mode;
        bool agenda;
        int row;
        QStringList labels;
    };
    const std::vector<Case> cases = {
        {"reading, no agenda: copy alone", AppMode::lecture, false, 4, {QStringLiteral("Copier ces 2 paragraphes")}},
        {"outside the selection", AppMode::lecture, false, 2, {QStringLiteral("Copier ce paragraphe")}},
        {"projection mode", AppMode::projection, false, 1,
         {QStringLiteral("Projeter ces 2 paragraphes"), QStringLiteral("Copier ces 2 paragraphes")}},
        {"with the agenda", AppMode::projection, true, 4,
         {QStringLiteral("Projeter ces 2 paragraphes"), QStringLiteral("Ajouter à l'agenda Citations"),
          QStringLiteral("Ajouter à un nouvel agenda…"), QStringLiteral("—"), QStringLiteral("Copier ces 2 paragraphes")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings->setMode(c.mode).waitForFinished();
        settings->setModule(AppModule::agenda, c.agenda).waitForFinished();
        // The stored setting reaches the page model through a notification, so the wait is for the
        // model itself to report the mode before its labels are read.
        ASSERT_TRUE(test::processEventsUntil([&] { return page()->projectionMode() == (c.mode == AppMode::projection); }));
        EXPECT_EQ(menuLabels(c.row), c.labels);
    }

    // The real menu at a right click: the copy holds both paragraphs in order, then the reference.
    QGuiApplication::clipboard()->clear();
    clickRowWith(QStringLiteral("paragraph:5"), Qt::RightButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("paragraphMenu:copy")); }));
    shoot(window_, "reader_paragraph_menu.png");
    click(QStringLiteral("paragraphMenu:copy"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !QGuiApplication::clipboard()->text().isEmpty(); }));
    // A blank line separates the blocks: two paragraphs, each led by its number, and the
    // reference, hence three.
    const QStringList blocks = QGuiApplication::clipboard()->text().split(QStringLiteral("\n\n"));
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_TRUE(blocks[0].startsWith(QStringLiteral("2 Phrase 1 du paragraphe 2")));
    EXPECT_TRUE(blocks[1].startsWith(QStringLiteral("5 Phrase 1 du paragraphe 5")));
    EXPECT_TRUE(blocks[2].contains(QStringLiteral("Qui est ce Jésus"))) << blocks[2].toStdString();

    // "Projeter ce paragraphe" puts the pressed paragraph whole on the layer and goes live; live, the menu acts
    // on the pressed paragraph alone.
    auto projection = scope()->read(projectionControllerProvider());
    // Row 2 is paragraph 3, which is not selected. The action is run on the model directly,
    // without opening the menu.
    page()->runMenu(2, QStringLiteral("project"));
    ASSERT_TRUE(test::processEventsUntil([&] {
        const auto content = projection->state().contentOf(ProjectionLayer::citations);
        return projection->state().live && content && content->key == QStringLiteral("61-0312#3");
    }));
    // Paragraph 5 is still part of the selection, but while live the label is in the singular
    // where the same row said "ces 2 paragraphes" before.
    EXPECT_EQ(menuLabels(4).last(), QStringLiteral("Copier ce paragraphe"));
    EXPECT_FALSE(page()->selectionBarShown()) << "no selection bar while live";
    projection->stop();
}

TEST_F(ReaderWindow, ThePresentationFollowsThePlayerAndLeavesFullScreen)
{
    // The message id contains a colon, so it is encoded before being used as a path segment.
    router()->go(QStringLiteral("/presentation/") + Routes::encoded(messageId));
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* footer = item(QStringLiteral("presentationFooter"));
        return footer && footer->property("text").toString() == QStringLiteral("Qui est ce Jésus · § 1/60");
    }));
    ASSERT_TRUE(test::processEventsUntil([&] { return window_->visibility() == QWindow::FullScreen; }));
    // Reads the footer without a null check, which holds once the wait above has seen the item and
    // as long as the presentation stays open.
    auto footer = [&] { return item(QStringLiteral("presentationFooter"))->property("text").toString(); };
    QTest::keyClick(window_, Qt::Key_Left);
    EXPECT_EQ(footer(), QStringLiteral("Qui est ce Jésus · § 1/60")) << "the first paragraph stays";
    QTest::keyClick(window_, Qt::Key_Right);
    EXPECT_EQ(footer(), QStringLiteral("Qui est ce Jésus · § 2/60"));

    // While this message plays, the page shows the spoken paragraph.
    auto player = scope()->read(playerControllerProvider());
    test::await(player->open(reader()->state().value->message));
    // Second 36 is 3 * 12 + 0, the start of paragraph 12. That paragraph lasts until 39 s, so with
    // the player running the footer checks that follow have about three seconds before § 13 would
    // be due.
    test::await(player->seek(std::chrono::seconds(36)));
    test::await(player->play());
    ASSERT_TRUE(test::processEventsUntil([&] { return footer() == QStringLiteral("Qui est ce Jésus · § 12/60"); }));
    QTest::keyClick(window_, Qt::Key_Right);
    EXPECT_EQ(footer(), QStringLiteral("Qui est ce Jésus · § 12/60")) << "the arrows have no lasting effect";
    EXPECT_TRUE(item(QStringLiteral("presentationParagraph"))->property("text").toString().contains(
        QStringLiteral("Phrase 1 du paragraphe 12")));
    shoot(window_, "presentation.png");
    // Closed before Escape, so the remaining steps test navigation and full screen without a
    // player moving the page.
    test::await(player->close());

    QTest::keyClick(window_, Qt::Key_Escape);
    // Escape does not simply drop full screen: it goes back to the reader of the same message, and
    // the window state follows, so the two are awaited one after the other.
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->location() == Routes::reader(messageId); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return window_->visibility() != QWindow::FullScreen; }));

    // Leaving by another route ends full screen too.
    router()->go(QStringLiteral("/presentation/") + Routes::encoded(messageId));
    ASSERT_TRUE(test::processEventsUntil([&] { return window_->visibility() == QWindow::FullScreen; }));
    router()->go(QStringLiteral("/parametres"));
    ASSERT_TRUE(test::processEventsUntil([&] { return window_->visibility() != QWindow::FullScreen; }));
}

TEST_F(ReaderWindow, LiveTriggersAndTheProjectedSelection)
{
    auto settings = scope()->read(settingsControllerProvider());
    settings->setMode(AppMode::projection).waitForFinished();
    auto projection = scope()->read(projectionControllerProvider());
    open(Routes::reader(messageId));
    auto shownContent = [&] { return projection->state().contentOf(ProjectionLayer::citations); };
    auto shown = [&] {
        const auto content = shownContent();
        return content ? content->key : QString();
    };
    // A fatal failure inside a helper ends just that helper. The macro makes it end this test too,
    // instead of going live without a display for the audience.
    ASSERT_NO_FATAL_FAILURE(test::audienceToTheFirstDisplay(*scope()));
    projection->start();
    clickRow(QStringLiteral("paragraph:5"), Qt::NoModifier);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown() == QStringLiteral("61-0312#5"); }));

    // A selection across two paragraphs, as the reading area reports it: two lines, labelled by its own rows.
    const ReaderTextMap& map = page()->textMap();
    // The selection is given in row offsets: the last 60 characters of row 2 (paragraph 3), then
    // row 3 (paragraph 4) from its start to 8 characters past its prefix, which is the length of
    // "Phrase 1". Taking the lengths from the text map keeps the offsets valid if the sample text
    // changes.
    const int third = int(map.rows()[2].text.size());
    page()->selectionReported(QStringLiteral("sur plusieurs lignes quand la fenêtre est étroite. Phrase 1"),
                              {QVariantMap{{QStringLiteral("paragraph"), 2}, {QStringLiteral("start"), third - 60},
                                           {QStringLiteral("end"), third}},
                               QVariantMap{{QStringLiteral("paragraph"), 3}, {QStringLiteral("start"), 0},
                                           {QStringLiteral("end"), map.rows()[3].prefix + 8}}});
    ASSERT_TRUE(test::processEventsUntil([&] { return shown() == QStringLiteral("61-0312#sélection"); }));
    // The reference is built from the reported rows, 2 and 3, and so reads §3-4, though paragraph
    // 5 is still the current unit. The single line break counted next separates the parts of the
    // two paragraphs.
    EXPECT_EQ(shownContent()->fields.value(QStringLiteral("reference")), QStringLiteral("« Qui est ce Jésus » §3-4"));
    EXPECT_EQ(shownContent()->bands.first().text.count(u'\n'), 1);
    // Cleared while it is on the layer: the current unit comes back.
    page()->selectionReported(QString(), {});
    ASSERT_TRUE(test::processEventsUntil([&] { return shown() == QStringLiteral("61-0312#5"); }));

    // Guided reading turned on while this message's audio has a current sentence: its paragraph at once.
    auto player = scope()->read(playerControllerProvider());
    test::await(player->open(reader()->state().value->message));
    test::await(player->seek(std::chrono::seconds(36)));
    // The current sentence must be known before the setting is switched on, because the case
    // tested is the switch itself projecting paragraph 12, without a further change of sentence.
    ASSERT_TRUE(test::processEventsUntil([&] { return player->state().currentSentenceId == 1120; }));
    // The function receives the current settings and returns a changed copy, so the other fields
    // keep their values.
    projection->updateSettings([](const ProjectionSettings& s) {
        ProjectionSettings next = s;
        next.projectGuidedReading = true;
        return next;
    });
    ASSERT_TRUE(test::processEventsUntil([&] { return shown() == QStringLiteral("61-0312#12"); }));
    // Closing the player leaves paragraph 12 on the layer, which the highlight check below depends
    // on.
    test::await(player->close());

    // Highlights on the layer: a new highlight brings a new colour map, which refreshes the unit with its mark.
    projection->updateSettings([](const ProjectionSettings& s) {
        ProjectionSettings next = s;
        next.showAnnotations = true;
        return next;
    });
    auto annotations = scope()->read(annotationRepositoryProvider());
    // Creates the default categories, so that front() has an element to return.
    annotations->ensureDefaults().waitForFinished();
    const QString category = annotations->categories().result().front().guid;
    // Sentence 1121 is the second of paragraph 12, the unit now projected; a highlight in another
    // paragraph would leave no mark on it.
    reader()->toggleSentence(1121);
    test::await(reader()->highlightSelection(category));
    // The key is unchanged by the highlight, so the arrival of the mark is what shows that the
    // content was refreshed. The content is tested first because the layer may be empty for a
    // moment.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const auto content = shownContent();
        return content && content->key == QStringLiteral("61-0312#12") && !content->bands.first().marks.isEmpty();
    }));
    projection->stop();
}

TEST_F(ReaderWindow, AMissingMessageShowsItsError)
{
    // The id has the usual form but was not imported. open() is not used here, as it waits for a
    // list that an unknown message does not show.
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
