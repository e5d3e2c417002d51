/*
 * Checks how projection settings travel between JSON and their value type: what a missing,
 * out-of-range or unknown entry becomes, and which input fails the read. Small JSON texts go
 * through read(), which parses them and hands the result to fromJson; other cases build the
 * settings in memory. Whole settings are compared as dumped text. The last cases cover what is
 * computed from the stored fields, such as languages, text colour and transitions, and the keys
 * that describe gradient backgrounds.
 */
#include "core/json/json.h"
#include "core/models/projection/projection_settings.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

ProjectionSettings read(const char* text)
{
    return ProjectionSettings::fromJson(json::parse(text));
}

} // namespace

TEST(ProjectionSettings, DefaultFileGolden)
{
    // Fixes the key names, their order and the written defaults in one text. Colours are written
    // as decimal numbers, so 4294967295 is 0xFFFFFFFF. Layer transitions have no key here because
    // there are none.
    EXPECT_EQ(json::dump(ProjectionSettings().toJson()).toStdString(),
              R"({"slots":["fr","",""],"display":"auto","font":"Literata","autoSize":true,"size":72.0,)"
              R"("lineHeight":1.45,"align":"center","vertical":"center","bold":false,"italic":false,"upper":false,)"
              R"("shadow":true,"color":4294967295,"marginPct":5.0,"showTitle":true,"titleAtBottom":false,)"
              R"("background":"color","bgColor":4278190080,"bgImage":"ciel","dimPct":35.0,"textDimPct":0.0,)"
              R"("underline":false,"verseNumbers":false,"maxVerses":1,"maxChars":0,"songSentences":0,)"
              R"("songLines":false,"spectrumStyle":"","spectrumPalette":"or","spectrumSize":35.0,)"
              R"("spectrumPosition":"bottom","spectrumOpacity":85.0,"showReturnWindow":true,"templateId":"",)"
              R"("animation":"fade","durationSec":0.5,"transitionCurve":"ease","sceneChange":"text","bgVideo":"",)"
              R"("tickerSpeed":160.0,"tickerTextColor":4294967295,"tickerBackColor":3423279918,"lastMessage":"",)"
              R"("countdownMinutes":10,"countdownCaption":"Le culte commence dans",)"
              R"("countdownEndText":"Le culte commence","showAnnotations":false,"sermonSentences":0,)"
              R"("projectGuidedReading":false})");
    // An empty object reads as the defaults.
    EXPECT_EQ(json::dump(read("{}").toJson()), json::dump(ProjectionSettings().toJson()));
}

TEST(ProjectionSettings, ClampingTable)
{
    struct Case {
        const char* key;
        double stored;
        double expected;
        double (*get)(const ProjectionSettings&);
    };
    // A number out of range moves to the nearest bound, so size 200 becomes 140 and 10 becomes 30,
    // while 35 verses lie within 1 to 50 and stay. Fractions are cut off for whole-number fields:
    // 4.8 gives 4, not 5.
    const Case cases[] = {
        {"size", 200, 140, [](const ProjectionSettings& s) { return s.size; }},
        {"size", 10, 30, [](const ProjectionSettings& s) { return s.size; }},
        {"lineHeight", 3, 2, [](const ProjectionSettings& s) { return s.lineHeight; }},
        {"marginPct", -1, 0, [](const ProjectionSettings& s) { return s.marginPct; }},
        {"dimPct", 95, 80, [](const ProjectionSettings& s) { return s.dimPct; }},
        {"textDimPct", 81, 80, [](const ProjectionSettings& s) { return s.textDimPct; }},
        {"durationSec", 0, 0.1, [](const ProjectionSettings& s) { return s.durationSec; }},
        {"durationSec", 9, 3, [](const ProjectionSettings& s) { return s.durationSec; }},
        {"spectrumSize", 5, 10, [](const ProjectionSettings& s) { return s.spectrumSize; }},
        {"spectrumOpacity", 101, 100, [](const ProjectionSettings& s) { return s.spectrumOpacity; }},
        {"tickerSpeed", 1000, 600, [](const ProjectionSettings& s) { return s.tickerSpeed; }},
        {"maxVerses", 0, 1, [](const ProjectionSettings& s) { return double(s.maxVerses); }},
        {"maxVerses", 35, 35, [](const ProjectionSettings& s) { return double(s.maxVerses); }},
        {"maxVerses", 80, 50, [](const ProjectionSettings& s) { return double(s.maxVerses); }},
        {"maxChars", 9000, 5000, [](const ProjectionSettings& s) { return double(s.maxChars); }},
        {"songSentences", 4.8, 4, [](const ProjectionSettings& s) { return double(s.songSentences); }},
        {"countdownMinutes", 1000, 600, [](const ProjectionSettings& s) { return double(s.countdownMinutes); }},
        {"countdownMinutes", 0, 1, [](const ProjectionSettings& s) { return double(s.countdownMinutes); }},
        {"sermonSentences", 21, 20, [](const ProjectionSettings& s) { return double(s.sermonSentences); }},
    };
    for (const auto& c : cases) {
        Json object = Json::object();
        object[c.key] = c.stored;
        EXPECT_DOUBLE_EQ(c.get(ProjectionSettings::fromJson(object)), c.expected) << c.key << " " << c.stored;
    }
}

TEST(ProjectionSettings, ReadingRules)
{
    // The list comes out with three slots in each case: a short one is filled with empty strings,
    // extra entries are dropped and a number becomes text.
    EXPECT_EQ(read(R"({"slots": ["en"]})").languageSlots, (QStringList{"en", "", ""}));
    EXPECT_EQ(read(R"({"slots": ["en", "de", "fr", "es"]})").languageSlots, (QStringList{"en", "de", "fr"}));
    EXPECT_EQ(read(R"({"slots": [12, "fr"]})").languageSlots, (QStringList{"12", "fr", ""}));

    EXPECT_EQ(read(R"({"spectrumStyle": "fusée"})").spectrumStyle, QString());
    EXPECT_EQ(read(R"({"spectrumStyle": "ruban"})").spectrumStyle, QStringLiteral("ruban"));
    EXPECT_EQ(read(R"({"spectrumPalette": "arc-en-ciel"})").spectrumPalette, QStringLiteral("or"));
    EXPECT_EQ(read("{}").spectrumPosition, ProjectionVertical::bottom);
    // A missing key gives the default, bottom, but an unknown name gives center, so the two cases
    // must not be merged.
    EXPECT_EQ(read(R"({"spectrumPosition": "ailleurs"})").spectrumPosition, ProjectionVertical::center);
    EXPECT_EQ(read(R"({"align": "ailleurs"})").align, TextAlign::center);
    EXPECT_EQ(read(R"({"background": "vidéo"})").background, ProjectionBackground::color);
    EXPECT_EQ(read(R"({"animation": "explosion"})").animation, ProjectionAnimation::fade);
    // French typography is on unless a file turns it off, and only its being off is written.
    EXPECT_TRUE(read("{}").frenchTypography);
    EXPECT_FALSE(read(R"({"frenchTypography": false})").frenchTypography);
    ProjectionSettings plain;
    plain.frenchTypography = false;
    EXPECT_FALSE(ProjectionSettings::fromJson(plain.toJson()).frenchTypography);

    // Only the cantiques entry survives: hologramme is not a layer and the value of bible is not
    // an object, and both are skipped without an error. What the entry leaves out is filled with
    // 500 ms, ease and text.
    const auto s = read(R"({"transitions": {"cantiques": {"animation": "zoom"}, "hologramme": {}, "bible": 3}})");
    ASSERT_EQ(s.transitions.size(), 1u);
    EXPECT_EQ(s.transitions[0].first, ProjectionLayer::cantiques);
    EXPECT_EQ(s.transitions[0].second,
              (ProjectionTransition{ProjectionAnimation::zoom, 500, ProjectionCurve::ease, SceneChange::text}));
    EXPECT_EQ(read(R"({"transitions": {"bible": {"durationMs": 5}}})").transitionOf(ProjectionLayer::bible).durationMs,
              100);

    // A value of the wrong JSON type fails the read, whereas an unknown name of the right type
    // falls back: animation 2 throws, but explosion gave fade above.
    for (const char* bad : {R"({"display": 3})", R"({"size": "grand"})", R"({"transitions": []})",
                            R"({"slots": "fr"})", R"({"color": "blanc"})", R"({"animation": 2})"})
        EXPECT_THROW(read(bad), JsonReadError) << bad;
}

TEST(ProjectionSettings, DerivedValues)
{
    ProjectionSettings s;
    s.languageSlots = {"en", "en", ""};
    EXPECT_EQ(s.languages(), QStringList{"en"});
    // Empty slots and repeats are left out, and when nothing remains French is used, so the list
    // does not end up empty.
    s.languageSlots = {"", "", ""};
    EXPECT_EQ(s.languages(), QStringList{"fr"});

    // 456.7 ms is rounded to 457; cutting it off would give 456.
    s.durationSec = 0.4567;
    EXPECT_EQ(s.defaultTransition().durationMs, 457);
    EXPECT_EQ(s.transitionOf(ProjectionLayer::web), s.defaultTransition());

    // The colour is still the default opaque white. Dimming by 50 halves each colour channel, 255
    // to 127.5 and so 128 or 0x80, and leaves the alpha at FF.
    s.textDimPct = 50;
    EXPECT_EQ(s.textColor(), 0xFF808080u);
    s.textDimPct = 0;
    EXPECT_EQ(s.textColor(), s.color);

    // With animation none the duration is zero whatever durationMs says, yet the 800 is kept and
    // turns up below as 0.8 s.
    const ProjectionTransition cut{ProjectionAnimation::none, 800, ProjectionCurve::linear, SceneChange::cut};
    EXPECT_EQ(cut.duration().count(), 0);
    auto withTwo = s.withTransition(ProjectionLayer::bible, cut).withTransition(ProjectionLayer::agenda, cut);
    withTwo = withTwo.withTransition(ProjectionLayer::bible, cut); // a changed layer moves to the end
    ASSERT_EQ(withTwo.transitions.size(), 2u);
    EXPECT_EQ(withTwo.transitions[1].first, ProjectionLayer::bible);
    EXPECT_EQ(withTwo.withTransition(ProjectionLayer::bible, std::nullopt).transitions.size(), 1u);

    const auto d = s.withDefaultTransition(cut);
    EXPECT_EQ(d.animation, ProjectionAnimation::none);
    EXPECT_DOUBLE_EQ(d.durationSec, 0.8);
    EXPECT_EQ(d.sceneChange, SceneChange::cut);

    // These settings have layer transitions, so this trip covers the key that the default file
    // lacks.
    const auto roundTrip = ProjectionSettings::fromJson(withTwo.toJson());
    EXPECT_EQ(json::dump(roundTrip.toJson()), json::dump(withTwo.toJson()));
}

TEST(BackgroundGradient, Keys)
{
    EXPECT_EQ(backgroundGradient(QStringLiteral("nuit")),
              (QVector<json::Argb>{0xFF05070F, 0xFF13203F, 0xFF2B3E6E}));
    // The # may be left out and the space after the comma is ignored. Six digits get alpha FF, and
    // eight digits begin with their alpha, as in 80112233 below.
    EXPECT_EQ(backgroundGradient(QStringLiteral("degrade:#112233, 445566")),
              (QVector<json::Argb>{0xFF112233, 0xFF445566}));
    EXPECT_EQ(backgroundGradient(QStringLiteral("degrade:80112233,445566")),
              (QVector<json::Argb>{0x80112233, 0xFF445566}));
    // A single colour, letters outside hex, five digits and an empty last part are refused, and
    // one bad colour refuses the whole key. A file path or an empty key is no gradient either.
    for (const char* bad : {"degrade:#112233", "degrade:112233,zzzzzz", "degrade:112233,12345", "degrade:112233,",
                            "/images/fond.png", ""})
        EXPECT_FALSE(backgroundGradient(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(gradientBackgroundKey({"#112233", "#445566"}), QStringLiteral("degrade:#112233,#445566"));
    ProjectionSettings s;
    EXPECT_TRUE(s.bgIsModel());
    s.bgImage = QStringLiteral("/images/fond.png");
    EXPECT_FALSE(s.bgIsModel());
}
