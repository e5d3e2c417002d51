// The slides of an agenda on the "agenda" layer: the whole agenda as one list (position -1), its cards (kinds
// versets and citations) or its items (other kinds), the key naming each slide and the content shown for it.
#pragma once

#include "core/models/agendas/agenda.h"
#include "core/models/projection/projected_content.h"

#include <optional>

namespace sorel {

inline constexpr int agendaListPosition = -1;

int agendaSlides(const Agenda& agenda);
// "agenda:<id>", the scene of every slide of one agenda.
QString agendaScene(const QString& agendaId);
// "agenda:<id>:liste", "agenda:<id>:carte<c>" or "agenda:<id>:<i>"; any negative position gives the list.
QString agendaKey(const Agenda& agenda, int position);
// The position a key of this agenda names; none for another agenda's key or an unreadable one.
std::optional<int> agendaPositionOf(const Agenda& agenda, const QString& key);
// None when the agenda has no items.
std::optional<ProjectedContent> agendaContent(const Agenda& agenda, int position);

} // namespace sorel
