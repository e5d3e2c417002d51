// The records of the profile's Bibles: an installed Bible, its books and verses, a word-search hit, a passage
// reference, and the text forms shared by the Bible pages (verse lists, book keys).
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace sorel {

// One installed Bible, as its side-car records it.
struct BibleInfo {
    QString code;
    QString category;
    QString name;
    QString abbreviation;
    QString language;
    int version = 0;
    std::optional<QString> sha256; // lowercase hexadecimal digest of the text file

    bool operator==(const BibleInfo&) const = default;
};

struct BibleBook {
    int number = 0;     // rises strictly through the file
    int testament = 0;  // position of its testament in the file, 0 first
    QString abbreviation;
    QString name;
    int chapterCount = 0; // entries of its chapter list, repeated numbers counted

    bool operator==(const BibleBook&) const = default;
};

struct BibleVerse {
    int book = 0;
    int chapter = 0;
    int verse = 0;
    QString text; // as stored: markup and note markers kept

    bool operator==(const BibleVerse&) const = default;
};

// A word-search hit: the verse, its book's name and the excerpt with matches between "[" and "]".
struct BibleHit {
    BibleVerse verse;
    QString bookName;
    QString snippet;

    // "Jean 3:16"
    QString reference() const;
    bool operator==(const BibleHit&) const = default;
};

// A passage: a book, a chapter and, unless the whole chapter is meant, the verses asked for.
struct BibleReference {
    int book = 0;
    int chapter = 0;
    std::optional<int> verse;         // the first verse asked for
    std::optional<QList<int>> verses; // every verse asked for, ascending, only when there are two or more

    bool operator==(const BibleReference&) const = default;
};

// Verse numbers as "1-3,5,7-8": repeats removed, ascending, runs of consecutive numbers as first-last.
QString formatVerses(const QList<int>& verses);

// The form under which book names and abbreviations are compared: lower case, accents folded, blanks and dots
// removed ("1 Jean." gives "1jean").
QString bibleBookKey(const QString& text);

} // namespace sorel
