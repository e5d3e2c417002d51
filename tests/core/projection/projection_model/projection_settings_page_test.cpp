// The projection settings page's rules as values: the rows' explanations, the reset that keeps the language slots
// and the display, the transition editor's targets, write-back and duration text, and the previews' samples.
#include "core/models/projection/projection_settings_page.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Builds an output whose kind is display and whose other fields keep their defaults. The texts go
// through fromUtf8 because the names carry accents.
OutputScreen display(const char* id, const char* name, ScreenRole role)
{
    OutputScreen s;
    s.id = QString::fromUtf8(id);
    s.name = QString::fromUtf8(name);
    s.role = role;
    s.kind = OutputKind::display;
    return s;
}

} // namespace

TEST(ProjectionSettingsPage, TheOutputsRowNamesTheActiveOutputsAndTheLook)
{
    ScreenSetup setup;
    EXPECT_EQ(activeOutputsText(setup), QStringLiteral("Aucun écran actif"));

    setup.screens = {display("e1", "Écran 1", ScreenRole::audience), display("s1", "Scène 1", ScreenRole::stage)};
    setup.stageEnabled = true;
    // Names are joined in the order of the screens list, and the look follows once at the end. The
    // setup sets no look, so the name is that of the default one.
    EXPECT_EQ(activeOutputsText(setup), QStringLiteral("Écran 1, Scène 1 · look « Standard »"));

    // An output hidden in the active look, or a disabled group, is not active.
    setup.stageEnabled = false;
    EXPECT_EQ(activeOutputsText(setup), QStringLiteral("Écran 1 · look « Standard »"));
    setup.audienceEnabled = false;
    EXPECT_EQ(activeOutputsText(setup), QStringLiteral("Aucun écran actif"));
}

TEST(ProjectionSettingsPage, TheBackgroundRowSaysWhatTheBackgroundIs)
{
    struct Row {
        ProjectionBackground background;
        json::Argb color;
        const char* image;
        const char* expected;
    };
    // The kind is looked at first, so the image key ciel has no effect in the colour and video
    // rows. For a colour the alpha byte decides: 0x00FFFFFF has alpha 00 and reads as transparent
    // although its other bytes are white. For an image the key decides between a named model, a
    // degrade: gradient and a file path.
    const Row rows[] = {
        {ProjectionBackground::color, 0xFF000000, "ciel", "Couleur unie"},
        {ProjectionBackground::color, 0x00FFFFFF, "ciel", "Transparent"},
        {ProjectionBackground::image, 0xFF000000, "aube", "Modèle « Aube »"},
        {ProjectionBackground::image, 0xFF000000, "degrade:112233,445566", "Dégradé du Catalogue"},
        {ProjectionBackground::image, 0xFF000000, "/home/eglise/fonds/vitrail.jpg", "Image importée"},
        {ProjectionBackground::video, 0xFF000000, "ciel", "Vidéo"},
    };
    for (const Row& row : rows) {
        ProjectionSettings s;
        s.background = row.background;
        s.bgColor = row.color;
        s.bgImage = QString::fromUtf8(row.image);
        EXPECT_EQ(backgroundText(s), QString::fromUtf8(row.expected)) << row.image;
    }
}

TEST(ProjectionSettingsPage, ResetKeepsTheLanguageSlotsAndTheDisplayOnly)
{
    // Each field set here gets a value other than its default, for example maxVerses 4 instead of
    // 1. A field left at its default would pass whether or not the reset touched it, so a new
    // setting needs a line here to be covered.
    ProjectionSettings s;
    s.languageSlots = {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("de")};
    s.display = QStringLiteral("HDMI-2");
    s.showAnnotations = true;
    s.durationSec = 2.0;
    s.maxVerses = 4;
    s.countdownCaption = QStringLiteral("Début dans");
    s = s.withTransition(ProjectionLayer::bible, ProjectionTransition{ProjectionAnimation::zoom, 900});

    const ProjectionSettings reset = resetProjectionSettings(s);
    EXPECT_EQ(reset.languageSlots, s.languageSlots);
    EXPECT_EQ(reset.display, s.display);
    ProjectionSettings expected;
    expected.languageSlots = s.languageSlots;
    expected.display = s.display;
    EXPECT_EQ(reset.toJson(), expected.toJson());
    EXPECT_TRUE(reset.transitions.empty());
}

TEST(ProjectionSettingsPage, ALayerWithoutItsOwnTransitionShowsTheDefaultUntilItGetsACopy)
{
    ProjectionSettings s;
    s.animation = ProjectionAnimation::slideUp;
    s.durationSec = 0.8;
    const ProjectionTransition byDefault = s.defaultTransition();

    EXPECT_FALSE(hasOwnTransition(s, ProjectionLayer::bible));
    EXPECT_EQ(editedTransition(s, ProjectionLayer::bible), byDefault);

    // Switching a layer to its own transition copies the current default, so the editor shows the
    // same values just after the switch as just before.
    const ProjectionSettings own = withOwnTransition(s, ProjectionLayer::bible, true);
    EXPECT_TRUE(hasOwnTransition(own, ProjectionLayer::bible));
    EXPECT_EQ(editedTransition(own, ProjectionLayer::bible), byDefault);

    // An edit of the layer leaves the default alone, and an edit of the default leaves the layer's own alone.
    ProjectionTransition zoom = byDefault;
    zoom.animation = ProjectionAnimation::zoom;
    // The target is optional: a layer writes that layer's own entry, and nullopt, used further
    // down, writes the default.
    const ProjectionSettings edited = withEditedTransition(own, ProjectionLayer::bible, zoom);
    EXPECT_EQ(edited.transitionOf(ProjectionLayer::bible).animation, ProjectionAnimation::zoom);
    EXPECT_EQ(edited.defaultTransition(), byDefault);
    ProjectionTransition quick = byDefault;
    quick.durationMs = 200;
    const ProjectionSettings newDefault = withEditedTransition(edited, std::nullopt, quick);
    EXPECT_EQ(newDefault.defaultTransition().durationMs, 200);
    EXPECT_EQ(newDefault.transitionOf(ProjectionLayer::bible), zoom);
    EXPECT_EQ(newDefault.transitionOf(ProjectionLayer::cantiques).durationMs, 200);

    // Switching back removes the entry and the zoom with it. The layer then shows the default as
    // it is now, 200 ms, and not the 800 ms one it was first copied from.
    const ProjectionSettings followsAgain = withOwnTransition(newDefault, ProjectionLayer::bible, false);
    EXPECT_FALSE(hasOwnTransition(followsAgain, ProjectionLayer::bible));
    EXPECT_EQ(editedTransition(followsAgain, ProjectionLayer::bible), quick);

    EXPECT_TRUE(isTransitionTarget(ProjectionLayer::agenda));
    EXPECT_FALSE(isTransitionTarget(ProjectionLayer::annonces));
    EXPECT_FALSE(isTransitionTarget(ProjectionLayer::fond));
}

TEST(ProjectionSettingsPage, TheDurationSliderStaysInItsRangeWhileTheTextShowsTheStoredValue)
{
    struct Row {
        std::int64_t stored;
        std::int64_t slider;
        const char* text;
    };
    // The slider position is held between 100 and 3000 ms, but the text is made from the stored
    // value: 40 puts the slider at 100 and still reads 0,04 s. The text has two decimals and a
    // decimal comma, so 1234 ms reads 1,23 s.
    const Row rows[] = {
        {500, 500, "0,50 s"},
        {1250, 1250, "1,25 s"},
        {40, 100, "0,04 s"},
        {5000, 3000, "5,00 s"},
        {1234, 1234, "1,23 s"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(transitionSliderMs(row.stored), row.slider) << row.stored;
        EXPECT_EQ(transitionSecondsText(row.stored), QString::fromUtf8(row.text)) << row.stored;
    }
}

TEST(ProjectionSettingsPage, TheTransitionPreviewPlaysTheEditedTransitionBetweenTwoVerses)
{
    ProjectionSettings s;
    const ProjectionTransition slide{ProjectionAnimation::slideLeft, 700, ProjectionCurve::linear, SceneChange::full};
    // When the default is being edited there is no layer to show, and the preview falls back on
    // citations. The edited transition is then set as that layer's own, which leaves the default
    // of the drawn settings untouched.
    EXPECT_EQ(transitionPreviewLayer(std::nullopt), ProjectionLayer::citations);
    const ProjectionSettings drawn = transitionPreviewSettings(s, std::nullopt, slide);
    EXPECT_EQ(drawn.transitionOf(ProjectionLayer::citations), slide);
    EXPECT_EQ(drawn.defaultTransition(), s.defaultTransition());

    const ScreenFrame off = transitionPreviewFrame(ProjectionLayer::bible, false);
    const ScreenFrame on = transitionPreviewFrame(ProjectionLayer::bible, true);
    ASSERT_EQ(off.layers().size(), 1u);
    ASSERT_EQ(on.layers().size(), 1u);
    const ProjectedContent a = off.layers().at(ProjectionLayer::bible);
    const ProjectedContent b = on.layers().at(ProjectionLayer::bible);
    EXPECT_EQ(a.key, QStringLiteral("apercu-transition-Psaume 23:1"));
    EXPECT_EQ(b.key, QStringLiteral("apercu-transition-Jean 3:16"));
    EXPECT_EQ(b.title, QStringLiteral("Jean 3:16"));
    ASSERT_EQ(b.bands.size(), 1);
    EXPECT_EQ(b.bands[0].language, QStringLiteral("fr"));
    EXPECT_TRUE(b.fields.isEmpty());
}

TEST(ProjectionSettingsPage, TheMainPreviewSampleKeepsTheFramesBackgroundAndBlackFlags)
{
    ScreenFrame frame;
    // Both flags are the opposite of a new frame's, which has a background and is not black, so a
    // sample that ignored the given frame would fail.
    frame.background = false;
    frame.black = true;
    const ScreenFrame sample = mainPreviewSampleFrame(frame);
    EXPECT_FALSE(sample.background);
    EXPECT_TRUE(sample.black);
    const auto layers = sample.layers();
    ASSERT_EQ(layers.size(), 1u);
    const ProjectedContent& content = layers.at(ProjectionLayer::citations);
    EXPECT_EQ(content.key, QStringLiteral("exemple"));
    EXPECT_EQ(content.title, QStringLiteral("Genèse 1:1"));
    EXPECT_EQ(content.bands.value(0).text, QStringLiteral("Au commencement, Dieu créa les cieux et la terre."));
}
