// The rules of the screens dialog's controls, without a window: destinations, the custom NDI size and its
// bounds, corner handles dragged over the preview box, the splitting counts and the destination labels.
#include "core/controllers/screens/screen_editing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sorel;

namespace {

// Starting point from which the tests derive display and NDI outputs. Every output made here has
// the same id, so a test that puts several in one setup must give each its own. The size is left
// at the default of OutputScreen.
OutputScreen reservedScreen(const QString& name)
{
    OutputScreen screen;
    screen.id = QStringLiteral("a1b2c3d4");
    screen.name = name;
    screen.kind = OutputKind::none;
    return screen;
}

// The fields are filled by position, so the arguments must stay in the order of OutputDisplay: id,
// rectangle, primary flag, then the number shown in labels.
OutputDisplay display(const QString& id, QRectF rect, bool primary, int number)
{
    return OutputDisplay{id, rect, primary, number};
}

} // namespace

TEST(ScreenEditing, NamesAreTrimmedAndABlankNameKeepsTheStoredOne)
{
    const OutputScreen screen = reservedScreen(QStringLiteral("Écran 1"));
    EXPECT_EQ(withTypedName(screen, QStringLiteral("  Salle  ")).name, QStringLiteral("Salle"));
    // Three spaces trim to nothing, and an empty result means "keep what is stored" and not "erase
    // the name".
    EXPECT_EQ(withTypedName(screen, QStringLiteral("   ")).name, QStringLiteral("Écran 1"));
    EXPECT_EQ(withTypedNdiName(screen, QStringLiteral(" Flux ")).ndiName, QStringLiteral("Flux"));
    // The first output has no stream name set, so a named copy is needed to show that a blank
    // entry keeps one.
    OutputScreen named = screen;
    named.ndiName = QStringLiteral("Flux");
    EXPECT_EQ(withTypedNdiName(named, QString()).ndiName, QStringLiteral("Flux"));
}

TEST(ScreenEditing, ANamedFormatMakesAnNdiStreamNamedAfterTheOutput)
{
    // Found by its label, so the test does not depend on the order of the formats. The assertion
    // below stops the test before a null pointer could be followed.
    const NdiFormat* format = nullptr;
    for (const NdiFormat& f : ndiFormats())
        if (QLatin1String(f.label) == QLatin1String("1080p59.94"))
            format = &f;
    ASSERT_TRUE(format);
    const OutputScreen ndi = asNdiStream(reservedScreen(QStringLiteral("Écran 2")), format->width, format->height,
                                         format->rateN, format->rateD);
    EXPECT_EQ(ndi.kind, OutputKind::ndi);
    EXPECT_EQ(ndi.ndiName, QStringLiteral("SOREL (Écran 2)"));
    EXPECT_EQ(ndi.width, 1920);
    EXPECT_EQ(ndi.height, 1080);
    // The rate is kept as an exact fraction: 60000 / 1001 is about 59.94, which formatLabel()
    // turns back into the label.
    EXPECT_EQ(ndi.rateN, 60000);
    EXPECT_EQ(ndi.rateD, 1001);
    EXPECT_EQ(ndi.formatLabel(), QStringLiteral("1080p59.94"));
    // A stream that already has a name keeps it.
    EXPECT_EQ(asNdiStream(ndi, 1280, 720, 30, 1).ndiName, QStringLiteral("SOREL (Écran 2)"));
}

TEST(ScreenEditing, DisplayDestinationsSizeToTheMonitorButAutomaticKeepsTheSize)
{
    OutputScreen screen = reservedScreen(QStringLiteral("Écran 1"));
    // A size other than the default 1920 × 1080, so that keeping it can be told from resetting it.
    screen.width = 1280;
    screen.height = 720;
    const OutputScreen automatic = asAutomaticDisplay(screen);
    EXPECT_EQ(automatic.kind, OutputKind::display);
    EXPECT_EQ(automatic.displayId, QStringLiteral("auto"));
    EXPECT_EQ(automatic.width, 1280);
    EXPECT_EQ(automatic.height, 720);
    // A monitor's rectangle can have a fractional size. It is rounded, not cut: 1365.6 gives 1366
    // and 767.5 gives 768.
    const OutputScreen onMonitor = asDisplay(screen, display(QStringLiteral("HDMI-2"), {1920, 0, 1365.6, 767.5}, false, 2));
    EXPECT_EQ(onMonitor.displayId, QStringLiteral("HDMI-2"));
    EXPECT_EQ(onMonitor.width, 1366);
    EXPECT_EQ(onMonitor.height, 768);
    const OutputScreen reserved = asReserved(onMonitor);
    EXPECT_EQ(reserved.kind, OutputKind::none);
    // Only the kind changes; the output still remembers the monitor it was last sent to.
    EXPECT_EQ(reserved.displayId, QStringLiteral("HDMI-2"));
}

TEST(ScreenEditing, CustomSizeIsClampedOrDroppedWhole)
{
    OutputScreen screen = reservedScreen(QStringLiteral("Écran 1"));
    // 60000 / 1001 is 59.94, which the text field shows as "60" because it takes whole numbers
    // only; "29.97" is refused further down.
    screen.rateN = 60000;
    screen.rateD = 1001;
    const CustomSizeTexts opening = customSizeTexts(screen);
    EXPECT_EQ(opening.width, QStringLiteral("1920"));
    EXPECT_EQ(opening.height, QStringLiteral("1080"));
    EXPECT_EQ(opening.fps, QStringLiteral("60"));

    struct Case {
        CustomSizeTexts typed;
        std::optional<std::array<std::int64_t, 3>> stored;  // width, height, rateN (rateD is then 1)
    };
    // Width is held to 64–7680, height to 64–4320 and rate to 1–120, each on its own: "10000",
    // "20", "0" become 7680, 64, 1. "-3" is a valid integer, so it is raised to 64. One field that
    // is empty or not a whole number refuses the entire entry, even when the other two are good.
    const Case cases[] = {
        {{"10000", "20", "0"}, std::array<std::int64_t, 3>{7680, 64, 1}},
        {{"1280", "720", "25"}, std::array<std::int64_t, 3>{1280, 720, 25}},
        {{" 640 ", "5000", "500"}, std::array<std::int64_t, 3>{640, 4320, 120}},
        {{"-3", "64", "30"}, std::array<std::int64_t, 3>{64, 64, 30}},
        {{"", "720", "25"}, std::nullopt},
        {{"1280", "7x0", "25"}, std::nullopt},
        {{"1280", "720", "29.97"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto result = withCustomSize(screen, c.typed);
        // Must be an assertion that stops the test: the lines below read both optionals on the
        // strength of it.
        ASSERT_EQ(result.has_value(), c.stored.has_value()) << c.typed.width.toStdString();
        if (!result)
            continue;
        EXPECT_EQ(result->kind, OutputKind::ndi);
        EXPECT_EQ(result->width, (*c.stored)[0]);
        EXPECT_EQ(result->height, (*c.stored)[1]);
        EXPECT_EQ(result->rateN, (*c.stored)[2]);
        // The screen came in with a denominator of 1001. Left in place, a typed 25 would mean 25 /
        // 1001 frames a second.
        EXPECT_EQ(result->rateD, 1);
        EXPECT_EQ(result->ndiName, QStringLiteral("SOREL (Écran 1)"));
    }
}

TEST(ScreenEditing, DraggingAHandleMovesOnlyItsPointByTheFractionOfTheBox)
{
    struct Case {
        int corner;
        QPointF delta;
        QSizeF box;
        PinPoint expected;
    };
    // The drag is divided by the box and added to the point. Corner 0 starts at (0, 0): 50 / 250
    // gives x = 0.2. Corner 2 starts at (1, 1): -25 / 250 and -14 / 140 are both -0.1, giving
    // (0.9, 0.9).
    const Case cases[] = {
        {0, {50, 0}, {250, 140}, {0.2, 0}},
        {2, {-25, -14}, {250, 140}, {0.9, 0.9}},
        // The same drag on a box twice as wide moves half as far.
        {0, {50, 0}, {500, 280}, {0.1, 0}},
        // Far outside the box the point stops at -0.5 or 1.5.
        {1, {5000, -5000}, {250, 140}, {1.5, -0.5}},
        {3, {-5000, 5000}, {250, 140}, {-0.5, 1.5}},
    };
    const CornerPin identity;
    for (const Case& c : cases) {
        const CornerPin moved = draggedPin(identity, c.corner, c.delta, c.box);
        // All four points are compared, so a drag that also shifted a neighbour would fail here.
        for (int i = 0; i < 4; ++i) {
            const PinPoint want = i == c.corner ? c.expected : identity.corners[std::size_t(i)];
            EXPECT_NEAR(moved.corners[std::size_t(i)].x, want.x, 1e-9) << c.corner << " point " << i;
            EXPECT_NEAR(moved.corners[std::size_t(i)].y, want.y, 1e-9) << c.corner << " point " << i;
        }
    }
    // Successive updates add up; an empty box changes nothing.
    const CornerPin twice = draggedPin(draggedPin(identity, 0, {25, 0}, {250, 140}), 0, {25, 0}, {250, 140});
    // The second call starts from the result of the first: 25 / 250 is 0.1, twice makes 0.2.
    EXPECT_NEAR(twice.corners[0].x, 0.2, 1e-9);
    // A box with no size has no fraction to give; dividing by it must not reach the stored points.
    EXPECT_EQ(draggedPin(identity, 0, {25, 0}, {0, 0}), identity);
}

TEST(ScreenEditing, ColourSlidersShowTheStoredPercentUnclamped)
{
    // The range depends on which slider is asked for: number 0 goes down to -1, number 2 goes up
    // to 2.
    EXPECT_EQ(colorSliderRange(0).minimum, -1);
    EXPECT_EQ(colorSliderRange(2).maximum, 2);
    // -0.254 is -25.4 percent, shown as -25. The label of 3.0 reads 300 %, although that is past
    // the maximum of 2 seen above: a stored value is shown as it is.
    EXPECT_EQ(percentLabel(-0.254), QStringLiteral("-25 %"));
    EXPECT_EQ(percentLabel(3.0), QStringLiteral("300 %"));
}

TEST(ScreenEditing, CountFieldsSubmitOnlyANewIntegerAndTheSettingsClampIt)
{
    // An empty result means there is nothing to submit. That covers a value equal to the current
    // one as well as blank or non-numeric text. 99 passes here because limits are applied later,
    // by the function that changes the settings.
    EXPECT_EQ(submittedCount(QStringLiteral(" 99 "), 1), 99);
    EXPECT_EQ(submittedCount(QStringLiteral("1"), 1), std::nullopt);
    EXPECT_EQ(submittedCount(QString(), 1), std::nullopt);
    EXPECT_EQ(submittedCount(QStringLiteral("deux"), 1), std::nullopt);

    ProjectionSettings settings;
    // Given a value so that its reset can be seen: choosing a number of verses sets the character
    // limit back to 0.
    settings.maxChars = 300;
    const ProjectionSettings many = withMaxVerses(settings, 99);
    // The verse count is held to 1–50, so 99 becomes 50, and 0 becomes 1 just below.
    EXPECT_EQ(many.maxVerses, 50);
    EXPECT_EQ(many.maxChars, 0);
    EXPECT_EQ(withMaxVerses(settings, 0).maxVerses, 1);

    struct Case {
        std::int64_t before;
        bool split;
        std::int64_t after;
    };
    // Zero stands for "no splitting". Switching on keeps a count that is already positive (3 stays
    // 3) and raises 0 or -2 to 1; switching off stores 0, so the earlier count is not remembered.
    const Case splits[] = {{0, true, 1}, {3, true, 3}, {3, false, 0}, {-2, true, 1}};
    for (const Case& c : splits) {
        // Songs and sermons follow the same rule but have separate fields, so both start from the
        // same count and are checked one by one.
        ProjectionSettings s;
        s.songSentences = c.before;
        s.sermonSentences = c.before;
        EXPECT_EQ(withSongSplit(s, c.split).songSentences, c.after) << c.before;
        EXPECT_EQ(withSermonSplit(s, c.split).sermonSentences, c.after) << c.before;
    }
    // Sentence counts stop at 20 at the top and 1 at the bottom: 40 gives 20, and 0 gives 1.
    EXPECT_EQ(withSongSentences(settings, 40).songSentences, 20);
    EXPECT_EQ(withSermonSentences(settings, 0).sermonSentences, 1);
}

TEST(ScreenEditing, DestinationLabelsNameTheResolvedDisplay)
{
    const std::vector<OutputDisplay> displays{
        display(QStringLiteral("DP-1"), {0, 0, 2560, 1440}, true, 1),
        display(QStringLiteral("HDMI-2"), {2560, 0, 1920, 1080}, false, 2),
    };
    OutputScreen screen = reservedScreen(QStringLiteral("Écran 1"));
    const QString fr = QStringLiteral("fr");
    EXPECT_EQ(outputLabel(screen, displays, fr), QStringLiteral("Non configuré"));

    const OutputScreen automatic = asAutomaticDisplay(screen);
    // Automatic resolves to the display that is not primary. The "2" in the label is that
    // display's number and does not come from the output, which is itself named "Écran 1".
    EXPECT_EQ(outputLabel(automatic, displays, fr), QStringLiteral("Auto · Écran 2 – 1920 × 1080"));
    // With only the primary connected, automatic does not fall back to it; the label says that no
    // secondary screen is there.
    EXPECT_EQ(outputLabel(automatic, {displays[0]}, fr), QStringLiteral("Automatique : aucun écran secondaire"));

    const OutputScreen onPrimary = asDisplay(screen, displays[0]);
    EXPECT_EQ(outputLabel(onPrimary, displays, fr), QStringLiteral("Écran 1 – 2560 × 1440 (principal)"));
    // The output still holds the id "DP-1", which is not in the list passed here, so it is
    // reported as unplugged.
    EXPECT_EQ(outputLabel(onPrimary, {displays[1]}, fr), QStringLiteral("Écran débranché"));

    const OutputScreen ndi = asNdiStream(screen, 1920, 1080, 30, 1);
    EXPECT_EQ(outputLabel(ndi, displays, fr), QStringLiteral("NDI « SOREL (Écran 1) » · 1080p30"));
    // Same stream, with the quotation marks following the language.
    EXPECT_EQ(outputLabel(ndi, displays, QStringLiteral("en")), QStringLiteral("NDI “SOREL (Écran 1)” · 1080p30"));
}

TEST(ScreenEditing, MonitorsAreDrawnInTheirArrangementNamingTheOutputsOnThemByRole)
{
    // A wide primary on the left, a smaller monitor to its right and lower, as a desk often has them.
    const std::vector<OutputDisplay> displays{
        display(QStringLiteral("DP-1"), {0, 0, 2560, 1440}, true, 1),
        display(QStringLiteral("HDMI-2"), {2560, 360, 1920, 1080}, false, 2),
    };
    ScreenSetup setup;
    OutputScreen audience = asAutomaticDisplay(reservedScreen(QStringLiteral("Salle")));
    // The helper gives every output the same id, so each one gets its own before they share a
    // setup.
    audience.id = QStringLiteral("salle");
    OutputScreen stage = asDisplay(reservedScreen(QStringLiteral("Retour")), displays[1]);
    stage.id = QStringLiteral("retour");
    stage.role = ScreenRole::stage;
    OutputScreen stream = asNdiStream(reservedScreen(QStringLiteral("Flux")), 1920, 1080, 30, 1);
    stream.id = QStringLiteral("flux");
    OutputScreen reserved = reservedScreen(QStringLiteral("Réserve"));
    reserved.id = QStringLiteral("reserve");
    // The stage output is listed before the audience one on purpose: the tile must order them by
    // role, not by their place in the setup.
    setup.screens = {stage, audience, stream, reserved};

    const std::vector<MonitorTile> tiles = monitorTiles(setup, displays, {448, 200}, QStringLiteral("fr"));
    // Both tiles are indexed below, so the test has to stop here if one is absent.
    ASSERT_EQ(tiles.size(), 2u);
    // 4,480 × 1,440 pixels into 448 × 200: a tenth, centred from top to bottom, 2 pixels apart at each edge.
    EXPECT_EQ(tiles[0].box, QRectF(2, 28 + 2, 256 - 4, 144 - 4));
    // The monitor's offset is scaled too: 2560 becomes 256 across and 360 becomes 36 down, added
    // to the 28 of centring.
    EXPECT_EQ(tiles[1].box, QRectF(256 + 2, 28 + 36 + 2, 192 - 4, 108 - 4));
    EXPECT_TRUE(tiles[0].primary);
    EXPECT_EQ(tiles[0].label, QStringLiteral("Écran 1 – 2560 × 1440 (principal)"));
    EXPECT_TRUE(tiles[0].outputs.isEmpty()) << "nothing is shown on the primary monitor";
    // The automatic audience output and the stage output share the second monitor, the audience first; the
    // stream and the reserved output are on no monitor.
    EXPECT_EQ(tiles[1].outputs, (QStringList{QStringLiteral("Public : Salle"), QStringLiteral("Scène : Retour")}));
    EXPECT_EQ(monitorTiles(setup, displays, {448, 200}, QStringLiteral("en"))[1].outputs,
              (QStringList{QStringLiteral("Audience: Salle"), QStringLiteral("Stage: Retour")}));

    // No monitors, or a box with no size, gives an empty list, so no scale is worked out from
    // zero.
    EXPECT_TRUE(monitorTiles(setup, {}, {448, 200}, QStringLiteral("fr")).empty());
    EXPECT_TRUE(monitorTiles(setup, displays, {0, 0}, QStringLiteral("fr")).empty());
}

TEST(ScreenEditing, SampleFramesHoldOneLayerAndTheWelcomeCountdownForAnnouncements)
{
    // A fixed time makes the countdown predictable: 300 seconds after 09:55:00 is 10:00:00, the
    // hour named in the sample message.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-01-04T09:55:00Z"), Qt::ISODate);
    const ScreenFrame bible = sampleFrame(ProjectionLayer::bible, now, QStringLiteral("fr"));
    ASSERT_EQ(bible.contents.size(), 1u);
    EXPECT_EQ(bible.contents.at(ProjectionLayer::bible).key, QStringLiteral("ex-bible"));
    EXPECT_EQ(bible.contents.at(ProjectionLayer::bible).fields.value(QStringLiteral("reference")),
              QStringLiteral("Jean 3:16"));
    // A content layer comes with the background but without the message and countdown, which
    // belong to the announcements sample.
    EXPECT_TRUE(bible.background);
    EXPECT_FALSE(bible.message);
    EXPECT_FALSE(bible.countdownTarget);

    const ScreenFrame agenda = sampleFrame(ProjectionLayer::agenda, now, QStringLiteral("fr"));
    EXPECT_TRUE(agenda.contents.at(ProjectionLayer::agenda).bands.at(0).styled);

    const ScreenFrame announcements = sampleFrame(ProjectionLayer::annonces, now, QStringLiteral("fr"));
    // Announcements travel as a message and a countdown target, not as an entry in contents.
    EXPECT_TRUE(announcements.contents.empty());
    EXPECT_EQ(announcements.message, QStringLiteral("Bienvenue ! Le culte commence à 10 h."));
    EXPECT_EQ(announcements.countdownTarget, now.addSecs(300));
    // The audio layer has nothing to draw, so its sample frame has no contents.
    EXPECT_TRUE(sampleFrame(ProjectionLayer::audio, now, QStringLiteral("fr")).contents.empty());
}
