/*
 * Checks how a template layer draws images, videos and icons: each test builds a small scene,
 * renders it through QML, then reads item properties and pixels. The helpers wrap elements into a
 * scene handle and pass it to a TemplateLayer along with switches such as `still` or `playVideo`,
 * which choose between still and live drawing. Loading and playback advance while events are
 * processed, so tests wait for a state before they measure it. Canvas lengths scale by the layer's
 * width over 1920: 0.5 in the tests that use 960 pixels, 1 in the icon test.
 */
#include "app/services/media/video_item.h"
#include "app/services/rendering/template_layer_item.h"
#include "core/models/media/media_item.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;

namespace {

TemplateElement mediaElement(ElementType type, const QString& path, QRectF rect)
{
    TemplateElement e(QStringLiteral("m"), type, rect);
    e.imagePath = path;
    return e;
}

// Each call makes a new scene object under the same template id, "medias". Setting one on a layer
// that already shows another is thus an update of the same template, which the video test needs to
// keep its player.
QVariant mediaScene(std::vector<TemplateElement> elements)
{
    auto scene = std::make_shared<TemplateScene>();
    scene->slideTemplate.id = QStringLiteral("medias");
    scene->slideTemplate.elements = std::move(elements);
    return QVariant::fromValue(TemplateSceneHandle{std::move(scene)});
}

// A template layer `width` pixels wide (scale = width / 1920) in a window of the canvas's proportions.
test::RenderedScene showMediaLayer(const QVariant& scene, int width, const QVariantMap& more = {})
{
    // Animation is off unless a test asks for it: entries of `more` replace the defaults that have
    // the same key.
    QVariantMap properties{{QStringLiteral("scene"), scene}, {QStringLiteral("animate"), false}};
    properties.insert(more);
    return test::renderQml("import LaSorel\nTemplateLayer {}", QSize(width, width * 9 / 16), properties);
}

// ASSERT_TRUE needs a function returning void. A failed save marks the test as failed and leaves
// this helper, but the calling test goes on.
void savePicture(const QString& path, QSize size, QColor fill)
{
    // QImage::save creates no folders, so those in a name like "fonds/vert.png" must exist first.
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

// Null means none or more than one visible item, so a non-null result also proves that the item is
// the only one.
QQuickItem* shownMediaItem(const test::RenderedScene& scene, const char* name)
{
    const QList<QQuickItem*> items = test::visibleItemsNamed(scene.root(), QString::fromLatin1(name));
    return items.size() == 1 ? items.front() : nullptr;
}

} // namespace

TEST(ImageElement, StillRendersDecodeAtTheReducedSizeLiveOnesWhole)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    savePicture(photo, {2000, 1000}, Qt::red);
    // 600 x 300 canvas units at scale 0.5: a still decodes within 768 x 768, a live output the whole file.
    struct Case {
        bool still;
        QSize decoded;
    };
    // Fitted within 768 x 768 with its proportions kept, the 2000 x 1000 picture is scaled by
    // 0.384, which gives 768 x 384.
    for (const Case& c : {Case{true, {768, 384}}, Case{false, {2000, 1000}}}) {
        const auto scene = showMediaLayer(mediaScene({mediaElement(ElementType::image, photo, QRectF(0, 0, 600, 300))}), 960,
            {{QStringLiteral("still"), c.still}});
        QQuickItem* image = shownMediaItem(scene, "imageElement");
        ASSERT_TRUE(image);
        // The implicit size is only meaningful once the picture is loaded; 1 is the value of
        // Image.Ready in Qt Quick.
        ASSERT_TRUE(test::processEventsUntil([&] { return image->property("status").toInt() == 1; })) << c.still;
        EXPECT_EQ(QSize(image->implicitWidth(), image->implicitHeight()), c.decoded) << c.still;
        // The box covers 300 x 150 pixels, so the probe is its centre.
        EXPECT_TRUE(test::processEventsUntil([&] { return test::sameColour(scene.grab().pixel(150, 75), qRgb(255, 0, 0), 6); }));
    }
}

TEST(ImageElement, AssetsComeFromTheApplicationAndMissingFilesLeaveTheBoxEmpty)
{
    QTemporaryDir dir;
    // Two files share a name but not a folder or a colour: green proves that the folder in the
    // "asset:" name counts.
    savePicture(dir.filePath(QStringLiteral("fonds/vert.png")), {64, 64}, Qt::green);
    savePicture(dir.filePath(QStringLiteral("ailleurs/vert.png")), {64, 64}, Qt::blue);
    // The working folder belongs to the whole process, so it is kept here to be put back for the
    // tests that follow.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // "asset:" names are looked up among the application's assets (the working folder is one of their roots);
    // a file that is not there draws nothing, with no placeholder.
    const auto scene = showMediaLayer(mediaScene({mediaElement(ElementType::image, QStringLiteral("asset:fonds/vert.png"),
                                              QRectF(0, 0, 400, 400)),
                                          mediaElement(ElementType::image, dir.filePath(QStringLiteral("absent.png")),
                                              QRectF(800, 0, 400, 400))}),
        960);
    // The result is stored instead of asserted, so that the working folder is restored even when
    // the picture never appears.
    const bool shown = test::processEventsUntil([&] {
        const QImage image = scene.grab();
        return test::sameColour(image.pixel(100, 100), qRgb(0, 255, 0), 6);
    });
    QDir::setCurrent(previous);
    EXPECT_TRUE(shown);
    const QImage image = scene.grab();
    // The second box covers x from 400 to 600 and y from 0 to 200 in pixels; its centre must show
    // the black window.
    EXPECT_TRUE(test::sameColour(image.pixel(500, 100), qRgb(0, 0, 0), 3));
    EXPECT_TRUE(test::visibleItemsNamed(scene.root(), QStringLiteral("elementPlaceholder")).isEmpty());
}

TEST(VideoStill, ThumbnailOrThePlaceholderWithTheMovieIcon)
{
    QTemporaryDir dir;
    const QString withThumbnail = dir.filePath(QStringLiteral("culte.mp4"));
    // Only the thumbnail is written, never culte.mp4 itself, so the colour expected below has to
    // come from this picture. Its 16:9 shape is that of the 800 x 450 box.
    savePicture(videoThumbnailPath(withThumbnail), {320, 180}, QColor(200, 100, 40));
    struct Case {
        QString path;
        bool placeholder;
    };
    for (const Case& c : {Case{QString(), true}, Case{dir.filePath(QStringLiteral("sans_miniature.mp4")), true},
             Case{withThumbnail, false}}) {
        // Still renders never play, even when videos are asked for.
        const auto scene = showMediaLayer(mediaScene({mediaElement(ElementType::video, c.path, QRectF(0, 0, 800, 450))}), 960,
            {{QStringLiteral("still"), true}, {QStringLiteral("playVideo"), true}});
        EXPECT_EQ(test::findItem(scene.root(), QStringLiteral("videoElement")), nullptr);
        ASSERT_TRUE(shownMediaItem(scene, "videoStill")) << c.path.toStdString();
        if (c.placeholder) {
            QQuickItem* icon = shownMediaItem(scene, "videoPlaceholderIcon");
            ASSERT_TRUE(icon) << c.path.toStdString();
            // 96 canvas units at scale 0.5 give 48, and the 8 is added unscaled: 56 in all.
            EXPECT_EQ(icon->property("size").toDouble(), 96 * 0.5 + 8);
            // The gradient runs from dark blue on the left to violet on the right.
            const QImage image = scene.grab();
            // The box is 400 x 225 pixels, so both probes lie 2 pixels from a side edge, near the
            // top and away from the icon.
            EXPECT_TRUE(test::sameColour(image.pixel(2, 5), qRgb(0x1b, 0x1f, 0x3b), 6));
            EXPECT_TRUE(test::sameColour(image.pixel(397, 5), qRgb(0x3a, 0x1c, 0x5c), 6));
        } else {
            EXPECT_TRUE(test::processEventsUntil([&] { return test::sameColour(scene.grab().pixel(200, 112), qRgb(200, 100, 40), 6); }));
            EXPECT_FALSE(shownMediaItem(scene, "videoPlaceholder"));
        }
    }
}

// One player goes through every step, so each step starts from the state that the previous one
// left.
TEST(VideoElement, SilentWhenMutedOrWithoutVideoSoundAndUnmutedWithoutReopening)
{
    QTemporaryDir dir;
    const QString clip = test::makeClip(dir, QStringLiteral("mire.mp4"), QStringLiteral("testsrc=duration=2:size=160x120:rate=25"));
    TemplateElement video = mediaElement(ElementType::video, clip, QRectF(0, 0, 640, 480));
    video.videoMuted = true;
    const auto scene = showMediaLayer(mediaScene({video}), 960, {{QStringLiteral("playVideo"), true}});
    auto* player = qobject_cast<VideoItem*>(test::findItem(scene.root(), QStringLiteral("videoElement")));
    ASSERT_TRUE(player);
    // Playback must be under way before the steps, which check that changing the settings does not
    // interrupt it.
    ASSERT_TRUE(test::processEventsUntil([&] { return player->position() > 0.2; }, 15000));
    EXPECT_EQ(player->playerVolume(), 0.0);
    // The element's `videoLoop` was not touched, so this also checks that a video loops by
    // default.
    EXPECT_EQ(player->playerProperty(QStringLiteral("loop-file")), QStringLiteral("inf"));

    struct Step {
        bool muted;
        bool sound;
        bool loop;
        double volume;
        const char* loopFile;
    };
    // The volume is 100 only when the element is unmuted and the layer has video sound; either
    // switch alone brings it to 0. `loopFile` follows `loop` whatever the sound does.
    const Step steps[] = {{false, true, true, 100, "inf"}, {false, false, true, 0, "inf"},
                          {false, true, false, 100, "no"}, {true, true, false, 0, "no"}};
    for (const Step& step : steps) {
        const double before = player->position();
        video.videoMuted = step.muted;
        video.videoLoop = step.loop;
        scene.root()->setProperty("videoSound", step.sound);
        // The scene holds a copy of `video`, so the edits above reach the layer only through a new
        // scene.
        scene.root()->setProperty("scene", mediaScene({video}));
        EXPECT_TRUE(test::processEventsUntil([&] { return player->playerVolume() == step.volume; }))
            << step.muted << step.sound << ": " << player->playerVolume();
        EXPECT_EQ(player->playerProperty(QStringLiteral("loop-file")), QString::fromLatin1(step.loopFile));
        // The same player and the same playback: it was neither rebuilt nor reopened.
        EXPECT_EQ(test::findItem(scene.root(), QStringLiteral("videoElement")), player);
        // With looping off the two-second clip may finish before it passes `before`, so having
        // ended counts as well. A looping clip that went back to the start passes `before` again
        // later.
        EXPECT_TRUE(test::processEventsUntil([&] { return player->position() > before || player->ended(); }));
    }
}

TEST(IconElement, SizedByTheBoxLessThePaddingWithTheDefaultForUnknownNames)
{
    // The glyph takes the smaller side less the padding at both ends: min(100 - 10, 40 - 10) = 30.
    // The layer is 1920 wide, so canvas units are pixels here.
    TemplateElement star(QStringLiteral("i"), ElementType::icon, QRectF(0, 0, 100, 40));
    star.padding = 5;
    star.icon = QStringLiteral("nom_inconnu");
    star.color = 0xFFFFFFFF;
    TemplateElement big(QStringLiteral("j"), ElementType::icon, QRectF(200, 0, 400, 400));
    big.icon = QStringLiteral("star_1");
    const auto scene = showMediaLayer(mediaScene({star, big}), 1920);
    const QList<QQuickItem*> glyphs = test::visibleItemsNamed(scene.root(), QStringLiteral("iconGlyph"));
    ASSERT_EQ(glyphs.size(), 2);
    EXPECT_EQ(glyphs[0]->property("size").toDouble(), 30);
    EXPECT_EQ(glyphs[1]->property("size").toDouble(), 400);
    // An unknown name draws the default icon's glyph.
    EXPECT_EQ(glyphs[0]->property("text"), glyphs[1]->property("text"));
    // Two empty texts would also be equal, so the comparison above needs this check to mean
    // anything.
    EXPECT_FALSE(glyphs[0]->property("text").toString().isEmpty());
    // The star is drawn in its box, and nothing beside it.
    const QImage image = scene.grab();
    EXPECT_GT(test::brightShare(image, QRect(200, 0, 400, 400)), 0.02);
    EXPECT_EQ(test::brightShare(image, QRect(700, 0, 400, 400)), 0.0);
}
