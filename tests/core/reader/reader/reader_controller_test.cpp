// The reader controller over a real content database and user database: the selection rules, the copied text,
// the annotations that reload, the missing message, the recording of every opening, and how many unheld
// controllers stay built.
#include "core/controllers/reader/reader_controller.h"
#include "core/json/json.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/database/app_databases.h"
#include "core/services/reader/content_repository.h"
#include "core/session/library_providers.h"
#include "core/session/profile_session.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/settings/settings_service.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Sentence ids in reading order: 2, 9, 5 | 12, 20 | 15, 4, 7 — not consecutive, not ascending.
Json readerPackage()
{
    // The start time is the id times 1000, so it runs against the reading order as well: sentence
    // 9 starts at 9000 and the sentence after it, 5, at 5000. Code that sorted by id or by time
    // instead of by position would fail the selection tests.
    auto paragraph = [](int number, std::vector<std::pair<int, std::string>> sentences) {
        Json list = Json::array();
        for (const auto& [id, text] : sentences)
            list.push_back(Json{{"id", id}, {"text", text}, {"startMs", id * 1000}});
        return Json{{"number", number}, {"sentences", list}};
    };
    Json message = {{"id", "61-0312"}, {"title", "Qui est ce Jésus"}, {"dateCode", "61-0312"}};
    message["paragraphs"] = Json::array({paragraph(1, {{2, "Deux."}, {9, "Neuf."}, {5, "Cinq."}}),
                                         paragraph(2, {{12, "Douze."}, {20, "<b>Vingt</b> fois."}}),
                                         paragraph(3, {{15, "Quinze."}, {4, "Quatre."}, {7, "Sept."}})});
    // The empty date code is there for the copied text, which must still build its source line
    // without one.
    Json undated = {{"id", "sans-date"}, {"title", "Sans date"}, {"dateCode", ""}};
    undated["paragraphs"] = Json::array({paragraph(1, {{1, "Un."}})});
    Json messages = Json::array({message, undated});
    // Ten more messages, m0 to m9, enough to overflow the unheld controllers that the retention
    // keeps. They all use sentence id 1, so a sentence id means something only within its message.
    for (int i = 0; i < 10; ++i) {
        Json extra = {{"id", "m" + std::to_string(i)}, {"title", "Autre"}, {"dateCode", "60-0101"}};
        extra["paragraphs"] = Json::array({paragraph(1, {{1, "Un."}})});
        messages.push_back(extra);
    }
    // The language becomes the prefix of the message id: the package's 61-0312 is opened as
    // fr:61-0312.
    return Json{{"format", "LaSorel.content/1"}, {"language", "fr"}, {"category", "sermons"}, {"messages", messages}};
}

class ReaderControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        databases_ = test::await(AppDatabases::open(dir_.path(), dir_.path()));
        content_ = std::make_shared<ContentRepository>(databases_.content());
        // The import has to finish before a controller builds, because build() looks the message
        // up in this database.
        test::await(content_->importBytes(json::dump(readerPackage())));
        annotations_ = std::make_shared<AnnotationRepository>(databases_.user());
        // The default categories must exist before a controller loads: the highlight test takes
        // the first one from the loaded state.
        annotations_->ensureDefaults().waitForFinished();
        settings_ = std::make_shared<SettingsController>(test::await(SettingsService::open(databases_.user())));
    }

    // Returns once build() has finished, so a test can read the state at once. A failed load does
    // not throw here; it leaves the state without a value and with an error.
    std::unique_ptr<ReaderController> open(const QString& id)
    {
        ReaderSources sources;
        sources.content = content_;
        sources.annotations = annotations_;
        sources.settings = settings_;
        // Counts the notifications. The callback points at the fixture, which outlives the
        // controllers because they are locals of the test bodies.
        sources.annotationsChanged = [this] { ++annotationChanges_; };
        auto controller = std::make_unique<ReaderController>(id, std::move(sources));
        test::await(controller->build());
        return controller;
    }
    // Gives an empty list both when nothing is selected and when no message is loaded, so a test
    // that must tell these apart checks the state's value itself.
    std::vector<std::int64_t> selection(const ReaderController& reader) const
    {
        return reader.state().value ? reader.state().value->selection : std::vector<std::int64_t>{};
    }
    // Blocks until the query is done. Entries pair a message id with its time, the latest opening
    // first.
    std::vector<std::pair<QString, QDateTime>> history() const { return annotations_->readingHistory().result(); }

    // Declared first so that it is destroyed last: its destructor deletes the folder, and the
    // members below, which use the databases in it, are gone by then.
    QTemporaryDir dir_;
    AppDatabases databases_;
    std::shared_ptr<ContentRepository> content_;
    std::shared_ptr<AnnotationRepository> annotations_;
    std::shared_ptr<SettingsController> settings_;
    int annotationChanges_ = 0;
};

const QString jesus = QStringLiteral("fr:61-0312");

TEST_F(ReaderControllerTest, ClicksAndShiftRangesFollowTheReadingOrder)
{
    struct Click {
        std::int64_t id;
        bool shift;
        // The selection expected right after this click, in reading order.
        std::vector<std::int64_t> selection;
    };
    struct Case {
        const char* name;
        std::vector<Click> clicks;
        // The anchor expected after the last click of the case.
        std::optional<std::int64_t> anchor;
    };
    // A plain click moves the anchor even when it deselects: the second click on 9 leaves only 5
    // selected, with 9 as anchor. A Shift click replaces the selection with the range and leaves
    // the anchor alone, so from 12 it gives 9, 5, 12 and then 12, 20, 15. In the last case the
    // anchor is 2, the latest plain click, and the range up to 4 drops 7, which comes after 4.
    const std::vector<Case> cases = {
        {"3, 5, 3 without Shift", {{9, false, {9}}, {5, false, {9, 5}}, {9, false, {5}}}, 9},
        {"Shift before the anchor, then after it",
         {{12, false, {12}}, {9, true, {9, 5, 12}}, {15, true, {12, 20, 15}}},
         12},
        {"Shift without anchor toggles", {{20, true, {20}}, {2, true, {2, 9, 5, 12, 20}}}, 20},
        {"the range drops what lay outside it", {{7, false, {7}}, {2, false, {7, 2}}, {4, true, {2, 9, 5, 12, 20, 15, 4}}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reader = open(jesus);
        for (const Click& click : c.clicks) {
            reader->toggleSentence(click.id, click.shift);
            EXPECT_EQ(selection(*reader), click.selection);
        }
        EXPECT_EQ(reader->anchor(), c.anchor);
        reader->clearSelection();
        EXPECT_TRUE(selection(*reader).empty());
        EXPECT_FALSE(reader->anchor());
        // Clearing also forgot the anchor, so this Shift click selects 4 alone instead of a range
        // from the old anchor.
        reader->toggleSentence(4, true);
        EXPECT_EQ(selection(*reader), std::vector<std::int64_t>{4});
    }
}

TEST_F(ReaderControllerTest, RestoredSelectionKeepsTheMessagesSentencesOnce)
{
    auto reader = open(jesus);
    // 999 is not in the message and is dropped. The repeated 7 counts once; replaying the ids as
    // clicks would have selected and then deselected it. No anchor is restored either.
    reader->restoreSelection({7, 999, 7});
    EXPECT_EQ(selection(*reader), std::vector<std::int64_t>{7});
    EXPECT_FALSE(reader->anchor());
}

TEST_F(ReaderControllerTest, SelectionTextIsInReadingOrderWithoutMarkup)
{
    auto reader = open(jesus);
    // Clicked in the order 20, 9 but copied as 9, 20. Sentences of different paragraphs are joined
    // by a space, and the source line follows with the title and the date code.
    reader->toggleSentence(20);
    reader->toggleSentence(9);
    EXPECT_EQ(reader->selectionText(), QStringLiteral("Neuf. Vingt fois.\n— Qui est ce Jésus (61-0312)"));
    auto undated = open(QStringLiteral("fr:sans-date"));
    undated->toggleSentence(1);
    EXPECT_EQ(undated->selectionText(), QStringLiteral("Un.\n— Sans date ()"));
}

TEST_F(ReaderControllerTest, AHighlightEmptiesTheSelectionANoteKeepsIt)
{
    auto reader = open(jesus);
    const QString guid = reader->state().value->categories.at(0).guid;
    reader->toggleSentence(12);
    reader->toggleSentence(20);
    test::await(reader->highlightSelection(guid));
    // A copy, so the checks below look at one moment of the state.
    const ReaderState highlighted = *reader->state().value;
    EXPECT_TRUE(highlighted.selection.empty());
    EXPECT_TRUE(highlighted.colors.contains(12));
    EXPECT_TRUE(highlighted.colors.contains(20));
    // Two sentences highlighted in one call make one notification, not two.
    EXPECT_EQ(annotationChanges_, 1);

    reader->toggleSentence(5);
    // Without an existing note to update, this creates one, which the deletion below finds at
    // index 0.
    test::await(reader->saveNote(std::nullopt, 5, QStringLiteral("À relire")));
    EXPECT_EQ(selection(*reader), std::vector<std::int64_t>{5});
    EXPECT_EQ(reader->state().value->sentencesWithNotes(), std::vector<std::int64_t>{5});
    test::await(reader->deleteNote(reader->state().value->notes.at(0)));
    EXPECT_EQ(selection(*reader), std::vector<std::int64_t>{5});
    EXPECT_TRUE(reader->state().value->notes.empty());

    reader->clearSelection();
    // Only 20 is selected, yet the colour of 12 goes too: both were coloured by one highlight, and
    // removal takes the whole highlight.
    reader->toggleSentence(20);
    test::await(reader->removeHighlightOnSelection());
    EXPECT_FALSE(reader->state().value->colors.contains(12));
    // One notification for each of the four changes: highlight, note saved, note deleted,
    // highlight removed. Selecting and clearing add none.
    EXPECT_EQ(annotationChanges_, 4);
}

TEST_F(ReaderControllerTest, AMissingMessageIsAnErrorAndRecordsNothing)
{
    auto reader = open(QStringLiteral("fr:nulle-part"));
    EXPECT_FALSE(reader->state().value);
    EXPECT_EQ(reader->state().error, QStringLiteral("Message introuvable : fr:nulle-part"));
    // Without a loaded message, recording and selecting do nothing, and neither throws.
    reader->recordOpening();
    reader->toggleSentence(2);
    EXPECT_TRUE(history().empty());
    EXPECT_FALSE(settings_->state().lastMessageId);
    // The same failure reaches the caller in two ways: exportPdf() throws it, while
    // exportPdfReport() turns it into a text to show.
    EXPECT_THROW(test::await(reader->exportPdf()), SorelError);
    EXPECT_TRUE(test::await(reader->exportPdfReport()).text.startsWith(QStringLiteral("Export impossible : ")));
}

TEST_F(ReaderControllerTest, EveryOpeningIsRecorded)
{
    auto reader = open(jesus);
    // Nothing here calls recordOpening(): building the controller records the first opening by
    // itself. The setting arrives through the event loop, hence the wait.
    ASSERT_TRUE(test::processEventsUntil([&] { return settings_->state().lastMessageId == jesus; }));
    ASSERT_EQ(history().size(), 1u);
    const QDateTime first = history().at(0).second;

    auto other = open(QStringLiteral("fr:m1"));
    ASSERT_TRUE(test::processEventsUntil([&] { return settings_->state().lastMessageId == QStringLiteral("fr:m1"); }));
    // The first message opened again by a screen, its controller already built.
    reader->recordOpening();
    ASSERT_TRUE(test::processEventsUntil([&] { return settings_->state().lastMessageId == jesus; }));
    // The setting and the history are waited for separately, since one may be updated before the
    // other.
    ASSERT_TRUE(test::processEventsUntil([&] { return !history().empty() && history().at(0).first == jesus; }));
    // Not strictly later, because two openings can fall on the same clock reading.
    EXPECT_GE(history().at(0).second, first);
    // Three openings of two messages leave two entries: opening a message again renews its entry
    // and moves it to the front.
    EXPECT_EQ(history().size(), 2u);
}

class ReaderProvidersTest : public ReaderControllerTest {
protected:
    void SetUp() override
    {
        // Must run first: the override below copies databases_, which has to be open and filled by
        // then.
        ReaderControllerTest::SetUp();
        scope_ = std::make_unique<ProviderScope>(
            std::vector<ProviderOverride>{databasesProvider().overrideWithValue(std::make_shared<AppDatabases>(databases_))});
    }
    bool built(const QString& id) const
    {
        // Looks the name up among the live providers instead of reading the provider, since a read
        // would build the controller being asked about.
        return scope_->liveProviders().contains(readerControllerProvider()(id).name());
    }
    std::unique_ptr<ProviderScope> scope_;
};

TEST_F(ReaderProvidersTest, OnlyTheNewestUnheldControllersStayBuilt)
{
    auto retention = scope_->read(readerRetentionProvider());
    auto held = retention->hold(*scope_, jesus);
    held->toggleSentence(2); // before the load: nothing happens yet
    ASSERT_TRUE(test::processEventsUntil([&] { return held->state().value.has_value(); }));
    // Selects 2 only if the click before the load was really ignored; had it counted, this one
    // would deselect 2 and the last check on the held selection would fail.
    held->toggleSentence(2);
    // The held message is not among these, so it takes no place. Released in the order m0 to m9,
    // they push out m0 and m1, and the eight from m2 on remain.
    for (int i = 0; i < 10; ++i) {
        const QString id = QStringLiteral("fr:m%1").arg(i);
        retention->hold(*scope_, id);
        retention->release(*scope_, id);
    }
    EXPECT_EQ(retention->unheld().size(), ReaderRetention::defaultKept);
    EXPECT_FALSE(built(QStringLiteral("fr:m0")));
    EXPECT_FALSE(built(QStringLiteral("fr:m1")));
    EXPECT_TRUE(built(QStringLiteral("fr:m2")));
    EXPECT_TRUE(built(QStringLiteral("fr:m9")));
    // The held one keeps its selection; read again, the same controller.
    EXPECT_TRUE(built(jesus));
    EXPECT_EQ(scope_->read(readerControllerProvider()(jesus)).get(), held.get());
    EXPECT_EQ(selection(*held), std::vector<std::int64_t>{2});

    // A held controller released again rejoins the kept ones as the newest.
    retention->release(*scope_, jesus);
    // The list runs from oldest to newest. Once released, this controller counts against the limit
    // too, so m2, now the oldest, has to go.
    EXPECT_EQ(retention->unheld().last(), jesus);
    EXPECT_FALSE(built(QStringLiteral("fr:m2")));
}

TEST_F(ReaderProvidersTest, AContentRevisionReadsTheMessageAgain)
{
    auto first = scope_->read(readerControllerProvider()(jesus));
    ASSERT_TRUE(test::processEventsUntil([&] { return first->state().value.has_value(); }));
    // A selection made only in this controller, to show below that the new one starts afresh.
    first->toggleSentence(9);
    auto revision = scope_->read(contentRevisionProvider());
    revision->setState(revision->state() + 1);
    // Checked without running the event loop: the revision change drops the controller at once,
    // and the next read builds another.
    EXPECT_FALSE(built(jesus));
    auto second = scope_->read(readerControllerProvider()(jesus));
    // The comparison is sound because first still keeps the old controller alive, so the new one
    // cannot reuse its address.
    EXPECT_NE(second.get(), first.get());
    ASSERT_TRUE(test::processEventsUntil([&] { return second->state().value.has_value(); }));
    EXPECT_TRUE(second->state().value->selection.empty());
    EXPECT_NE(second->state().value->message, first->state().value->message);
}

} // namespace
