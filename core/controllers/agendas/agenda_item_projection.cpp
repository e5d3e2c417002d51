/*
 * Projects an agenda item by trying its origin first and falling back to its agenda slide. A text
 * origin is read into content and presented here, a song origin is handed to the presenter
 * callback, and success in either is noted on the agenda. Both callbacks are awaited, so the
 * agenda is looked up again by id after a failed attempt instead of being kept across the wait.
 */
#include "core/controllers/agendas/agenda_item_projection.h"

#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/agendas/agenda_projection.h"
#include "core/controllers/projection/projection_controller.h"

#include <algorithm>

namespace sorel {

namespace {

// The scene of the agenda layer's content, or its key when it has none; empty when the layer is empty.
QString agendaLayerShows(const ProjectionState& state)
{
    const std::optional<ProjectedContent> shown = state.contentOf(ProjectionLayer::agenda);
    return shown ? shown->scene.value_or(shown->key) : QString();
}

void presentAgendaSlide(ProjectionController& projection, const Agenda& agenda, int index)
{
    const int slides = agendaSlides(agenda);
    // Checked before the clamp, whose upper bound would otherwise be -1, below its lower one.
    if (slides == 0)
        return;
    if (const std::optional<ProjectedContent> content = agendaContent(agenda, std::clamp(index, 0, slides - 1)))
        projection.present(*content);
}

} // namespace

QCoro::Task<> projectAgendaItem(std::shared_ptr<ProjectionController> projection,
                                std::shared_ptr<AgendaController> agendas, QString agendaId, int index,
                                AgendaSongPresenter presentSong, AgendaOriginReader readOrigin)
{
    const Agenda* agenda = agendas->state().find(agendaId);
    if (!agenda || index < 0 || index >= agenda->items.size())
        co_return;
    // A copy: the agenda may change while the origin is read.
    const std::optional<AgendaOrigin> origin = agenda->items[index].origin;
    const bool text = origin && (std::holds_alternative<VerseOrigin>(*origin) || std::holds_alternative<CitationOrigin>(*origin));
    if (text && readOrigin) {
        // Taken before the wait: the agenda layer is cleared only if it showed this agenda when
        // the call began, so another agenda's slide stays.
        const QString shownBefore = agendaLayerShows(projection->state());
        const std::optional<ProjectedContent> content = co_await readOrigin(*origin);
        if (content) {
            if (shownBefore == agendaScene(agendaId))
                projection->clearLayer(ProjectionLayer::agenda);
            projection->present(*content);
            agendas->noteProjected(agendaId, index);
            co_return;
        }
        // The earlier pointer may no longer hold after the wait, and the item may have been
        // removed meanwhile.
        agenda = agendas->state().find(agendaId);
        if (!agenda || index >= agenda->items.size())
            co_return;
    }
    // `song` points into the local copy, so it stays valid while the presenter runs.
    if (const auto* song = origin ? std::get_if<SongOrigin>(&*origin) : nullptr; song && presentSong) {
        const QString shownBefore = agendaLayerShows(projection->state());
        const bool presented = co_await presentSong(*song);
        if (presented) {
            if (shownBefore == agendaScene(agendaId))
                projection->clearLayer(ProjectionLayer::agenda);
            agendas->noteProjected(agendaId, index);
            co_return;
        }
        // The agenda may have changed while the song was looked for.
        agenda = agendas->state().find(agendaId);
        if (!agenda)
            co_return;
    }
    // The index may be past the end by now: with 3 slides left, index 5 presents slide 2, and an
    // emptied agenda presents nothing.
    presentAgendaSlide(*projection, *agenda, index);
}

} // namespace sorel
