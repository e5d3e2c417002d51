// The entries that add an origin to an agenda from the context menus of the Bible, reader, songbook and score
// pages: the first eight agendas the caller's filter lets through, in the order of the agenda list, then one
// entry that creates a new agenda first.
#pragma once

#include "core/models/agendas/agenda_settings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace sorel {

struct AgendaMenuTarget {
    QString id;
    QString title;
    AgendaKind kind = AgendaKind::autre;
    bool isDefault = false;
    bool operator==(const AgendaMenuTarget&) const = default;
};

inline constexpr int agendaMenuTargets = 8;

QList<AgendaMenuTarget> addToAgendaTargets(const AgendaState& state, const std::function<bool(const Agenda&)>& filter);

// The French label of a target's entry, with its values filled in the interface language.
QString addToAgendaLabel(const AgendaMenuTarget& target);

class AgendaController;

// The new-agenda dialog confirmed: the agenda is created (a default one only for the card kinds), first in the
// list and selected. Returns its id.
QString createChosenAgenda(AgendaController& agendas, const QString& title, const QString& kind, bool isDefault);

// Which agendas each caller offers: every agenda but the default one of the caller's own kind (offered apart),
// or the kinds that hold songs, or the choir agendas for scores.
bool offeredForVerses(const Agenda& agenda);
bool offeredForQuotations(const Agenda& agenda);
bool offeredForSongs(const Agenda& agenda);
// The kinds an agenda made for a song may have, by name ("chorale", "ensemble", "autre"): those that take songs.
QStringList songAgendaKinds();
// The new-agenda dialog confirmed for a song: a kind that takes songs (else a singers' agenda), never a default
// agenda, so that the default Bible or quotations agenda keeps its role. Returns its id.
QString createAgendaForSong(AgendaController& agendas, const QString& title, const QString& kind);
bool offeredForScores(const Agenda& agenda);

} // namespace sorel
