/*
 * Derives what the page displays from a SongbookState and a few measurements, keeping no state of
 * its own. The region choosers test for content first and then fall back on the `loaded` and
 * `busy` flags. For scrolling, booksListReveal or songsListReveal turns the state into a
 * ScrollReveal, from which initialScrollOffset and revealOffset compute an offset. serverFileOf
 * finds the server entry that songbookUpdateOf compares with the open book.
 */
#include "core/models/songbooks/songbook_page.h"

#include "core/app/translations.h"

#include <algorithm>

namespace sorel {

QString songCountText(qint64 count)
{
    return sorel::tr(count <= 1 ? QStringLiteral("{n} cantique") : QStringLiteral("{n} cantiques"),
                     {{QStringLiteral("n"), QString::number(count)}});
}

namespace {

constexpr double kBooksSplitHandle = 32;
constexpr double kSongsBelowSplit = 180;
constexpr double kSongsListTail = 12;

bool bookLoaded(const SongbookState& state) { return state.songbook != nullptr; }

} // namespace

std::optional<int> selectedSongOf(const SongbookState& state)
{
    // The index is checked against the current count, since the state may hold one beyond the last
    // song: with 3 songs, 0 to 2 pass and 3 gives none.
    if (!state.songbook || !state.selected || *state.selected < 0 || *state.selected >= state.songbook->songCount())
        return std::nullopt;
    return state.selected;
}

SongbookContent songbookContentOf(const SongbookState& state)
{
    if (!bookLoaded(state)) {
        if (!state.loaded)
            return SongbookContent::placeholder;
        return state.busy ? SongbookContent::nothing : SongbookContent::noSongbook;
    }
    if (state.songbook->songCount() == 0)
        return SongbookContent::emptyBook;
    return selectedSongOf(state) ? SongbookContent::editor : SongbookContent::chooseSong;
}

SongbookSidebar songbookSidebarOf(const SongbookState& state)
{
    if (!state.installed.empty())
        return SongbookSidebar::books;
    return state.loaded ? SongbookSidebar::noBooks : SongbookSidebar::placeholder;
}

SongsArea songsAreaOf(const SongbookState& state)
{
    if (!bookLoaded(state))
        return state.loaded ? SongsArea::nothing : SongsArea::placeholder;
    return state.songbook->songCount() == 0 ? SongsArea::emptyBook : SongsArea::list;
}

double sidebarRowExtent(double textScale, double leading)
{
    // At scale 1 with no leading this gives 18.2 + 22 = 40.2; a leading of 24 wins over 18.2 and
    // gives 46.
    return std::max(1.3 * 14 * textScale, leading) + 22;
}

double booksSplitMaximum(double available)
{
    // 600 pixels leave 600 - 32 - 180 = 388, while 200 would leave -12 and give 52. The floor also
    // keeps the upper limit from falling below the lower one, which std::clamp requires.
    return std::max(available - kBooksSplitHandle - kSongsBelowSplit, kBooksSplitMinimum);
}

double clampBooksSplit(double height, double available)
{
    return std::clamp(height, kBooksSplitMinimum, booksSplitMaximum(available));
}

double revealOffset(double offset, double viewport, const ScrollReveal& reveal)
{
    // With offset 100 and viewport 200, a 40-high row at 320 ends at 360, past 300, so the offset
    // becomes 160; a row already in full view moves nothing.
    if (reveal.target) {
        const double target = *reveal.target;
        if (offset > target)
            offset = target;
        else if (target + reveal.height > offset + viewport)
            offset = target + reveal.height - viewport;
    }
    // Content shorter than the viewport has an upper limit of 0 and stays at the top.
    return std::clamp(offset, 0.0, std::max(reveal.content - viewport, 0.0));
}

double initialScrollOffset(std::optional<double> remembered, std::optional<double> viewport, const ScrollReveal& reveal)
{
    if (!viewport)
        return remembered.value_or(0);
    double start = 0;
    // A 40-high row at 400 in a viewport of 200 starts at 400 - 80 = 320, with 80 pixels on each
    // side.
    if (remembered)
        start = *remembered;
    else if (reveal.target)
        start = *reveal.target - (*viewport - reveal.height) / 2;
    return revealOffset(start, *viewport, reveal);
}

ScrollReveal booksListReveal(const SongbookState& state, double rowHeight, double textScale)
{
    ScrollReveal reveal;
    reveal.height = rowHeight + 1.4 * 12 * textScale;
    reveal.content = double(state.installed.size()) * rowHeight;
    if (state.meta) {
        const auto found = std::find_if(state.installed.begin(), state.installed.end(),
                                        [&](const SongbookMeta& book) { return book.code == state.meta->code; });
        if (found != state.installed.end())
            reveal.target = double(found - state.installed.begin()) * rowHeight;
    }
    return reveal;
}

ScrollReveal songsListReveal(const SongbookState& state, const std::vector<int>& visible, double rowHeight)
{
    ScrollReveal reveal;
    reveal.height = rowHeight;
    reveal.content = double(visible.size()) * rowHeight + kSongsListTail;
    if (state.selected) {
        // `selected` is a song index, while the target needs a position in the filtered list: with
        // songs 2, 5 and 9 visible, song 5 is at position 1 and its target is one row height.
        const auto found = std::find(visible.begin(), visible.end(), *state.selected);
        if (found != visible.end())
            reveal.target = double(found - visible.begin()) * rowHeight;
    }
    return reveal;
}

QString songTextFileName(const QString& label)
{
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    QString name;
    name.reserve(label.size() + 4);
    for (const QChar c : label)
        if (!refused.contains(c))
            name.append(c);
    return name + QStringLiteral(".txt");
}

std::optional<RemoteLibraryFile> serverFileOf(const std::optional<QList<RemoteLibraryFile>>& server,
                                              const std::optional<SongbookMeta>& open)
{
    if (!server || !open)
        return std::nullopt;
    for (const RemoteLibraryFile& file : *server)
        if (file.code == open->code)
            return file;
    return std::nullopt;
}

std::optional<SongbookUpdate> songbookUpdateOf(const std::optional<SongbookMeta>& open,
                                               const std::optional<RemoteLibraryFile>& serverFile)
{
    // Equal versions count as up to date, and a book without a server version yields no update.
    if (!open || !serverFile || !open->serverVersion || *open->serverVersion >= serverFile->version)
        return std::nullopt;
    return SongbookUpdate{serverFile->version, open->localModified};
}

} // namespace sorel
