// Projecting one agenda item by its origin: a song as its own first song slide (built on the songbook side), a
// passage or a quotation as its own text on its layer, and every other item, or one whose origin could not be
// presented, as the item's agenda slide.
#pragma once

#include "core/models/agendas/agenda.h"
#include "core/models/projection/projected_content.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class AgendaController;
class ProjectionController;

// Presents the first slide of the song an origin names and answers whether it did (false: songbook not installed,
// song missing, no slide). The songbook side provides it; without one a song item shows its agenda slide.
using AgendaSongPresenter = std::function<QCoro::Task<bool>(SongOrigin)>;
// The content of a passage or quotation origin (agenda_origin_content.h); none when it cannot be read.
using AgendaOriginReader = std::function<QCoro::Task<std::optional<ProjectedContent>>(AgendaOrigin)>;

// The controllers are held for the whole call, which may outlive the page that started it. A presented song,
// passage or quotation takes this agenda's slide off the agenda layer and adds an entry to the item's history.
QCoro::Task<> projectAgendaItem(std::shared_ptr<ProjectionController> projection,
                                std::shared_ptr<AgendaController> agendas, QString agendaId, int index,
                                AgendaSongPresenter presentSong, AgendaOriginReader readOrigin = {});

} // namespace sorel
