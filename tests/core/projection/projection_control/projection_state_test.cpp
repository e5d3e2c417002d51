/*
 * Checks the projection state as a plain value, without a controller or outputs. A state is built
 * by copyWith from a set of changes, and the tests read what it derives from its fields: the mask
 * of active layers, the live frame, the frame on screen during a freeze, pending content and the
 * agenda kind. copyWith hands back a new state, so the result has to be assigned. The last test
 * compares contents without a state.
 */
#include "core/models/projection/projection_state.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

using L = ProjectionLayer;

// Title and text are fixed, so two items of one layer differ by their key alone.
ProjectedContent layerItem(L layer, const char* key)
{
    ProjectedContent content;
    content.layer = layer;
    content.key = QString::fromUtf8(key);
    content.title = QStringLiteral("Titre");
    ProjectedBand band;
    band.language = QStringLiteral("fr");
    band.text = QStringLiteral("Texte");
    content.bands = {band};
    return content;
}

} // namespace

TEST(ProjectionState, CopyWithKeepsLeavesOutAndClearsOnlyWhatItIsGiven)
{
    ProjectionState state;
    state = state.copyWith(ProjectionState::Changes().error(QStringLiteral("Échec")).stageMessage(QStringLiteral("x")));
    // A field left out differs from a field given as empty: nullopt clears the error, while
    // stageMessage is not named and keeps "x".
    const ProjectionState next = state.copyWith(ProjectionState::Changes().live(true).error(std::nullopt));
    EXPECT_TRUE(next.live);
    EXPECT_FALSE(next.error);
    EXPECT_EQ(next.stageMessage, QStringLiteral("x"));
}

TEST(ProjectionState, LayersFramesAndPendingContent)
{
    ProjectionState state;
    EXPECT_EQ(state.activeLayers(), 1u); // only the background

    const ProjectedContent song = layerItem(L::cantiques, "a");
    state = state.copyWith(ProjectionState::Changes()
                               .contents(ProjectionState::Contents {{L::cantiques, song}})
                               .lastLayer(L::cantiques)
                               .textHidden(true)
                               .audio(Json {{"position", 1}}));
    // 1 for the background, 2 for the audio and 16 for cantiques: 19 in all.
    EXPECT_EQ(state.activeLayers(), 1u | 2u | (1u << 4));
    EXPECT_TRUE(state.layerActive(L::cantiques)); // hidden texts do not make a layer inactive
    EXPECT_FALSE(state.liveFrame().content);
    EXPECT_TRUE(state.liveFrame().contents.empty());
    EXPECT_FALSE(state.liveFrame().audio);

    // A frozen output keeps its frame but follows the newest audio clock.
    state = state.copyWith(ProjectionState::Changes().textHidden(false));
    // The texts had to be shown again first: a frame taken while they are hidden has no content,
    // and the check on screen() below would fail.
    state = state.copyWith(ProjectionState::Changes().frozen(true).frozenFrame(state.liveFrame()));
    state = state.copyWith(
        ProjectionState::Changes().contents(ProjectionState::Contents {}).audio(Json {{"position", 9}}));
    ASSERT_TRUE(state.screen().content);
    EXPECT_EQ(state.screen().audio, Json({{"position", 9}}));

    // Staged content that differs only in its placeholder fields is not pending.
    ProjectedContent staged = song;
    staged.fields[QStringLiteral("type")] = QStringLiteral("culte");
    state = state.copyWith(
        ProjectionState::Changes().contents(ProjectionState::Contents {{L::cantiques, song}}).staged(staged));
    EXPECT_FALSE(state.hasPending());
    // Layer, title and text equal those of the song; the key "b" alone makes this pending.
    state = state.copyWith(ProjectionState::Changes().staged(layerItem(L::cantiques, "b")));
    EXPECT_TRUE(state.hasPending());
}

TEST(ProjectionState, AgendaKindComesFromTheAgendaContentsTypeField)
{
    ProjectedContent agenda = layerItem(L::agenda, "g");
    ProjectionState state;
    EXPECT_FALSE(state.agendaKind());
    state = state.copyWith(ProjectionState::Changes().contents(ProjectionState::Contents {{L::agenda, agenda}}));
    EXPECT_FALSE(state.agendaKind());
    // The state holds its own copy of the agenda, so the type reaches it only through another
    // copyWith.
    agenda.fields[QStringLiteral("type")] = QStringLiteral("priere");
    state = state.copyWith(ProjectionState::Changes().contents(ProjectionState::Contents {{L::agenda, agenda}}));
    EXPECT_EQ(state.agendaKind(), QStringLiteral("priere"));
}

TEST(ProjectionState, ContentSameness)
{
    const ProjectedContent base = layerItem(L::bible, "k");
    ProjectedContent otherLanguage = base;
    otherLanguage.bands[0].language = QStringLiteral("en");
    otherLanguage.layer = L::citations;
    ProjectedContent oneMoreMark = base;
    oneMoreMark.bands[0].marks.push_back(ProjectedMark {0, 3, 0xFFFF00});
    ProjectedContent otherText = base;
    otherText.bands[0].text = QStringLiteral("Autre");

    EXPECT_TRUE(sameContent(std::nullopt, std::nullopt));
    EXPECT_FALSE(sameContent(base, std::nullopt));
    // Language and layer do not count in the comparison; an added mark or another text does.
    EXPECT_TRUE(sameContent(base, otherLanguage));
    EXPECT_FALSE(sameContent(base, oneMoreMark));
    EXPECT_FALSE(sameContent(base, otherText));
}
