/*
 * Builds small QML scenes inline and compares what they draw, and how their items behave, with
 * values worked out in C++. The pixel tests take one path: test::renderQml makes a scene of a
 * given size, grab() returns its image and expectNear compares single pixels within a tolerance.
 * Properties set on the root between two steps show how a live scene reacts. The animation rate
 * tests look at ancestor lookup and frame ticks instead, so they run the event loop before they
 * count.
 */
#include "app/services/rendering/animation_rate.h"
#include "app/services/projection/output_view_support.h"
#include "app/services/projection/test_pattern_item.h"
#include "core/json/json.h"
#include "core/models/projection/test_pattern.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace sorel;
using namespace sorel::app;

namespace {

// Compares red, green and blue separately, so a failure shows which channel is off; alpha is not
// compared. The tolerance is in steps of the 0 to 255 range.
void expectNear(QRgb actual, QRgb expected, int tolerance, const std::string& where)
{
    EXPECT_NEAR(qRed(actual), qRed(expected), tolerance) << where;
    EXPECT_NEAR(qGreen(actual), qGreen(expected), tolerance) << where;
    EXPECT_NEAR(qBlue(actual), qBlue(expected), tolerance) << where;
}

} // namespace

// Checks the layout numbers before the picture, so a wrong stroke or radius is told apart from a
// wrong drawing. The second size is a third of the first: the frame goes from 3 to 1 and the disc
// from 60 to 20, but the grid stroke is 1, not 0.5.
TEST(TestPattern, RenderedBarsAndCornerDiscsAtTwoSizes)
{
    struct Case {
        QSize size;
        double grid, frame, disc;
    };
    for (const Case& c : {Case{{1920, 1080}, 1.5, 3, 60}, Case{{640, 360}, 1, 1, 20}}) {
        SCOPED_TRACE(c.size.width());
        const TestPatternLayout layout = testPatternLayout(c.size);
        EXPECT_DOUBLE_EQ(layout.gridStroke, c.grid);
        EXPECT_DOUBLE_EQ(layout.frameStroke, c.frame);
        EXPECT_DOUBLE_EQ(layout.discRadius, c.disc);

        test::RenderedScene r = test::renderQml(R"(import LaSorel
            TestPattern { name: "Salle"; formatLabel: "1080p30" })", c.size);
        const QImage image = r.grab();
        ASSERT_EQ(image.size(), c.size);
        // The size is part of the file name, as in test_pattern_640x360.png, so the second case
        // does not overwrite the first.
        const QString png = QDir(QStringLiteral(SOREL_BINARY_DIR))
                                .filePath(QStringLiteral("test_pattern_%1x%2.png").arg(c.size.width()).arg(c.size.height()));
        EXPECT_TRUE(image.save(png));

        // s scales positions given for a 1920 wide picture: at 640 it is 1/3, so the disc sample
        // at (40, 10) moves to (13, 3).
        const double w = c.size.width(), h = c.size.height(), s = w / 1920;
        for (int i = 0; i < 7; ++i) {
            // Sampled at each bar's centre column, above the label; the middle bar's centre column carries the
            // central grid line, so it is read a little to the right.
            const double x = (i + 0.5) * w / 7 + (i == 3 ? 20 * s : 0);
            // At 1920 x 1080 bar 0 is read at x 137 and bar 3 at 960 + 20 = 980, both at y 432.
            const QRgb pixel = image.pixel(int(x), int(0.4 * h));
            expectNear(pixel, layout.bars[i].color, 2, "bar " + std::to_string(i));
        }
        expectNear(image.pixel(int(40 * s), int(10 * s)), TestPatternLayout::discColor, 2, "top-left disc");
        expectNear(image.pixel(int(w - 40 * s), int(h - 10 * s)), TestPatternLayout::discColor, 2, "bottom-right disc");
        expectNear(image.pixel(int(0.5 * w / 7), int(0.2 * h)), TestPatternLayout::background, 2, "background");
        // The ramp runs from black at the left to white at the right.
        EXPECT_LT(qRed(image.pixel(int(0.05 * w), int(0.82 * h))), 40);
        // The limits are loose on purpose of position: a ramp over the full width would give about
        // 13 at 5 % and 242 at 95 %, well inside 40 and 215.
        EXPECT_GT(qRed(image.pixel(int(0.95 * w), int(0.82 * h))), 215);
    }
}

TEST(TestPattern, RepaintsOnlyWhenNameOrLabelChange)
{
    test::RenderedScene r = test::renderQml(R"(import LaSorel
        TestPattern { name: "Salle"; formatLabel: "1080p30" })", {640, 360});
    auto* pattern = qobject_cast<TestPatternItem*>(r.root());
    ASSERT_TRUE(pattern);
    r.grab();
    // The count after the first grab is the baseline, because the scene may have painted more than
    // once by then.
    const int painted = pattern->paintCount();
    EXPECT_GE(painted, 1);
    pattern->setName(QStringLiteral("Salle"));
    pattern->setFormatLabel(QStringLiteral("1080p30"));
    r.grab();
    // Setting the strings already held must not schedule a paint; the grab just before would have
    // run a pending one and raised the count.
    EXPECT_EQ(pattern->paintCount(), painted);
    pattern->setName(QStringLiteral("Chœur"));
    r.grab();
    EXPECT_EQ(pattern->paintCount(), painted + 1);
}

// Predicts the colour from the adjustment's own matrix and compares it with the rendered pixel.
// The rectangle's #c86432 is the same colour as source: 200, 100, 50.
TEST(OutputView, ColourMatrixAppliedToARenderedColour)
{
    const QRgb source = qRgb(200, 100, 50);
    for (const ColorAdjust& adjust : {ColorAdjust{0.1, 1.2, 0.5}, ColorAdjust{-0.2, 0.8, 1.5}, ColorAdjust{}}) {
        SCOPED_TRACE(adjust.toJson().dump());
        // The adjustment's JSON is pasted in as a JavaScript object literal, so the view receives
        // it in the same form as toJson() writes it.
        const QByteArray qml = QStringLiteral(R"(import QtQuick
            import LaSorel
            OutputView {
                screen: ({ name: "Salle", color: %1 })
                Rectangle { anchors.fill: parent; color: "#c86432" }
            })").arg(QString::fromStdString(adjust.toJson().dump())).toUtf8();
        test::RenderedScene r = test::renderQml(qml, {320, 180});
        auto* stack = r.root() ? r.root()->findChild<QQuickItem*>(QStringLiteral("stack")) : nullptr;
        ASSERT_TRUE(stack);
        const QImage image = r.grab();
        const auto m = adjust.matrix();
        // Each matrix row holds five numbers: factors for red, green, blue and alpha, then an
        // offset on the 0 to 255 scale. Row 1 therefore starts at m[5] and row 2 at m[10]. The
        // source is opaque, hence 255 for alpha. The sum is clamped before rounding, so a channel
        // that overflows ends at 255.
        const auto channel = [&](int row) {
            const double v = m[row * 5] * qRed(source) + m[row * 5 + 1] * qGreen(source) + m[row * 5 + 2] * qBlue(source)
                + m[row * 5 + 3] * 255 + m[row * 5 + 4];
            return int(std::lround(std::clamp(v, 0.0, 255.0)));
        };
        expectNear(image.pixel(160, 90), qRgb(channel(0), channel(1), channel(2)), 3, "centre");
        // The layer must be on exactly when the adjustment changes something; the default
        // ColorAdjust in the list covers the neutral side.
        EXPECT_EQ(stack->property("layer").value<QObject*>()->property("enabled").toBool(), !adjust.isNeutral());
    }
}

TEST(OutputView, CornerPinTransformMapsTheUnitCornersOntoRandomQuads)
{
    test::RenderedScene r = test::renderQml(R"(import QtQuick
        import LaSorel
        OutputView { screen: ({ name: "Salle" }) })", {960, 540});
    ASSERT_TRUE(r.root());
    auto* pinned = r.root()->findChild<QQuickItem*>(QStringLiteral("pinned"));
    ASSERT_TRUE(pinned);
    const double w = 960, h = 540;
    EXPECT_FALSE(r.root()->clip()) << "the identity pin adds no clip";

    std::mt19937 random(42);
    // With at most 0.2 of movement the quads stay convex: the top-left corner's x + y is at most
    // 0.4, while its two neighbours each have at least 0.6, so it cannot cross the diagonal
    // between them. The same holds for the other corners by symmetry.
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    for (int i = 0; i < 50; ++i) {
        QVariantList corners;
        // The order is top left, top right, bottom right, bottom left. The flat list stores x then
        // y, so corner k is at 2k and 2k + 1.
        const std::array<std::array<double, 2>, 4> unit{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
        for (const auto& corner : unit) {
            corners << corner[0] + jitter(random) << corner[1] + jitter(random);
        }
        r.root()->setProperty("screen", QVariantMap{{"name", "Salle"}, {"cornerPin", corners}});
        EXPECT_TRUE(r.root()->clip());
        for (int k = 0; k < 4; ++k) {
            // Maps a corner of the unpinned picture through the item's real transform; dividing by
            // the size brings it back to the fractions used in the list.
            const QPointF mapped = pinned->mapToItem(r.root(), QPointF(unit[k][0] * w, unit[k][1] * h));
            EXPECT_NEAR(mapped.x() / w, corners[2 * k].toDouble(), 1e-6) << "quad " << i << " corner " << k;
            EXPECT_NEAR(mapped.y() / h, corners[2 * k + 1].toDouble(), 1e-6) << "quad " << i << " corner " << k;
        }
    }
    // A zero-sized layout gets the identity.
    EXPECT_TRUE(cornerPinTransform(CornerPin{{{{0.1, 0}, {1, 0}, {1, 1}, {0, 1}}}}, 0, 0).isIdentity());
}

TEST(OutputView, BackdropColourTestPatternAndIdentifyLabel)
{
    test::RenderedScene r = test::renderQml(R"(import QtQuick
        import LaSorel
        OutputView {
            screen: ({ name: "Salle", backdrop: "color", screenColor: 0xFF00B140 })
            formatLabel: "1080p30"
        })", {320, 180});
    ASSERT_TRUE(r.root());
    // The number is read as alpha, red, green, blue: FF, 00, B1, 40.
    expectNear(r.grab().pixel(5, 5), qRgb(0x00, 0xB1, 0x40), 2, "screen colour");
    r.root()->setProperty("test", true);
    r.root()->setProperty("identify", true);
    const QImage image = r.grab();
    // This is the centre column of the first bar, x 22 and y 72, clear of the label in the middle.
    expectNear(image.pixel(int(0.5 * 320 / 7), int(0.4 * 180)), 0xFFBFBFBF, 2, "test pattern instead of colour");
    // The identify label's fill covers the centre, above the pattern.
    expectNear(image.pixel(160, 70), qRgb(0x0C, 0x11, 0x20), 25, "identify label on top");
}

// Nests one rate inside another to show that the nearest one above an item decides both values:
// editorCanvas gets 30 and does not follow the page, although the outer rate does.
TEST(AnimationRate, NearestRateAboveAndFrameSynchronisedTicks)
{
    test::RenderedScene r = test::renderQml(R"(import QtQuick
        import LaSorel
        Item {
            AnimationRate {
                objectName: "outer"; fps: 20; followsPage: true
                AnimationRate { objectName: "inner"; fps: 30
                    Item { objectName: "editorCanvas" }
                }
                Item { objectName: "preview" }
            }
            Item { objectName: "free" }
        })", {320, 180});
    ASSERT_TRUE(r.root());
    const auto item = [&](const char* name) { return r.root()->findChild<QQuickItem*>(QLatin1String(name)); };
    ASSERT_TRUE(item("editorCanvas") && item("preview") && item("free"));
    EXPECT_EQ(AnimationRate::of(item("editorCanvas")), 30);
    EXPECT_FALSE(AnimationRate::followsPageOf(item("editorCanvas")));
    EXPECT_EQ(AnimationRate::of(item("preview")), 20);
    EXPECT_TRUE(AnimationRate::followsPageOf(item("preview")));
    EXPECT_EQ(AnimationRate::of(item("free")), std::nullopt);
    EXPECT_FALSE(AnimationRate::followsPageOf(item("free")));

    // Without a rate above, the clock follows the window's frames.
    std::vector<std::int64_t> ticks;
    ItemFrameClock frameClock(item("free"), [&](std::chrono::microseconds e) { ticks.push_back(e.count()); });
    EXPECT_FALSE(frameClock.clock().fps());
    frameClock.start();
    EXPECT_TRUE(test::processEventsUntil([&] { return ticks.size() >= 3; }));
    EXPECT_TRUE(std::is_sorted(ticks.begin(), ticks.end()));
    frameClock.stop();
    const auto count = ticks.size();
    r.view->update();
    QCoreApplication::processEvents();
    // One more tick is allowed, since a frame swapped before stop() may still be waiting in the
    // event queue.
    EXPECT_LE(ticks.size(), count + 1);

    // The callback is empty, which is fine here because this clock is never started; only its rate
    // is read.
    ItemFrameClock fixed(item("preview"), {});
    EXPECT_EQ(fixed.clock().fps(), 20);
}

TEST(AnimationRate, AFrameSwappedJustBeforeItsWindowWentTicksNothing)
{
    // The swap is announced on the render thread and reaches the clock queued, after the window may have gone while
    // its items (which own the clock) live on until their engine deletes them.
    auto window = std::make_unique<QQuickWindow>();
    // setParentItem sets the visual parent, not the owner, so the item outlives the window.
    QQuickItem item;
    item.setParentItem(window->contentItem());
    int ticks = 0;
    ItemFrameClock frameClock(&item, [&](std::chrono::microseconds) { ++ticks; });
    frameClock.start();
    emit window->frameSwapped();
    // The window must go before events are processed; otherwise the queued swap would find it
    // still there and the test would prove nothing.
    window.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(item.window(), nullptr);
    EXPECT_EQ(ticks, 0);
}

// Positions are written for a 1920 wide stage and scaled by s, here 2/3.
TEST(StageView, DrawsTheMessageBoxAndTheCountdownOnBlack)
{
    const test::RenderedScene out = test::renderQml(R"(
        import QtQuick
        import "qrc:/qt/qml/LaSorel/views/projection"
        StageView {
            stageMessage: "Plus fort"
            countdownTarget: new Date(Date.now() + 75000)
            currentTitle: "Jean 3"
        })",
                              {1280, 720});
    const QImage image = out.grab();
    ASSERT_FALSE(image.isNull());
    const double s = 1280.0 / 1920;
    // The message box is gold where no text stands (its left end), the background black.
    expectNear(image.pixel(int(70 * s), int(180 * s)), qRgb(0xE2, 0xB6, 0x57), 3, "message box");
    expectNear(image.pixel(int(1900 * s), int(1060 * s) - 1), qRgb(0, 0, 0), 3, "background");
    // The countdown is drawn in gold somewhere in its zone.
    bool goldCountdown = false;
    // The digits depend on the time of the grab, so no fixed pixel can be relied on; the scan
    // covers about x 640 to 1240 and y 20 to 100 and stops at the first match.
    for (int x = int(960 * s); x < int(1860 * s) && !goldCountdown; ++x)
        for (int y = int(30 * s); y < int(150 * s) && !goldCountdown; ++y) {
            const QRgb p = image.pixel(x, y);
            // A range rather than one colour, so softened glyph edges can count too; the message
            // box gold 226, 182, 87 would pass.
            goldCountdown = qRed(p) > 180 && qGreen(p) > 140 && qBlue(p) < 120;
        }
    EXPECT_TRUE(goldCountdown);
}
