/*
 * Makes agendas through a controller kept in memory and checks which of them are offered as
 * targets for an addition: the state is filtered by what is being added, put newest first and cut
 * to a fixed number. A target is then worded as a label.
 */
#include "core/controllers/agendas/agenda_actions.h"
#include "core/controllers/agendas/agenda_controller.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

QStringList titles(const QList<AgendaMenuTarget>& targets)
{
    QStringList out;
    for (const AgendaMenuTarget& t : targets)
        out << t.title;
    return out;
}

} // namespace

TEST(AgendaActions, TheFirstEightAgendasThatPassTheFilterNewestFirst)
{
    int tick = 0;
    // Each reading of the clock is a second later than the one before, so newest first has a
    // single answer.
    AgendaController agendas(nullptr, nullptr, [&] { return QDateTime(QDate(2026, 3, 1), QTime(10, 0)).addSecs(++tick); });
    for (int i = 1; i <= 10; ++i)
        agendas.create(u"Agenda %1"_s.arg(i), AgendaKind::autre, false);
    agendas.create(u"Choeur"_s, AgendaKind::chorale, false);
    agendas.create(u"Lectures"_s, AgendaKind::versets, true);

    // Lectures is the newest but does not pass this filter; Choeur and Agenda 10 down to 4 make
    // the eight.
    EXPECT_EQ(titles(addToAgendaTargets(agendas.state(), offeredForVerses)),
              (QStringList{u"Choeur"_s, u"Agenda 10"_s, u"Agenda 9"_s, u"Agenda 8"_s, u"Agenda 7"_s, u"Agenda 6"_s,
                           u"Agenda 5"_s, u"Agenda 4"_s}));
    EXPECT_EQ(titles(addToAgendaTargets(agendas.state(), offeredForScores)), (QStringList{u"Choeur"_s}));
    EXPECT_TRUE(addToAgendaTargets(agendas.state(), offeredForQuotations).size() == agendaMenuTargets);
    EXPECT_TRUE(addToAgendaTargets(AgendaState{}, offeredForSongs).isEmpty());
}

TEST(AgendaActions, LabelsNameTheAgendaItsKindAndWhetherItIsTheDefault)
{
    EXPECT_EQ(addToAgendaLabel({u"a"_s, u"Culte"_s, AgendaKind::chorale, false}), u"Ajouter à « Culte » (Chorale)"_s);
    EXPECT_EQ(addToAgendaLabel({u"b"_s, u"Versets"_s, AgendaKind::versets, true}),
              u"Ajouter à « Versets » (Versets bibliques, par défaut)"_s);
}
