/*
 * Covers verse annotations at three levels: the text id that keys a chapter, the selection logic,
 * and the round trip of highlights and notes through a real database in a temporary directory. The
 * selection cases run on a null repository because they only toggle verses and read the result
 * back. The database tests need build() first, since the state has no value before it. Highlights
 * act on whatever selection the earlier toggles left, so the steps of the long test depend on
 * their order.
 */
#include "core/controllers/bibles/bible_annotations_controller.h"
#include "core/services/database/app_databases.h"

#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

using Verses = std::vector<std::int64_t>;

TEST(BibleChapterId, BuildsAndParsesOnlyFourPartIds)
{
    EXPECT_EQ(bibleChapterId(u"abc"_s, 43, 3), u"bible:abc:43:3"_s);
    EXPECT_EQ(parseBibleChapterId(u"bible:abc:43:3"_s), (BibleChapterRef{u"abc"_s, 43, 3}));
    // Each id breaks one rule: a fifth part, a part that is no number, an empty last part, a
    // foreign prefix, a prefix in another case, and a missing part. The prefix is therefore
    // compared with its case.
    for (const QString& id : {u"bible:a:b:43:3"_s, u"bible:abc:x:3"_s, u"bible:abc:43:"_s, u"fr:abc:43:3"_s,
                              u"Bible:abc:43:3"_s, u"bible:abc:43"_s})
        EXPECT_EQ(parseBibleChapterId(id), std::nullopt) << id.toStdString();
}

struct Toggle {
    std::int64_t verse;
    bool extend;
};

struct SelectionCase {
    const char* name;
    std::vector<Toggle> toggles;
    Verses selection;
    // The verse an extending toggle counts its range from; empty when there is none.
    std::optional<std::int64_t> anchor;
};

class SelectionTest : public testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionTest, TogglesBuildTheSelection)
{
    const SelectionCase& c = GetParam();
    BibleAnnotationsController controller(nullptr, u"bible:lsg:1:1"_s);
    // The verses on display. A range only runs between verses of this list, which is why extending
    // to 12 falls back to a plain toggle.
    const Verses shown = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (const Toggle& t : c.toggles)
        controller.toggleVerse(t.verse, shown, t.extend);
    EXPECT_EQ(controller.current().selection, c.selection);
    EXPECT_EQ(controller.anchor(), c.anchor);
}

// In the second case 3 becomes the anchor, extending to 7 selects 3 to 7, and extending to 1
// replaces that range with 1 to 3 while the anchor stays on 3. In the first case the last toggle
// takes 3 out of the selection and still moves the anchor to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionTest,
    testing::Values(SelectionCase{"plainToggles", {{3, false}, {5, false}, {3, false}}, {5}, 3},
                    SelectionCase{"extendFromAnchorBothWays", {{3, false}, {7, true}, {1, true}}, {1, 2, 3}, 3},
                    SelectionCase{"extendForward", {{3, false}, {7, true}}, {3, 4, 5, 6, 7}, 3},
                    SelectionCase{"extendWithoutAnchorIsPlain", {{4, true}}, {4}, 4},
                    SelectionCase{"extendToUnshownVerseIsPlain", {{3, false}, {12, true}}, {3, 12}, 12}),
    [](const auto& info) { return std::string(info.param.name); });

class BibleAnnotationsTest : public testing::Test {
protected:
    // Blocks on each future, so a test starts with an open database and one stored category.
    BibleAnnotationsTest()
    {
        auto opened = AppDatabases::openUser(dir_.path());
        opened.waitForFinished();
        repository_ = std::make_shared<AnnotationRepository>(opened.result());
        category_ = repository_->saveCategory(0xFF3BA55C, u"Foi"_s, 0).result();
    }
    // Declared before the repository so that it is destroyed after it, once the fixture has let go
    // of the database.
    QTemporaryDir dir_;
    std::shared_ptr<AnnotationRepository> repository_;
    Category category_;
    const QString chapter_ = bibleChapterId(u"lsg"_s, 43, 3);
};

TEST_F(BibleAnnotationsTest, HighlightsClearTheSelectionAndNotesKeepIt)
{
    BibleAnnotationsController controller(repository_, chapter_);
    EXPECT_FALSE(controller.state().value);
    test::await(controller.build());
    ASSERT_TRUE(controller.state().value);
    EXPECT_EQ(controller.current().categories, std::vector<Category>{category_});

    // Nothing is selected yet, so this must not store an empty highlight.
    test::await(controller.highlightSelection(category_.guid, u"rien"_s));
    EXPECT_TRUE(repository_->allHighlights().result().empty());

    const Verses shown = {14, 15, 16, 17};
    // Picked as 17 then 16, but the stored highlight lists 16 then 17.
    controller.toggleVerse(17, shown);
    controller.toggleVerse(16, shown);
    test::await(controller.highlightSelection(category_.guid, u"Car Dieu a tant aimé"_s));
    EXPECT_TRUE(controller.current().selection.empty());
    EXPECT_EQ(controller.current().colors, (HighlightColors{{16, 0xFF3BA55C}, {17, 0xFF3BA55C}}));
    EXPECT_EQ(repository_->highlightsFor(chapter_).result().front().sentenceIds, (Verses{16, 17}));

    controller.toggleVerse(14, shown);
    test::await(controller.saveNote(std::nullopt, u"Nicodème"_s, 14));
    EXPECT_EQ(controller.current().selection, Verses{14});
    EXPECT_EQ(controller.current().versesWithNotes(), Verses{14});

    // The note step kept 14 selected, so the selection is now 14 and 17. The one stored highlight
    // covers 16 and 17, and touching it at 17 removes it whole, color of 16 included.
    controller.toggleVerse(17, shown);
    test::await(controller.removeHighlightOnSelection());
    EXPECT_TRUE(controller.current().colors.isEmpty());
    test::await(controller.deleteNote(controller.current().notes.front()));
    EXPECT_TRUE(controller.current().notes.empty());

    // The list is taken in the order given, without sorting.
    controller.restoreSelection({3, 2});
    EXPECT_EQ(controller.current().selection, (Verses{3, 2}));
    controller.clearSelection();
    EXPECT_EQ(controller.anchor(), std::nullopt);
}

TEST_F(BibleAnnotationsTest, AFailedFirstLoadIsTheError)
{
    QTemporaryDir other;
    auto broken = AppDatabases::openUser(other.path()).result();
    // The table goes after the database was opened, so the connection works and only the load
    // fails. The wait makes sure the table is gone before build() reads it.
    broken->exec(u"DROP TABLE \"Categorie_Surligne\""_s).waitForFinished();
    BibleAnnotationsController controller(std::make_shared<AnnotationRepository>(broken), chapter_);
    test::await(controller.build());
    EXPECT_FALSE(controller.state().value);
    EXPECT_FALSE(controller.state().error.isEmpty());
}

} // namespace
