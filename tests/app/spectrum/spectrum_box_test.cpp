/*
 * Drives spectrum boxes inside real Qt Quick scenes. Each test renders a small piece of QML, finds
 * the boxes by object name, then reads their state or pumps the event loop until a condition
 * holds, because loading and animation advance only while events are processed. Together the tests
 * cover boxes that follow an audio clock, demonstration previews, and a box created by a template
 * layer from its element and scene data.
 */
#include "app/services/rendering/spectrum_box_item.h"
#include "app/services/rendering/template_layer_item.h"
#include "core/models/spectrum/spectrum_styles.h"
#include "core/services/spectrum/spectrum_cache.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace sorel {
namespace {

using app::SpectrumBoxItem;

// Ten seconds at 30 frames a second, every band at 204 (0.8).
QString writeLoudSpectrum(const QTemporaryDir& dir)
{
    // A byte of 204 is 204 / 255 = 0.8 of full level, and 300 frames at 30 a second make the ten
    // seconds. toBytes turns the structure into the file form that the box loads.
    Spectrum s;
    s.fps = 30;
    s.bins = 64;
    s.bytes = QByteArray(300 * 64, char(204));
    const QString path = QDir(dir.path()).filePath(QStringLiteral("chant.mp3.1.2.spec"));
    test::writeFile(path, s.toBytes());
    return path;
}

// Despite its name it also makes the paused clock, when playing is false. Each call stamps the
// clock with the current time.
QVariant playingClock(const QString& spectrum, bool playing)
{
    return QVariant::fromValue(
        AudioClock::make(spectrum, 1000, QDateTime::currentMSecsSinceEpoch(), playing, 1));
}

// The array has a fixed 64 elements, so max_element never returns the end iterator and can be
// dereferenced.
double highest(const std::array<double, 64>& values) { return *std::max_element(values.begin(), values.end()); }

// The boxes differ in style, so the shared reading checked below does not depend on both drawing
// alike.
const QByteArray twoBoxes = R"(
import QtQuick
import LaSorel
Item {
    SpectrumBox { objectName: "gauche"; width: 240; height: 270 }
    SpectrumBox { objectName: "droite"; x: 240; width: 240; height: 270; style: "miroir" }
}
)";

TEST(SpectrumBox, TwoBoxesOfOneWindowReadTheFileOnceFollowTheClockAndStopWhenStill)
{
    QTemporaryDir dir;
    const QString spectrum = writeLoudSpectrum(dir);
    const auto scene = test::renderQml(twoBoxes, QSize(480, 270));
    auto* left = scene.find<SpectrumBoxItem>("gauche");
    auto* right = scene.find<SpectrumBoxItem>("droite");
    ASSERT_TRUE(left && right);
    // An output without audio draws its minimum shapes and does not tick.
    EXPECT_FALSE(left->running());

    for (SpectrumBoxItem* box : {left, right})
        box->setClock(playingClock(spectrum, true));
    // Loading finishes only as events are processed, so the read count means something only once
    // both boxes report their spectrum.
    ASSERT_TRUE(test::processEventsUntil([&] { return left->spectrumLoaded() && right->spectrumLoaded(); }));
    EXPECT_EQ(SpectrumBoxItem::cacheFor(left).reads(), 1);
    // Compares addresses: both boxes must use the very same cache object, not two caches with
    // equal content.
    EXPECT_EQ(&SpectrumBoxItem::cacheFor(left), &SpectrumBoxItem::cacheFor(right));
    EXPECT_TRUE(left->running());
    // The levels climb towards 0.8 over several frames, hence the wait for 0.79. The bound below
    // allows only rounding error above 0.8, so overshooting would fail.
    ASSERT_TRUE(test::processEventsUntil([&] { return highest(left->levels().current) > 0.79; }, 10000));
    EXPECT_LE(highest(left->levels().current), 0.8 + 1e-9);

    // A pause lets the levels fall to nothing; then the frame clock stops by itself.
    left->setClock(playingClock(spectrum, false));
    ASSERT_TRUE(test::processEventsUntil([&] { return !left->running(); }, 20000));
    // The peaks are checked as well as the levels: the box may not stop while either is still
    // above 0.002.
    EXPECT_LE(highest(left->levels().current), 0.002);
    EXPECT_LE(highest(left->levels().peaks), 0.002);
    // Only the left box received the paused clock. The cache is shared, but the clock and the
    // running state belong to each box.
    EXPECT_TRUE(right->running());
}

TEST(SpectrumBox, StillPreviewShowsTheDemonstrationFrameAndLivePreviewMoves)
{
    const auto scene = test::renderQml(R"(
import QtQuick
import LaSorel
Item {
    SpectrumBox { objectName: "fixe"; width: 480; height: 135; demo: true; still: true; style: "cretes" }
    SpectrumBox { objectName: "vivant"; y: 135; width: 480; height: 135; demo: true }
}
)",
        QSize(480, 270));
    auto* still = scene.find<SpectrumBoxItem>("fixe");
    auto* live = scene.find<SpectrumBoxItem>("vivant");
    ASSERT_TRUE(still && live);
    // A fresh SpectrumLevels put on its still frame serves as the reference, so changing that
    // frame's shape needs no new numbers here, apart from the time of 2.3 below.
    SpectrumLevels expected;
    expected.showStill();
    EXPECT_FALSE(still->running());
    EXPECT_EQ(still->levels().current, expected.current);
    EXPECT_EQ(still->levels().peaks, expected.peaks);
    EXPECT_EQ(still->levels().time, 2.3);

    EXPECT_TRUE(live->running());
    // Waits for three steps that really happened instead of a fixed delay, so a slow machine only
    // takes longer, up to the time limit.
    int steps = 0;
    QObject::connect(live, &SpectrumBoxItem::stepped, [&] { ++steps; });
    ASSERT_TRUE(test::processEventsUntil([&] { return steps >= 3; }, 10000));
    // Turning still stops it at once on the still frame.
    live->setStill(true);
    // No events are processed between setStill and these checks, so the stop and the switch to the
    // still frame must happen inside the call.
    EXPECT_FALSE(live->running());
    EXPECT_EQ(live->levels().current, expected.current);
}

TEST(SpectrumBox, TemplateSpectrumElementFollowsTheSceneClockInItsStyleAndPalette)
{
    // The element covers the lower half of a 1920 × 1080 slide. The layer is rendered at 960 ×
    // 540, a scale of 0.5, which gives the 960 × 270 box checked at the end.
    TemplateElement element(QStringLiteral("spectre"), ElementType::spectrum, QRectF(0, 540, 1920, 540));
    // A style name that is not known must fall back to "barres" instead of reaching the box
    // unchanged.
    element.spectrumStyle = QStringLiteral("inconnu");
    element.palette = QStringLiteral("ciel");
    auto scene = std::make_shared<TemplateScene>();
    scene->slideTemplate.id = QStringLiteral("audio");
    scene->slideTemplate.elements = {element};
    // The test only checks that this clock arrives unchanged at the box, so no spectrum is written
    // for it.
    const AudioClock clock = AudioClock::make(QStringLiteral("/m/.spectres/a.spec"), 0, 5, true, 1);
    scene->data.clock = clock;
    const auto rendered = test::renderQml("import LaSorel\nTemplateLayer {}", QSize(960, 540),
        {{QStringLiteral("scene"), QVariant::fromValue(app::TemplateSceneHandle{scene})}});
    const QList<QQuickItem*> boxes = test::visibleItemsNamed(rendered.root(), QStringLiteral("spectrumBox"));
    ASSERT_EQ(boxes.size(), 1);
    const QQuickItem* box = boxes.front();
    EXPECT_EQ(box->property("style").toString(), QStringLiteral("barres"));
    const QVariantList colors = box->property("colors").toList();
    ASSERT_EQ(colors.size(), 2);
    // The palette "ciel" is the entry at index 2; its two colours must arrive in the same order.
    EXPECT_EQ(colors[0].value<QColor>().rgba(), spectrumPalettes()[2].colors[0]);
    EXPECT_EQ(colors[1].value<QColor>().rgba(), spectrumPalettes()[2].colors[1]);
    EXPECT_EQ(box->property("clock").value<AudioClock>(), clock);
    EXPECT_FALSE(box->property("demo").toBool());
    EXPECT_FALSE(box->property("still").toBool());
    EXPECT_EQ(box->width(), 960);
    EXPECT_EQ(box->height(), 270);
}

} // namespace
} // namespace sorel
