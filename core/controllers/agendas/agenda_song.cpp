/*
 * Opens the songbook of a song origin, confirms that the right song got selected, and presents its
 * first slide. The order matters: the book's record gives the category, the category gives the
 * controller, and the controller's state after opening gives the song. Each step that comes up
 * short answers false, leaving the caller to show something else.
 */
#include "core/controllers/agendas/agenda_song.h"

#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/songbooks/song_slides.h"
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/error.h"
#include "core/services/songbooks/songbook_store.h"

#include <QDebug>

namespace sorel {

QCoro::Task<bool> presentAgendaSong(AgendaSongSources sources, SongOrigin origin)
{
    std::optional<SongbookMeta> meta;
    try {
        meta = co_await sources.store->meta(origin.songbook);
    } catch (const SorelError& error) {
        // A record that cannot be read is logged, then treated like a songbook that is not
        // installed.
        qWarning().noquote() << "Recueil du chant de l'agenda illisible :" << error.message();
    }
    if (!meta)
        co_return false;
    // Held for the whole call: the page that asked may be gone before the book is open.
    const std::shared_ptr<SongbookController> songbooks = sources.controllerOf(meta->category);
    if (!songbooks)
        co_return false;
    if (sources.showCategory)
        sources.showCategory(meta->category);
    co_await songbooks->openSongNumber(origin.songbook, origin.number);

    const SongbookState state = songbooks->state();
    // Opening reports no result here, so the state is examined: the controller serves a whole
    // category and may still hold another book.
    if (!state.songbook || !state.selected || !state.meta || state.meta->code != origin.songbook)
        co_return false;
    const int selected = *state.selected;
    // `selected` is an index into the book, not a song number, and must be in range before both
    // lookups below.
    if (selected < 0 || selected >= state.songbook->songCount())
        co_return false;
    // A number the book does not hold leaves the earlier selection: that other song is not the item's.
    const std::int64_t number = state.songbook->numbers().at(size_t(selected));
    if (number != origin.number)
        co_return false;
    const Song& song = state.songbook->song(selected);
    const ProjectionSettings settings = sources.projection->state().settings;
    const std::vector<SongSlide> slides = songSlidesOf(song, settings);
    if (slides.empty())
        co_return false;
    const std::optional<ProjectedContent> first = songSlide(song, number, origin.songbook, slides, 0, settings.songLines);
    if (!first)
        co_return false;
    sources.projection->present(*first);
    co_return true;
}

} // namespace sorel
