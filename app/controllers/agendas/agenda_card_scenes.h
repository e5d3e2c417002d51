// The pictures of an agenda's cards on the agenda page: each card's content drawn with the primary output's
// template of the agenda's kind, as a template scene for the view's template layer. A picture is made at its
// first ask and kept while the agenda, the template and the projection settings it was made for stay.
#pragma once

#include "core/models/agendas/agenda.h"
#include "core/models/templates/slide_template.h"

#include <QByteArray>
#include <QHash>
#include <QVariant>

#include <optional>

namespace sorel {
struct ProjectionSettings;
} // namespace sorel

namespace sorel::app {

class AgendaCardScenes {
public:
    // Drops the kept pictures when the agenda, the template (none without a template for the kind) or the
    // projection settings differ from those they were made for.
    void keepFor(const Agenda& agenda, std::optional<SlideTemplate> slideTemplate, const ProjectionSettings& settings);
    // The picture of card `card` drawn with that template; null without template.
    QVariant scene(const Agenda& agenda, int card, const ProjectionSettings& settings);

private:
    QHash<int, QVariant> scenes_;
    QByteArray madeFor_;
    std::optional<SlideTemplate> template_;
};

} // namespace sorel::app
