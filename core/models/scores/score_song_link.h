// What the link between a score and a song of a songbook is chosen from: the songs of a loaded songbook as
// choosable entries, the suggestions for a typed number or title, what the link field's first line says, and
// which installed songbooks may receive new songs.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace sorel {

class Songbook;
struct SongbookMeta;

// One song of a loaded songbook, in book order.
struct SongLinkEntry {
    QString author;  // trimmed
    QString guid;
    std::int64_t number = 0;
    QString title;  // trimmed
    // The number, ". " and the title, normalised for search once.
    QString search;

    // The number, ". " and the title.
    QString text() const;
};

// The song the user chose in the link field, handed to the dialog that may take its title, number and author.
struct PickedSong {
    QString author;
    QString guid;
    std::int64_t number = 0;
    QString songbook;
    QString title;
    bool operator==(const PickedSong&) const = default;
};

std::vector<SongLinkEntry> songLinkEntries(const Songbook& songbook);

// At most this many suggestions are offered.
inline constexpr int songLinkSuggestionCap = 30;
// The indexes of the entries offered for the typed text, trimmed and normalised for search: the first ones when
// it is empty, else those whose number reads as it or whose number-and-title holds it; in book order, at most
// `songLinkSuggestionCap`.
std::vector<int> songLinkSuggestions(const std::vector<SongLinkEntry>& entries, const QString& typed);

// What the field's first line says of a link.
enum class SongLinkStatus {
    none,     // no Guid
    loading,  // a Guid, the songs not loaded yet
    missing,  // a Guid the loaded songs do not hold
    linked,
};
struct SongLinkLine {
    SongLinkStatus status = SongLinkStatus::none;
    // The linked entry's text, for `linked`.
    QString song;
};
// `entries` is none while nothing is loaded.
SongLinkLine songLinkLine(const QString& guid, const std::vector<SongLinkEntry>* entries);

// The songbooks of the user's own (no server version) and the server's that were changed here, in their order.
std::vector<SongbookMeta> editableSongbooks(const std::vector<SongbookMeta>& songbooks);

} // namespace sorel
