// What the songbook page shows for a state of its controller: which content and sidebar regions appear, the row
// heights of the sidebar lists, the limits of the split between books and songs, the scroll offsets the lists
// restore, and the file name suggested when a song is saved as text. Pure functions, so the views only bind.
#pragma once

#include "core/models/api/api_records.h"
#include "core/models/songbooks/songbook_state.h"

#include <QString>

#include <optional>
#include <vector>

namespace sorel {

// "1 cantique", "12 cantiques", translated: French takes the singular for 0 and 1.
QString songCountText(qint64 count);

// The main content to the right of the sidebar.
enum class SongbookContent {
    placeholder, // no book yet and the installed books not listed
    nothing,     // no book, listed, still busy
    noSongbook,  // no book, listed, idle
    emptyBook,   // "Ce recueil est vide"
    chooseSong,  // no song selected, or the selection lies beyond the last song
    editor,      // the selected song
};
SongbookContent songbookContentOf(const SongbookState& state);

// The sidebar below its title row.
enum class SongbookSidebar {
    placeholder, // no book installed and the listing not finished
    noBooks,     // "Aucun recueil"
    books,       // the books list, the split and the songs area
};
SongbookSidebar songbookSidebarOf(const SongbookState& state);

// The songs area under the filter field.
enum class SongsArea {
    nothing,     // no book loaded, the listing finished
    placeholder, // no book loaded yet
    emptyBook,   // "Aucun cantique"
    list,
};
SongsArea songsAreaOf(const SongbookState& state);

// The thin progress bar shows while the controller works after the first listing.
inline bool songbookShowsProgress(const SongbookState& state) { return state.busy && state.loaded; }

// The selected song when the book holds it.
std::optional<int> selectedSongOf(const SongbookState& state);

// Height of a sidebar row: the larger of 1.3 × the 14-point text after scaling and the leading, plus 22.
double sidebarRowExtent(double textScale, double leading = 0);

// The top part of the books split takes 52 pixels at least and leaves the handle (32) and 180 pixels below it.
inline constexpr double kBooksSplitMinimum = 52;
double booksSplitMaximum(double available);
double clampBooksSplit(double height, double available);

// What a remembered list keeps in view: the row to reveal (its top offset, none when nothing is to be shown),
// that row's height and the height of the whole content.
struct ScrollReveal {
    std::optional<double> target;
    double height = 0;
    double content = 0;
    bool operator==(const ScrollReveal&) const = default;
};
// `offset` moved just enough to show the target row in a viewport of `viewport`, then kept inside the content.
double revealOffset(double offset, double viewport, const ScrollReveal& reveal);
// The offset a list starts at: the remembered one, else the target row centred, else 0, then revealed. An
// unbounded viewport (none) starts at the remembered offset as it stands.
double initialScrollOffset(std::optional<double> remembered, std::optional<double> viewport, const ScrollReveal& reveal);

// The books list keeps the open book in view, with its subtitle line (1.4 × the 12-point text after scaling).
ScrollReveal booksListReveal(const SongbookState& state, double rowHeight, double textScale);
// The songs list keeps the selected song in view while the filter lets it through; 12 pixels follow the last row.
ScrollReveal songsListReveal(const SongbookState& state, const std::vector<int>& visible, double rowHeight);

// The server's file of the open book: the first of the server's list with its code; none while the list is
// unknown (loading or failed), without an open book, or when the server has no such book.
std::optional<RemoteLibraryFile> serverFileOf(const std::optional<QList<RemoteLibraryFile>>& server,
                                              const std::optional<SongbookMeta>& open);

// The banner over an open book that came from the server, when the server offers a newer version.
struct SongbookUpdate {
    qint64 version = 0;
    // The book was edited here: installing would replace the edits.
    bool replacesEdits = false;
    bool operator==(const SongbookUpdate&) const = default;
};
std::optional<SongbookUpdate> songbookUpdateOf(const std::optional<SongbookMeta>& open,
                                               const std::optional<RemoteLibraryFile>& serverFile);

// The song label without the characters file systems refuse (\ / : * ? " < > |), then ".txt".
QString songTextFileName(const QString& label);

} // namespace sorel
