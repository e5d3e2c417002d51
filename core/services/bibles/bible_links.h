// The links of study-Bible texts: note markers such as "[cf. note-12]" and passage references such as
// "Jean 3:16", "cf. 4:2" (current book) or "cf. v. 7" (current chapter), which the chapter pane makes clickable.
#pragma once

#include "core/models/bibles/bible.h"

#include <QList>
#include <QRegularExpression>

#include <optional>
#include <variant>

namespace sorel {

struct PassageLink {
    int book = 0;
    int chapter = 0;
    int verse = 0;
    bool operator==(const PassageLink&) const = default;
};

struct NoteLink {
    int note = 0; // in the current book's notes
    bool operator==(const NoteLink&) const = default;
};

// A link over [start, end) of the searched text (UTF-16 offsets).
struct BibleLink {
    int start = 0;
    int end = 0;
    std::variant<PassageLink, NoteLink> target;
    bool operator==(const BibleLink&) const = default;
};

// A note marker with the blanks before it, numbered or not; removed wherever Bible text is indexed, projected or
// copied.
const QRegularExpression& noteMarkerRe();

// The links of `text` ordered by start; a later kind never overlaps an earlier link. `currentBook` is 0 when none.
QList<BibleLink> findBibleLinks(const QString& text, const QList<BibleBook>& books, int currentBook,
                                int currentChapter);

// The book written `name` in a note: an exact abbreviation or name first, else (from 3 characters) the first name
// that starts with it; keys shorter than 2 characters find nothing.
std::optional<BibleBook> findBibleBook(const QString& name, const QList<BibleBook>& books);

// The numbers of the notes the verses cite, distinct, in order of first appearance.
QList<int> notesCitedIn(const QList<BibleVerse>& verses);

} // namespace sorel
