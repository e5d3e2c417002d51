/*
 * Tests how an output decodes the JSON sent to it and what follows from the decoded state.
 * OutputPayload::apply is given partial maps, sometimes several in a row on one object, because
 * the rules concern what survives a missing key, a wrong type or an unrelated update; takePrecache
 * and continuous are then read from the result. The geometry tests stand apart: they check the
 * corner pin matrix numerically and the limits that ndiFormatProblem accepts.
 */
#include "core/models/projection/output_geometry.h"
#include "core/models/projection/output_payload.h"

#include <gtest/gtest.h>

#include <random>

using namespace sorel;

namespace {

Json videoTemplate(const char* id, bool hidden = false)
{
    return Json{{"id", id}, {"elements", Json::array({Json{{"id", "v"}, {"type", "video"}, {"hidden", hidden}}})}};
}

Json imageElement(const char* path, bool hidden = false)
{
    return Json{{"id", path}, {"type", "image"}, {"imagePath", path}, {"hidden", hidden}};
}

// The bands are empty: the layer alone decides which template counts as being on screen.
Json content(const char* layer)
{
    return Json{{"layer", layer}, {"key", "k"}, {"title", "Titre"}, {"bands", Json::array()}};
}

} // namespace

TEST(OutputPayload, AbsentKeysResetTheFrameAndLookButKeepSettingsScreenAndTemplates)
{
    OutputPayload payload;
    payload.apply(Json{{"settings", {{"size", 90}}},
                       {"frame", {{"content", content("bible")}, {"black", true}}},
                       {"screen", {{"id", "s1"}, {"name", "Salle"}}},
                       {"look", {{"layers", {{"bible", {{"on", false}}}}}}},
                       {"templates", {{"bible", {{"id", "t1"}}}, {"inconnu", {{"id", "t2"}}}}},
                       {"stageMessage", "Prêt"},
                       {"test", true}});
    EXPECT_EQ(payload.settings.size, 90);
    ASSERT_TRUE(payload.frame.content);
    EXPECT_TRUE(payload.frame.black);
    EXPECT_FALSE(payload.look.shows(ProjectionLayer::bible));
    // "inconnu" names no layer, so its template is dropped without an error and only the one for
    // bible remains.
    ASSERT_EQ(payload.templates.size(), 1u);
    EXPECT_EQ(payload.templates.at(ProjectionLayer::bible).id, "t1");
    EXPECT_TRUE(payload.test);

    // An empty map separates two groups of keys. For settings, screen and templates, absent means
    // unchanged, so a sender may leave them out; frame, look, stageMessage and test go back to
    // their defaults and must be sent again to stay in force.
    payload.apply(Json::object());
    EXPECT_EQ(payload.settings.size, 90);
    EXPECT_EQ(payload.screen.name, "Salle");
    EXPECT_EQ(payload.templates.size(), 1u);
    EXPECT_FALSE(payload.frame.content);
    EXPECT_FALSE(payload.frame.black);
    EXPECT_TRUE(payload.look.shows(ProjectionLayer::bible));
    EXPECT_FALSE(payload.stageMessage);
    EXPECT_FALSE(payload.test);
    EXPECT_TRUE(payload.sound);
}

TEST(OutputPayload, WrongScalarTypesFailAfterTheEarlierKeysWereRead)
{
    // No value is converted: a number written as a string, a fraction for replay, and 1 or 0 for a
    // boolean are all refused.
    const std::vector<Json> bad{{{"replay", "3"}}, {{"replay", 1.5}}, {{"stageMessage", 4}}, {{"test", 1}},
                                {{"identify", "oui"}}, {{"sound", 0}}, {{"remote", "true"}}};
    for (const Json& extra : bad) {
        SCOPED_TRACE(extra.dump());
        OutputPayload payload;
        Json map{{"settings", {{"size", 90}}}};
        map.update(extra);
        map["remote"] = map.value("remote", Json(false)); // a key read after the faulty one
        // Starts as the opposite of the false put in the map, so a value still true after the
        // throw shows that remote was not reached.
        payload.remote = true;
        EXPECT_THROW(payload.apply(map), JsonReadError);
        EXPECT_EQ(payload.settings.size, 90) << "keys read before the faulty one keep their new values";
        if (!extra.contains("remote")) {
            EXPECT_TRUE(payload.remote) << "keys after the faulty one keep their previous values";
        }
    }
}

TEST(OutputPayload, PrecacheRunsOncePerDecodedSettingsOrTemplates)
{
    OutputPayload payload;
    payload.apply(Json{
        {"settings", {{"background", "image"}, {"bgImage", "/img/fond.png"}}},
        {"templates",
         {{"bible", {{"id", "t"}, {"elements", Json::array({imageElement("asset:logo.png"), imageElement("/a.png"),
                                                             imageElement("/a.png"), imageElement("/cache.png", true)})}}}}}});
    const auto first = payload.takePrecache();
    ASSERT_TRUE(first);
    // One background and four elements give three entries. The background comes first,
    // asset:logo.png loses its prefix and sets the flag, the second /a.png is merged with the
    // first, and the hidden /cache.png is left out.
    EXPECT_EQ(*first, (std::vector<PrecacheImage>{{false, "/img/fond.png"}, {true, "logo.png"}, {false, "/a.png"}}));

    payload.apply(Json{{"frame", Json::object()}});
    EXPECT_FALSE(payload.takePrecache()) << "a frame-only update decodes no image";

    // Equal settings decoded again are a new object: the serial, not the storage, tells them apart.
    const auto serial = payload.settingsSerial();
    payload.apply(Json{{"settings", {{"background", "image"}, {"bgImage", "ciel"}}}});
    EXPECT_NE(payload.settingsSerial(), serial);
    // The templates were not sent again, yet their two images are listed anew: the list is rebuilt
    // from the whole state when either part is decoded.
    const auto second = payload.takePrecache();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->size(), 2u) << "a built-in gradient is not a file";
}

TEST(OutputPayload, ContinuousRendering)
{
    struct Case {
        const char* name;
        Json map;
        bool expected;
    };
    const Json videoBg{{"background", "video"}, {"bgVideo", "/v.mp4"}};
    // A moving source counts only while it can be seen. The test pattern hides everything, a black
    // frame or a transparent NDI backdrop removes the background video, and a template's video
    // needs its layer on screen. For annonces the frame's message plays that part, not its
    // content.
    const std::vector<Case> cases{
        {"nothing moving", Json::object(), false},
        {"web page with its layer shown", {{"web", {{"url", "https://exemple.fr"}}}}, true},
        {"web page with its layer off",
         {{"web", {{"url", "https://exemple.fr"}}}, {"look", {{"layers", {{"web", {{"on", false}}}}}}}}, false},
        {"test pattern stops everything", {{"web", {{"url", "x"}}}, {"test", true}}, false},
        {"background video", {{"settings", videoBg}}, true},
        {"background video under a black frame", {{"settings", videoBg}, {"frame", {{"black", true}}}}, false},
        {"background video on an NDI transparent backdrop",
         {{"settings", videoBg}, {"screen", {{"id", "n"}, {"kind", "ndi"}, {"backdrop", "transparent"}}}}, false},
        {"video template of a layer on screen",
         {{"templates", {{"bible", videoTemplate("t")}}}, {"frame", {{"content", content("bible")}}}}, true},
        {"video template of a layer not on screen",
         {{"templates", {{"bible", videoTemplate("t")}}}, {"frame", {{"content", content("cantiques")}}}}, false},
        {"hidden video element", {{"templates", {{"bible", videoTemplate("t", true)}}},
                                  {"frame", {{"content", content("bible")}}}}, false},
        {"announcement video template with a message",
         {{"templates", {{"annonces", videoTemplate("t")}}}, {"frame", {{"message", "Bienvenue"}}}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each case, since apply keeps settings and templates from an earlier
        // map and one case would leak into the next.
        OutputPayload payload;
        payload.apply(c.map);
        EXPECT_EQ(payload.continuous(), c.expected);
    }
}

TEST(OutputGeometry, CornerPinMatrixMapsTheUnitCornersOntoRandomQuads)
{
    // The fixed seed gives the same quads on every run. A shift of at most 0.2 keeps them convex,
    // so each one has a proper perspective mapping.
    std::mt19937 random(9);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    const double w = 1920, h = 1080;
    for (int i = 0; i < 50; ++i) {
        CornerPin pin;
        pin.corners = {{{0 + jitter(random), 0 + jitter(random)}, {1 + jitter(random), 0 + jitter(random)},
                        {1 + jitter(random), 1 + jitter(random)}, {0 + jitter(random), 1 + jitter(random)}}};
        const Matrix4 m = cornerPinMatrix(pin, w, h);
        const std::array<std::array<double, 2>, 4> unit{{{0, 0}, {w, 0}, {w, h}, {0, h}}};
        for (int k = 0; k < 4; ++k) {
            // The matrix works in pixels while the pin holds fractions of the picture, hence the
            // division below: a corner at x 1.1 of a 1920 wide picture maps to 2112. The unit
            // corners are listed in the same order as pin.corners.
            const auto [x, y] = mapPoint(m, unit[k][0], unit[k][1]);
            EXPECT_NEAR(x / w, pin.corners[k].x, 1e-6) << "quad " << i << " corner " << k;
            EXPECT_NEAR(y / h, pin.corners[k].y, 1e-6) << "quad " << i << " corner " << k;
        }
    }
    const Matrix4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    CornerPin skewed;
    skewed.corners[0] = {0.1, 0.1};
    // A zero width leaves no area to map, so even a skewed pin gives the identity. An untouched
    // pin gives it exactly, without rounding, which is why these two use equality and no
    // tolerance.
    EXPECT_EQ(cornerPinMatrix(skewed, 0, 1080), identity);
    EXPECT_EQ(cornerPinMatrix(CornerPin{}, w, h), identity);
}

TEST(OutputGeometry, NdiFormatsAreCheckedBeforeUse)
{
    // The result is empty for a usable format and holds the problem otherwise, so EXPECT_FALSE
    // below means accepted.
    const auto format = [](std::int64_t width, std::int64_t height, std::int64_t n, std::int64_t d) {
        OutputScreen screen;
        screen.width = width;
        screen.height = height;
        screen.rateN = n;
        screen.rateD = d;
        return ndiFormatProblem(screen);
    };
    // The limit applies to the fraction, not to its numerator: 60000 over 1001 is about 59.94 and
    // passes.
    EXPECT_FALSE(format(1920, 1080, 60000, 1001));
    EXPECT_FALSE(format(3840, 2160, 60, 1));
    EXPECT_TRUE(format(0, 1080, 30, 1));
    EXPECT_TRUE(format(1920, -1, 30, 1));
    EXPECT_TRUE(format(100000, 1080, 30, 1));
    EXPECT_TRUE(format(1920, 1080, 30, 0));
    EXPECT_TRUE(format(1920, 1080, 0, 1));
    EXPECT_TRUE(format(1920, 1080, 1000000, 1));
    // The largest picture and the rate bounds are inclusive.
    EXPECT_FALSE(format(7680, 4320, 240, 1));
    EXPECT_FALSE(format(1920, 1080, 1, 1));
    // Each limit is passed by one step on its own: width 7680, height 4320, and a rate between 1
    // and 240, so 1 over 2, which is 0.5, is too low.
    EXPECT_TRUE(format(7681, 1080, 30, 1));
    EXPECT_TRUE(format(1920, 4321, 30, 1));
    EXPECT_TRUE(format(1920, 1080, 1, 2));
    EXPECT_TRUE(format(1920, 1080, 241, 1));
    EXPECT_TRUE(format(1920, 1080, 30, 0)->startsWith(QStringLiteral("format invalide")));
}
