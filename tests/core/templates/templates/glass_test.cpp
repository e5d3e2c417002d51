// Glass elements: which elements and templates are glass, what a pane draws under its fades, when a moved pane is
// drawn again, the light over liquid panes, and the window's cache of backdrop pictures.
#include "core/models/rendering/liquid_glass.h"
#include "core/models/rendering/screen_plan.h"
#include "core/services/rendering/glass_backdrop.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <QPainter>
#include <QPromise>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace sorel;

namespace {

// Checks the glass rules and the pictures behind glass against worked values. The first tests call
// functions directly with tables of inputs, from blur weights to pane movement, and read pixels
// back from painted light. The backdrop tests give the cache and loader a painter from Renders,
// whose futures stay open until finish is called, so a test picks the order in which renders
// complete. Events are pumped before the loader's image is judged.
TemplateElement glassOf(ElementType type, double glass, double liquid)
{
    TemplateElement e(QStringLiteral("vitre"), type, QRectF(0, 0, 400, 200));
    e.glass = glass;
    e.liquid = liquid;
    return e;
}

} // namespace

TEST(Glass, GlassyKindsAndTemplates)
{
    struct Case {
        ElementType type;
        double glass;
        double liquid;
        bool glassy;
    };
    // Either value above zero makes a rect, ellipse, text or icon glassy. Star, image and effect
    // stay plain even with values set.
    const Case cases[] = {
        {ElementType::rect, 12, 0, true},
        {ElementType::ellipse, 0, 0.6, true},
        {ElementType::text, 4, 0, true},
        {ElementType::icon, 0, 1, true},
        {ElementType::rect, 0, 0, false},
        {ElementType::star, 12, 1, false},
        {ElementType::image, 12, 0, false},
        {ElementType::effect, 0, 1, false},
    };
    for (const Case& c : cases) {
        const TemplateElement e = glassOf(c.type, c.glass, c.liquid);
        EXPECT_EQ(elementGlassy(e), c.glassy) << json::nameOf(c.type) << " " << c.glass << " " << c.liquid;
        SlideTemplate t;
        t.elements = {e};
        EXPECT_EQ(templateHasGlass(t), c.glassy) << json::nameOf(c.type);
        // Hiding the element leaves its glass values alone, yet the template must stop counting as
        // glass.
        t.elements[0].hidden = true;
        EXPECT_FALSE(templateHasGlass(t)) << "hidden " << json::nameOf(c.type);
    }
}

TEST(Glass, PairedBlurTapsGiveTheGaussianOfTheTexels)
{
    // A row of texels blurred by the paired taps on linear filtering equals the plain Gaussian over every texel
    // out to three sigmas (at most eight), normalised.
    const std::vector<double> row = {0, 0, 3, 9, 1, 0, 7, 7, 2, 0, 0, 5, 0, 1, 8, 4, 0, 0, 6, 2, 0};
    // Mimics linear filtering: a position between two texels blends them by its fraction, so
    // linear(2.25) gives 3 * 0.75 + 9 * 0.25 = 4.5. Indices past the ends repeat the end texel.
    auto linear = [&](double x) {
        const int i = int(std::floor(x));
        const double f = x - i;
        auto at = [&](int j) { return row[std::size_t(std::clamp(j, 0, int(row.size()) - 1))]; };
        return at(i) * (1 - f) + at(i + 1) * f;
    };
    for (double sigma : {0.5, 1.0, 1.7, 2.5, 4.0}) {
        const GlassBlurTaps taps = glassBlurTaps(sigma);
        // Sigma 1.7 reaches ceil(5.1) = 6 texels, while 4.0 would reach 12 and is cut to 8. Around
        // x = 10 that keeps x + i between 2 and 18, inside the 21 texels, so the plain sum needs
        // no clamping.
        const int reach = std::min(8, int(std::ceil(3 * sigma)));
        double sum = taps.centre;
        for (double w : taps.weights)
            sum += 2 * w;
        EXPECT_NEAR(sum, 1, 1e-12) << sigma;
        const int x = 10;
        double paired = taps.centre * row[x];
        // A linear tap reads two texels at once, so four taps a side can cover the eight texels of
        // the longest reach.
        for (std::size_t k = 0; k < 4; ++k)
            paired += taps.weights[k] * (linear(x + taps.offsets[k]) + linear(x - taps.offsets[k]));
        double plain = 0;
        double total = 0;
        for (int i = -reach; i <= reach; ++i) {
            const double w = std::exp(-double(i * i) / (2 * sigma * sigma));
            plain += w * row[std::size_t(x + i)];
            total += w;
        }
        EXPECT_NEAR(paired, plain / total, 1e-9) << sigma;
    }
    // Too small to blur: the centre alone.
    const GlassBlurTaps none = glassBlurTaps(0.2);
    // Compared exactly, since the neighbours must drop out altogether: the bare formula would
    // still give the next texel exp(-12.5).
    EXPECT_EQ(none.centre, 1);
    EXPECT_EQ(none.weights[0], 0);
}

TEST(Glass, PaneLookFollowsScaleOpacityAndFade)
{
    struct Case {
        const char* what;
        GlassPaneInputs in;
        GlassPaneLook look;
    };
    const QSizeF pane(200, 100);
    // In the first row the opacity is 0.8 * 0.5 = 0.4 and the sigma 10 * 0.5 * 0.4 = 2, so blur
    // shrinks with scale, opacity and fade. In the second, radius 16 at scale 0.5 becomes 8.
    const Case cases[] = {
        {"frosted pane: blur only", {10, 0, 0, false, 0.5, 0.8, 0.5, pane}, {false, 0.4, 2, 0, 0}},
        {"liquid without glass: no blur", {0, 1, 16, false, 0.5, 1, 1, pane}, {false, 1, 0, 1, 8}},
        {"corner radius held at half the shorter side", {0, 1, 400, false, 1, 1, 1, pane}, {false, 1, 0, 1, 50}},
        {"oval panes have no corners", {4, 0.5, 40, true, 1, 1, 1, pane}, {false, 1, 4, 0.5, 0}},
        {"fade above 1 is held at 1", {4, 0.5, 0, false, 1, 1, 3, pane}, {false, 1, 4, 0.5, 0}},
        {"fade 0 draws nothing", {4, 0.5, 0, false, 1, 1, 0, pane}, {true, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const GlassPaneLook look = glassPaneLook(c.in);
        EXPECT_EQ(look.hidden, c.look.hidden) << c.what;
        EXPECT_DOUBLE_EQ(look.backdropOpacity, c.look.backdropOpacity) << c.what;
        EXPECT_DOUBLE_EQ(look.sigma, c.look.sigma) << c.what;
        EXPECT_DOUBLE_EQ(look.strength, c.look.strength) << c.what;
        EXPECT_DOUBLE_EQ(look.cornerRadius, c.look.cornerRadius) << c.what;
    }
}

TEST(Glass, MovedPanesAndRefractionInputs)
{
    const GlassPlacement at = glassPlacement(QTransform::fromTranslate(100, 50), QSizeF(200, 100));
    struct Case {
        const char* what;
        // An empty optional means no placement: gaining or losing one counts as a move, empty on
        // both sides does not.
        std::optional<GlassPlacement> now;
        std::optional<GlassPlacement> last;
        bool moved;
    };
    // A shift of 0.005 is tolerated, a shift of 1 is not. In the zoom row points are translated
    // before they are scaled, so the corner lands at (110, 55) and the pane grows as well.
    const Case cases[] = {
        {"unchanged", at, at, false},
        {"a hundredth of a pixel is no move", glassPlacement(QTransform::fromTranslate(100.005, 50), QSizeF(200, 100)), at, false},
        {"an ancestor slid it", glassPlacement(QTransform::fromTranslate(101, 50), QSizeF(200, 100)), at, true},
        {"an ancestor zoomed it", glassPlacement(QTransform::fromScale(1.1, 1.1).translate(100, 50), QSizeF(200, 100)), at, true},
        {"resized", glassPlacement(QTransform::fromTranslate(100, 50), QSizeF(200, 101)), at, true},
        {"newly placed", at, std::nullopt, true},
        {"taken out of the window", std::nullopt, at, true},
        {"never placed", std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glassMoved(c.now, c.last), c.moved) << c.what;

    // Refraction needs liquid, a pane and a placement that can be inverted.
    const QSizeF size(200, 100);
    // Radius 80 is cut to 50, half the shorter side. The transform's scale of 2 does not enter the
    // result, so the shape is in the pane's own units.
    const auto shape = liquidShape(size, 80, 1, false, QTransform::fromScale(2, 2));
    ASSERT_TRUE(shape);
    EXPECT_DOUBLE_EQ(shape->cornerRadius, 50);
    // The held radius and half the shorter side are both 50 here, so this case does not tell which
    // of them the rim derives from.
    EXPECT_DOUBLE_EQ(shape->rim, 50 * 0.8);
    EXPECT_DOUBLE_EQ(shape->lens, 1.1);
    EXPECT_FALSE(liquidShape(size, 8, 0, false, QTransform()));
    EXPECT_FALSE(liquidShape(QSizeF(0, 100), 8, 1, false, QTransform()));
    // A vertical scale of 0 flattens the pane, and such a transform has no inverse.
    EXPECT_FALSE(liquidShape(size, 8, 1, false, QTransform::fromScale(1, 0)));
}

TEST(Glass, RefractionTextureIsTwiceAsFineAsTheGrab)
{
    struct Case {
        QSizeF size;
        double texel;
        QSize expected;
    };
    // Size over texel, doubled: 780 / 4.8 * 2 = 325, and 187.5 goes up to 188. The result is held
    // at the pane's own size, as 0.25 would ask for 800 by 400, and an empty pane still gets one
    // pixel.
    for (const Case& c : {Case{{780, 360}, 4.8, {325, 150}}, Case{{600, 400}, 6.4, {188, 125}},
             Case{{780.5, 360}, 1, {781, 360}}, Case{{100, 50}, 0.25, {100, 50}}, Case{{0, 0}, 4, {1, 1}}})
        EXPECT_EQ(refractionTextureSize(c.size, c.texel), c.expected) << c.size.width() << " at " << c.texel;
}

TEST(Glass, LiquidLightLightsTheRimMostAtTheTopLeft)
{
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintLiquidLight(painter, QRectF(0, 0, 0, 100), 10, 1, 1);
        paintLiquidLight(painter, QRectF(0, 0, 200, 100), 10, 0, 1);
    }
    EXPECT_EQ(image.pixel(20, 1), 0u) << "an empty rect or no strength draws nothing";
    {
        QPainter painter(&image);
        paintLiquidLight(painter, QRectF(0, 0, 200, 100), 10, 1, 1);
    }
    // Pixel (20, 1) lies on the top edge just past the corner of radius 10, (100, 70) is well
    // inside, and (0, 0) falls outside the corner's arc.
    const int topLeftRim = qAlpha(image.pixel(20, 1));
    const int centre = qAlpha(image.pixel(100, 70));
    const int outside = qAlpha(image.pixel(0, 0));
    EXPECT_GT(topLeftRim, 150);
    EXPECT_LT(centre, 40);
    EXPECT_LT(outside, 60) << "the rounded corner stays clear";
    QImage oval(200, 100, QImage::Format_ARGB32_Premultiplied);
    oval.fill(Qt::transparent);
    {
        QPainter painter(&oval);
        paintLiquidLight(painter, QRectF(0, 0, 200, 100), 0, 1, 1, true);
    }
    // For the ellipse centred on (100, 50), pixel (4, 4) gives about 0.91 + 0.83, above 1 and so
    // outside, while (100, 1) sits just within the top edge.
    EXPECT_EQ(qAlpha(oval.pixel(4, 4)), 0) << "an oval pane lights its ellipse only";
    EXPECT_GT(qAlpha(oval.pixel(100, 1)), 60);
}

namespace {

// Backdrop renders the test finishes by hand, in any order.
struct Renders {
    // pending[i] and sizes[i] belong to the same painter call, so i is the order in which renders
    // were asked for.
    std::vector<std::shared_ptr<QPromise<QImage>>> pending;
    std::vector<QSize> sizes;
    // The returned function captures this, so the Renders object must outlive it.
    GlassBackdropPainter painter()
    {
        return [this](QSize size) {
            // Shared with pending so that the promise survives this call: a QPromise destroyed
            // unfinished cancels its future.
            auto promise = std::make_shared<QPromise<QImage>>();
            promise->start();
            pending.push_back(promise);
            sizes.push_back(size);
            return promise->future();
        };
    }
    void finish(std::size_t i, QColor colour)
    {
        QImage image(sizes[i], QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        pending[i]->addResult(image);
        pending[i]->finish();
    }
};

QColor shownColour(const GlassBackdropLoader& loader)
{
    return loader.image().isNull() ? QColor() : QColor(loader.image().pixel(0, 0));
}

} // namespace

// The ratio enters the key with three decimals. The height is 960 over the ratio: 4/3 gives 720,
// and 2000 would give less than half a pixel but is held at 1.
TEST(GlassBackdrop, KeysAndSizes)
{
    EXPECT_EQ(glassBackdropKey(QStringLiteral("color|-16777216|||0"), 16.0 / 9), QStringLiteral("color|-16777216|||0|1.778"));
    EXPECT_EQ(glassBackdropSize(16.0 / 9), QSize(960, 540));
    EXPECT_EQ(glassBackdropSize(4.0 / 3), QSize(960, 720));
    EXPECT_EQ(glassBackdropSize(2000), QSize(960, 1));
}

TEST(GlassBackdrop, SixthKeyEmptiesTheCacheAndOneKeyRendersOnce)
{
    GlassBackdropCache cache;
    Renders renders;
    for (int i = 0; i < 5; ++i)
        cache.picture(QString::number(i), QSize(960, 540), renders.painter());
    // None of the renders has finished yet, so what the repeated key shares is one still under
    // way.
    cache.picture(QStringLiteral("0"), QSize(960, 540), renders.painter());
    EXPECT_EQ(renders.pending.size(), 5u) << "a key asked for again shares its render";
    EXPECT_EQ(cache.size(), 5);
    // The sixth key drops all five earlier entries, not just the oldest, and then stands alone.
    cache.picture(QStringLiteral("5"), QSize(960, 540), renders.painter());
    EXPECT_EQ(cache.size(), 1);
    EXPECT_TRUE(cache.contains(QStringLiteral("5")));
    EXPECT_FALSE(cache.contains(QStringLiteral("0")));
}

TEST(GlassBackdrop, LateRenderAfterSwitchingBackIsIgnored)
{
    GlassBackdropCache cache;
    Renders renders;
    GlassBackdropLoader loader(cache);
    loader.load(QStringLiteral("A"), 16.0 / 9, renders.painter());
    ASSERT_EQ(renders.sizes.at(0), QSize(960, 540));
    renders.finish(0, Qt::red);
    ASSERT_TRUE(test::processEventsUntil([&] { return shownColour(loader) == QColor(Qt::red); }));

    // A, B, A: B is still rendering when A comes back; A is shown from the cache, B's late picture is dropped.
    loader.load(QStringLiteral("B"), 16.0 / 9, renders.painter());
    EXPECT_EQ(shownColour(loader), QColor(Qt::red)) << "the old picture stays while the new one renders";
    loader.load(QStringLiteral("A"), 16.0 / 9, renders.painter());
    EXPECT_EQ(renders.pending.size(), 2u) << "A is not rendered again";
    int changes = 0;
    // Connected after A is back, so the count covers what B's late result sets off.
    QObject::connect(&loader, &GlassBackdropLoader::imageChanged, [&] { ++changes; });
    renders.finish(1, Qt::blue);
    // There is no change to wait for, so a wrongly delivered picture gets two rounds of events to
    // show up.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownColour(loader), QColor(Qt::red));
    EXPECT_EQ(changes, 0);

    // B shown later comes from the cache too.
    loader.load(QStringLiteral("B"), 16.0 / 9, renders.painter());
    EXPECT_TRUE(test::processEventsUntil([&] { return shownColour(loader) == QColor(Qt::blue); }));
    EXPECT_EQ(renders.pending.size(), 2u);

    loader.load(std::nullopt, 16.0 / 9, renders.painter());
    EXPECT_TRUE(loader.image().isNull());
    EXPECT_FALSE(loader.currentKey());
}

TEST(GlassBackdrop, FailedRenderTakesThePictureAway)
{
    GlassBackdropCache cache;
    Renders renders;
    GlassBackdropLoader loader(cache);
    loader.load(QStringLiteral("A"), 1, renders.painter());
    renders.finish(0, Qt::red);
    ASSERT_TRUE(test::processEventsUntil([&] { return !loader.image().isNull(); }));
    EXPECT_EQ(loader.image().size(), QSize(960, 960));

    loader.load(QStringLiteral("B"), 1, renders.painter());
    renders.pending[1]->setException(std::make_exception_ptr(std::runtime_error("illisible")));
    renders.pending[1]->finish();
    // The failure must clear the picture and not leave A's red one behind as the backdrop for B.
    EXPECT_TRUE(test::processEventsUntil([&] { return loader.image().isNull(); }));

    // A painter that throws at once gives no picture either.
    loader.load(QStringLiteral("C"), 1, [](QSize) -> QFuture<QImage> { throw std::runtime_error("fond"); });
    // The image is already null, so waiting for null would prove nothing; a few rounds of events
    // let a wrong late change appear.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(loader.image().isNull());
    // The failed B and C keep their cache entries beside A.
    EXPECT_EQ(cache.size(), 3);
}
