// The Bible file format of the store: VideoPsalm Bible JSON, read into books, chapters, verses and notes, and the
// VideoPsalm text form written for it.
//
// The text is JSON as VideoPsalm writes it: UTF-8 with an optional byte-order mark, keys that may be bare, raw
// line breaks and tabs inside strings. Entries are numbered by their "ID" when it is an integer, else by the
// previous entry's number plus 1; book numbers rise strictly through the file, so a New Testament whose IDs restart
// at 1 continues after the Old one.
#pragma once

#include "core/error.h"
#include "core/json/json_fwd.h"
#include "core/models/bibles/bible.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>

#include <utility>

namespace sorel {

// A Bible file that cannot be read: not UTF-8, not VideoPsalm text, or a tree of the wrong shape.
class BibleFormatError : public ErrorOf<BibleFormatError> {
public:
    using ErrorOf::ErrorOf;
};

using BibleChapterKey = std::pair<int, int>; // (book number, chapter number)

// A parsed Bible: plain values, so it may be built on a worker and handed to the user-interface thread.
struct BibleText {
    QList<BibleBook> books;                             // file order
    QList<BibleChapterKey> chapterOrder;                // chapters in order of first appearance
    QHash<BibleChapterKey, QList<BibleVerse>> verses;   // two entries with one number share one list
    QHash<int, QMap<int, QString>> notes;               // only books with notes; a later number replaces
};

namespace bible_json {

// Strict UTF-8, then the VideoPsalm text to a JSON tree. Throws BibleFormatError ("Fichier VideoPsalm
// illisible : " and the parser's message for a syntax error).
Json decode(const QByteArray& bytes);

// Walks "Testaments" > "Books" > "Chapters" > "Verses" (and each book's "Notes"). "Testaments" must be a list,
// other absent or null lists are empty; any other type mismatch throws BibleFormatError.
BibleText read(const Json& root);

// decode then read.
BibleText parse(const QByteArray& bytes);

// The VideoPsalm text of a tree: a byte-order mark, bare keys, a line break before every "Text" key, strings with
// only the backslash and the double quote escaped.
QByteArray encode(const Json& tree);

} // namespace bible_json
} // namespace sorel
