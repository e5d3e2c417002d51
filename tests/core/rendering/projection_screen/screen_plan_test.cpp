/*
 * Checks how the plan of a projection screen is worked out from its inputs, and how the elements
 * of a template are then placed. Most tests fill a ScreenInputs, call planScreen with a
 * StandardTemplateCache and read the layers, flags and switch keys of the plan that comes back.
 * Many of them change the same inputs step by step, so a later expectation depends on what earlier
 * steps set or reset. The last tests go one level down, to placeTemplate and placeElement, where
 * content turns into zones, filled texts, clocks and cut strings.
 */
#include "core/models/rendering/screen_plan.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Builds a verse with one French band that has no marks and no styling. Without a scene argument
// the content belongs to no scene, which the switch key and the character limit tests rely on.
ProjectedContent verse(const QString& key, std::optional<QString> scene = std::nullopt,
    ProjectionLayer layer = ProjectionLayer::bible)
{
    ProjectedContent c;
    c.layer = layer;
    c.key = key;
    c.scene = std::move(scene);
    c.title = QStringLiteral("Jean 3:16");
    c.bands = {ProjectedBand{QStringLiteral("fr"), QStringLiteral("Car Dieu a tant aimé le monde"), false, {}, false}};
    return c;
}

// The result points into the plan's own list, so it lives as long as the plan. Tests that call
// this on a temporary plan read or copy what they need within the same statement. It gives null
// for a layer that is not planned, and the callers dereference it unchecked, so they ask for
// layers they expect to be there.
const TextLayerPlan* layerOf(const ScreenPlan& plan, ProjectionLayer layer)
{
    for (const TextLayerPlan& l : plan.textLayers)
        if (l.layer == layer)
            return &l;
    return nullptr;
}

} // namespace

// A key reads layer, template id, content part, then the replay count after the hash sign. Two
// equal keys mean that the layer stays as it is; a different one means a switch.
TEST(LayerSwitchKey, FollowsTheSceneChangeRule)
{
    const ProjectedContent withScene = verse(QStringLiteral("v16"), QStringLiteral("jean3"));
    const ProjectedContent withoutScene = verse(QStringLiteral("v17"));
    struct Case {
        const ProjectedContent* content;
        SceneChange scene;
        std::int64_t replay;
        const char* expected;
    };
    // With a full scene change the content part is the content's own key, v16. With text or cut it
    // is the scene, jean3, so verses of one scene share a key. Content without a scene falls back
    // to its own key, v17, and no content at all gives the word null. The replay count 3 ends up
    // as #3.
    const Case cases[] = {
        {&withScene, SceneChange::full, 0, "bible:T:v16#0"},
        {&withScene, SceneChange::text, 0, "bible:T:jean3#0"},
        {&withScene, SceneChange::cut, 3, "bible:T:jean3#3"},
        {&withoutScene, SceneChange::text, 0, "bible:T:v17#0"},
        {nullptr, SceneChange::full, 1, "bible:T:null#1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layerSwitchKey(ProjectionLayer::bible, QStringLiteral("T"), c.content, c.scene, c.replay),
            QString::fromLatin1(c.expected));
}

// The ids matter beyond this test: they enter the switch key, so ids that went on counting from
// one build to the next would make an unchanged layer look like a new one.
TEST(StandardTemplateCache, BuiltOncePerSettingsObjectWithRestartingIds)
{
    StandardTemplateCache cache;
    ProjectionSettings settings;
    // Held by reference over the next calls, so the entry has to stay in place while others are
    // added. The address comparison below shows that a second request with the same layer and
    // serial is a hit, not an equal copy.
    const SlideTemplate& first = cache.get(ProjectionLayer::bible, settings, 7);
    EXPECT_EQ(first.id, QStringLiteral("std0"));
    EXPECT_EQ(first.elements.front().id, QStringLiteral("std1"));
    EXPECT_EQ(&cache.get(ProjectionLayer::bible, settings, 7), &first);

    // A new settings object (new serial) builds again, with other settings and the same ids.
    settings.marginPct = 10;
    const SlideTemplate& second = cache.get(ProjectionLayer::bible, settings, 8);
    EXPECT_EQ(second.id, QStringLiteral("std0"));
    // Serial 7 is asked for with default settings, the same values it was first built from. The
    // rectangles therefore differ by the margin of 10 alone.
    EXPECT_NE(second.elements.front().rect, cache.get(ProjectionLayer::bible, ProjectionSettings{}, 7).elements.front().rect);
    EXPECT_EQ(cache.get(ProjectionLayer::audio, settings, 8).elements.front().type, ElementType::spectrum);

    // Filled up to the limit and one more, the next miss empties it whole.
    for (std::uint64_t serial = 100; cache.size() <= StandardTemplateCache::limit; ++serial)
        cache.get(ProjectionLayer::cantiques, settings, serial);
    // The loop stops once the size has passed the limit, so the cache may hold one entry more than
    // the limit: the check happens when a miss arrives, not after an insertion.
    EXPECT_EQ(cache.size(), StandardTemplateCache::limit + 1);
    // Agenda with serial 1 has not been asked for before, so this is a miss on an overfull cache.
    // The old entries go first and the new one is added after, which leaves a size of 1. The
    // references first and second are not read from here on, since their entries are gone.
    cache.get(ProjectionLayer::agenda, settings, 1);
    EXPECT_EQ(cache.size(), 1u);
}

// Works on one set of inputs from start to end. Leaving in.layers unset means that each layer is
// shown; a set restricts the output to the layers it names.
TEST(ScreenPlan, LayersShownAndTheirContents)
{
    StandardTemplateCache cache;
    ScreenInputs in;
    in.settingsSerial = 1;
    in.frame.content = verse(QStringLiteral("v16"));
    in.frame.message = QStringLiteral("Bienvenue");
    // An empty object is enough for the audio part of the plan to exist; its presence counts, not
    // what it holds.
    in.frame.audio = Json::object();

    // Every layer: a single content fills exactly its own layer.
    ScreenPlan all = planScreen(in, cache);
    EXPECT_TRUE(all.background);
    EXPECT_TRUE(all.audio.has_value());
    // The four text layers are planned even though one alone has content. The others are present
    // but not visible, so a renderer can keep them in place. The assertion stops the test here
    // because the loop would pass silently on an empty list.
    ASSERT_EQ(all.textLayers.size(), 4u);
    for (const TextLayerPlan& l : all.textLayers) {
        EXPECT_EQ(l.visible, l.layer == ProjectionLayer::bible) << projectionLayerName(l.layer).toStdString();
        EXPECT_EQ(l.content.has_value(), l.layer == ProjectionLayer::bible);
    }
    EXPECT_TRUE(all.ticker);
    // No countdown target has been set in the frame, whereas the message set above is what brings
    // up the ticker.
    EXPECT_FALSE(all.countdown);
    EXPECT_TRUE(all.stage);

    // Only the background: no audio, no text layer, no announcements; the curtain is always there.
    in.layers = std::set<ProjectionLayer>{ProjectionLayer::fond};
    ScreenPlan fond = planScreen(in, cache);
    EXPECT_TRUE(fond.background);
    EXPECT_FALSE(fond.audio);
    EXPECT_TRUE(fond.textLayers.empty());
    // The ticker, the stage and the announcements go together: with their layer left out none of
    // them is planned, although the message is still in the frame.
    EXPECT_FALSE(fond.ticker || fond.stage || fond.announcements);

    // Black: every text layer loses its content; only an always-visible template stays.
    in.layers.reset();
    in.frame.black = true;
    SlideTemplate always;
    always.id = QStringLiteral("toujours");
    always.alwaysVisible = true;
    // The agenda has no content of its own here, so its visibility under black can come only from
    // the alwaysVisible flag of the template assigned to it.
    in.templates[ProjectionLayer::agenda] = always;
    ScreenPlan black = planScreen(in, cache);
    EXPECT_TRUE(black.black);
    EXPECT_TRUE(layerOf(black, ProjectionLayer::agenda)->visible);
    EXPECT_FALSE(layerOf(black, ProjectionLayer::bible)->visible);
    // Black removes the content from the plan, not just from view, so the key carries null in
    // place of v16 and differs from the key the verse had.
    EXPECT_TRUE(layerOf(black, ProjectionLayer::bible)->key.contains(u":null#"));

    // Background off, or the background layer not shown: no background.
    in.frame.black = false;
    // Black is switched off first, so that the background flag is the one thing left to explain
    // the missing background.
    in.frame.background = false;
    EXPECT_FALSE(planScreen(in, cache).background);

    // A score fills the screen alone.
    in.frame.score = ProjectedScore{};
    // The verse and the message are still in the frame, so this also shows that a score takes
    // precedence over them. A default-built score is enough, as its presence decides.
    EXPECT_TRUE(planScreen(in, cache).scoreOnly);
}

// The first half gives the assigned template something to announce, the second takes it away. In
// both halves the built-in countdown stays off: assigning a template is what replaces it, whether
// or not that template is currently shown.
TEST(ScreenPlan, AssignedAnnouncementsTemplateReplacesTheBuiltInOnesEvenWhenHidden)
{
    StandardTemplateCache cache;
    ScreenInputs in;
    in.frame.countdownTarget = QDateTime::currentDateTimeUtc();
    SlideTemplate announcements;
    announcements.id = QStringLiteral("annonces");
    in.templates[ProjectionLayer::annonces] = announcements;
    ScreenPlan plan = planScreen(in, cache);
    EXPECT_TRUE(plan.announcements.has_value());
    EXPECT_FALSE(plan.countdown);

    // Without a target the template has nothing left to announce and drops out of the plan. The
    // stage remains, as it does not depend on a template being visible.
    in.frame.countdownTarget.reset();
    plan = planScreen(in, cache);
    EXPECT_FALSE(plan.announcements.has_value());
    EXPECT_FALSE(plan.countdown || plan.ticker);
    EXPECT_TRUE(plan.stage);
}

TEST(ScreenPlan, TheShownAnnouncementGoesOnTheStageOfTheAnnouncementsLayer)
{
    StandardTemplateCache cache;
    ScreenInputs in;
    SlideTemplate announcement;
    announcement.id = QStringLiteral("repas");
    // The frame carries the announcement as JSON, so planScreen has to read it back into a
    // template. The id compared below proves the round trip.
    in.frame.announcement = announcement.toJson();
    ScreenPlan plan = planScreen(in, cache);
    ASSERT_TRUE(plan.announcement);
    EXPECT_EQ(plan.announcement->id, QStringLiteral("repas"));

    // Not on an output that does not show the layer, and not when the window cannot read the template.
    in.layers = std::set<ProjectionLayer>{ProjectionLayer::fond, ProjectionLayer::bible};
    // The announcement is still in the frame; leaving the announcements layer out of the set is
    // enough to drop it.
    EXPECT_FALSE(planScreen(in, cache).announcement);
    in.layers.reset();
    // An array is valid JSON but no template. The plan then has no announcement but keeps its
    // stage, so bad input costs the announcement and nothing else.
    in.frame.announcement = Json::array();
    plan = planScreen(in, cache);
    EXPECT_FALSE(plan.announcement);
    EXPECT_TRUE(plan.stage);
}

// Each step changes one thing against the first key, which is kept as the point of comparison for
// the whole test.
TEST(ScreenPlan, SwitchKeysAcrossFrames)
{
    StandardTemplateCache cache;
    ScreenInputs in;
    in.settingsSerial = 1;
    in.frame.content = verse(QStringLiteral("v16"), QStringLiteral("jean3"));
    // The key is copied out here, because the plan it belongs to ends with this statement.
    const QString first = layerOf(planScreen(in, cache), ProjectionLayer::bible)->key;

    // Same scene, text scene change: the template stays, only its text changes.
    in.frame.content = verse(QStringLiteral("v17"), QStringLiteral("jean3"));
    // Under the default settings the content part of the key is the scene, jean3, for v16 as well
    // as for v17.
    EXPECT_EQ(layerOf(planScreen(in, cache), ProjectionLayer::bible)->key, first);

    // New settings decoded from the same payload values: standard templates rebuilt, key unchanged.
    in.settingsSerial = 2;
    // The new serial misses the cache and builds the standard template again, but its ids restart
    // at std0, so the template part of the key is the same as before.
    EXPECT_EQ(layerOf(planScreen(in, cache), ProjectionLayer::bible)->key, first);

    // A full scene change crosses on every new key; so does a new replay count.
    in.settings = in.settings.withTransition(ProjectionLayer::bible,
        ProjectionTransition{ProjectionAnimation::fade, 400, ProjectionCurve::linear, SceneChange::full});
    // The content part is now v17 instead of jean3, so the key changes although the verse has not
    // moved since the last check.
    EXPECT_NE(layerOf(planScreen(in, cache), ProjectionLayer::bible)->key, first);
    // Back to the default settings, so that the replay count is the one difference from the first
    // key.
    in.settings = ProjectionSettings{};
    in.replay = 1;
    EXPECT_NE(layerOf(planScreen(in, cache), ProjectionLayer::bible)->key, first);
}

// Parts that overlap cannot be faded one by one: halfway through, the lower one would show through
// the upper one. Such a template has to be faded as a single picture, while parts that stay apart
// can fade on their own.
TEST(ScreenPlan, OnlyTemplatesWhosePartsMayOverlapFadeAsOnePicture)
{
    StandardTemplateCache cache;
    ScreenInputs in;
    in.settingsSerial = 1;
    in.frame.content = verse(QStringLiteral("v16"));
    // The standard template: the title above the text zone, apart.
    EXPECT_FALSE(layerOf(planScreen(in, cache), ProjectionLayer::bible)->onePicture);

    auto element = [](ElementType type, QRectF rect) { return TemplateElement(QStringLiteral("e"), type, rect); };
    // The zone covers 400 to 900 downwards. The other elements are placed against its upper edge
    // at 400.
    const TemplateElement zone = element(ElementType::text, QRectF(96, 400, 1728, 500));
    // Unturned, this box ends at 340, clear of the zone. Turned by 45 degrees about its centre at
    // 220, it reaches (200 + 120) × 0.707, about 226, downwards, to about 446, and so crosses the
    // edge at 400.
    TemplateElement turned = element(ElementType::rect, QRectF(96, 100, 400, 240));
    turned.rotation = 45;
    // The box ends at 390, ten short of the zone, so without its blur it would not touch the text.
    TemplateElement blurred = element(ElementType::text, QRectF(96, 330, 400, 60));
    blurred.blur = 8;
    // This one ends at 160, far above the zone. Its shadow alone makes the template count as one
    // picture, without any overlap with the text.
    TemplateElement shadowed = element(ElementType::icon, QRectF(1700, 60, 100, 100));
    shadowed.shadow = true;
    // At rest this text is clear of the zone as well, so the entry motion is what decides the
    // case.
    TemplateElement moving = element(ElementType::text, QRectF(96, 60, 400, 60));
    moving.enter = ElementMotion{MotionKind::fade, 600, 0, MotionEase::linear, 1.0};
    // The pair of plain boxes marks the boundary: one covers the whole area behind the text, the
    // other ends at 100 + 280 = 380, twenty short of it. An image counts as one picture even with
    // nothing else in the template.
    const struct {
        const char* what;
        std::vector<TemplateElement> elements;
        bool onePicture;
    } cases[] = {
        {"a text alone", {zone}, false},
        {"a box beneath the text", {element(ElementType::rect, QRectF(0, 0, 1920, 1080)), zone}, true},
        {"a box just clear of the text", {element(ElementType::rect, QRectF(96, 100, 400, 280)), zone}, false},
        {"a turned box reaching the text", {turned, zone}, true},
        {"a blurred text reaching the zone", {blurred, zone}, true},
        {"a picture alone", {element(ElementType::image, QRectF(0, 0, 400, 300))}, true},
        {"a shadowed icon clear of the text", {shadowed, zone}, true},
        {"a text that moves in", {moving, zone}, true},
    };
    for (const auto& c : cases) {
        SlideTemplate t;
        t.id = QStringLiteral("t");
        t.elements = c.elements;
        EXPECT_EQ(templateFadesAsOnePicture(t), c.onePicture) << c.what;
    }
}

TEST(PlaceTemplate, ZonesBoundToContentAndFilledTexts)
{
    ProjectionSettings settings;
    // Titles are switched on here so that the check on the zone's own settings means something:
    // placing the zone has to turn its title off.
    settings.showTitle = true;
    StandardTemplateCache cache;
    const SlideTemplate& standard = cache.get(ProjectionLayer::bible, settings, 1);
    std::map<ProjectionLayer, ProjectedContent> contents{{ProjectionLayer::bible, verse(QStringLiteral("v16"))}};
    TemplateData data;
    // The verse is handed over in two forms: as field values under the layer's name, for
    // placeholders in texts, and as whole content in the map, for the zone.
    data.contents.insert(QStringLiteral("bible"), fieldContentOf(contents.at(ProjectionLayer::bible)));

    TemplateElement hidden(QStringLiteral("cache"), ElementType::rect, QRectF(0, 0, 10, 10));
    hidden.hidden = true;
    // A copy, because the cached template is shared and must not gain the extra element.
    SlideTemplate withHidden = standard;
    withHidden.elements.push_back(hidden);

    const auto placed = placeTemplate(withHidden, data, contents.at(ProjectionLayer::bible), contents,
        ProjectionLayer::bible, settings);
    // The hidden element is dropped rather than placed invisibly, so the result has fewer entries
    // than the template and its indexes need not match those of the template.
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].kind, PlacedKind::content);
    ASSERT_TRUE(placed[0].content);
    EXPECT_EQ(placed[0].content->key, QStringLiteral("v16"));
    // The zone's settings carry the element's style and no title of their own.
    EXPECT_FALSE(placed[0].zoneSettings.showTitle);
    EXPECT_EQ(placed[0].zoneSettings.lineHeight, standard.elements[0].lineHeight);
    EXPECT_EQ(placed[1].kind, PlacedKind::text);
}

// Each row builds a new element on one shared scene. The order of the steps matters: the limit
// applies to the finished text, after placeholders are filled and clocks are written.
TEST(PlaceElement, TextsOfPlainTextElements)
{
    // The text a plain text element shows: its clock or countdown text, else its filled placeholders, then cut.
    TemplateScene scene;
    scene.content = verse(QStringLiteral("v16"));
    // A fixed time keeps the clock row repeatable; its five seconds do not show in 10:30.
    scene.data.now = QDateTime(QDate(2026, 3, 1), QTime(10, 30, 5));
    struct Row {
        const char* text;
        TextFn fn;
        int maxChars;
        std::optional<std::chrono::milliseconds> shownFor;
        const char* shown;
    };
    // At a limit of 9 the cut leaves "Car Dieu " with a blank at its end, which goes before the
    // ellipsis is added. A text exactly as long as the limit stays whole, and 0 or a negative
    // limit means none. The countdown starts at 300 seconds; after 61.5 there are 238.5 left,
    // shown rounded up as 239, or 03:59.
    const Row rows[] = {
        {"{texte}!", TextFn::none, 0, std::nullopt, "Car Dieu a tant aimé le monde!"},
        // Ten characters, the trailing blank trimmed, then the ellipsis.
        {"{texte}!", TextFn::none, 10, std::nullopt, "Car Dieu a…"},
        {"{texte}!", TextFn::none, 9, std::nullopt, "Car Dieu…"},
        {"Amen", TextFn::none, 4, std::nullopt, "Amen"},
        {"Amen", TextFn::none, -1, std::nullopt, "Amen"},
        // A clock shows the data's time, whatever its text says.
        {"{texte}", TextFn::clock, 0, std::nullopt, "10:30"},
        // A timer counts down from when the template appeared.
        {"", TextFn::countdown, 0, std::chrono::milliseconds(0), "05:00"},
        {"", TextFn::countdown, 0, std::chrono::milliseconds(61500), "03:59"},
        {"", TextFn::countdown, 4, std::chrono::milliseconds(61500), "03:5…"},
    };
    for (const Row& row : rows) {
        TemplateElement e(QStringLiteral("t"), ElementType::text, QRectF(0, 0, 400, 100));
        e.text = QString::fromUtf8(row.text);
        e.textFn = row.fn;
        // Set on each row, but it has an effect only where the text function is a countdown.
        e.countdownTo = QStringLiteral("5:00");
        e.maxChars = row.maxChars;
        const PlacedElement placed = placeElement(e, scene, row.shownFor);
        EXPECT_EQ(placed.kind, PlacedKind::text) << row.text;
        EXPECT_EQ(placed.text, QString::fromUtf8(row.shown)) << row.text << " limit " << row.maxChars;
    }
}

TEST(PlaceElement, ZonesCutEveryBandToTheCharacterLimit)
{
    ProjectedContent content = verse(QStringLiteral("v16"));
    // The three bands cover the ways a limit can act: plain text with a mark, styled text that is
    // too long, and styled text that is short once its markup is taken off.
    content.bands = {ProjectedBand{QStringLiteral("fr"), QStringLiteral("Car Dieu a tant aimé le monde"), false,
                         {ProjectedMark{0, 3, 0xFFFFFF00}}, false},
        ProjectedBand{QStringLiteral("en"), QStringLiteral("For <b>God</b> so loved"), false, {}, true},
        ProjectedBand{QStringLiteral("de"), QStringLiteral("<i>Gott</i>"), false, {}, true}};
    TemplateScene scene;
    scene.content = content;
    TemplateElement zone(QStringLiteral("z"), ElementType::text, QRectF(0, 0, 1000, 500));
    // The placeholder stands alone, which makes this a content zone. With an exclamation mark
    // after it, as in the test before, the same placeholder gives a plain text.
    zone.text = QStringLiteral("{texte}");
    struct Row {
        int maxChars;
        bool plainText;
        std::vector<const char*> texts;
        std::vector<bool> styled;
    };
    // The limit counts visible characters, not markup. "<i>Gott</i>" is 11 characters long as
    // written but 4 as read, so it passes a limit of 10 untouched. "For God so loved" has 16 and
    // is cut after ten, which leaves the band unstyled.
    const Row rows[] = {
        {0, false, {"Car Dieu a tant aimé le monde", "For <b>God</b> so loved", "<i>Gott</i>"}, {false, true, true}},
        {0, true, {"Car Dieu a tant aimé le monde", "For God so loved", "Gott"}, {false, false, false}},
        // A longer styled band shows its plain text cut; a short one keeps its markup.
        {10, false, {"Car Dieu a…", "For God so…", "<i>Gott</i>"}, {false, false, true}},
    };
    // The zone is reused, so both fields that vary are set again for each row.
    for (const Row& row : rows) {
        zone.maxChars = row.maxChars;
        zone.plainText = row.plainText;
        const PlacedElement placed = placeElement(zone, scene);
        ASSERT_EQ(placed.kind, PlacedKind::content);
        ASSERT_TRUE(placed.content);
        ASSERT_EQ(placed.content->bands.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(placed.content->bands[i].text, QString::fromUtf8(row.texts[std::size_t(i)])) << row.maxChars;
            EXPECT_EQ(placed.content->bands[i].styled, row.styled[std::size_t(i)]) << row.maxChars << " " << i;
        }
        // With a limit no band keeps its marks, and the content stays one scene.
        EXPECT_EQ(placed.content->bands[0].marks.isEmpty(), row.maxChars > 0);
        // The verse has no scene, so under a limit its key takes that place; without a limit the
        // scene stays empty. The plain text row has no limit and therefore keeps both its marks
        // and its empty scene.
        EXPECT_EQ(placed.content->scene, row.maxChars > 0 ? std::optional<QString>(QStringLiteral("v16")) : std::nullopt);
        EXPECT_EQ(placed.content->key, QStringLiteral("v16"));
    }
}
