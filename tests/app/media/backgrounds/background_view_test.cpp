/*
 * Checks projection backgrounds and video surfaces by rendering small QML scenes and reading back
 * their pixels, with player state compared where pixels cannot tell. Helpers build the settings
 * map, write test pictures and compute the colour expected under the dimming veil. Pictures and
 * clips load over several frames, so most checks grab frames repeatedly until the expected colours
 * appear or the wait runs out. Clips are generated in a temporary folder with flat colours or a
 * test pattern, so the expected samples are known in advance. Players are released through
 * deferred deletion, which the tests have to pump themselves before they count or expect a
 * release.
 */
#include "app/services/media/background_support.h"
#include "app/services/media/media_engine.h"
#include "app/services/media/mpv_player.h"
#include "app/services/media/video_item.h"
#include "core/models/media/media_item.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <mpv/client.h>

#include <memory>

using namespace sorel;
using namespace sorel::app;

namespace {

// Gives a pixel as decimal channels for failure messages. Alpha is left out.
std::string describe(QRgb c)
{
    return "rgb(" + std::to_string(qRed(c)) + "," + std::to_string(qGreen(c)) + "," + std::to_string(qBlue(c)) + ")";
}

// The colour expected once black at dimPct percent lies over it: each channel keeps the remaining
// share, rounded to the nearest integer. For (40, 160, 220) at 50 this gives (20, 80, 110), and
// (200, 100, 40) at 25 gives (150, 75, 30).
QRgb veiled(QRgb color, double dimPct)
{
    const double keep = 1.0 - dimPct / 100.0;
    return qRgb(int(std::lround(qRed(color) * keep)), int(std::lround(qGreen(color) * keep)),
                int(std::lround(qBlue(color) * keep)));
}

// Builds the whole map that the background takes as its "settings" property. The colour travels as
// a double because an opaque QRgb has FF in its top byte, which is beyond a signed 32-bit int,
// while a double holds it exactly.
QVariantMap settings(const char* kind, QRgb color, const QString& image, const QString& video, double dimPct)
{
    return {{QStringLiteral("background"), QString::fromLatin1(kind)},
            {QStringLiteral("bgColor"), double(color)},
            {QStringLiteral("bgImage"), image},
            {QStringLiteral("bgVideo"), video},
            {QStringLiteral("dimPct"), dimPct},
            {QStringLiteral("font"), QStringLiteral("Literata")}};
}

// Creates the parent folder first, since a thumbnail's path can lie in a folder that does not
// exist yet. The assertion needs a void function and ends this helper only; the calling test goes
// on.
void saveImage(const QString& path, QSize size, QColor fill)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

// Same colour as the "#ff00ff" rectangles behind the video surfaces. None of the clips drawn over
// them contain it, so finding it means that no picture covers that point.
constexpr QRgb magenta = qRgb(255, 0, 255);

// The bare component; each test passes its settings, and where needed playVideo or visible, as
// initial properties.
const QByteArray backgroundQml = R"(import LaSorel
    ProjectionBackground { })";

} // namespace

// The second call must be harmless. The version check takes the major number from the upper 16
// bits of the header's constant: 0x20001 gives 2, and the text must start with "2.". The point
// keeps a major version such as 20 from matching.
TEST(MediaEngine, InitialisedOnceWithTheNumericCLocale)
{
    EXPECT_NO_THROW(initMediaEngine());
    EXPECT_NO_THROW(initMediaEngine());
    EXPECT_TRUE(mediaEngineReady());
    // Opened by path on first use, not linked.
    EXPECT_TRUE(test::readFile(QStringLiteral("/proc/self/maps")).contains("/libmpv.so"));
    // A null locale only asks for the current setting. libmpv needs the C numeric locale, where
    // the decimal separator is a point.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // The library loaded at run time has the major client API version the program was built with.
    EXPECT_TRUE(mediaEngineApiVersion().startsWith(QString::number(MPV_CLIENT_API_VERSION >> 16) + u'.'))
        << mediaEngineApiVersion().toStdString();
}

// Each case renders a fresh scene and compares two opposite corners. The table covers the colour,
// picture, gradient and video kinds together with their fallbacks to bgColor when a file, a
// gradient or a thumbnail cannot be used.
TEST(BackgroundView, StillBackgroundsOnScreen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("fond.png"));
    saveImage(image, {64, 36}, QColor(40, 160, 220));
    const QString video = dir.filePath(QStringLiteral("boucle.mp4"));
    // Only the thumbnail is written; the clip itself does not exist. The preview case can
    // therefore pass only by showing the thumbnail.
    saveImage(videoThumbnailPath(video), {320, 180}, QColor(200, 100, 40));
    const QString absent = dir.filePath(QStringLiteral("absent.png"));

    const QRgb bg = qRgb(30, 60, 240);
    // Two expected corners instead of one, because the gradient case differs between them. The
    // flat cases give the same colour twice.
    struct Case {
        const char* what;
        QVariantMap settings;
        bool playVideo;
        QRgb topLeft, bottomRight;
    };
    // The first case has a dimPct of 60 and still expects the plain colour, since the veil does
    // not apply to a colour background. The others expect their dimPct applied: bgColor (30, 60,
    // 240) at 20 becomes (24, 48, 192).
    const Case cases[] = {
        {"colour with dimPct 60 is unveiled", settings("color", bg, image, video, 60), false, bg, bg},
        {"image file under the veil", settings("image", bg, image, {}, 50), false, veiled(qRgb(40, 160, 220), 50),
         veiled(qRgb(40, 160, 220), 50)},
        {"missing image file: bgColor under the veil", settings("image", bg, absent, {}, 50), false, veiled(bg, 50),
         veiled(bg, 50)},
        {"missing image file on an output", settings("image", bg, absent, {}, 50), true, veiled(bg, 50), veiled(bg, 50)},
        {"diagonal custom gradient", settings("image", bg, QStringLiteral("degrade:FF0000,0000FF"), {}, 0), false,
         qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {"invalid gradient: the file branch, then bgColor",
         settings("image", bg, QStringLiteral("degrade:FF0000,xyz"), {}, 20), false, veiled(bg, 20), veiled(bg, 20)},
        {"video preview shows its thumbnail", settings("video", bg, {}, video, 25), false,
         veiled(qRgb(200, 100, 40), 25), veiled(qRgb(200, 100, 40), 25)},
        {"video preview without thumbnail: bgColor", settings("video", bg, {}, dir.filePath(QStringLiteral("x.mp4")), 25),
         false, veiled(bg, 25), veiled(bg, 25)},
        {"missing video file on an output: bgColor", settings("video", bg, {}, dir.filePath(QStringLiteral("x.mp4")), 25),
         true, veiled(bg, 25), veiled(bg, 25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::RenderedScene r = test::renderQml(backgroundQml, {320, 180},
                          {{QStringLiteral("settings"), c.settings}, {QStringLiteral("playVideo"), c.playVideo}});
        ASSERT_TRUE(r.root());
        QImage frame;
        // Polled because a picture may arrive some frames after the scene. Both points lie two
        // pixels inside their corner of the 320 x 180 frame, and a difference of 6 is allowed,
        // which also covers the gradient's small change near its ends.
        const bool shown = test::processEventsUntil([&] {
            frame = r.grab();
            return test::sameColour(frame.pixel(2, 2), c.topLeft, 6) && test::sameColour(frame.pixel(317, 177), c.bottomRight, 6);
        });
        EXPECT_TRUE(shown) << "top left " << describe(frame.pixel(2, 2)) << " expected " << describe(c.topLeft)
                           << ", bottom right " << describe(frame.pixel(317, 177)) << " expected "
                           << describe(c.bottomRight);
    }
}

// Looks at the frames between two pictures. The background colour is a green unlike either
// picture, so a frame falling back to it while the second one loads is recognised and counted.
TEST(BackgroundView, PreviousPictureStaysWhileTheNextOneLoads)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString small = dir.filePath(QStringLiteral("petit.png"));
    saveImage(small, {64, 36}, QColor(40, 160, 220));
    // Large enough that its decoding spans several frames.
    const QString large = dir.filePath(QStringLiteral("grand.png"));
    saveImage(large, {3000, 3000}, QColor(200, 50, 50));
    const QRgb bg = qRgb(30, 200, 30);

    test::RenderedScene r = test::renderQml(backgroundQml, {320, 180}, {{QStringLiteral("settings"), settings("image", bg, small, {}, 0)}});
    ASSERT_TRUE(r.root());
    // The first picture must really be on screen before the switch; otherwise the frames before
    // its arrival would be counted as fallbacks.
    ASSERT_TRUE(test::processEventsUntil([&] { return test::sameColour(r.grab().pixel(160, 90), qRgb(40, 160, 220), 6); }));

    // Only the picture's path differs from the earlier settings, so what follows comes from the
    // change of picture alone.
    r.root()->setProperty("settings", settings("image", bg, large, {}, 0));
    int frames = 0, fallbacks = 0;
    const bool replaced = test::processEventsUntil([&] {
        const QRgb p = r.grab().pixel(160, 90);
        ++frames;
        // A frame that shows neither the old picture nor the new one is a gap. Its count must stay
        // 0 over all the frames grabbed until the new picture appears.
        if (!test::sameColour(p, qRgb(40, 160, 220), 6) && !test::sameColour(p, qRgb(200, 50, 50), 6))
            ++fallbacks;
        return test::sameColour(p, qRgb(200, 50, 50), 6);
    });
    EXPECT_TRUE(replaced);
    EXPECT_EQ(fallbacks, 0) << "of " << frames << " frames";
}

// The longer side is held to 1920 unless the full size is asked for, and the proportions are kept:
// 4000 x 1000 is scaled by 0.48 to 1920 x 480, and 1000 x 3000 by 0.64 to 640 x 1920.
TEST(BackgroundView, PicturesDecodedWithinTheirLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QSize source;
        bool fullSize;
        QSize decoded;
    };
    const Case cases[] = {
        {{4000, 1000}, false, {1920, 480}},
        {{4000, 1000}, true, {4000, 1000}},
        {{1000, 3000}, false, {640, 1920}},
        {{800, 600}, false, {800, 600}},  // never enlarged
    };
    BackgroundSupport support;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("p%1x%2.png").arg(c.source.width()).arg(c.source.height()));
        // The first two cases have the same source size and so the same file name. The picture is
        // written once and used for both.
        if (!QFileInfo::exists(path))
            saveImage(path, c.source, Qt::gray);
        EXPECT_EQ(support.pictureDecodeSize(QUrl::fromLocalFile(path), c.fullSize), c.decoded)
            << c.source.width() << "x" << c.source.height() << " full " << c.fullSize;
    }
    // A file that cannot be read gives an empty size rather than a default one.
    EXPECT_TRUE(support.pictureDecodeSize(QUrl::fromLocalFile(dir.filePath(QStringLiteral("absent.png"))), false).isEmpty());
}

// Follows one background player through its life: its first pictures, its options, a full loop, a
// change of file that keeps the player, and a change of kind that destroys it. The order matters,
// as each part starts from the state the one before it leaves.
TEST(BackgroundVideo, PlaysInALoopSilentlyWithSafePlayerOptions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Two seconds only, so that the loop can be seen within the time allowed below.
    const QString clip = test::makeClip(dir, QStringLiteral("mire.mp4"), QStringLiteral("testsrc=duration=2:size=320x240:rate=25"));
    ASSERT_FALSE(clip.isEmpty());
    const QRgb bg = qRgb(0, 255, 0);
    test::RenderedScene r = test::renderQml(backgroundQml, {320, 180},
                      {{QStringLiteral("settings"), settings("video", bg, {}, clip, 0)},
                       {QStringLiteral("playVideo"), true}});
    ASSERT_TRUE(r.root());

    // The picture changes from the empty (black) box and from the background colour.
    int distinct = 0;
    // Takes 16 samples along the middle row, at x = 10, 30 and so on up to 310, and wants at least
    // 4 that are neither near black nor near the green background. The test pattern has several
    // coloured bars; an empty box or the fallback colour gives 0.
    const bool playing = test::processEventsUntil([&] {
        const QImage frame = r.grab();
        // Started again for each frame, so samples from different frames do not add up.
        distinct = 0;
        for (int x = 10; x < 320; x += 20) {
            const QRgb p = frame.pixel(x, 90);
            if (!test::sameColour(p, qRgb(0, 0, 0), 30) && !test::sameColour(p, bg, 30))
                ++distinct;
        }
        return distinct >= 4;
    }, 15000);
    EXPECT_TRUE(playing) << distinct << " coloured samples";

    // The item exists because the settings ask for a video and playVideo is true; it is looked for
    // by type, anywhere below the root.
    auto* video = r.root()->findChild<VideoItem*>();
    ASSERT_TRUE(video);
    // A background plays without sound although nothing in the settings says so.
    EXPECT_EQ(video->playerVolume(), 0.0);
    // Option names and values as mpv spells them, compared as text. They keep the background to
    // its own file and renderer: endless looping, no external downloader or scripts, software
    // decoding and output through the render interface.
    const std::pair<const char*, const char*> properties[] = {
        {"loop-file", "inf"}, {"ytdl", "no"}, {"load-scripts", "no"}, {"hwdec", "no"}, {"vo", "libmpv"},
    };
    for (const auto& [name, value] : properties)
        EXPECT_EQ(video->playerProperty(QString::fromLatin1(name)), QString::fromLatin1(value)) << name;

    // Past the end of the two seconds the position starts again from the beginning.
    double latest = 0;
    bool wrapped = false;
    const bool looped = test::processEventsUntil([&] {
        const double position = video->position();
        if (latest > 1.5 && position < 1.0)
            wrapped = true;
        latest = std::max(latest, position);
        return wrapped;
    }, 20000);
    EXPECT_TRUE(looped) << "furthest position " << latest;
    // A looping file must not report its end: that could hide the picture on each round.
    EXPECT_FALSE(video->ended());
    EXPECT_FALSE(video->hidden());

    // Another path reopens the same player; another kind releases it.
    const QString copy = dir.filePath(QStringLiteral("copie.mp4"));
    ASSERT_TRUE(QFile::copy(clip, copy));
    // A raw pointer, so the test holds no share of the player and cannot delay its release. It is
    // only compared while the player is known to be alive.
    MpvPlayer* player = video->player().get();
    bool released = false;
    QObject::connect(player, &QObject::destroyed, [&] { released = true; });
    r.root()->setProperty("settings", settings("video", bg, {}, copy, 0));
    // Checked straight after the settings change, without handling events: the item and its player
    // are kept, and the source is already the new path.
    EXPECT_EQ(r.root()->findChild<VideoItem*>(), video);
    EXPECT_EQ(video->player().get(), player);
    EXPECT_EQ(video->source(), copy);
    // The copy plays on, and by then the old player would have had time to be destroyed if it had
    // been replaced.
    EXPECT_TRUE(test::processEventsUntil([&] { return video->position() > 0.5; }, 15000));
    EXPECT_FALSE(released);

    // The path is left in the settings on purpose: the kind alone decides whether a player exists.
    r.root()->setProperty("settings", settings("color", bg, {}, copy, 0));
    // Deferred deletions run from a real event loop only; the test pumps them itself.
    EXPECT_TRUE(test::processEventsUntil([&] {
        r.grab();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return released;
    }));
    // With the video gone the scene must show the plain colour, not the last frame.
    EXPECT_TRUE(test::processEventsUntil([&] { return test::sameColour(r.grab().pixel(160, 90), bg, 4); }));
}

// The same clip is played to its end twice, in a new scene each time, to compare the two settings.
// Both must report the end once; they differ only in what remains on screen.
TEST(VideoSurface, HideAtEndLeavesAnEmptyBoxOtherwiseTheLastFrameStays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Red above, blue below: also shows that the picture is not upside down.
    const QString clip = test::makeClip(dir, QStringLiteral("haut_bas.mp4"),
                                  QStringLiteral("color=c=red:s=320x240:d=2:r=25,"
                                                 "drawbox=x=0:y=120:w=320:h=120:color=blue:t=fill"));
    ASSERT_FALSE(clip.isEmpty());
    for (const bool hideAtEnd : {true, false}) {
        SCOPED_TRACE(hideAtEnd ? "hide at end" : "keep the last frame");
        test::RenderedScene r = test::renderQml(R"(import QtQuick
            import LaSorel
            Rectangle {
                color: "#ff00ff"
                property alias source: video.source
                property alias hideAtEnd: video.hideAtEnd
                VideoSurface { id: video; objectName: "video"; anchors.fill: parent; fillMode: VideoSurface.Fill }
            })",
                          {320, 240}, {{QStringLiteral("source"), clip}, {QStringLiteral("hideAtEnd"), hideAtEnd}});
        ASSERT_TRUE(r.root());
        auto* video = r.find<VideoItem>("video");
        ASSERT_TRUE(video);
        // The signal must come exactly once for one playback, so it is counted rather than just
        // awaited.
        QSignalSpy completed(video, &VideoItem::completed);

        // One sample in the middle of each half: y = 40 is in the red part and y = 200 in the blue
        // one. The margin of 40 allows for the colour changes of video encoding.
        auto redOverBlue = [&] {
            const QImage frame = r.grab();
            return test::sameColour(frame.pixel(160, 40), qRgb(255, 0, 0), 40) && test::sameColour(frame.pixel(160, 200), qRgb(0, 0, 255), 40);
        };
        EXPECT_TRUE(test::processEventsUntil(redOverBlue, 15000));
        EXPECT_TRUE(test::processEventsUntil([&] { return video->ended(); }, 15000));
        EXPECT_EQ(completed.count(), 1);
        // The item's own flag is checked as well as the pixels, so a picture that is merely
        // covered would not pass.
        EXPECT_EQ(video->hidden(), hideAtEnd);
        // The condition is never met, so this simply handles events for 300 ms. A surface that
        // changed shortly after the end would show it in the grab below.
        test::processEventsUntil([] { return false; }, 300);
        if (hideAtEnd) {
            const QImage frame = r.grab();
            // Points near two opposite corners, in both halves and on the line between them, so
            // that a rest of the picture in either half is found.
            for (const QPoint p : {QPoint(5, 5), QPoint(160, 40), QPoint(160, 120), QPoint(160, 200), QPoint(314, 234)})
                EXPECT_TRUE(test::sameColour(frame.pixel(p), magenta, 4)) << p.x() << "," << p.y() << " " << describe(frame.pixel(p));
        } else {
            EXPECT_TRUE(redOverBlue());
        }
    }
}

// Works out where the colour bands must fall. Cover doubles the clip to 640 x 240 and shows its
// columns 100 to 220, all green. Contain reduces it to 240 x 90, so rows 75 to 165 hold the
// picture and the corner stays magenta. Fill stretches it to the whole box, with red up to x = 60
// and blue from 180.
TEST(VideoSurface, FitModesOnATransparentBackgroundAtBothFilterQualities)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 320 x 120: red up to x = 80, green to 240, blue after, shown in a 240 x 240 box.
    const QString clip = test::makeClip(dir, QStringLiteral("bandes.mp4"),
                                  QStringLiteral("color=c=lime:s=320x120:d=2:r=25,"
                                                 "drawbox=x=0:y=0:w=80:h=120:color=red:t=fill,"
                                                 "drawbox=x=240:y=0:w=80:h=120:color=blue:t=fill"));
    ASSERT_FALSE(clip.isEmpty());
    constexpr QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
    // The right edge and the left edge are read at half height, where each mode has a picture. The
    // corner is what tells Contain from Fill.
    struct Case {
        const char* mode;
        QRgb topLeft, left, right;
    };
    const Case cases[] = {
        {"Cover", green, green, green},
        {"Contain", magenta, red, blue},
        {"Fill", red, red, blue},
    };
    // The expected colours are the same for both filters: the quality may change the edges between
    // bands, not where they lie.
    for (const bool low : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.mode << (low ? ", low filter quality" : ", finer filter"));
            // The mode is an enum name in the QML text, not a property value, so the source is put
            // together for each case.
            const QByteArray qml = QByteArray(R"(import QtQuick
                import LaSorel
                Rectangle {
                    color: "#ff00ff"
                    property alias source: video.source
                    property alias lowFilterQuality: video.lowFilterQuality
                    VideoSurface { id: video; anchors.fill: parent; loop: true; fillMode: VideoSurface.)")
                + c.mode + " }\n}";
            test::RenderedScene r = test::renderQml(qml, {240, 240},
                              {{QStringLiteral("source"), clip}, {QStringLiteral("lowFilterQuality"), low}});
            ASSERT_TRUE(r.root());
            QImage frame;
            // All three points must match in the same frame. The clip loops, so a slow start
            // cannot run past its end while this waits.
            const bool fitted = test::processEventsUntil([&] {
                frame = r.grab();
                return test::sameColour(frame.pixel(5, 5), c.topLeft, 50) && test::sameColour(frame.pixel(5, 120), c.left, 50)
                    && test::sameColour(frame.pixel(235, 120), c.right, 50);
            }, 15000);
            EXPECT_TRUE(fitted) << describe(frame.pixel(5, 5)) << " " << describe(frame.pixel(5, 120)) << " "
                                << describe(frame.pixel(235, 120));
        }
    }
}

// Changes mute and volume while one clip plays, and checks after each step that the playback was
// neither restarted nor broken.
TEST(VideoSurface, VolumeFollowsMuteAndVolumeWithoutReopening)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString clip = test::makeClip(dir, QStringLiteral("mire.mp4"), QStringLiteral("testsrc=duration=2:size=160x120:rate=25"));
    ASSERT_FALSE(clip.isEmpty());
    test::RenderedScene r = test::renderQml(R"(import LaSorel
        VideoSurface { muted: true; loop: true })", {160, 120}, {{QStringLiteral("source"), clip}});
    auto* video = qobject_cast<VideoItem*>(r.root());
    ASSERT_TRUE(video);
    // Playback must be under way first, since each step below compares positions.
    EXPECT_TRUE(test::processEventsUntil([&] { return video->position() > 0.2; }, 15000));
    EXPECT_EQ(video->playerVolume(), 0.0);

    // Muting wins over the volume: 40 while muted gives 0. A volume above the range is held to
    // 100, as the step with 250 shows.
    struct Step {
        bool muted;
        int volume;
        double expected;
    };
    for (const Step& step : {Step{false, 100, 100}, Step{false, 40, 40}, Step{true, 40, 0}, Step{false, 250, 100}}) {
        // Kept to prove that playback goes on. The clip lasts two seconds and loops, so a position
        // under 0.1 is accepted too: from 1.9 the next reading may already be 0.05.
        const double before = video->position();
        video->setMuted(step.muted);
        video->setVolume(step.volume);
        EXPECT_EQ(video->playerVolume(), step.expected) << step.muted << " " << step.volume;
        // Still the same playback: the position moved on instead of starting again.
        EXPECT_TRUE(test::processEventsUntil([&] { return video->position() > before || video->position() < 0.1; }));
        EXPECT_FALSE(video->failed());
    }
}

// Counts the video items as the background is hidden, shown and hidden again. The path does not
// exist, which is enough here: the item is made for the settings, whether or not its file opens.
TEST(BackgroundVideo, NoPlayerWhileTheBackgroundIsHidden)
{
    // The screen hides its background layer when the background is switched off or not shown by the output.
    test::RenderedScene r = test::renderQml(backgroundQml, {160, 90},
                      {{QStringLiteral("settings"), settings("video", qRgb(0, 255, 0), {}, QStringLiteral("/absent/fond.mp4"), 0)},
                       {QStringLiteral("playVideo"), true},
                       {QStringLiteral("visible"), false}});
    ASSERT_TRUE(r.root());
    // Deferred deletions are carried out before counting. Otherwise an item already given up would
    // still be found among the root's children.
    const auto videoCount = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return r.root()->findChildren<VideoItem*>().size();
    };
    // Starts with the hidden state set at creation, then shows the background and hides it again,
    // so both the creation and the release are covered.
    const struct {
        bool visible;
        qsizetype videos;
    } steps[] = {{false, 0}, {true, 1}, {false, 0}};
    for (const auto& step : steps) {
        r.root()->setVisible(step.visible);
        EXPECT_EQ(videoCount(), step.videos) << "visible " << step.visible;
    }
}
