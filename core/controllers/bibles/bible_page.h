// What the Bible page decides apart from drawing: the short code of a version, the book list under its filter,
// the search bar's testament phrase, snippet parts and keyboard moves, and the rows of the server's Bibles.
#pragma once

#include "core/models/api/api_records.h"
#include "core/models/bibles/bible.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace sorel {

// The abbreviation, trimmed, else the code; upper-cased and cut to 4 characters.
QString bibleVersionCode(const BibleInfo& bible);

// Whether a book passes the book filter: accents, case and spaces are ignored on both sides; the name contains
// the filter or the abbreviation starts with it. An empty filter lets every book pass.
bool bibleBookMatches(const BibleBook& book, const QString& filter);

struct BibleBookGroup {
    QString heading; // French source text
    QList<BibleBook> books;

    bool operator==(const BibleBookGroup&) const = default;
};
// The passing books by testament, ascending: "Ancien Testament" and "Nouveau Testament" when the Bible has two
// testaments, "Livres" otherwise; testaments without a passing book are left out.
QList<BibleBookGroup> bibleBookGroups(const QList<BibleBook>& books, const QString& filter);

// "toute la Bible", "l'Ancien Testament" (0) or "le Nouveau Testament" (1); any other value is the whole Bible.
QString bibleTestamentLabel(std::optional<int> testament);

// A search snippet cut at its bracketed matches, brackets dropped; a match at either end leaves an empty plain
// part there.
struct BibleSnippetPart {
    QString text;
    bool match = false;

    bool operator==(const BibleSnippetPart&) const = default;
};
QList<BibleSnippetPart> bibleSnippetParts(const QString& snippet);

// The suggestion highlighted after a move of `step` from `index` (-1: none) among `count` items, wrapping;
// -1 without items.
int bibleSuggestionMove(int index, int count, int step);

// The server Bibles listed in a category: those whose category lies in `subtree`, in server order.
QList<RemoteLibraryFile> serverBiblesIn(const QList<RemoteLibraryFile>& files, const QStringList& subtree);
// The size in megabytes with one decimal and a point: "4.3".
QString serverBibleMegabytes(const RemoteLibraryFile& file);
enum class ServerBibleAction { install, update, installed };
ServerBibleAction serverBibleAction(const RemoteLibraryFile& file, const QList<BibleInfo>& installed);

} // namespace sorel
