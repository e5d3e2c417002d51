// The chapter pane's actions over a real Bible file, a real user database (annotations and reading state) and the
// real projection controller.
#include "core/controllers/bibles/bible_chapter_pane.h"
#include "core/controllers/bibles/bible_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/database/app_databases.h"
#include "core/services/interface_state/state_store.h"
#include "core/services/projection/output_sync.h"

#include "tests/core/bibles/bibles/bible_fixture.h"
#include "tests/support/test_support.h"

#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

using test::await;

// The projection controller needs an OutputSync; empty methods let its state change with nothing
// drawn.
class SilentOutputs : public OutputSync {
public:
    void sync(const ProjectionState&) override { }
    void prepare() override { }
    void hideAll() override { }
};

class ChapterPaneActions : public testing::Test {
protected:
    // The order matters: the repositories need the folder and the database, and the Bible
    // controller takes the store when it is created. settled() is awaited so that a test starts
    // from a page whose first build has ended.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        bibles_ = std::make_shared<BibleRepository>(dir_.filePath(u"bibles"_s));
        // Three chapters a book and five verses a chapter: John 3:5 is thus the last verse of
        // John, which the step test relies on.
        await(bibles_->importBytes(
            test::frenchBibleBytes(3, 5, [](int b, int c, int v) { return u"Parole %1 %2 %3"_s.arg(b).arg(c).arg(v); }),
            u"lsg"_s, u"bibles"_s));
        user_ = AppDatabases::openUser(dir_.filePath(u"data"_s)).result();
        annotations_ = std::make_shared<AnnotationRepository>(user_);
        reopenStore();
        bible_ = BibleController::create(u"bibles"_s, {bibles_, nullptr, u"fr"_s, store_, nullptr});
        await(bible_->settled());
    }

    // Imitates a restart: the old store's writes are finished first, or the new store could read
    // the database before the last changes are in it. bible_ was created with the earlier store
    // and is not made again here.
    void reopenStore()
    {
        if (store_) {
            const QFuture<void> written = store_->flush();
            ASSERT_TRUE(test::processEventsUntil([&] { return written.isFinished(); }));
        }
        store_ = std::make_shared<StateStore>(user_, 0);
        ASSERT_TRUE(test::processEventsUntil([&] { return store_->isLoaded(); }));
    }

    // The pane gets a callback and not a ready controller, because the open chapter can change.
    // The callback makes one annotations controller per chapter id, loads it on first use and
    // hands out the same one afterwards. It captures the fixture, so a pane must not outlive it.
    BibleChapterPane pane()
    {
        return BibleChapterPane({bible_,
                                 [this](const QString& id) {
                                     auto& chapter = chapters_[id];
                                     if (!chapter) {
                                         chapter = std::make_shared<BibleAnnotationsController>(annotations_, id);
                                         await(chapter->build());
                                     }
                                     return chapter;
                                 },
                                 &projection_, store_});
    }

    // An empty key means that the Bible layer shows nothing; otherwise the key reads
    // code:book:chapter:verse.
    QString shownKey() const
    {
        const auto content = projection_.state().contentOf(ProjectionLayer::bible);
        return content ? content->key : QString();
    }

    // Members are destroyed in reverse order, so the folder goes after the database and the
    // repositories that use it.
    QTemporaryDir dir_;
    std::shared_ptr<BibleRepository> bibles_;
    std::shared_ptr<SqliteConnection> user_;
    std::shared_ptr<AnnotationRepository> annotations_;
    std::shared_ptr<StateStore> store_;
    std::shared_ptr<BibleController> bible_;
    QHash<QString, std::shared_ptr<BibleAnnotationsController>> chapters_;
    SilentOutputs outputs_;
    // Must stay below outputs_: members are built in the order they are declared, and this one is
    // given outputs_.
    ProjectionController projection_{ProjectionSettings{}, outputs_, [] { return true; }};
};

TEST_F(ChapterPaneActions, AClickShowsAndSelectsTheVerseAndAPressWhileLiveLeavesTheSelection)
{
    await(bible_->openAt(u"lsg"_s, 43, 3, std::nullopt));
    BibleChapterPane actions = pane();
    actions.restore();

    await(actions.tapVerse(2, false, false));
    EXPECT_EQ(shownKey(), u"lsg:43:3:2"_s);
    EXPECT_EQ(bible_->current().selectedVerse, 2);
    await(actions.tapVerse(4, false, true));
    EXPECT_EQ(actions.annotations()->current().selection.size(), 3u) << "Shift extends from verse 2 to 4";

    // From here the projection is live and the tap passes true as its second argument: the shown
    // verse and selectedVerse move to 5, while the annotation selection keeps verses 2, 3 and 4.
    projection_.start();
    await(actions.tapVerse(5, true, false));
    EXPECT_EQ(shownKey(), u"lsg:43:3:5"_s);
    EXPECT_EQ(bible_->current().selectedVerse, 5);
    EXPECT_EQ(actions.annotations()->current().selection.size(), 3u);
}

TEST_F(ChapterPaneActions, StepsCrossIntoTheNeighbouringChapterAndStopAtTheFirstVerseOfTheBible)
{
    await(bible_->openAt(u"lsg"_s, 43, 3, 5));
    BibleChapterPane actions = pane();
    await(actions.stepVerse(1));
    EXPECT_EQ(shownKey(), u"lsg:44:1:1"_s) << "past the last chapter of John: Acts 1:1";
    // Going back lands on verse 5, the last of John 3, and not on its first.
    await(actions.stepVerse(-1));
    EXPECT_EQ(shownKey(), u"lsg:43:3:5"_s);
    await(actions.stepVerse(-1));
    EXPECT_EQ(shownKey(), u"lsg:43:3:4"_s);

    await(bible_->openAt(u"lsg"_s, 1, 1, 1));
    // openAt() moves the page, and `before` is whatever the projection shows at that moment. The
    // step before Genesis 1:1 must change neither of them.
    const QString before = shownKey();
    await(actions.stepVerse(-1));
    EXPECT_EQ(shownKey(), before);
    EXPECT_EQ(bible_->current().book, 1);
    EXPECT_EQ(bible_->current().chapter, 1);
}

TEST_F(ChapterPaneActions, AReopenedPaneRestoresTheOffsetAndSelectionOfItsChapterOnly)
{
    await(bible_->openAt(u"lsg"_s, 43, 3, 3));
    {
        BibleChapterPane first = pane();
        first.saveOffset(500); // before the restore: not kept
        EXPECT_EQ(first.restore(), std::nullopt);
        // The Bible controller has no link to the projection, so it is the pane that staged the
        // open verse.
        EXPECT_EQ(projection_.state().staged->key, u"lsg:43:3:3"_s);
        await(first.tapVerse(2, false, false));
        // Taps without Shift add single verses: 2 then 4 gives {2, 4}, where Shift would take in
        // verse 3 as well.
        await(first.tapVerse(4, false, false));
        first.saveSelection();
        first.saveOffset(240);
    }
    reopenStore(); // the kept record survives the store
    // Otherwise the second pane would get a controller that already holds the selection, and the
    // test would pass without reading the record.
    chapters_.clear();

    BibleChapterPane second = pane();
    EXPECT_EQ(second.restore(), 240.0);
    EXPECT_EQ(second.annotations()->current().selection, (std::vector<std::int64_t>{2, 4}));

    // The kept record belongs to John 3, so a pane opened on John 2 must restore nothing from it.
    await(bible_->openAt(u"lsg"_s, 43, 2, std::nullopt));
    chapters_.clear();
    BibleChapterPane other = pane();
    EXPECT_EQ(other.restore(), std::nullopt);
    EXPECT_TRUE(other.annotations()->current().selection.empty());
}

} // namespace
} // namespace sorel
