/*
 * Checks the rules of the chapter pane as plain functions: a chapter view, a selection or a stored
 * JSON record goes in, and a step, a label, a copied text or a restored position comes out.
 * Several tests build John 3 through one helper, with or without a subset of shown verses, since
 * the subset changes where a step may go and what a heading says. The navigation and picker tests
 * build a page state with three books instead. No state is shared between tests, so they can run
 * in any order.
 */
#include "core/controllers/bibles/bible_chapter_pane.h"

#include "tests/core/bibles/bibles/bible_chapter_fixture.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// `only` lists the verses shown; std::nullopt shows the whole chapter, which is what lets a step
// leave it.
BibleChapterView john3(const QList<QString>& texts, std::optional<QList<int>> only = std::nullopt,
                       const QString& abbreviation = u"LSG"_s)
{
    return test::johnThree(texts, std::move(only), abbreviation);
}

// The step rules look at the number and the length of the verses, so the same filler text does for
// each of them.
QList<QString> verses(int count, int length = 10)
{
    return QList<QString>(count, QString(length, u'a'));
}

// `only` is the shown subset and `direction` is 1 or -1. `maxVerses` and `maxChars` size a group;
// a `maxChars` of 0 sets no limit, as the rows with groups of three ten-letter verses show.
// `expected` holds the kind, the verse to go to and the chapter change, and {} means no step.
struct StepCase {
    const char* name;
    QList<QString> texts;
    std::optional<QList<int>> only;
    std::optional<int> selected;
    int direction;
    int maxVerses;
    int maxChars;
    BibleVerseStep expected;
};

class VerseStepTest : public testing::TestWithParam<StepCase> {};

TEST_P(VerseStepTest, MovesByGroupsAndLeavesTheChapterOnlyFromTheWholeChapter)
{
    const StepCase& c = GetParam();
    ProjectionSettings settings;
    settings.maxVerses = c.maxVerses;
    settings.maxChars = c.maxChars;
    EXPECT_EQ(bibleVerseStep(john3(c.texts, c.only), c.selected, c.direction, settings), c.expected);
}

using K = BibleVerseStep::Kind;
// With groups of three, the group after verse 1 starts at 1 + 3 = 4, and going back from 4 leads
// to 1. With a limit of 9 characters, the two verses before verse 4 take 8 letters and a third
// would make 12, so that step stops at 2. A subset has no neighbouring chapter: past 8 in {3, 7,
// 8} there is no step.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerseStepTest,
    testing::Values(
        StepCase{"NoVerses", {}, std::nullopt, 1, 1, 1, 0, {}},
        StepCase{"NoSelectionGoesToTheFirstVerseForwards", verses(5), std::nullopt, std::nullopt, 1, 1, 0,
                 {K::verse, 1, 0}},
        StepCase{"UnshownSelectionGoesToTheFirstVerseBackwards", verses(5), QList<int>{2, 4}, 5, -1, 1, 0,
                 {K::verse, 2, 0}},
        StepCase{"NextVerse", verses(5), std::nullopt, 2, 1, 1, 0, {K::verse, 3, 0}},
        StepCase{"PastTheLastVerseNextChapter", verses(5), std::nullopt, 5, 1, 1, 0, {K::chapter, 0, 1}},
        StepCase{"BeforeTheFirstVersePreviousChapter", verses(5), std::nullopt, 1, -1, 1, 0, {K::chapter, 0, -1}},
        StepCase{"GroupsOfThreeForwards", verses(7), std::nullopt, 1, 1, 3, 0, {K::verse, 4, 0}},
        StepCase{"GroupsOfThreeBackwards", verses(7), std::nullopt, 4, -1, 3, 0, {K::verse, 1, 0}},
        StepCase{"CharacterLimitShortensTheBackwardGroup", {u"aaaa"_s, u"bbbb"_s, u"cccc"_s, u"dddd"_s},
                 std::nullopt, 4, -1, 3, 9, {K::verse, 2, 0}},
        StepCase{"SubsetSkipsHiddenVerses", verses(9), QList<int>{3, 7, 8}, 3, 1, 1, 0, {K::verse, 7, 0}},
        StepCase{"PastTheSubsetEndNothing", verses(9), QList<int>{3, 7, 8}, 8, 1, 1, 0, {}},
        StepCase{"BeforeTheSubsetStartNothing", verses(9), QList<int>{3, 7, 8}, 3, -1, 1, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BibleChapterPane, AChapterStepLandsOnTheNearVerseOfTheNewChapter)
{
    // Going back lands on the last verse, 36 here, so that reading goes on where the earlier
    // chapter ends; going forward lands on 1. A chapter without verses gives no landing.
    EXPECT_EQ(bibleStepLanding(john3(verses(36)), -1), 36);
    EXPECT_EQ(bibleStepLanding(john3(verses(36)), 1), 1);
    EXPECT_EQ(bibleStepLanding(john3({}), 1), std::nullopt);
}

TEST(BibleChapterPane, HeadingAndRecallReference)
{
    EXPECT_EQ(bibleChapterHeading(john3(verses(9))), u"Jean 3"_s);
    // The subset is given unsorted; the heading sorts it and joins neighbours, so {8, 3, 7} reads
    // 3,7-8.
    EXPECT_EQ(bibleChapterHeading(john3(verses(9), QList<int>{8, 3, 7})), u"Jean 3:3,7-8"_s);

    // Each pair below is a verse number and the bottom edge of its row. Verse 2 at 44 counts as
    // gone and verse 3 at 44.5 does not, so the reference names verse 3.
    const BibleChapterView view = john3(verses(20));
    // Rows whose bottom is at most 44 pixels below the area's top count as scrolled away.
    EXPECT_EQ(bibleCurrentReference(view, {{1, -80}, {2, 44}, {3, 44.5}, {4, 120}}), u"Jean 3:3"_s);
    EXPECT_EQ(bibleCurrentReference(view, {{1, 10}, {2, 30}}), u"Jean 3:1"_s);
    // Without rows the first shown verse is taken: 1 here, 5 for the subset {5, 6}, and 1 again
    // when the chapter has no verses.
    EXPECT_EQ(bibleCurrentReference(view, {}), u"Jean 3:1"_s);
    EXPECT_EQ(bibleCurrentReference(john3(verses(9), QList<int>{5, 6}), {}), u"Jean 3:5"_s);
    EXPECT_EQ(bibleCurrentReference(john3({}), {}), u"Jean 3:1"_s);
}

// A list of 300 hits has reached the limit and may hide more, hence the plus sign; 299 is a true
// count.
TEST(BibleChapterPane, TheHitSummaryCountsAndMarksTheSearchLimit)
{
    const std::pair<qsizetype, QString> cases[] = {
        {0, u"0 verset dans toute la Bible"_s},
        {1, u"1 verset dans toute la Bible"_s},
        {2, u"2 versets dans toute la Bible"_s},
        {299, u"299 versets dans toute la Bible"_s},
        {300, u"300+ versets dans toute la Bible"_s},
    };
    for (const auto& [hits, label] : cases)
        EXPECT_EQ(bibleHitCountLabel(hits, u"toute la Bible"_s), label) << hits;
}

// `expected` holds the offset, then the selection; either may be missing without the other.
struct MemoryCase {
    const char* name;
    const char* record;
    BiblePaneMemory expected;
};

class PaneMemoryTest : public testing::TestWithParam<MemoryCase> {};

TEST_P(PaneMemoryTest, RestoresOnlyWhatBelongsToTheOpenChapter)
{
    const MemoryCase& c = GetParam();
    // An empty text stands for a record that was never stored; it could not be parsed as JSON.
    const std::optional<Json> record =
        std::string_view(c.record).empty() ? std::nullopt : std::optional(json::parse(QByteArray(c.record)));
    EXPECT_EQ(biblePaneMemory(record, bibleChapterId(u"lsg"_s, 43, 3)), c.expected);
}

// The record counts only if `at` is the id of the open chapter: one for chapter 4, or none, gives
// nothing. After that each member is judged alone: an offset written as text is dropped and the
// selection stays, while one entry that is not a number drops the whole selection and leaves the
// offset.
INSTANTIATE_TEST_SUITE_P(
    Cases, PaneMemoryTest,
    testing::Values(
        MemoryCase{"NoRecord", "", {}},
        MemoryCase{"SameChapter", R"({"code":"lsg","at":"bible:lsg:43:3","offset":812.5,"selection":[16,18]})",
                   {812.5, std::vector<std::int64_t>{16, 18}}},
        MemoryCase{"OtherChapter", R"({"at":"bible:lsg:43:4","offset":812.5,"selection":[16]})", {}},
        MemoryCase{"NoChapterId", R"({"offset":812.5,"selection":[16]})", {}},
        MemoryCase{"OffsetNotANumber", R"({"at":"bible:lsg:43:3","offset":"812","selection":[2]})",
                   {std::nullopt, std::vector<std::int64_t>{2}}},
        MemoryCase{"SelectionNotNumbers", R"({"at":"bible:lsg:43:3","offset":3,"selection":[2,"x"]})",
                   {3.0, std::nullopt}},
        MemoryCase{"NotAnObject", R"([1,2])", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BibleChapterPane, SavedMembersReadBackForTheirChapter)
{
    const QString id = bibleChapterId(u"lsg"_s, 43, 3);
    // The record starts without `at`, so the read at the end works only because the helpers write
    // the chapter id as well.
    Json record = json::parse(QByteArray(R"({"code":"lsg","book":43,"chapter":3})"));
    record.update(biblePaneOffsetMembers(id, 240));
    // update() replaces members of the same name and leaves the others, which is why `code`
    // survives. The selection is given as 18, 16, 17 and stored sorted.
    record.update(biblePaneSelectionMembers(id, {18, 16, 17}));
    EXPECT_EQ(record["code"].get<std::string>(), "lsg");
    EXPECT_EQ(record["selection"].dump(), "[16,17,18]");
    EXPECT_EQ(biblePaneMemory(record, id), (BiblePaneMemory{240.0, std::vector<std::int64_t>{16, 17, 18}}));
}

// Verse 5 is outside {3, 2}, so the menu takes it alone; verse 3 is inside, so the menu takes the
// sorted selection. With the last argument true, the clicked verse stands alone even then.
TEST(BibleChapterPane, TheMenuActsOnTheSelectionOnlyWhenTheClickedVerseIsInIt)
{
    const std::vector<std::int64_t> selection{3, 2};
    EXPECT_EQ(bibleMenuVerses(5, selection, false), QList<int>{5});
    EXPECT_EQ(bibleMenuVerses(3, selection, false), (QList<int>{2, 3}));
    EXPECT_EQ(bibleMenuVerses(3, selection, true), QList<int>{3});
    EXPECT_EQ(bibleMenuVerses(3, {3}, false), QList<int>{3});
}

TEST(BibleChapterPane, CopiedVersesDropMarkupAndNoteMarkers)
{
    const QList<QString> texts{u"Au commencement"_s, u"Il y avait un homme"_s, u"Car Dieu a <b>tant</b> aimé [cf. note-3]"_s,
                               u"Dieu n'a pas envoyé"_s};
    // The menu's text has a heading line and one numbered line per verse. Tags and the [cf.
    // note-3] marker are taken out, and no space is left at the end of the line.
    EXPECT_EQ(bibleMenuCopyText(john3(texts), {3, 4}),
              u"Jean 3:3-4 (LSG)\n3 Car Dieu a tant aimé\n4 Dieu n'a pas envoyé"_s);
    // An empty abbreviation leaves empty brackets here, unlike in the selection bar's text.
    EXPECT_EQ(bibleMenuCopyText(john3(texts, std::nullopt, {}), {1}), u"Jean 3:1 ()\n1 Au commencement"_s);

    // The selection bar keeps note markers, and falls back on the Bible's name for its short name.
    EXPECT_EQ(bibleSelectionCopyText(john3(texts), {4, 3}),
              u"Car Dieu a tant aimé [cf. note-3] Dieu n'a pas envoyé\n— Jean 3:3-4 (LSG)"_s);
    EXPECT_EQ(bibleSelectionCopyText(john3(texts, std::nullopt, {}), {1}),
              u"Au commencement\n— Jean 3:1 (Louis Segond)"_s);
}

TEST(BibleChapterPane, TheSelectionNoteIsTheNoteOfTheLowestSelectedVerse)
{
    BibleAnnotations annotations;
    annotations.notes = {Note{u"n7"_s, u"bible:lsg:43:3"_s, 7, u"Sur 7"_s, {}, false}};
    // Verse 7 has a note, but the lowest selected verse is 5, which has none: the search does not
    // go on to the next verse.
    annotations.selection = {7, 5};
    EXPECT_EQ(bibleSelectionNote(annotations), std::nullopt);
    // The order of the list does not count: 7 is the lowest of {9, 7}.
    annotations.selection = {9, 7};
    ASSERT_TRUE(bibleSelectionNote(annotations));
    EXPECT_EQ(bibleSelectionNote(annotations)->guid, u"n7"_s);
    annotations.selection = {};
    EXPECT_EQ(bibleSelectionNote(annotations), std::nullopt);
}

// Only `deleted` together with an existing note removes anything. A blank text or no text at all
// gives no edit, so the stored note stays. A saved text is trimmed at both ends.
TEST(BibleChapterPane, TheNoteDialogNeverLosesANoteToABlankText)
{
    using E = BibleNoteEdit::Kind;
    const struct {
        bool hasNote;
        bool deleted;
        std::optional<QString> text;
        BibleNoteEdit expected;
    } cases[] = {
        {false, false, u"  Une pensée \n"_s, {E::save, u"Une pensée"_s}},
        {true, false, u"Autre"_s, {E::save, u"Autre"_s}},
        {true, false, u"   "_s, {}},
        {true, false, std::nullopt, {}},
        {true, true, std::nullopt, {E::remove, {}}},
        {false, true, std::nullopt, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bibleNoteEdit(c.hasNote, c.deleted, c.text), c.expected) << c.text.value_or(u"<none>"_s).toStdString();
}

// The state lists the first book and the last two, with chapters 1 to `chapterCount`. The book is
// not checked against that list, so 99 gives a state whose book is unknown.
BibleState opened(int book, int chapter, int chapterCount)
{
    BibleState state;
    state.code = u"lsg"_s;
    state.books = {BibleBook{1, 0, u"Gn"_s, u"Genèse"_s, 50}, BibleBook{65, 1, u"Jud"_s, u"Jude"_s, 1},
                   BibleBook{66, 1, u"Ap"_s, u"Apocalypse"_s, 22}};
    state.book = book;
    for (int c = 1; c <= chapterCount; ++c)
        state.chapters << c;
    state.chapter = chapter;
    return state;
}

// `expected` holds the bound at the start, then the one at the end. Being at the first or last
// chapter of a book is not enough: Jude has a single chapter and is free both ways, since other
// books stand before and after it.
TEST(BibleChapterPane, TheNavigationBarStopsAtTheEndsOfTheBible)
{
    const struct {
        int book;
        int chapter;
        int chapterCount;
        BibleNavBounds expected;
    } cases[] = {
        {1, 1, 50, {true, false}},
        {1, 2, 50, {false, false}},
        {65, 1, 1, {false, false}},
        {66, 21, 22, {false, false}},
        {66, 22, 22, {false, true}},
        {99, 1, 3, {true, false}}, // a book missing from the list counts as before the first
    };
    for (const auto& c : cases)
        EXPECT_EQ(bibleNavBounds(opened(c.book, c.chapter, c.chapterCount)), c.expected) << c.book << ":" << c.chapter;
}

// The last argument of the label asks for the short book name. A book missing from the list leaves
// the chapter number alone, and a single chapter takes the singular.
TEST(BibleChapterPane, ThePickerNamesTheBookAndCountsItsChapters)
{
    EXPECT_EQ(bibleChapterPickerLabel(opened(1, 12, 50), false), u"Genèse 12"_s);
    EXPECT_EQ(bibleChapterPickerLabel(opened(1, 12, 50), true), u"Gn 12"_s);
    EXPECT_EQ(bibleChapterPickerLabel(opened(99, 4, 5), false), u"4"_s);
    EXPECT_EQ(bibleChapterPickerHeader(opened(1, 1, 50)), u"Genèse · 50 chapitres"_s);
    EXPECT_EQ(bibleChapterPickerHeader(opened(65, 1, 1)), u"Jude · 1 chapitre"_s);
}

} // namespace
