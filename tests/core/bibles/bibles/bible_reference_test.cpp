// Passage references typed in the search field, their suggestions, and the importers' book table.
#include "core/services/bibles/bible_books.h"
#include "core/models/bibles/bible_references.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// The 66 books as an imported Bible names them; Jean (43) has 21 chapters, every other book 150.
QList<BibleBook> frenchBooks()
{
    QList<BibleBook> books;
    // Books 1 to 39 get testament 0 and 40 to 66 testament 1, the values that the suggestion
    // filter compares with.
    for (int n = 1; n <= 66; ++n)
        books.append({n, n < 40 ? 0 : 1, QString::fromUtf8(bibleBookRow(n).abbreviation),
                      QString::fromUtf8(bibleBookRow(n).frenchName), n == 43 ? 21 : 150});
    return books;
}

} // namespace

TEST(BibleReferenceTest, ParsesBooksChaptersAndVerses)
{
    using V = QList<int>;
    // The fields are book, chapter, first verse and verse list. The list is set only when more
    // than one distinct verse remains: "16,18" gives a list, while "16,16" collapses to the single
    // verse 16. A reversed range such as "18-16" is put in ascending order. A separator with no
    // verse after it, a missing book or a chapter too large for an int refuses the whole text.
    const struct {
        const char* text;
        std::optional<BibleReference> reference;
    } cases[] = {
        {"Jean 3", BibleReference{43, 3, std::nullopt, std::nullopt}},
        {"Jean 3:16", BibleReference{43, 3, 16, std::nullopt}},
        {"Jean 3:16-18", BibleReference{43, 3, 16, V{16, 17, 18}}},
        {"Jean 3:18-16", BibleReference{43, 3, 16, V{16, 17, 18}}},
        {"Jean 3:16,18", BibleReference{43, 3, 16, V{16, 18}}},
        {"Jean 3:16,16", BibleReference{43, 3, 16, std::nullopt}},
        {"Jean 3.16", BibleReference{43, 3, 16, std::nullopt}},
        {"Jean 3,16", BibleReference{43, 3, 16, std::nullopt}},
        {"Jean 3:16–17", BibleReference{43, 3, 16, V{16, 17}}},
        {"  Jean 3 : 16 - 17 , 20  ", BibleReference{43, 3, 16, V{16, 17, 20}}},
        {"1jn 1:9", BibleReference{62, 1, 9, std::nullopt}},
        {"1 Jn 1:9", BibleReference{62, 1, 9, std::nullopt}},
        {"1 JEAN 1:9", BibleReference{62, 1, 9, std::nullopt}},
        {"genese 1:1", BibleReference{1, 1, 1, std::nullopt}},
        {"Genèse 1:1", BibleReference{1, 1, 1, std::nullopt}},
        {"je 3", BibleReference{24, 3, std::nullopt, std::nullopt}},
        {"jn 30", BibleReference{43, 30, std::nullopt, std::nullopt}}, // chapters are not checked
        {"Jean", std::nullopt},
        {"Ps 23.", std::nullopt},
        {"3:16", std::nullopt},
        {"Inconnu 3:16", std::nullopt},
        {"Jean 99999999999999999999", std::nullopt},
    };
    const QList<BibleBook> books = frenchBooks();
    for (const auto& c : cases)
        EXPECT_EQ(BibleReferences::parseReference(QString::fromUtf8(c.text), books), c.reference) << c.text;

    // The verse list is cut at 200, keeping the start of the range: 1-300 becomes 1 to 200.
    const auto capped = BibleReferences::parseReference(QStringLiteral("Psaumes 119:1-300"), books);
    ASSERT_TRUE(capped && capped->verses);
    EXPECT_EQ(capped->verses->size(), 200);
    EXPECT_EQ(capped->verses->front(), 1);
    EXPECT_EQ(capped->verses->back(), 200);
    // The limit has to apply while the range is being expanded. Building the whole list first and
    // cutting it afterwards would need two billion ints.
    const auto huge = BibleReferences::parseReference(QStringLiteral("Ps 1:5,1-2000000000"), books);
    ASSERT_TRUE(huge && huge->verses);
    EXPECT_EQ(huge->verses->size(), 200);
}

TEST(BibleReferenceTest, SuggestsCompletions)
{
    // A text that parses as a reference gives one suggestion, rewritten with the full book name
    // and with consecutive verses joined: "16,17,18" becomes "16-18". The testament does not
    // filter it, so "jn 3:16" still gives Jean under testament 0. A bare "j" is completed in Bible
    // order and stops at four names, which is why Jean, Jacques and Jude appear only under
    // testament 1.
    const struct {
        const char* text;
        std::optional<int> testament;
        QStringList suggestions;
    } cases[] = {
        {"jn 3:16,17,18", std::nullopt, {"Jean 3:16-18"}},
        {"jn 3:16", 0, {"Jean 3:16"}},
        {"jea", std::nullopt, {"Jean"}},
        {"jea 22", std::nullopt, {"Jean 22"}}, // a reference: chapters are not checked
        {"jea 21", std::nullopt, {"Jean 21"}},
        {"1", std::nullopt, {}},
        {"j", std::nullopt, {"Josué", "Juges", "Job", "Jérémie"}},
        {"j", 1, {"Jean", "Jacques", "Jude"}},
        {"", std::nullopt, {}},
    };
    const QList<BibleBook> books = frenchBooks();
    for (const auto& c : cases)
        EXPECT_EQ(BibleReferences::referenceSuggestions(QString::fromUtf8(c.text), books, c.testament), c.suggestions)
            << c.text;

    // Abbreviations are completed by prefix too, and a chapter beyond a book's count leaves it out.
    const QList<BibleBook> abbreviated = {{1, 0, QStringLiteral("Jnx"), QStringLiteral("Autre"), 50},
                                          {2, 0, QStringLiteral("Jny"), QStringLiteral("Encore"), 10}};
    // "jn" is only a prefix of both abbreviations here, so the chapter count applies, unlike for
    // "jea 22" above: 20 fits the 50 chapters of "Autre" but not the 10 of "Encore".
    EXPECT_EQ(BibleReferences::referenceSuggestions(QStringLiteral("jn 20"), abbreviated, std::nullopt),
              QStringList{QStringLiteral("Autre 20")});
    EXPECT_EQ(BibleReferences::referenceSuggestions(QStringLiteral("jn"), abbreviated, std::nullopt),
              (QStringList{QStringLiteral("Autre"), QStringLiteral("Encore")}));
}

TEST(BibleBookTableTest, NumbersOsisIdentifiers)
{
    // Case is ignored, but nothing else is: a space before or inside the identifier, a full name
    // or a book outside the 66 gives no number.
    const struct {
        const char* id;
        std::optional<int> number;
    } cases[] = {
        {"Gen", 1}, {"GEN", 1}, {"gEn", 1}, {"Ps", 19}, {"Song", 22}, {"Rev", 66}, {"1Sam", 9}, {"Jude", 65},
        {"1 Sam", std::nullopt}, {" Gen", std::nullopt}, {"Genesis", std::nullopt}, {"Gn", std::nullopt},
        {"Tob", std::nullopt}, {"1Macc", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bookNumberFromOsis(QString::fromUtf8(c.id)), c.number) << c.id;
    EXPECT_EQ(bibleBookTable.size(), 66u);
    // Rows are looked up by book number, counted from 1. A row missing or added in the middle of
    // the table would shift the names after it, and these two lookups would show it.
    EXPECT_STREQ(bibleBookRow(23).frenchName, "Ésaïe");
    EXPECT_STREQ(bibleBookRow(62).abbreviation, "1 Jn");
}
