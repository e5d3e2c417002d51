#include "core/controllers/bibles/bible_page.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

QList<BibleBook> sampleBooks()
{
    return {{1, 0, u"Gn"_s, u"Genèse"_s, 50}, {2, 0, u"Ex"_s, u"Exode"_s, 40}, {3, 0, u"Esd"_s, u"Esdras"_s, 10},
            {46, 1, u"1Co"_s, u"1 Corinthiens"_s, 16}, {43, 1, u"Jn"_s, u"Jean"_s, 21},
            {48, 1, u"Ex2"_s, u"Lettre aux Exilés"_s, 1}};
}

QStringList namesOf(const QList<BibleBookGroup>& groups)
{
    QStringList names;
    for (const BibleBookGroup& group : groups) {
        names << u"#"_s + group.heading;
        for (const BibleBook& book : group.books)
            names << book.name;
    }
    return names;
}

BibleInfo bibleCoded(const QString& code, const QString& abbreviation)
{
    BibleInfo bible;
    bible.code = code;
    bible.abbreviation = abbreviation;
    return bible;
}

TEST(BiblePage, VersionCodeFromAbbreviationElseCode)
{
    EXPECT_EQ(bibleVersionCode(bibleCoded(u"lsg"_s, u"lsg"_s)), u"LSG"_s);
    EXPECT_EQ(bibleVersionCode(bibleCoded(u"local-ma-bible"_s, u"  "_s)), u"LOCA"_s);
    EXPECT_EQ(bibleVersionCode(bibleCoded(u"kj"_s, {})), u"KJ"_s);
}

struct FilterCase {
    const char* filter;
    QStringList expected;
};

class BookFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(BookFilterTest, GroupsThePassingBooksByTestament)
{
    EXPECT_EQ(namesOf(bibleBookGroups(sampleBooks(), QString::fromUtf8(GetParam().filter))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BookFilterTest,
    testing::Values(
        FilterCase{"", {u"#Ancien Testament"_s, u"Genèse"_s, u"Exode"_s, u"Esdras"_s, u"#Nouveau Testament"_s,
                        u"1 Corinthiens"_s, u"Jean"_s, u"Lettre aux Exilés"_s}},
        // Spaces go on both sides, so "1 co" meets "1Co" and "1 Corinthiens".
        FilterCase{"1 co", {u"#Nouveau Testament"_s, u"1 Corinthiens"_s}},
        // By name anywhere, by abbreviation only from its start.
        FilterCase{"ex", {u"#Ancien Testament"_s, u"Exode"_s, u"#Nouveau Testament"_s, u"Lettre aux Exilés"_s}},
        FilterCase{"GENESE", {u"#Ancien Testament"_s, u"Genèse"_s}},
        FilterCase{"jn", {u"#Nouveau Testament"_s, u"Jean"_s}},
        FilterCase{"zz", {}}));

TEST(BiblePage, OneTestamentIsHeadedBooks)
{
    const QList<BibleBook> newTestament{{43, 1, u"Jn"_s, u"Jean"_s, 21}, {44, 1, u"Ac"_s, u"Actes"_s, 28}};
    EXPECT_EQ(namesOf(bibleBookGroups(newTestament, {})), (QStringList{u"#Livres"_s, u"Jean"_s, u"Actes"_s}));
}

TEST(BiblePage, TestamentLabels)
{
    EXPECT_EQ(bibleTestamentLabel(std::nullopt), u"toute la Bible"_s);
    EXPECT_EQ(bibleTestamentLabel(0), u"l'Ancien Testament"_s);
    EXPECT_EQ(bibleTestamentLabel(1), u"le Nouveau Testament"_s);
    EXPECT_EQ(bibleTestamentLabel(7), u"toute la Bible"_s);
}

TEST(BiblePage, SnippetPartsDropTheBracketsAndKeepEmptyEnds)
{
    using P = BibleSnippetPart;
    EXPECT_EQ(bibleSnippetParts(u"sans marque"_s), (QList<P>{{u"sans marque"_s, false}}));
    EXPECT_EQ(bibleSnippetParts(u"[Dieu] a tant [aimé]"_s),
              (QList<P>{{u""_s, false}, {u"Dieu"_s, true}, {u" a tant "_s, false}, {u"aimé"_s, true}, {u""_s, false}}));
    EXPECT_EQ(bibleSnippetParts(u"…le [monde]…"_s), (QList<P>{{u"…le "_s, false}, {u"monde"_s, true}, {u"…"_s, false}}));
}

TEST(BiblePage, SuggestionMovesWrapAround)
{
    // From no highlight Up lands on the item before the last.
    EXPECT_EQ(bibleSuggestionMove(-1, 5, -1), 3);
    EXPECT_EQ(bibleSuggestionMove(3, 5, 1), 4);
    EXPECT_EQ(bibleSuggestionMove(4, 5, 1), 0);
    EXPECT_EQ(bibleSuggestionMove(0, 5, -1), 4);
    EXPECT_EQ(bibleSuggestionMove(-1, 5, 1), 0);
    EXPECT_EQ(bibleSuggestionMove(-1, 1, -1), 0);
    EXPECT_EQ(bibleSuggestionMove(-1, 2, -1), 0);
    EXPECT_EQ(bibleSuggestionMove(-1, 0, 1), -1);
}

TEST(BiblePage, ServerBiblesOfTheCategoryAndTheirAction)
{
    RemoteLibraryFile lsg;
    lsg.code = u"lsg"_s;
    lsg.category = u"bibles-fr"_s;
    lsg.version = 3;
    lsg.sizeBytes = 4508877;
    RemoteLibraryFile kjv = lsg;
    kjv.code = u"kjv"_s;
    kjv.category = u"bibles-en"_s;
    RemoteLibraryFile sem = lsg;
    sem.code = u"sem"_s;
    sem.category = u"bibles-fr-etude"_s;

    const QList<RemoteLibraryFile> listed = serverBiblesIn({lsg, kjv, sem}, {u"bibles-fr"_s, u"bibles-fr-etude"_s});
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].code, u"lsg"_s);
    EXPECT_EQ(listed[1].code, u"sem"_s);
    EXPECT_EQ(serverBibleMegabytes(lsg), u"4.3"_s);

    BibleInfo installed = bibleCoded(u"lsg"_s, u"LSG"_s);
    installed.version = 3;
    EXPECT_EQ(serverBibleAction(lsg, {installed}), ServerBibleAction::installed);
    installed.version = 2;
    EXPECT_EQ(serverBibleAction(lsg, {installed}), ServerBibleAction::update);
    installed.version = 4;
    EXPECT_EQ(serverBibleAction(lsg, {installed}), ServerBibleAction::installed);
    EXPECT_EQ(serverBibleAction(sem, {installed}), ServerBibleAction::install);
}

} // namespace
