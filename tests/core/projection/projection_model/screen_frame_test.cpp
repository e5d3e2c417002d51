/*
 * Checks the frame that tells a screen what to show: its exact JSON, what it reads back and which
 * input it refuses. songSlide() supplies a song content with fields, a scene and a marked band,
 * and several tests start from it and change copies. A frame can hold a single content as well as
 * a map by layer, and layers() turns either into one map. The rest covers the switch between free
 * and fixed lines, the layer names and an error text.
 */
#include "core/models/projection/projected_content.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// A song slide in its free-lines state: the band holds the same text as texteLibre, and texteFixe
// keeps the marked-up variant to switch to.
ProjectedContent songSlide()
{
    ProjectedContent c;
    c.layer = ProjectionLayer::cantiques;
    c.key = QStringLiteral("chant-12-1");
    c.title = QStringLiteral("12 À toi la gloire");
    c.scene = QStringLiteral("chant-12");
    c.fields = {{QStringLiteral("texteFixe"), QStringLiteral("<b>A</b> toi")},
                {QStringLiteral("texteLibre"), QStringLiteral("À toi la gloire")}};
    ProjectedBand band;
    band.language = QStringLiteral("fr");
    band.text = QStringLiteral("À toi la gloire");
    band.marks = {{0, 5, 0xFF0000}};
    c.bands = {band};
    return c;
}

} // namespace

TEST(ScreenFrame, EmptyFrameGoldenAndRoundTrip)
{
    const ScreenFrame empty;
    // Content, message and countdownTarget are written as null when absent, while the other empty
    // parts and a background left on have no key. A missing background key therefore has to read
    // back as true.
    EXPECT_EQ(json::dump(empty.toJson()),
              R"({"content":null,"black":false,"message":null,"countdownTarget":null})");
    const auto back = ScreenFrame::fromJson(empty.toJson());
    EXPECT_FALSE(back.content);
    EXPECT_TRUE(back.contents.empty());
    EXPECT_TRUE(back.background);
    EXPECT_FALSE(back.black);
    EXPECT_EQ(back.announcementRev, 0);
    EXPECT_FALSE(back.message || back.countdownTarget || back.audio || back.announcement || back.score);
}

TEST(ScreenFrame, FullFrameGolden)
{
    ScreenFrame f;
    f.content = songSlide();
    f.contents = {{ProjectionLayer::cantiques, songSlide()}};
    f.background = false;
    f.black = true;
    f.message = QStringLiteral("Bienvenue");
    // Given in UTC so that the written text, ending in Z, does not depend on the machine's time
    // zone.
    f.countdownTarget = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    f.audio = Json{{"playing", true}};
    f.announcement = Json{{"id", "ab12cd34"}};
    f.announcementRev = 3;
    // The revision does not fit in 32 bits and would be cut by a narrower type. The members not
    // named here show up in the JSON with their defaults, such as mode page and zoom 1.0.
    f.score = ProjectedScore{.id = QStringLiteral("p1"), .rev = 1'760'000'000'123};
    // Used twice below, because the frame writes the same slide as its content and again under its
    // layer. The mark's 0xFF0000 comes out as 16711680.
    const std::string content =
        R"({"key":"chant-12-1","title":"12 À toi la gloire","bands":[{"language":"fr","text":"À toi la gloire",)"
        R"("missing":false,"marks":[[0,5,16711680]]}],"layer":"cantiques","fields":{"texteFixe":"<b>A</b> toi",)"
        R"("texteLibre":"À toi la gloire"},"scene":"chant-12"})";
    EXPECT_EQ(json::dump(f.toJson()).toStdString(),
              R"({"content":)" + content + R"(,"contents":{"cantiques":)" + content +
                  R"(},"background":false,"black":true,"message":"Bienvenue",)"
                  R"("countdownTarget":"2026-03-01T10:00:00.000Z","audio":{"playing":true},)"
                  R"("announcement":{"id":"ab12cd34"},"announcementRev":3,)"
                  R"("score":{"id":"p1","rev":1760000000123,"mode":"page","zoom":1.0,"dark":false,"header":true}})");
    const auto back = ScreenFrame::fromJson(f.toJson());
    EXPECT_EQ(json::dump(back.toJson()), json::dump(f.toJson()));
}

TEST(ScreenFrame, ReadingRules)
{
    // Unknown layers: mapped to citations in a content, dropped from "contents".
    const auto frame = ScreenFrame::fromJson(json::parse(R"({
        "content": {"key": "k", "title": "t", "bands": [], "layer": "hologramme"},
        "contents": {"bible": {"key": "b", "title": "t", "bands": []}, "plus-tard": {"key": "x", "title": "t", "bands": []}},
        "countdownTarget": "pas une date", "announcementRev": 7
    })"));
    EXPECT_EQ(frame.content->layer, ProjectionLayer::citations);
    ASSERT_EQ(frame.contents.size(), 1u);
    EXPECT_EQ(frame.contents.begin()->first, ProjectionLayer::bible);
    // The map key and the content's own layer are separate: this content names no layer and reads
    // as citations although it is filed under bible.
    EXPECT_EQ(frame.contents.begin()->second.layer, ProjectionLayer::citations);
    // An unreadable date counts as no target and does not fail the read.
    EXPECT_FALSE(frame.countdownTarget);

    const auto band = ProjectedBand::fromJson(
        json::parse(R"({"language": "fr", "text": "Bonjour", "missing": false, "marks": [[0, 5.9, 16711680]]})"));
    ASSERT_EQ(band.marks.size(), 1);
    EXPECT_EQ(band.marks[0], (ProjectedMark{0, 5, 16711680}));
    EXPECT_FALSE(band.toJson().contains("styled"));
    ProjectedBand noMarks;
    EXPECT_FALSE(noMarks.toJson().contains("marks"));

    // Wrong types fail the whole read.
    for (const char* bad : {R"({"content": {"title": "t", "bands": []}})",
                            R"({"content": {"key": "k", "title": "t", "bands": {}}})",
                            R"({"content": {"key": "k", "title": "t", "bands": [3]}})",
                            R"({"content": {"key": "k", "title": "t", "bands": [{"language": "fr", "text": "a", "missing": false, "marks": [["a", 1, 2]]}]}})",
                            R"({"contents": {"bible": 4}})"})
        EXPECT_THROW(ScreenFrame::fromJson(json::parse(bad)), JsonReadError) << bad;
}

TEST(ScreenFrame, LayersFallBackOnTheSingleContent)
{
    ScreenFrame f;
    EXPECT_TRUE(f.layers().empty());
    auto bible = songSlide();
    bible.layer = ProjectionLayer::bible;
    // With an empty map, the single content is filed under its own layer. Once the map has an
    // entry, as below, it alone counts and the content is ignored.
    f = f.withContents(bible, {});
    const auto layers = f.layers();
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers.begin()->first, ProjectionLayer::bible);
    f = f.withContents(bible, {{ProjectionLayer::agenda, songSlide()}});
    EXPECT_EQ(f.layers().begin()->first, ProjectionLayer::agenda);
}

TEST(ProjectedContent, WithFixedLines)
{
    const auto free = songSlide();
    const auto fixed = free.withFixedLines(true);
    EXPECT_EQ(fixed.fields.value(QStringLiteral("lignes")), QStringLiteral("fixes"));
    EXPECT_EQ(fixed.bands[0].text, QStringLiteral("<b>A</b> toi"));
    EXPECT_TRUE(fixed.bands[0].styled);
    // The mark from 0 to 5 covers À toi in the free text; in the fixed text those positions would
    // fall on the tags.
    EXPECT_TRUE(fixed.bands[0].marks.isEmpty());
    EXPECT_EQ(fixed.key, free.key);
    EXPECT_EQ(fixed.scene, free.scene);

    // Already in the asked state, or no replacement text: unchanged.
    EXPECT_EQ(json::dump(fixed.withFixedLines(true).toJson()), json::dump(fixed.toJson()));
    // Without texteFixe there is nothing to switch to, so not even the lignes field is added.
    auto noFixed = free;
    noFixed.fields.remove(QStringLiteral("texteFixe"));
    EXPECT_EQ(json::dump(noFixed.withFixedLines(true).toJson()), json::dump(noFixed.toJson()));

    auto markedFixed = fixed;
    // Marks set on the fixed text are dropped on the way back as well, and the text is taken from
    // texteLibre.
    markedFixed.bands[0].marks = {{1, 2, 3}};
    const auto back = markedFixed.withFixedLines(false);
    EXPECT_FALSE(back.fields.contains(QStringLiteral("lignes")));
    EXPECT_TRUE(back.bands[0].marks.isEmpty());
    EXPECT_FALSE(back.bands[0].styled);
    EXPECT_EQ(back.bands[0].text, QStringLiteral("À toi la gloire"));
}

TEST(ProjectionLayer, NamesAndLabels)
{
    EXPECT_EQ(projectionLayerFromName(QStringLiteral("annonces")), ProjectionLayer::annonces);
    // Unknown and absent names both give no value, not a default layer.
    EXPECT_FALSE(projectionLayerFromName(QStringLiteral("x")));
    EXPECT_FALSE(projectionLayerFromName(std::nullopt));
    EXPECT_EQ(projectionLayerShortLabel(ProjectionLayer::fond), QStringLiteral("Fond"));
    EXPECT_EQ(projectionLayerShortLabel(ProjectionLayer::bible), QStringLiteral("Bible"));
    EXPECT_EQ(projectionLayerShortLabel(ProjectionLayer::annonces), QStringLiteral("Annonces"));
}

TEST(OutdatedWindowError, Message)
{
    EXPECT_EQ(OutdatedWindowError().message(),
              QStringLiteral("cet écran utilise une version précédente de La Sorel : fermez complètement La Sorel et relancez-la"));
}
