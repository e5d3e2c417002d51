/*
 * Tests the functions that decide what an output draws from its screen, its look and the current
 * frame: the kind of main content, the set of layers, and which lines a song uses. Inputs are
 * built as plain values and only the results are compared, so no window or controller is involved.
 */
#include "core/models/projection/output_view_model.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

OutputScreen screenOf(ScreenRole role, OutputKind kind, ScreenBackdrop backdrop)
{
    OutputScreen screen;
    screen.role = role;
    screen.kind = kind;
    screen.backdrop = backdrop;
    return screen;
}

// The band starts with the same text as texteLibre, so a switch to texteFixe shows up as a changed
// band.
ProjectedContent song()
{
    ProjectedContent content;
    content.layer = ProjectionLayer::cantiques;
    content.fields = {{"texteFixe", "Ligne fixe"}, {"texteLibre", "Texte libre"}};
    ProjectedBand band;
    band.language = "fr";
    band.text = "Texte libre";
    content.bands = {band};
    return content;
}

} // namespace

TEST(OutputViewModel, MainContentChoice)
{
    ScreenFrame scored;
    scored.score = ProjectedScore{.id = QStringLiteral("p1")};
    ScreenFrame blackScored = scored;
    blackScored.black = true;
    const auto stage = screenOf(ScreenRole::stage, OutputKind::display, ScreenBackdrop::projection);
    const auto audience = screenOf(ScreenRole::audience, OutputKind::display, ScreenBackdrop::projection);
    // The inputs overlap to show the order of precedence: the remote feed beats the test pattern,
    // which beats the score, which beats the stage view. A black frame withdraws the score, and an
    // audience screen keeps its layers even when a score is present.
    EXPECT_EQ(outputMainContent(audience, scored, true, true), OutputMainContent::remoteFeed);
    EXPECT_EQ(outputMainContent(stage, scored, false, true), OutputMainContent::testPattern);
    EXPECT_EQ(outputMainContent(stage, scored, false, false), OutputMainContent::score);
    EXPECT_EQ(outputMainContent(stage, blackScored, false, false), OutputMainContent::stageView);
    EXPECT_EQ(outputMainContent(audience, scored, false, false), OutputMainContent::audienceLayers);
}

TEST(OutputViewModel, BackgroundLayerFollowsTheBackdrop)
{
    struct Case {
        OutputKind kind;
        ScreenBackdrop backdrop;
        bool fond;
    };
    // Transparent removes the background only on NDI; a display still draws it. A colour backdrop
    // takes its place.
    for (const Case& c : {Case{OutputKind::display, ScreenBackdrop::projection, true},
                          Case{OutputKind::ndi, ScreenBackdrop::projection, true},
                          Case{OutputKind::display, ScreenBackdrop::transparent, true},
                          Case{OutputKind::ndi, ScreenBackdrop::transparent, false},
                          Case{OutputKind::display, ScreenBackdrop::color, false}}) {
        const auto layers = shownLayers(LookScreen{}, screenOf(ScreenRole::audience, c.kind, c.backdrop));
        EXPECT_EQ(layers.contains(ProjectionLayer::fond), c.fond) << int(c.kind) << " " << int(c.backdrop);
        // Eight layers are shown by default, so seven proves that fond alone was removed.
        EXPECT_EQ(layers.size(), c.fond ? 8 : 7);
    }
}

TEST(OutputViewModel, FixedLinesSwitchOnlySongContents)
{
    ScreenFrame frame;
    frame.content = song();
    ProjectedContent verse;
    verse.layer = ProjectionLayer::bible;
    // The verse has a texteFixe too, so the layer, not the presence of the field, must decide.
    verse.fields = {{"texteFixe", "ne doit pas servir"}};
    frame.contents = {{ProjectionLayer::cantiques, song()}, {ProjectionLayer::bible, verse}};

    const ScreenFrame untouched = withFixedLines(frame, LookScreen{});
    EXPECT_EQ(untouched.content->bands[0].text, "Texte libre");

    LayerChoice choice;
    choice.fixedLines = true;
    // The song is held both in content and in contents, and both copies have to change. The
    // switched one is also marked with lignes set to fixes.
    const ScreenFrame fixed = withFixedLines(frame, LookScreen{}.withLayer(ProjectionLayer::cantiques, choice));
    EXPECT_EQ(fixed.content->bands[0].text, "Ligne fixe");
    EXPECT_EQ(fixed.contents.at(ProjectionLayer::cantiques).bands[0].text, "Ligne fixe");
    EXPECT_EQ(fixed.contents.at(ProjectionLayer::cantiques).fields.value("lignes"), "fixes");
    EXPECT_TRUE(fixed.contents.at(ProjectionLayer::bible).fields.value("lignes").isEmpty());
}
