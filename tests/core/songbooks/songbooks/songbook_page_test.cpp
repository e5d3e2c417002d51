/*
 * Checks the functions that derive the songbook page from plain values: which region each area
 * shows, how tall rows and the books pane are, where lists start scrolling, how a saved song text
 * is named and when a server update is offered. The state tests fill a SongbookState by hand with
 * the helpers below and compare what several functions make of it. The other tests call one
 * function at a time with numbers or strings, so no window or file is involved.
 */
#include "core/models/songbooks/songbook_page.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

std::shared_ptr<Songbook> pageBookWith(int songs)
{
    auto book = std::make_shared<Songbook>(Songbook::create(QStringLiteral("Chants")));
    for (int i = 0; i < songs; ++i)
        book->addSong();
    return book;
}

// The name repeats the code and the other fields keep their defaults, since the page functions
// tested with it look books up by code.
SongbookMeta pageMeta(const char* code)
{
    SongbookMeta meta;
    meta.code = QString::fromLatin1(code);
    meta.name = meta.code;
    return meta;
}

} // namespace

TEST(SongbookPageTest, RegionsFollowTheListingTheBookAndTheSelection)
{
    struct Case {
        const char* name;
        bool installed;
        bool loaded;
        bool busy;
        int songs; // -1: no book open
        std::optional<int> selected;
        SongbookContent content;
        SongbookSidebar sidebar;
        SongsArea songsArea;
    };
    // While loaded is false the empty list proves nothing yet, so placeholders show instead of "no
    // books". In a book of three songs the valid selections are 0 to 2; 3 and -1 fall outside and
    // must behave like no selection rather than index the list.
    const Case cases[] = {
        {"listing", false, false, true, -1, {}, SongbookContent::placeholder, SongbookSidebar::placeholder, SongsArea::placeholder},
        {"listed, opening", true, true, true, -1, {}, SongbookContent::nothing, SongbookSidebar::books, SongsArea::nothing},
        {"nothing installed", false, true, false, -1, {}, SongbookContent::noSongbook, SongbookSidebar::noBooks, SongsArea::nothing},
        {"empty book", true, true, false, 0, {}, SongbookContent::emptyBook, SongbookSidebar::books, SongsArea::emptyBook},
        {"no selection", true, true, false, 3, {}, SongbookContent::chooseSong, SongbookSidebar::books, SongsArea::list},
        {"selection removed elsewhere", true, true, false, 3, 3, SongbookContent::chooseSong, SongbookSidebar::books, SongsArea::list},
        {"negative selection", true, true, false, 3, -1, SongbookContent::chooseSong, SongbookSidebar::books, SongsArea::list},
        {"song selected", true, true, false, 3, 2, SongbookContent::editor, SongbookSidebar::books, SongsArea::list},
    };
    for (const Case& c : cases) {
        SongbookState state;
        if (c.installed)
            state.installed = {pageMeta("a"), pageMeta("b")};
        state.loaded = c.loaded;
        state.busy = c.busy;
        // Zero opens a book without songs, while -1 leaves the book pointer null; the two lead to
        // different regions, emptyBook against nothing or noSongbook.
        if (c.songs >= 0) {
            state.songbook = pageBookWith(c.songs);
            state.meta = pageMeta("a");
        }
        state.selected = c.selected;
        EXPECT_EQ(songbookContentOf(state), c.content) << c.name;
        EXPECT_EQ(songbookSidebarOf(state), c.sidebar) << c.name;
        EXPECT_EQ(songsAreaOf(state), c.songsArea) << c.name;
        // The editor region and the selected song must agree, or the page would open an editor
        // with no song to edit.
        EXPECT_EQ(selectedSongOf(state).has_value(), c.content == SongbookContent::editor) << c.name;
    }
    // Only loaded changes between the two checks, so it alone decides the second result.
    SongbookState working;
    working.loaded = true;
    EXPECT_TRUE(songbookShowsProgress(working));
    working.loaded = false;
    EXPECT_FALSE(songbookShowsProgress(working)) << "the placeholders show instead before the first listing";
}

TEST(SongbookPageTest, RowsAndSplitKeepTheirBounds)
{
    // A row is the taller of text and icon plus 22. At scale 1 the text takes 1.3 * 14 = 18.2, so
    // an icon of 20 wins and gives 42; at scale 1.5 the text takes 27.3 and wins again.
    EXPECT_DOUBLE_EQ(sidebarRowExtent(1), 1.3 * 14 + 22);
    EXPECT_DOUBLE_EQ(sidebarRowExtent(1, 20), 42) << "the book icon is taller than unscaled text";
    EXPECT_DOUBLE_EQ(sidebarRowExtent(1.5, 20), 1.3 * 21 + 22);
    EXPECT_DOUBLE_EQ(sidebarRowExtent(2), 1.3 * 28 + 22);

    struct Case {
        double height;
        double available;
        double clamped;
    };
    // With 600 available the pane stops at 388, which leaves 212 below it. With 100 available that
    // upper limit falls under the minimum of 52, and the minimum has to win.
    const Case cases[] = {
        {10, 600, 52},     // above the top
        {300, 600, 300},   // inside
        {500, 600, 388},   // leaves handle and songs
        {220, 100, 52},    // too short a page still keeps the minimum
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(clampBooksSplit(c.height, c.available), c.clamped) << c.height << " in " << c.available;
}

TEST(SongbookPageTest, ListsStartAtTheirOffsetMovedToShowTheSelection)
{
    // The fields are the top of the row to show, the height to keep in view and the height of the
    // whole content.
    const ScrollReveal reveal{400.0, 40, 2000};
    struct Case {
        const char* name;
        std::optional<double> remembered;
        std::optional<double> viewport;
        ScrollReveal reveal;
        double offset;
    };
    // A row below the view is moved just inside it: 400 + 40 - 200 = 240. Centring puts half of
    // the spare 160 above the row: 400 - 80 = 320. The largest offset is content minus viewport,
    // 2000 - 200 = 1800, and never less than 0. Without a viewport height none of this can be
    // worked out, so the remembered offset or 0 is used.
    const Case cases[] = {
        {"remembered, row in view", 300, 200, reveal, 300},
        {"remembered, row above", 600, 200, reveal, 400},
        {"remembered, row below", 0, 200, reveal, 240},
        {"nothing remembered: row centred", {}, 200, reveal, 320},
        {"nothing remembered, no row", {}, 200, ScrollReveal{{}, 40, 2000}, 0},
        {"beyond the content", 5000, 200, ScrollReveal{{}, 40, 2000}, 1800},
        {"content shorter than the viewport", 50, 200, ScrollReveal{0.0, 40, 120}, 0},
        {"unbounded viewport keeps the offset", 600, {}, reveal, 600},
        {"unbounded viewport, nothing remembered", {}, {}, reveal, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(initialScrollOffset(c.remembered, c.viewport, c.reveal), c.offset) << c.name;
}

TEST(SongbookPageTest, ListsRevealTheOpenBookAndTheSelectedSongOnlyWhenListed)
{
    SongbookState state;
    state.installed = {pageMeta("a"), pageMeta("b"), pageMeta("c")};
    // Three rows of 40 make 120 of content. The height to keep in view is larger than one row, 40
    // + 16.8 = 56.8.
    EXPECT_EQ(booksListReveal(state, 40, 1), (ScrollReveal{{}, 40 + 1.4 * 12, 120}));
    state.meta = pageMeta("c");
    // Book "c" is third in the list, so it starts at 2 * 40 = 80.
    EXPECT_EQ(booksListReveal(state, 40, 1).target, 80.0);
    state.meta = pageMeta("gone");
    EXPECT_EQ(booksListReveal(state, 40, 1).target, std::nullopt);

    state.songbook = pageBookWith(6);
    state.selected = 4;
    // The selection is a song index while the target is a place among the visible rows: song 4 is
    // the third row shown, hence 2 * 30 = 60.
    EXPECT_EQ(songsListReveal(state, {0, 2, 4, 5}, 30), (ScrollReveal{60.0, 30, 4 * 30 + 12}));
    EXPECT_EQ(songsListReveal(state, {0, 2, 5}, 30).target, std::nullopt) << "a filtered-out selection is not revealed";
    state.selected.reset();
    EXPECT_EQ(songsListReveal(state, {0, 2, 4, 5}, 30).target, std::nullopt);
}

TEST(SongbookPageTest, SavedTextNamesDropWhatFileSystemsRefuse)
{
    // Refused characters are removed, not replaced. Dropping the colon from "Non : " leaves its
    // two spaces side by side, and a title made only of such characters leaves the bare extension.
    EXPECT_EQ(songTextFileName(QStringLiteral("12. À toi la gloire")), QStringLiteral("12. À toi la gloire.txt"));
    EXPECT_EQ(songTextFileName(QStringLiteral("3. Oui/Non : \"vrai\" <ou> faux? *a|b\\c")),
              QStringLiteral("3. OuiNon  vrai ou faux abc.txt"));
    EXPECT_EQ(songTextFileName(QStringLiteral("\\/:*?\"<>|")), QStringLiteral(".txt"));
}

TEST(SongbookPageTest, TheBannerOffersOnlyANewerServerVersionOfABookThatCameFromTheServer)
{
    const auto meta = [](std::optional<int> serverVersion, bool modified) {
        SongbookMeta m;
        m.code = QStringLiteral("cmi");
        m.serverVersion = serverVersion;
        m.localModified = modified;
        return m;
    };
    const auto file = [](const char* code, qint64 version) {
        RemoteLibraryFile f;
        f.code = QString::fromLatin1(code);
        f.version = version;
        return f;
    };
    // The code appears twice on purpose: the first match, version 5, is taken even though a later
    // entry has version 7.
    const QList<RemoteLibraryFile> server{file("autre", 9), file("cmi", 5), file("cmi", 7)};
    EXPECT_EQ(serverFileOf(server, meta(3, false))->version, 5) << "the first file with the code";
    EXPECT_FALSE(serverFileOf(std::nullopt, meta(3, false))) << "while the list loads or after a failure";
    EXPECT_FALSE(serverFileOf(server, std::nullopt));

    // An update needs a served version strictly above the one the book came with, 5 over 3. The
    // flag in the result passes on whether the book was edited here; it does not hold the offer
    // back.
    const struct {
        const char* what;
        std::optional<SongbookMeta> open;
        std::optional<RemoteLibraryFile> served;
        std::optional<SongbookUpdate> update;
    } cases[] = {
        {"newer, not edited", meta(3, false), file("cmi", 5), SongbookUpdate{5, false}},
        {"newer, edited here", meta(3, true), file("cmi", 5), SongbookUpdate{5, true}},
        {"the same version", meta(5, false), file("cmi", 5), std::nullopt},
        {"an older one", meta(6, true), file("cmi", 5), std::nullopt},
        {"a book that never came from the server", meta(std::nullopt, false), file("cmi", 5), std::nullopt},
        {"no server file", meta(3, false), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(songbookUpdateOf(c.open, c.served), c.update) << c.what;
}
