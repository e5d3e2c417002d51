// The return preview's window placement and gestures, its layer bar and its output toggles, as values.
#include "core/models/projection/layer_bar.h"
#include "core/models/projection/return_window_geometry.h"
#include "core/models/projection/screen_toggles.h"

#include <gtest/gtest.h>

#include <map>

using namespace sorel;

namespace {

using Geo = ReturnWindowGeometry;

void expectGeo(const Geo& actual, const Geo& expected, const char* what)
{
    EXPECT_DOUBLE_EQ(actual.left, expected.left) << what;
    EXPECT_DOUBLE_EQ(actual.top, expected.top) << what;
    EXPECT_DOUBLE_EQ(actual.width, expected.width) << what;
    EXPECT_DOUBLE_EQ(actual.height, expected.height) << what;
}

OutputScreen output(const char* id, ScreenRole role, OutputKind kind)
{
    OutputScreen s;
    s.id = QString::fromUtf8(id);
    s.name = QStringLiteral("Écran ") + s.id;
    s.role = role;
    s.kind = kind;
    return s;
}

// Sets the bit whose position is the layer's enum value, so the order of the list does not matter.
// Values have to stay below 32.
std::uint32_t maskOf(std::initializer_list<ProjectionLayer> layers)
{
    std::uint32_t mask = 0;
    for (ProjectionLayer l : layers)
        mask |= 1u << int(l);
    return mask;
}

} // namespace

TEST(ReturnWindowGeometry, RestingPlacesAndTheirBounds)
{
    struct Row {
        const char* what;
        bool pinned;
        // Read only for a floating window: with no value, or when pinned, the window goes to the
        // bottom-right corner.
        std::optional<QPointF> position;
        double width;
        double height;
        QSizeF area;
        Geo expected;
    };
    // The window stands 94 px taller than its height value, so in the first row the left is 1200 -
    // 360 - 16 = 824 and the top 800 - 200 - 94 - 16 = 490. The pinned row ignores (40, 30) and
    // gets 1000 - 750 - 16 = 234 and 700 - 520 - 94 - 16 = 70. In the 330 px panel 330 - 320 - 16
    // is below zero, so the left is 0. The last row also lifts a height of 100 to the least of
    // 150.
    const Row rows[] = {
        {"first show: bottom-right, 16 px margins", false, std::nullopt, 360, 200, {1200, 800}, {824, 490, 360, 200}},
        {"stored floating place", false, QPointF(40, 30), 360, 200, {1200, 800}, {40, 30, 360, 200}},
        // 700 - 16 - 94 - 60 = 530, capped at 520; 0.75 x 1000 = 750.
        {"pinned in 1000 x 700", true, QPointF(40, 30), 2000, 2000, {1000, 700}, {234, 70, 750, 520}},
        {"a narrow panel still gets 320 px", false, std::nullopt, 360, 200, {330, 800}, {0, 490, 320, 200}},
        {"320 px or narrower: at left 0", false, std::nullopt, 360, 200, {300, 800}, {0, 490, 320, 200}},
        // 950 - 16 = 934, capped at 900.
        {"floating width capped at 900", false, QPointF(0, 0), 2000, 100, {950, 800}, {0, 0, 900, 150}},
    };
    for (const Row& r : rows)
        expectGeo(restingReturnWindow(r.pinned, r.position, r.width, r.height, r.area), r.expected, r.what);
}

TEST(ReturnWindowGeometry, DragsStopAtTheEdgesAndTheLeftHandleKeepsTheRightEdge)
{
    const QSizeF area(1200, 800);
    const Geo at{100, 100, 400, 200};
    expectGeo(movedReturnWindow(at, {-5000, -5000}, area, false), {0, 0, 400, 200}, "past the top-left");
    // A dragged window may touch the edges without a margin: 1200 - 400 = 800, and 800 - 200 - 94
    // = 506.
    expectGeo(movedReturnWindow(at, {5000, 5000}, area, false), {800, 506, 400, 200}, "past the bottom-right");

    expectGeo(resizedReturnWindow(at, ReturnWindowEdge::left, {-50, 0}, area, false), {50, 100, 450, 200},
        "left handle widens to the left");
    // The right edge is at 100 + 400 = 500. A drag of 200 would leave a width of 200, so the width
    // stops at 320 and the left at 500 - 320 = 180 instead of 300.
    expectGeo(resizedReturnWindow(at, ReturnWindowEdge::left, {200, 0}, area, false), {180, 100, 320, 200},
        "left handle stops at the least width, right edge kept");
    expectGeo(resizedReturnWindow(at, ReturnWindowEdge::bottomRight, {30, 40}, area, false), {100, 100, 430, 240},
        "bottom-right corner");
    expectGeo(resizedReturnWindow(at, ReturnWindowEdge::right, {5000, 0}, area, false), {100, 100, 900, 200},
        "right handle stops at 900");

    // A docked window grows to the left and upwards and keeps its margins.
    const Geo docked = restingReturnWindow(true, std::nullopt, 360, 200, area);
    // Starts from 824, 490 with 360 x 200. The size grows by 100 and 50, and left and top move by
    // as much. box() counts the 94 px, so the bottom is 440 + 250 + 94 = 784.
    const Geo grown = resizedReturnWindow(docked, ReturnWindowEdge::topLeft, {-100, -50}, area, true);
    EXPECT_DOUBLE_EQ(grown.width, 460);
    EXPECT_DOUBLE_EQ(grown.height, 250);
    EXPECT_DOUBLE_EQ(grown.box().right(), 1200 - 16);
    EXPECT_DOUBLE_EQ(grown.box().bottom(), 800 - 16);
}

TEST(ReturnWindowGeometry, ExclusionWidensTheDockedBox)
{
    // Adds 16 px on each side, 12 above and 28 below: 300 + 32 = 332 and 294 + 40 = 334.
    EXPECT_EQ(returnWindowExclusion(QRectF(100, 200, 300, 294)), QRectF(84, 188, 332, 334));
}

TEST(ReturnWindowGeometry, TheWindowInItsCornerKeepsAColumnOfThePage)
{
    const ReturnWindowGeometry g{900, 400, 360, 200};
    // 392 is the width of 360 with 16 px on both sides. The flags say whether the window is docked
    // and whether a place is stored; only a floating window with a stored place gives up the
    // column.
    EXPECT_EQ(returnWindowRoom(g, true, false), 392);
    EXPECT_EQ(returnWindowRoom(g, true, true), 392) << "docked, a stored place does not count";
    EXPECT_EQ(returnWindowRoom(g, false, false), 392) << "floating where it first appeared";
    EXPECT_EQ(returnWindowRoom(g, false, true), 0) << "placed by the operator";
}

TEST(LayerBar, ButtonsTopDownAndTheClearAll)
{
    EXPECT_TRUE(layerBarButtons(0, ProjectionBackground::color, {}).empty());
    EXPECT_TRUE(layersClearedByClearAll(0).empty());

    const auto onlyBackground = layerBarButtons(maskOf({ProjectionLayer::fond}), ProjectionBackground::color, {});
    ASSERT_EQ(onlyBackground.size(), 1u);
    EXPECT_EQ(onlyBackground[0].icon, QStringLiteral("fond"));
    // The background gets a button, but clearing all leaves it alone, so with the background on
    // its own there is nothing to clear.
    EXPECT_TRUE(layersClearedByClearAll(maskOf({ProjectionLayer::fond})).empty()) << "no clear-all button";

    const std::uint32_t mask = maskOf(
        {ProjectionLayer::fond, ProjectionLayer::audio, ProjectionLayer::bible, ProjectionLayer::annonces});
    const auto buttons = layerBarButtons(mask, ProjectionBackground::image, QStringLiteral("/home/eglise/images/aube.jpg"));
    std::vector<ProjectionLayer> order;
    for (const LayerBarButton& b : buttons)
        order.push_back(b.layer);
    // Buttons run from the topmost layer down to the background, while the clear-all list below
    // runs upwards, from audio to annonces.
    EXPECT_EQ(order, (std::vector<ProjectionLayer>{ProjectionLayer::annonces, ProjectionLayer::bible,
                         ProjectionLayer::audio, ProjectionLayer::fond}));
    EXPECT_EQ(buttons.back().icon, QStringLiteral("fond-image"));
    EXPECT_EQ(buttons.back().tooltip, QStringLiteral("Effacer : ") + projectionLayerLabel(ProjectionLayer::fond)
            + QStringLiteral(" (aube)"));
    EXPECT_TRUE(buttons.front().name.isEmpty());
    EXPECT_EQ(layersClearedByClearAll(mask),
        (std::vector<ProjectionLayer>{ProjectionLayer::audio, ProjectionLayer::bible, ProjectionLayer::annonces}));
}

// Stacked texts can be read from the bar: each text layer's button names the title of what it shows.
TEST(LayerBar, TextLayerTooltipsNameWhatTheLayerHolds)
{
    ProjectedContent verse;
    verse.layer = ProjectionLayer::bible;
    verse.title = QStringLiteral(" Jean 3:16 ");
    ProjectedContent song;
    song.layer = ProjectionLayer::cantiques;
    song.title = QStringLiteral("12. Grâce infinie");
    ProjectedContent untitled;
    untitled.layer = ProjectionLayer::citations;
    const LayerHoldings held = textLayerHoldings(
        {{ProjectionLayer::cantiques, song}, {ProjectionLayer::bible, verse}, {ProjectionLayer::citations, untitled}});
    EXPECT_EQ(held.size(), 2u) << "an untitled content adds no name";

    const auto buttons = layerBarButtons(maskOf({ProjectionLayer::fond, ProjectionLayer::cantiques,
                                             ProjectionLayer::bible, ProjectionLayer::citations}),
        ProjectionBackground::image, QStringLiteral("/images/aube.jpg"), held);
    // Keyed by layer so that the checks do not depend on the order of the buttons. A missing
    // button would yield an empty string here and fail.
    std::map<ProjectionLayer, QString> tooltips;
    for (const LayerBarButton& b : buttons)
        tooltips[b.layer] = b.tooltip;
    EXPECT_EQ(tooltips[ProjectionLayer::bible], QStringLiteral("Effacer : Bible — Jean 3:16"));
    EXPECT_EQ(tooltips[ProjectionLayer::cantiques], QStringLiteral("Effacer : Cantiques — 12. Grâce infinie"));
    EXPECT_EQ(tooltips[ProjectionLayer::citations],
        QStringLiteral("Effacer : ") + projectionLayerLabel(ProjectionLayer::citations));
    EXPECT_EQ(tooltips[ProjectionLayer::fond],
        QStringLiteral("Effacer : ") + projectionLayerLabel(ProjectionLayer::fond) + QStringLiteral(" (aube)"));
}

TEST(LayerBar, BackgroundFileLabels)
{
    // Both kinds of slash count as separators and only the last dot starts an extension, so
    // nuit.etoilee.png loses just .png. A leading dot is part of the name, and a text without a
    // separator is not taken as a file and gives an empty label.
    const std::pair<const char*, const char*> rows[] = {
        {"/home/eglise/aube.jpg", "aube"},
        {"C:\\Images\\nuit.etoilee.png", "nuit.etoilee"},
        {"/images/.cache", ".cache"},
        {"/images/sans-extension", "sans-extension"},
        {"aube.jpg", ""},
        {"", ""},
    };
    for (const auto& [path, label] : rows)
        EXPECT_EQ(backgroundFileLabel(QString::fromUtf8(path)), QString::fromUtf8(label)) << path;
}

TEST(ScreenToggles, ShownStatesPressesAndTooltips)
{
    ScreenSetup setup;
    setup.screens = {output("a", ScreenRole::audience, OutputKind::display),
        output("b", ScreenRole::audience, OutputKind::ndi), output("c", ScreenRole::audience, OutputKind::none),
        output("s", ScreenRole::stage, OutputKind::display)};
    setup.audienceEnabled = true;
    setup.stageEnabled = false;
    EXPECT_TRUE(screenToggles(ScreenSetup{}, {}).empty());

    // The second argument lists the outputs whose texts are hidden, here b.
    const auto toggles = screenToggles(setup, {QStringLiteral("b")});
    ASSERT_EQ(toggles.size(), 4u);
    struct Row {
        bool shown;
        ScreenTogglePress press;
        const char* tooltipEnd;
    };
    // Rows follow the order of setup.screens. Output c has no kind of output and offers no press
    // even though its group is on. Output s is off with its group, so its press is switchOn
    // although its tooltip reads as for hidden texts.
    const Row rows[] = {
        {true, ScreenTogglePress::hideTexts, " : affiché (cliquer pour masquer les textes)"},
        {false, ScreenTogglePress::showTexts, " : textes masqués (cliquer pour les afficher)"},
        {false, ScreenTogglePress::none, " : aucune sortie configurée"},
        // The stage group is off: the output is not active.
        {false, ScreenTogglePress::switchOn, " : textes masqués (cliquer pour les afficher)"},
    };
    for (std::size_t i = 0; i < toggles.size(); ++i) {
        EXPECT_EQ(toggles[i].screen.id, setup.screens[i].id);
        EXPECT_EQ(toggles[i].shown, rows[i].shown) << i;
        EXPECT_EQ(toggles[i].press, rows[i].press) << i;
        EXPECT_EQ(toggles[i].tooltip, setup.screens[i].name + QString::fromUtf8(rows[i].tooltipEnd)) << i;
    }
}
