// Links in verse and note texts: note markers, full references, "cf. 4:2" and "cf. v. 7".
#include "core/services/bibles/bible_links.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// The chapter counts and the missing books decide several cases: Jean has 21 chapters, so "Jean
// 30:1" gives no link, Romains has 16, so "cf. 17:2" gives none, and Marc is absent.
QList<BibleBook> linkBooks()
{
    return {{43, 1, QStringLiteral("Jn"), QStringLiteral("Jean"), 21},
            {45, 1, QStringLiteral("Rm"), QStringLiteral("Romains"), 16},
            {46, 1, QStringLiteral("1 Co"), QStringLiteral("1 Corinthiens"), 16},
            {49, 1, QStringLiteral("Ép"), QStringLiteral("Éphésiens"), 6}};
}

// Offsets count QString characters, not UTF-8 bytes, and `end` is exclusive: in "voir Jean 3:16"
// the link runs from 5 to 14.
BibleLink passage(int start, int end, int book, int chapter, int verse)
{
    return {start, end, PassageLink{book, chapter, verse}};
}

// The span takes in both brackets: "[cf. note-12]" at 6 is 13 characters long and ends at 19.
BibleLink note(int start, int end, int number)
{
    return {start, end, NoteLink{number}};
}

} // namespace

TEST(BibleLinksTest, FindsLinksInNoteTexts)
{
    const struct {
        const char* text;
        QList<BibleLink> links;
    } cases[] = {
        {"voir Jean 3:16", {passage(5, 14, 43, 3, 16)}},
        {"Jean 3:16-18", {passage(0, 9, 43, 3, 16)}},
        {"Jean 3:16:2", {}},
        {"Jean 30:1", {}},
        {"Jean 3:0", {}},
        {"Marc 3:1", {}},
        {"1 Co 13:4 et Éph. 2:8", {passage(0, 9, 46, 13, 4), passage(13, 21, 49, 2, 8)}},
        {"cf. 4:2", {passage(4, 7, 45, 4, 2)}},
        {"Cf. 4:2", {}},
        {"cf. 17:2", {}},
        {"cf. v. 7", {passage(4, 8, 45, 1, 7)}},
        {"texte [cf. note-12] suite", {note(6, 19, 12)}},
        {"[CF. NOTE-4]", {note(0, 12, 4)}},
        {"[cf. note-3] Jean 3:16", {note(0, 12, 3), passage(13, 22, 43, 3, 16)}},
        {"[cf. note-3 Jean 3:16]", {}}, // "3 Jean" is read as the book and is not found
        {"Jn 3:16 cf. 3:16", {passage(0, 7, 43, 3, 16), passage(12, 16, 45, 3, 16)}},
        {"J 3:16", {}},
        {"Jo 3:16", {}},
        {"Jea 3:16", {passage(0, 8, 43, 3, 16)}},
        // No-break spaces (U+00A0, and the narrow U+202F typed before a colon) count as spaces.
        {"voir Jean\u00A03\u202F:\u00A016", {passage(5, 16, 43, 3, 16)}},
        {"1\u00A0Co 13:4", {passage(0, 9, 46, 13, 4)}},
        {"cf.\u00A04:2 et cf.\u00A0v.\u00A07", {passage(4, 7, 45, 4, 2), passage(15, 19, 45, 1, 7)}},
        {"[cf.\u00A0note-5]", {note(0, 12, 5)}},
    };
    // Book 45, chapter 1 is the place being read, so "cf. 4:2" becomes Romains 4:2 and "cf. v. 7"
    // Romains 1:7. A link to Jean earlier in the same text does not change that place.
    for (const auto& c : cases)
        EXPECT_EQ(findBibleLinks(QString::fromUtf8(c.text), linkBooks(), 45, 1), c.links) << c.text;
    // With book 0 and chapter 0 there is no current place, so a reference without a book name
    // cannot be resolved and gives no link.
    EXPECT_TRUE(findBibleLinks(QStringLiteral("cf. 4:2"), linkBooks(), 0, 0).isEmpty());
}

TEST(BibleLinksTest, FindsBooksByNameAndCollectsCitedNotes)
{
    const QList<BibleBook> books = linkBooks();
    // The leading number is part of the name: "1 jn." must not fall back to "Jn".
    EXPECT_EQ(findBibleBook(QStringLiteral("1 jn."), books), std::nullopt);
    EXPECT_EQ(findBibleBook(QStringLiteral("Rm"), books)->number, 45);
    EXPECT_EQ(findBibleBook(QStringLiteral("ephesiens"), books)->number, 49);
    EXPECT_EQ(findBibleBook(QStringLiteral("Rom."), books)->number, 45);
    EXPECT_EQ(findBibleBook(QStringLiteral("Ro"), books), std::nullopt);
    EXPECT_EQ(findBibleBook(QStringLiteral("R"), books), std::nullopt);

    const QList<BibleVerse> verses = {{45, 1, 1, QStringLiteral("a [cf. note-3] b [cf. note-1]")},
                                      {45, 1, 2, QStringLiteral("c [cf. note] [cf. note-3]")}};
    // Notes come in order of first citation, each once: 3, 1, 3 gives 3, 1. A marker without a
    // number adds nothing.
    EXPECT_EQ(notesCitedIn(verses), (QList<int>{3, 1}));
    // The expression also takes the space before a marker, so neither a double space nor a
    // trailing one remains.
    EXPECT_EQ(QString(QStringLiteral("Il dit [cf. note-2] : viens [CF note]")).remove(noteMarkerRe()),
              QStringLiteral("Il dit : viens"));
}
