// Song search over several books: by number (a query of digits) or by words, songs whose title holds the words
// before songs found in the lyrics only, at most eight hits. Books are walked in the order given and the walk
// stops at the first book boundary after eight title hits, so later books are not scanned.
#pragma once

#include "core/models/songbooks/songbook.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace sorel {

inline constexpr int kMaxSongHits = 8;

struct SongHit {
    QString bookName;
    QString code;
    int index = 0;
    std::int64_t number = 0; // by the book's numbering
    QString title;           // trimmed
    QString line;            // lyrics hits only: the first lyric line holding the first word, trimmed
    bool operator==(const SongHit&) const = default;
};

struct SearchedBook {
    QString code;
    QString name;
    const Songbook* songbook = nullptr;
};

std::vector<SongHit> searchSongBooks(const std::vector<SearchedBook>& books, const QString& query);

// The first line (blocks in stored order, markup removed) whose search key holds `word`, trimmed; empty when
// none does.
QString songLineWith(const Song& song, const QString& word);

} // namespace sorel
