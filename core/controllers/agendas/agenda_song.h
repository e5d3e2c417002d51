// The song of an agenda item, presented from its songbook: the songbook controller of the book's category opens
// the book and selects the song (so the songbook page shows it), then the song's first slide is presented.
#pragma once

#include "core/models/agendas/agenda.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace sorel {

class ProjectionController;
class SongbookController;
class SongbookStore;

struct AgendaSongSources {
    std::shared_ptr<SongbookStore> store;
    // The songbook controller of a library category (the profile keeps one per category).
    std::function<std::shared_ptr<SongbookController>(const QString& category)> controllerOf;
    std::shared_ptr<ProjectionController> projection;
    // Leads to the songbook page of the category once it is known; may be empty.
    std::function<void(const QString& category)> showCategory;
};

// True when the first slide of the song was presented; false when the songbook is not installed (or its record
// cannot be read), the book holds no song with that number, or the song has no slide.
QCoro::Task<bool> presentAgendaSong(AgendaSongSources sources, SongOrigin origin);

} // namespace sorel
