#include "core/controllers/agendas/agenda_actions.h"

#include "core/app/translations.h"
#include "core/controllers/agendas/agenda_controller.h"

namespace sorel {

QList<AgendaMenuTarget> addToAgendaTargets(const AgendaState& state, const std::function<bool(const Agenda&)>& filter)
{
    QList<AgendaMenuTarget> targets;
    for (const Agenda& agenda : state.agendas) {
        if (targets.size() == agendaMenuTargets)
            break;
        if (!filter || filter(agenda))
            targets << AgendaMenuTarget{agenda.id, agenda.title, agenda.kind, agenda.isDefault};
    }
    return targets;
}

QString addToAgendaLabel(const AgendaMenuTarget& target)
{
    const TrArgs values{{QStringLiteral("titre"), target.title}, {QStringLiteral("type"), tr(agendaKindLabel(target.kind))}};
    return target.isDefault ? tr(QStringLiteral("Ajouter à « {titre} » ({type}, par défaut)"), values)
                            : tr(QStringLiteral("Ajouter à « {titre} » ({type})"), values);
}

QString createChosenAgenda(AgendaController& agendas, const QString& title, const QString& kind, bool isDefault)
{
    const AgendaKind k = parseAgendaKind(kind);
    const Agenda created = agendas.create(title.trimmed(), k, isCardKind(k) && isDefault);
    agendas.select(created.id);
    return created.id;
}

bool offeredForVerses(const Agenda& agenda)
{
    return !(agenda.kind == AgendaKind::versets && agenda.isDefault);
}

bool offeredForQuotations(const Agenda& agenda)
{
    return !(agenda.kind == AgendaKind::citations && agenda.isDefault);
}

namespace {
bool takesSongs(AgendaKind kind)
{
    return kind == AgendaKind::chorale || kind == AgendaKind::ensemble || kind == AgendaKind::autre;
}
} // namespace

bool offeredForSongs(const Agenda& agenda)
{
    return takesSongs(agenda.kind);
}

QStringList songAgendaKinds()
{
    QStringList names;
    for (const AgendaKind kind : {AgendaKind::chorale, AgendaKind::ensemble, AgendaKind::autre})
        names << agendaKindName(kind);
    return names;
}

QString createAgendaForSong(AgendaController& agendas, const QString& title, const QString& kind)
{
    const AgendaKind chosen = parseAgendaKind(kind);
    return createChosenAgenda(agendas, title, agendaKindName(takesSongs(chosen) ? chosen : AgendaKind::chorale), false);
}

bool offeredForScores(const Agenda& agenda)
{
    return agenda.kind == AgendaKind::chorale;
}

} // namespace sorel
