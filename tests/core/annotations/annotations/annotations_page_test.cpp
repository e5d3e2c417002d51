// The annotations page's state over a real user.db, content.db and Bible folder.
#include "core/controllers/annotations/annotations_controller.h"
#include "core/controllers/bibles/bible_annotations_controller.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/database/app_databases.h"
#include "core/services/reader/content_repository.h"

#include "tests/core/bibles/bibles/bible_fixture.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// Gives John 3:16-18 markup and a note marker, so that a test can see which of the two is kept in
// the text shown; other verses get one plain word.
QString johnThree(int book, int chapter, int verse)
{
    if (book == 43 && chapter == 3 && verse >= 16 && verse <= 18)
        return u"<b>Verset</b> %1[cf. note-2]"_s.arg(verse);
    return u"Parole"_s;
}

// Every test gets a new folder, databases and controller. Tests write annotations straight through
// the repository that the controller also holds, and the controller shows them once it is built.
class AnnotationsPage : public testing::Test {
protected:
    AnnotationsPage()
    {
        auto user = AppDatabases::openUser(dir_.path());
        user.waitForFinished();
        // One minute apart, so that "newest first" is the order of creation.
        annotations_ = std::make_shared<AnnotationRepository>(user.result(), [this] { return now_ = now_.addSecs(60); });
        auto content = AppDatabases::openContent(dir_.path());
        content.waitForFinished();
        content_ = std::make_shared<ContentRepository>(content.result());
        bibles_ = std::make_shared<BibleRepository>(dir_.filePath(u"bibles"_s));
        test::await(bibles_->importBytes(test::frenchBibleBytes(3, 20, johnThree), u"lsg"_s, u"bibles-fr"_s));
        // Sort orders 0 and 1 are set here and are what the category test later expects to be kept
        // or followed.
        faith_ = annotations_->saveCategory(0xFF3BA55C, u"Foi"_s, 0).result();
        hope_ = annotations_->saveCategory(0xFF3B82F6, u"Espérance"_s, 1).result();
        controller_ = std::make_unique<AnnotationsController>(annotations_, content_, bibles_);
    }
    // Loads the page and returns a copy of its state. A function that returns a value can't use
    // ASSERT, so a failed load is reported by EXPECT and gives an empty state, which avoids
    // reading an empty optional.
    AnnotationsState built()
    {
        test::await(controller_->build());
        EXPECT_TRUE(controller_->state().value) << controller_->state().error.toStdString();
        return controller_->state().value ? *controller_->state().value : AnnotationsState{};
    }

    QTemporaryDir dir_;
    QDateTime now_{QDate(2026, 1, 1), QTime(8, 0), Qt::UTC};
    std::shared_ptr<AnnotationRepository> annotations_;
    std::shared_ptr<ContentRepository> content_;
    std::shared_ptr<BibleRepository> bibles_;
    Category faith_;
    Category hope_;
    std::unique_ptr<AnnotationsController> controller_;
};

TEST_F(AnnotationsPage, BibleAnnotationsShowTheirPassageAndOpenWhereTheyWereMade)
{
    // The verses are given out of order on purpose: the reference must still read 16-18 and the
    // target must open at 16, the lowest.
    annotations_->addHighlight(bibleChapterId(u"lsg"_s, 43, 3), {18, 16, 17}, faith_.guid, {}).waitForFinished();
    annotations_->saveNote(std::nullopt, bibleChapterId(u"lsg"_s, 43, 3), std::nullopt, u"Sur tout le chapitre"_s)
        .waitForFinished();
    // A Bible that is not installed and a message absent from the content database: both
    // highlights must stay in the list, without text, instead of making the load fail.
    annotations_->addHighlight(bibleChapterId(u"absente"_s, 43, 3), {2}, hope_.guid, {}).waitForFinished();
    annotations_->addHighlight(u"fr:inconnu"_s, {4}, hope_.guid, {}).waitForFinished();

    const AnnotationsState state = built();
    ASSERT_EQ(state.highlights.size(), 3);
    // Newest first.
    const HighlightItem& library = state.highlights[0];
    EXPECT_FALSE(library.message);
    EXPECT_FALSE(library.reference);
    EXPECT_TRUE(library.text.isEmpty());

    const HighlightItem& missingBible = state.highlights[1];
    // With no Bible to name the passage, the raw chapter id serves as the reference and there is
    // nothing to open.
    EXPECT_EQ(missingBible.reference, bibleChapterId(u"absente"_s, 43, 3));
    EXPECT_FALSE(missingBible.target);
    EXPECT_TRUE(missingBible.text.isEmpty());

    const HighlightItem& verses = state.highlights[2];
    EXPECT_EQ(verses.reference, u"Jean 3:16-18 (LSG)"_s);
    // Tags are removed, note markers are kept, and the verses are joined with a space.
    EXPECT_EQ(verses.text, u"Verset 16[cf. note-2] Verset 17[cf. note-2] Verset 18[cf. note-2]"_s);
    EXPECT_EQ(verses.target, (PassageTarget{43, u"bibles-fr"_s, 3, u"lsg"_s, 16}));
    ASSERT_TRUE(verses.category);
    EXPECT_EQ(verses.category->name, u"Foi"_s);

    ASSERT_EQ(state.notes.size(), 1);
    EXPECT_EQ(state.notes[0].reference, u"Jean 3 (LSG)"_s);
    // A note on the whole chapter names no verse, so it opens at the first.
    EXPECT_EQ(state.notes[0].target->verse, 1);
}

TEST_F(AnnotationsPage, TheCategoryFilterGoesWithItsCategoryAndEditsKeepTheSortOrder)
{
    const QString chapter = bibleChapterId(u"lsg"_s, 43, 3);
    annotations_->addHighlight(chapter, {1}, faith_.guid, {}).waitForFinished();
    annotations_->addHighlight(chapter, {5}, hope_.guid, {}).waitForFinished();
    built();

    // From here the page holds only the highlights of this category, the one on verse 5.
    test::await(controller_->filterByCategory(hope_.guid));
    ASSERT_EQ(controller_->state().value->highlights.size(), 1);
    EXPECT_EQ(controller_->state().value->highlights[0].highlight.sentenceIds, std::vector<std::int64_t>{5});

    // Deleting the category used as the filter must also clear the filter, or the page would go on
    // filtering by a category no longer offered. Both highlights are then back, and the newest, on
    // verse 5, has lost its category.
    test::await(controller_->deleteCategory(hope_.guid));
    const auto afterDelete = controller_->state().value;
    EXPECT_FALSE(afterDelete->categoryFilter);
    ASSERT_EQ(afterDelete->highlights.size(), 2);
    EXPECT_FALSE(afterDelete->highlights[0].category) << "the deleted category's highlight has no colour";

    // The controller takes colour, guid, name, unlike the repository's colour, name, sort order.
    // With a guid it edits and keeps the order 0; with none it creates, and the new category comes
    // after the remaining one with 1.
    test::await(controller_->saveCategory(0xFFE5484D, faith_.guid, u"Foi vive"_s));
    test::await(controller_->saveCategory(0xFF84CC16, std::nullopt, u"Amour"_s));
    const auto categories = controller_->state().value->categories;
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[0].name, u"Foi vive"_s);
    EXPECT_EQ(categories[0].sortOrder, 0);
    EXPECT_EQ(categories[1].name, u"Amour"_s);
    EXPECT_EQ(categories[1].sortOrder, 1);
}

TEST_F(AnnotationsPage, DeletingAHighlightRemovesItsVersesOfItsMessageOnly)
{
    const QString chapter = bibleChapterId(u"lsg"_s, 43, 3);
    annotations_->addHighlight(chapter, {1, 2}, faith_.guid, {}).waitForFinished();
    annotations_->addHighlight(u"fr:autre"_s, {2}, faith_.guid, {}).waitForFinished();
    // Shares verse 2 with the first highlight of the chapter and so replaces it, but leaves the
    // one on sentence 2 of the other message. Two remain, and this one, the newest, is first.
    annotations_->addHighlight(chapter, {2, 3}, hope_.guid, {}).waitForFinished();
    const AnnotationsState state = built();
    ASSERT_EQ(state.highlights.size(), 2) << "a new highlight replaces those of its message it touches";

    test::await(controller_->deleteHighlight(state.highlights.first().highlight));
    const auto after = controller_->state().value;
    ASSERT_EQ(after->highlights.size(), 1);
    // Sentence numbers repeat between messages, so a deletion must match the message too: the
    // other message's sentence 2 survives the removal of verses 2 and 3 here.
    EXPECT_EQ(after->highlights[0].highlight.messageId, u"fr:autre"_s);
}

TEST(AnnotationDates, AreWrittenInFrenchLocalTime)
{
    const QDateTime utc(QDate(2026, 3, 5), QTime(14, 7), Qt::UTC);
    const QString label = annotationDateLabel(utc);
    EXPECT_TRUE(label.startsWith(u"5 mars 2026, "_s)) << label.toStdString();
    // The expected hour is worked out with the machine's own time zone, so the test does not
    // assume a particular one.
    EXPECT_EQ(label.right(5), utc.toLocalTime().toString(u"HH:mm"_s));
}

} // namespace
