// Bibles read from the files of other programs, before they become VideoPsalm Bibles of the store.
//
// `importBibleFile` picks the family of reader by the file's last extension from one table (XML, The Unbound
// Bible text or ZIP, SQLite modules, refused theWord modules); inside a family the content decides (the XML root,
// the SQLite table names). Every refusal is an ImportFormatError with a French message; a file that cannot be read
// and a ZIP archive the capped reader refuses fail with their own errors. Whole VideoPsalm Bibles (".json",
// ".vpc") are no imports: they go through `readVideoPsalmFile` (video_psalm_file.h).
#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <map>
#include <set>

namespace sorel {

// One Bible read from a file, held between reading and conversion. Books are numbered as the book table does
// (bible_books.h): 1 Genesis to 66 Revelation.
class ImportedBible {
public:
    using Chapter = std::map<int, QString>;  // verse number -> text
    using Book = std::map<int, Chapter>;     // chapter number -> verses
    using Books = std::map<int, Book>;       // book number -> chapters

    explicit ImportedBible(QString name, QString abbreviation = {}, QString language = {}, QString copyright = {});

    QString name;
    QString abbreviation;
    QString language;
    QString copyright;
    // Book number (1-66) -> the name the file gives that book.
    std::map<int, QString> bookNames;

    // Adds one verse: the text is trimmed; a book outside 1-66, a chapter or verse below 1, or an empty text is
    // ignored (a book past 66 is counted as left out); a verse that already has a text gets the new one after a
    // space (a verse split over records).
    void add(int book, int chapter, int verse, const QString& text);
    // A verse of a book outside the 66 (deuterocanonical books, a reader's own numbers), counted and not kept;
    // `book` names it (its number or its identifier in the file). An empty text counts nothing.
    void leaveOut(const QString& book, const QString& text);
    const Books& books() const { return books_; }
    // What `add` and `leaveOut` left out for a book outside 1-66.
    int leftOutBookCount() const { return int(leftOutBooks_.size()); }
    int leftOutVerseCount() const { return leftOutVerses_; }

    // The VideoPsalm Bible text the store reads, byte-order mark first: "Abbreviation", "Language", "Copyright"
    // (when not empty), "Text" and two "Testaments" (books 1-39, then 40-66). Book names come from the file, else
    // the book table; chapter and verse "ID"s are written only where a number is not the previous one plus 1. The
    // text is written as it is walked, with no tree of the Bible beside it. Throws ImportFormatError "Aucun verset
    // trouvé dans ce fichier." when no verse was added. Run it on a worker.
    QByteArray toVideoPsalmBytes() const;

private:
    Books books_;
    std::set<QString> leftOutBooks_;
    int leftOutVerses_ = 0;
};

// The verse text of a module without its footnotes (<RF>…<Rf>), titles (<TS>…<Ts>), tags, RTF control words and
// braces, every run of white space made one space; not trimmed.
QString cleanBibleMarkup(const QString& text);

// The name a Bible takes when its file gives none: the file name without its last extension, then without a
// trailing ".bbl" or ".bblx" ("KJV.bbl.mybible" and "KJV.bblx" both give "KJV").
QString bibleFallbackName(const QString& path);

// Reads one Bible file on the calling thread (see the top of this file for its failures).
ImportedBible readBibleFile(const QString& path);

// `readBibleFile` on a worker thread, so no reader ever stalls the user interface.
QFuture<ImportedBible> importBibleFile(const QString& path);

} // namespace sorel
