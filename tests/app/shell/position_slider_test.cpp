// The player's position slider: the left label follows a drag, and the player seeks once, on release.
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// The item named `name` must be in the scene: the result of the search is used without a check.
QString textOf(const test::RenderedScene& scene, const char* name)
{
    return scene.find<QQuickItem>(name)->property("text").toString();
}

// Turns a fraction of the slider's range into a scene point. The handle's range leaves out the
// paddings: on a bar 300 wide with 10 at each side, 0.5 gives 10 + 0.5 × 280 = 150.
QPoint pointOnBar(const test::RenderedScene& scene, double fraction)
{
    auto* bar = scene.find<QQuickItem>("positionBar");
    const double left = bar->property("leftPadding").toDouble();
    const double usable = bar->width() - left - bar->property("rightPadding").toDouble();
    return bar->mapToScene(QPointF(left + fraction * usable, bar->height() / 2)).toPoint();
}

} // namespace

TEST(PositionSlider, DraggingMovesTheLabelAndSeeksOnceOnRelease)
{
    test::RenderedScene scene = test::renderQml(
        "import LaSorel\nPositionSlider { width: 400; height: 40; duration: 100000; position: 5000 }", QSize(400, 40));
    QSignalSpy seeks(scene.root(), SIGNAL(seek(int)));
    EXPECT_EQ(textOf(scene, "elapsedLabel"), QStringLiteral("00:05"));
    EXPECT_EQ(textOf(scene, "durationLabel"), QStringLiteral("01:40"));

    QTest::mousePress(scene.view.get(), Qt::LeftButton, Qt::NoModifier, pointOnBar(scene, 0.2));
    // Whether a last move lands on 0.5 depends on rounding in the repeated 0.05; the release names
    // 0.5 itself, so the target does not.
    for (double fraction = 0.25; fraction <= 0.5; fraction += 0.05)
        QTest::mouseMove(scene.view.get(), pointOnBar(scene, fraction));
    ASSERT_TRUE(test::processEventsUntil([&] { return textOf(scene, "elapsedLabel") != QStringLiteral("00:05"); }));
    // The playing position moves on under the drag; the label keeps to the handle.
    scene.root()->setProperty("position", 7000);
    const QString during = textOf(scene, "elapsedLabel");
    EXPECT_NE(during, QStringLiteral("00:07"));
    EXPECT_EQ(seeks.count(), 0);

    QTest::mouseRelease(scene.view.get(), Qt::LeftButton, Qt::NoModifier, pointOnBar(scene, 0.5));
    ASSERT_TRUE(test::processEventsUntil([&] { return seeks.count() > 0; }));
    // The wait ends at the first seek; one more turn lets a second one arrive before the count is
    // checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(seeks.count(), 1);
    const int target = seeks[0][0].toInt();
    // Half of 100000 is 50000; the margin, 2 % of the range, allows for points rounded to whole
    // pixels.
    EXPECT_NEAR(target, 50000, 2000);
    // Released, the slider shows the player's position again.
    EXPECT_EQ(textOf(scene, "elapsedLabel"), QStringLiteral("00:07"));
}

TEST(PositionSlider, AnUnknownDurationGivesARangeOfOne)
{
    test::RenderedScene scene = test::renderQml(
        "import LaSorel\nPositionSlider { width: 400; height: 40; duration: 0; position: 0 }", QSize(400, 40));
    // With a duration of 0 the maximum becomes 1, so the bar's range is not empty and the value
    // stays at its start.
    EXPECT_EQ(scene.root()->property("maximum").toDouble(), 1.0);
    EXPECT_EQ(scene.find<QQuickItem>("positionBar")->property("value").toDouble(), 0.0);
    EXPECT_EQ(textOf(scene, "durationLabel"), QStringLiteral("00:00"));
    EXPECT_EQ(textOf(scene, "elapsedLabel"), QStringLiteral("00:00"));
}
