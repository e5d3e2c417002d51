/*
 * Makes real clips with the ffmpeg command, lets the media library store a thumbnail for each
 * through MpvFrameGrabber, and judges the stored JPEG by its size and by its likeness to frames
 * that ffmpeg extracts itself. The fixture gives each test its own temporary root and library, so
 * files never pass from one test to the next. The shrinking test needs no decoder: it writes noise
 * JPEGs where thumbnails belong and checks which ones get rewritten. The ffmpeg command must be
 * found on the PATH.
 */
#include "app/services/media/mpv_frame_grabber.h"
#include "core/services/media/media_library.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace sorel {
namespace {

// The journal lines of the test, with their level.
class JournalLines {
public:
    // A Qt message handler is a plain function pointer, so the lambda can capture nothing and
    // writes to a static list. That list outlives the object, hence the clearing here: lines of an
    // earlier instance would otherwise be counted again.
    JournalLines()
    {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            // Every level but info gets the same other prefix, so a test that expects "INFO " also
            // fails when the line comes as a warning.
            lines() << (type == QtInfoMsg ? QStringLiteral("INFO ") : QStringLiteral("AUTRE ")) + text;
        });
    }
    // Puts back the handler that was installed before, so messages logged later no longer reach
    // the list.
    ~JournalLines() { qInstallMessageHandler(previous_); }
    static QStringList& lines()
    {
        static QStringList kept;
        return kept;
    }

private:
    QtMessageHandler previous_;
};

// Returns void because the ASSERT macros need it. They leave only this function: after a failure
// the test is marked failed, but makeClip and referenceFrame still carry on and return.
void runFfmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    // "-y" overwrites an existing output instead of asking, which would block the run; "-v error"
    // keeps stderr short enough to print in the failure message.
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
    ASSERT_TRUE(ffmpeg.waitForFinished(300'000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().constData();
}

// A clip of ffmpeg's test pattern (a moving picture with its frame time written on it).
QString makeClip(const QString& folder, const QString& name, const QString& size, double seconds)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    // At 25 frames a second, a clip of 1.5 seconds has about 37 frames and one of 60 seconds has
    // 1500.
    runFfmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(size).arg(seconds),
               "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path});
    return path;
}

// ffmpeg's own frame of the clip at `seconds`.
QImage referenceFrame(const QString& clip, double seconds)
{
    // The time is part of the name, as in "long.mp4-6.png", so the frames taken from one clip
    // don't overwrite each other.
    const QString png = clip + QStringLiteral("-%1.png").arg(seconds);
    runFfmpeg({"-ss", QString::number(seconds), "-i", clip, "-frames:v", "1", png});
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// How far two pictures are apart: the mean colour difference of their 32 x 24 blocks. The two decoders' colour
// conversions differ a little everywhere; a changed part of the picture adds to that.
double distance(const QImage& a, const QImage& b)
{
    // Blocks can differ by 765 at most (three channels of 255), so 1e9 ranks a picture of another
    // size, or one that failed to load, behind every real comparison.
    if (a.size() != b.size())
        return 1e9;
    const QSize blocks(32, 24);
    // Smooth scaling averages the pixels: at 320x240 each block stands for 10x10 of them, which
    // evens out compression noise and fine detail.
    auto reduced = [&](const QImage& image) {
        return image.convertToFormat(QImage::Format_RGB32).scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const QImage left = reduced(a);
    const QImage right = reduced(b);
    double sum = 0;
    for (int y = 0; y < blocks.height(); ++y) {
        for (int x = 0; x < blocks.width(); ++x) {
            const QRgb l = left.pixel(x, y);
            const QRgb r = right.pixel(x, y);
            sum += std::abs(qRed(l) - qRed(r)) + std::abs(qGreen(l) - qGreen(r)) + std::abs(qBlue(l) - qBlue(r));
        }
    }
    return sum / (blocks.width() * blocks.height());
}

class VideoThumbnailTest : public ::testing::Test {
protected:
    MediaItem video(const QString& path) const { return MediaItem{path, MediaKind::video, {}}; }
    QString videos() const { return library.videosFolder(); }
    QTemporaryDir root;
    // Declared after root because it is built from root's path; members are destroyed in reverse,
    // so the library goes before its folder is deleted.
    MediaLibrary library{root.path(), [] { return std::make_unique<app::MpvFrameGrabber>(); }};
};

TEST_F(VideoThumbnailTest, ALongVideoIsPicturedAtATenthAndAShortOneByItsFirstFrame)
{
    struct Case {
        const char* name;
        double seconds;
        double pictured;
        std::vector<double> others;
    };
    // A tenth of 60 seconds is 6, and the other times lie on both sides of it. For the 1.5 second
    // clip a tenth would be 0.15, but the first frame is expected.
    const Case cases[] = {{"long.mp4", 60, 6, {0, 3, 9, 12}}, {"court.mp4", 1.5, 0, {0.4, 0.8, 1.2}}};
    for (const Case& c : cases) {
        const QString clip = makeClip(videos(), QString::fromLatin1(c.name), "320x240", c.seconds);
        ASSERT_TRUE(test::await(library.ensureThumbnail(video(clip)))) << c.name;
        const QImage thumbnail(videoThumbnailPath(clip), "JPEG");
        ASSERT_EQ(thumbnail.size(), QSize(320, 240)) << c.name;
        // ffmpeg's frame at the expected time is nearer than its frames at any other time.
        const double expected = distance(thumbnail, referenceFrame(clip, c.pictured));
        for (const double other : c.others)
            EXPECT_LT(expected, distance(thumbnail, referenceFrame(clip, other))) << c.name << " at " << other;
    }
}

TEST_F(VideoThumbnailTest, WideFramesAreStoredAtMost1920PixelsWide)
{
    // 2560x1440 shrinks by three quarters on both sides to 1920x1080, keeping its proportions;
    // 1280x720 is already under the limit and must not be enlarged.
    const std::pair<const char*, QSize> cases[] = {{"2560x1440", QSize(1920, 1080)}, {"1280x720", QSize(1280, 720)}};
    for (const auto& [size, stored] : cases) {
        const QString clip = makeClip(videos(), QStringLiteral("%1.mp4").arg(size), size, 1);
        ASSERT_TRUE(test::await(library.ensureThumbnail(video(clip)))) << size;
        EXPECT_EQ(QImage(videoThumbnailPath(clip)).size(), stored) << size;
        // Written through a temporary name: nothing else is left beside it.
        EXPECT_EQ(QDir(QFileInfo(videoThumbnailPath(clip)).absolutePath()).entryList({"*.tmp"}, QDir::Files),
                  QStringList());
    }
}

TEST_F(VideoThumbnailTest, AFileThatIsNoVideoGivesFalseAndOneInformationLine)
{
    const QString fake = QDir(videos()).filePath("faux.mp4");
    test::writeFile(fake, "ceci n'est pas une vidéo\n");
    // Installed before the request, so that the line logged while it runs is caught.
    JournalLines journal;
    EXPECT_FALSE(test::await(library.ensureThumbnail(video(fake))));
    // Only the lines about this file: a window of an earlier test may still journal its last request meanwhile.
    const QStringList about = JournalLines::lines().filter(fake);
    ASSERT_EQ(about.size(), 1) << JournalLines::lines().join('\n').toStdString();
    EXPECT_TRUE(about.first().startsWith("INFO Miniature impossible pour " + fake + " : ")) << about.first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(videoThumbnailPath(fake)));
}

TEST_F(VideoThumbnailTest, OversizedThumbnailsAreShrunkOnce)
{
    // Noise keeps the JPEG over 700 KiB.
    auto noise = [](QSize size) {
        QImage image(size, QImage::Format_RGB32);
        // The fixed seed gives the same noise, and so the same JPEG sizes, on every run.
        QRandomGenerator random(3);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
        }
        return image;
    };
    const QString clip = QDir(videos()).filePath("grand.mp4");
    // A single letter will do as the clip: only its thumbnail is read and rewritten here.
    test::writeFile(clip, "v");
    QDir().mkpath(QFileInfo(videoThumbnailPath(clip)).absolutePath());
    ASSERT_TRUE(noise({2560, 1440}).save(videoThumbnailPath(clip), "JPEG", 90));
    // Guards the setup: below this size the thumbnail would be left alone and the next check would
    // fail for the wrong reason.
    ASSERT_GE(QFileInfo(videoThumbnailPath(clip)).size(), MediaLibrary::oversizedThumbnailBytes);
    EXPECT_TRUE(test::await(library.shrinkExistingThumbnail(video(clip))));
    EXPECT_EQ(QImage(videoThumbnailPath(clip)).size(), QSize(1920, 1080));

    // Narrow enough, or small enough, it stays as it is; an image is never rewritten.
    const QString narrow = QDir(videos()).filePath("etroit.mp4");
    test::writeFile(narrow, "v");
    // Heavy because of the noise and quality 95, but 1600 wide is under 1920, so width alone must
    // keep it from being rewritten. The bytes are compared, since encoding again at the same size
    // would also change them.
    ASSERT_TRUE(noise({1600, 1600}).save(videoThumbnailPath(narrow), "JPEG", 95));
    const QByteArray kept = test::readFile(videoThumbnailPath(narrow));
    EXPECT_FALSE(test::await(library.shrinkExistingThumbnail(video(narrow))));
    EXPECT_EQ(test::readFile(videoThumbnailPath(narrow)), kept);
    const QString picture = QDir(library.imagesFolder()).filePath("photo.jpg");
    QDir().mkpath(library.imagesFolder());
    ASSERT_TRUE(noise({2560, 1440}).save(picture, "JPEG", 90));
    // As wide and noisy as the thumbnail shrunk above, so only its kind spares it: for an image
    // the path is the user's own picture.
    EXPECT_FALSE(test::await(library.shrinkExistingThumbnail(MediaItem{picture, MediaKind::image, {}})));
    EXPECT_EQ(QImage(picture).width(), 2560);
    // Bytes that don't decode as a picture give no result rather than an empty one.
    EXPECT_EQ(test::await(MediaLibrary::shrinkThumbnail("pas un jpeg")), std::nullopt);
}

} // namespace
} // namespace sorel
