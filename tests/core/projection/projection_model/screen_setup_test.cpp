/*
 * Pins down the value types of a screen setup by their results: corner pin homographies, colour
 * matrices, setups read from and written to JSON, the layers a look shows, the active outputs and
 * the format labels. The numeric tests walk tables of inputs and expected values, while the JSON
 * tests parse literal text and compare fields or the dumped text. Reading has two outcomes kept
 * apart here: some absent or odd values give way to a default, others throw JsonReadError. The
 * tests share no state.
 */
#include "core/json/json.h"
#include "core/models/projection/screen_setup.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>

using namespace sorel;

namespace {

ScreenSetup readSetup(const char* text)
{
    return ScreenSetup::fromJson(json::parse(text));
}

// Applies eight homography coefficients, the ninth being fixed at 1, and divides by w for the
// perspective. With the trapezoid row of the table below, (1, 1) gives w = 1.25, so x = 1.125 /
// 1.25 = 0.9 and y = 1.25 / 1.25 = 1, its third corner.
std::pair<double, double> mapPoint(const std::array<double, 8>& m, double u, double v)
{
    const double w = m[6] * u + m[7] * v + 1;
    return {(m[0] * u + m[1] * v + m[2]) / w, (m[3] * u + m[4] * v + m[5]) / w};
}

} // namespace

TEST(CornerPin, HomographyTable)
{
    struct Case {
        // Corners run top-left, top-right, bottom-right, bottom-left; the coefficients depend on
        // that order.
        std::array<PinPoint, 4> corners;
        std::array<double, 8> expected;
    };
    const Case cases[] = {
        {{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, {1, 0, 0, 0, 1, 0, 0, 0}},
        {{{{0, 0}, {1, 0}, {0.9, 1}, {0.1, 1}}}, {1, 0.125, 0, 0, 1.25, 0, 0, 0.25}},
        // Top-right and bottom-right coincide: degenerate, identity.
        {{{{0, 0}, {1, 0}, {1, 0}, {0, 1}}}, {1, 0, 0, 0, 1, 0, 0, 0}},
        // A parallelogram: affine.
        {{{{0.1, 0.1}, {0.9, 0.2}, {1.0, 1.0}, {0.2, 0.9}}}, {0.8, 0.1, 0.1, 0.1, 0.8, 0.1, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto m = CornerPin{c.corners}.homography();
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_NEAR(m[i], c.expected[i], 1e-9) << i;
    }
    // A general pin: the unit corners land on the pin.
    const CornerPin pin{{{{0.05, 0.1}, {0.97, 0.02}, {0.8, 0.93}, {0.12, 0.85}}}};
    const auto m = pin.homography();
    const std::array<std::pair<double, double>, 4> unit{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto [x, y] = mapPoint(m, unit[i].first, unit[i].second);
        EXPECT_NEAR(x, pin.corners[i].x, 1e-6) << i;
        EXPECT_NEAR(y, pin.corners[i].y, 1e-6) << i;
    }
    EXPECT_TRUE(CornerPin().isIdentity());
    // Corners are indexed from 0, so 2 is the bottom-right one; moving a single corner is enough
    // to lose the identity.
    EXPECT_FALSE(CornerPin().moved(2, {0.9, 0.9}).isIdentity());
    // Six numbers instead of eight read as the identity, whereas a full list holding a string
    // throws.
    EXPECT_TRUE(CornerPin::fromJson(json::parse("[0, 0, 1, 0, 1, 1]")).isIdentity());
    EXPECT_EQ(CornerPin::fromJson(pin.toJson()), pin);
    EXPECT_THROW(CornerPin::fromJson(json::parse(R"([0, 0, 1, 0, 1, 1, 0, "a"])")), JsonReadError);
}

TEST(ColorAdjust, MatrixTable)
{
    struct Case {
        ColorAdjust adjust;
        std::array<double, 20> expected;
    };
    // The matrix is four rows of five, the fifth column being an offset on the 0 to 255 scale.
    // Contrast 2 pivots on 128: 2 * 128 - 128 is still 128. Brightness 0.1 adds 0.1 * 255 = 25.5,
    // and saturation 0 gives red, green and blue the same weighted sum.
    const Case cases[] = {
        {{0, 1, 1}, {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}},
        {{0, 1, 0},
         {0.2126, 0.7152, 0.0722, 0, 0, 0.2126, 0.7152, 0.0722, 0, 0, 0.2126, 0.7152, 0.0722, 0, 0, 0, 0, 0, 1, 0}},
        {{0, 2, 1}, {2, 0, 0, 0, -128, 0, 2, 0, 0, -128, 0, 0, 2, 0, -128, 0, 0, 0, 1, 0}},
        {{0.1, 1, 1}, {1, 0, 0, 0, 25.5, 0, 1, 0, 0, 25.5, 0, 0, 1, 0, 25.5, 0, 0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        const auto m = c.adjust.matrix();
        for (std::size_t i = 0; i < 20; ++i)
            EXPECT_NEAR(m[i], c.expected[i], 1e-9) << c.adjust.contrast << " " << i;
    }
    EXPECT_EQ(ColorAdjust::fromJson(json::parse("true")), ColorAdjust());
    EXPECT_EQ(ColorAdjust::fromJson(json::parse(R"({"contrast": 2})")), (ColorAdjust{0, 2, 1}));
}

TEST(ScreenSetup, DefaultsAndFileForm)
{
    // An empty list of looks is filled with the standard look, so there is one for activeLook to
    // name.
    const auto empty = readSetup(R"({"looks": []})");
    ASSERT_EQ(empty.looks.size(), 1u);
    EXPECT_EQ(empty.looks[0].id, QStringLiteral("standard"));
    EXPECT_EQ(empty.looks[0].name, QStringLiteral("Standard"));
    EXPECT_EQ(empty.activeLook, QStringLiteral("standard"));
    EXPECT_TRUE(empty.audienceEnabled);
    EXPECT_FALSE(empty.stageEnabled);

    const auto initial = ScreenSetup::initial(QStringLiteral("HDMI-1"));
    // Compares the exact text, so key order and number forms count too. The colour is written in
    // decimal: 4278235456 is 0xFF00B140.
    EXPECT_EQ(json::dump(initial.toJson()).toStdString(),
              R"({"screens":[{"id":"ecran-1","name":"Écran 1","role":"audience","kind":"display",)"
              R"("displayId":"HDMI-1","ndiName":"","width":1920,"height":1080,"rateN":30,"rateD":1,)"
              R"("backdrop":"projection","screenColor":4278235456,)"
              R"("color":{"brightness":0.0,"contrast":1.0,"saturation":1.0},)"
              R"("cornerPin":[0.0,0.0,1.0,0.0,1.0,1.0,0.0,1.0]}],"audienceEnabled":true,"stageEnabled":false,)"
              R"("looks":[{"id":"standard","name":"Standard","screens":{}}],"activeLook":"standard"})");
    // "none" selects the kind without a display and is not kept as a display name.
    const auto none = ScreenSetup::initial(QStringLiteral("none"));
    EXPECT_EQ(none.screens[0].kind, OutputKind::none);
    EXPECT_EQ(none.screens[0].displayId, QStringLiteral("auto"));

    // An unknown role or kind falls back to audience and none instead of throwing, and the absent
    // name gets a default.
    const auto output = OutputScreen::fromJson(json::parse(R"({"id": "a1", "role": "régie", "kind": "laser"})"));
    EXPECT_EQ(output.name, QStringLiteral("Écran"));
    EXPECT_EQ(output.role, ScreenRole::audience);
    EXPECT_EQ(output.kind, OutputKind::none);
    EXPECT_EQ(output.screenColor, 0xFF00B140u);
    EXPECT_EQ(enumText(ScreenRole::stage), QStringLiteral("ScreenRole.stage"));

    // Unlike unknown enum names, these are refused: a screen or look without an id, a name that is
    // a number, screens that are not a list, and a screen that is not an object.
    for (const char* bad : {R"({"screens": [{"name": "x"}]})", R"({"screens": [{"id": "a", "name": 3}]})",
                            R"({"screens": {}})", R"({"screens": [4]})", R"({"looks": [{"name": "x"}]})"})
        EXPECT_THROW(readSetup(bad), JsonReadError) << bad;
}

TEST(ScreenSetup, LookScreensAndLegacyKeys)
{
    // A stored value that is not an object counts as visible with all eight layers.
    for (const char* stored : {"true", R"("oui")"}) {
        const auto screen = LookScreen::fromJson(json::parse(stored));
        EXPECT_TRUE(screen.visible);
        EXPECT_EQ(screen.shown().size(), 8);
    }
    // The old "text" switch turns off the four text layers together, leaving four of eight.
    const auto legacy = LookScreen::fromJson(json::parse(R"({"text": false})"));
    EXPECT_EQ(legacy.shown(), (QVector<ProjectionLayer>{ProjectionLayer::fond, ProjectionLayer::audio,
                                                        ProjectionLayer::web, ProjectionLayer::annonces}));
    EXPECT_FALSE(LookScreen::fromJson(json::parse(R"({"background": false})")).shows(ProjectionLayer::fond));
    // Once "layers" is present, even empty, the old switch is ignored.
    EXPECT_EQ(LookScreen::fromJson(json::parse(R"({"layers": {}, "text": false})")).shown().size(), 8);
    const auto named = LookScreen::fromJson(
        json::parse(R"({"layers": {"bible": {"on": false}, "hologramme": {"on": false}, "agenda": 3}})"));
    // Three entries go in, two are kept and one layer of eight is hidden; the odd entries do not
    // throw.
    EXPECT_EQ(named.shown().size(), 7);
    EXPECT_EQ(named.layers.size(), 2u);

    EXPECT_EQ(json::dump(LayerChoice().toJson()), QByteArray(R"({"on":true})"));
    LayerChoice choice;
    choice.kinds = {{QStringLiteral("versets"), QStringLiteral("t1")}, {QStringLiteral("citations"), QStringLiteral("t2")}};
    // Passing no template removes the kind from a returned copy; the dump below still finds both
    // kinds in choice.
    const auto fewer = choice.withKind(QStringLiteral("versets"), std::nullopt);
    EXPECT_EQ(fewer.kinds, (QMap<QString, QString>{{QStringLiteral("citations"), QStringLiteral("t2")}}));
    choice.templateId = QStringLiteral("tpl");
    choice.fixedLines = true;
    EXPECT_EQ(json::dump(choice.toJson()),
              QByteArray(R"({"on":true,"templateId":"tpl","kinds":{"citations":"t2","versets":"t1"},"fixedLines":true})"));
}

TEST(ScreenSetup, ActiveOutputsAndLook)
{
    const auto setup = readSetup(R"({
        "screens": [
            {"id": "a", "kind": "display"},
            {"id": "b", "kind": "none"},
            {"id": "c", "kind": "ndi", "role": "stage"},
            {"id": "d", "kind": "ndi"},
            {"id": "e", "kind": "display"}
        ],
        "stageEnabled": false,
        "looks": [{"id": "culte", "name": "Culte", "screens": {"d": {"visible": false, "layers": {}}}},
                  {"id": "autre", "screens": {"a": {"visible": false, "layers": {}}}}],
        "activeLook": "culte"
    })");
    // b has no output kind, c belongs to the disabled stage group and d is hidden by the active
    // look. The look that hides a is not the active one, so a stays.
    std::vector<QString> ids;
    for (const auto& s : setup.active())
        ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<QString>{"a", "e"}));
    EXPECT_EQ(setup.of(ScreenRole::stage).size(), 1u);

    auto other = setup;
    other.activeLook = QStringLiteral("inconnu");
    // An unknown active id falls back to "culte", the first look in the list.
    EXPECT_EQ(other.look().id, QStringLiteral("culte"));
    EXPECT_EQ(setup.looks[1].name, QStringLiteral("Look"));

    auto renamed = setup.screens[3];
    renamed.name = QStringLiteral("Flux");
    // The screen with the same id is replaced in place, so the count stays five.
    const auto changed = setup.withScreen(renamed);
    EXPECT_EQ(changed.screens[3].name, QStringLiteral("Flux"));
    EXPECT_EQ(changed.screens.size(), 5u);

    EXPECT_EQ(json::dump(ScreenSetup::fromJson(setup.toJson()).toJson()), json::dump(setup.toJson()));
}

TEST(OutputScreen, FormatLabel)
{
    struct Case {
        std::int64_t width, height, rateN, rateD;
        const char* expected;
    };
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    // Rates are shown to at most two decimals: 60000 / 1001 = 59.94 and 30000 / 1001 = 29.97. The
    // row with -30 and -1 would divide to a plausible 30, yet each term has to be valid by itself.
    const Case cases[] = {
        {1280, 720, 60000, 1001, "720p59.94"},
        {1920, 1080, 25, 1, "1920 × 1080, 25 i/s"},
        {1920, 1080, 30000, 1001, "1920 × 1080, 29.97 i/s"},
        {3840, 2160, 60, 1, "4Kp60"},
        // Values no validated format has: never computed with (the first one's remainder is undefined).
        {1920, 1080, lowest, -1, "1920 × 1080, format non valide"},
        {1920, 1080, 30, 0, "1920 × 1080, format non valide"},
        {1920, 1080, -30, -1, "1920 × 1080, format non valide"},
        {-5, 1080, 30, 1, "-5 × 1080, format non valide"},
    };
    for (const auto& c : cases) {
        OutputScreen s;
        s.width = c.width;
        s.height = c.height;
        s.rateN = c.rateN;
        s.rateD = c.rateD;
        EXPECT_EQ(s.formatLabel(), QString::fromUtf8(c.expected));
    }
}
