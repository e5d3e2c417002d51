// The logical name suggestions of the text field: groups then names, the aliases of the first part, the agenda
// blocks of the editor's samples as extra names, and what the linked field stores.
#include "core/controllers/templates/editor_samples.h"
#include "core/models/agendas/agenda.h"
#include "core/models/templates/logical_names.h"
#include "core/models/templates/slide_template.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

QStringList namesOf(const std::vector<LogicalNameOption>& options)
{
    QStringList names;
    for (const LogicalNameOption& o : options)
        names << o.name;
    return names;
}

// The extra names the editor takes from an agenda of citations with these blocks.
LogicalFields blocksOf(const QStringList& blockNames)
{
    Agenda agenda;
    agenda.id = QStringLiteral("a1");
    agenda.kind = AgendaKind::citations;
    for (const QString& name : blockNames)
        agenda.blocks.append({name, QStringLiteral("texte")});
    AgendaState state;
    state.agendas = {agenda};
    EditorSamples samples;
    samples.sync(state);
    return samples.blockLabels();
}

TEST(LogicalNames, SuggestionsGoGroupByGroupWithTheAliasesOfTheFirstPart)
{
    const struct { const char* typed; QStringList names; } rows[] = {
        {"", {"bible.", "cantiques.", "sermons.", "agendas.", "annonces.", "texte", "titre", "langue1", "langue2",
                 "heure", "date"}},
        {"CANTIQUES.", {"cantiques.texte", "cantiques.titre", "cantiques.numero", "cantiques.recueil"}},
        {" cantique. ", {"cantiques.texte", "cantiques.titre", "cantiques.numero", "cantiques.recueil"}},
        {"cantique.t", {"cantiques.texte", "cantiques.titre"}},
        // Starting with the letter or holding it, in the fields' order.
        {"sermons.l", {"sermons.lieu", "sermons.salle", "sermons.ville", "sermons.langue"}},
        {"ouvrages.cod", {"sermons.code"}},
        {"annonce.me", {"annonces.message"}},
        {"agenda.", {"agendas.versets.", "agendas.citations.", "agendas.chorale.", "agendas.ensemble.",
                        "agendas.autre.", "agendas.tous."}},
        {"agendas.chorale.el", {"agendas.chorale.element"}},
        {"ti", {"titre"}},
        // Nothing before a point, an empty part or a brace matches no name.
        {".", {}}, {"..", {}}, {"agendas..x", {}}, {"{", {}}, {"{cantiques.", {}}, {"inconnu.", {}}};
    for (const auto& row : rows)
        EXPECT_EQ(namesOf(logicalNameOptions(QString::fromUtf8(row.typed), {})), row.names) << row.typed;

    const auto agendas = logicalNameOptions(QStringLiteral("agendas."), {});
    EXPECT_EQ(agendas.front(), (LogicalNameOption{"agendas.versets.", "Agendas › Versets bibliques", true}));
    EXPECT_EQ(agendas.back(), (LogicalNameOption{"agendas.tous.", "Agendas › tous les types", true}));
    EXPECT_EQ(logicalNameOptions(QStringLiteral("b"), {}).front(), (LogicalNameOption{"bible.", "Bible", true}));
    EXPECT_EQ(logicalNameOptions(QStringLiteral("cantique.ti"), {}).front(),
              (LogicalNameOption{"cantiques.titre", "Cantiques › titre", false}));
}

TEST(LogicalNames, AgendaBlocksAreExtraNamesUnderTheirKindAndUnderTous)
{
    const LogicalFields extra = blocksOf({QStringLiteral("Prière d'ouverture"), QStringLiteral("🙏🎵")});
    const auto options = logicalNameOptions(QStringLiteral("agendas.citations.pri"), extra);
    ASSERT_EQ(namesOf(options), QStringList{"agendas.citations.priere_d_ouverture"});
    EXPECT_EQ(options.front().label, "Agendas › citations › bloc « Prière d'ouverture »");
    EXPECT_EQ(namesOf(logicalNameOptions(QStringLiteral("agendas.tous.priere"), extra)),
              QStringList{"agendas.tous.priere_d_ouverture"});
    // A name of symbols alone is a block all the same, its label keeping them.
    const auto symbols = logicalNameOptions(QStringLiteral("agendas.citations.bloc"), extra);
    ASSERT_EQ(namesOf(symbols), QStringList{"agendas.citations.bloc"});
    EXPECT_EQ(symbols.front().label, "Agendas › citations › bloc « 🙏🎵 »");
    EXPECT_EQ(logicalNameLabel(QStringLiteral(" agendas.citations.priere_d_ouverture "), extra),
              "Agendas › citations › bloc « Prière d'ouverture »");

    // A group the prefixes do not name is labelled by itself; an extra with a standard key relabels it in place.
    const LogicalFields other = {{"{agendas.culte.priere}", "Prière"}, {"{titre}", "Titre du bloc"}};
    EXPECT_EQ(logicalNameOptions(QStringLiteral("agendas.cu"), other),
              (std::vector<LogicalNameOption>{{"agendas.culte.", "agendas.culte", true}}));
    EXPECT_EQ(logicalNameOptions(QStringLiteral("titr"), other),
              (std::vector<LogicalNameOption>{{"titre", "Titre du bloc", false}}));
    EXPECT_EQ(logicalFields(other).size(), logicalFields({}).size() + 1);
}

TEST(LogicalNames, WhatTheFieldStoresAndShows)
{
    EXPECT_EQ(linkedTextOf(QStringLiteral(" cantiques.titre ")), "{cantiques.titre}");
    EXPECT_EQ(linkedTextOf(QStringLiteral("  ")), "");
    EXPECT_EQ(bareLogicalName(QStringLiteral(" {cantiques.titre} ")), "cantiques.titre");
    EXPECT_EQ(logicalNameLabel(QStringLiteral("cantiques.titre"), {}), "Cantiques › titre");
    EXPECT_EQ(logicalNameLabel(QStringLiteral("cantiques.auteur"), {}), std::nullopt);
    EXPECT_TRUE(isLinkedText(QStringLiteral(" {cantiques.titre} ")));
    EXPECT_FALSE(isLinkedText(QStringLiteral("Bienvenue {titre}")));
    EXPECT_FALSE(isLinkedText(QStringLiteral("{Cantiques.titre}")));
}

} // namespace
