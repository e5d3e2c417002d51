/*
 * Checks how a projection background is identified, located, decoded and painted. Settings are
 * built by a helper, painted through the asynchronous paintBackground and compared pixel by pixel
 * with colours worked out from the veil percentage. Pictures are generated in temporary folders,
 * so the expected colours and sizes are known exactly. Earlier tests cover the pieces that
 * painting relies on: the thumbnail path beside a video and the decode size that covers a target.
 */
#include "core/services/media/background_painter.h"
#include "core/models/media/media_item.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Sets only the five fields that make up the background and leaves the rest at their defaults.
ProjectionSettings backgroundSettings(ProjectionBackground kind, json::Argb color, QString image, QString video,
                                      double dimPct)
{
    ProjectionSettings s;
    s.background = kind;
    s.bgColor = color;
    s.bgImage = std::move(image);
    s.bgVideo = std::move(video);
    s.dimPct = dimPct;
    return s;
}

QImage painted(const ProjectionSettings& settings, QSize size)
{
    // Painting returns a future, so the helper blocks until the picture is ready. Converting to
    // one fixed format lets the tests read colour and alpha the same way whatever format was
    // painted.
    QFuture<QImage> future = paintBackground(settings, size);
    future.waitForFinished();
    return future.result().convertToFormat(QImage::Format_ARGB32);
}

// `color` under a black veil of `dimPct` percent.
QRgb veiled(QRgb color, double dimPct)
{
    // A black veil scales each channel by what it lets through: at 25 percent, (200, 100, 40)
    // becomes (150, 75, 30).
    const double keep = 1.0 - dimPct / 100.0;
    return qRgb(int(std::lround(qRed(color) * keep)), int(std::lround(qGreen(color) * keep)),
                int(std::lround(qBlue(color) * keep)));
}

// Compares the channels one by one, without alpha, and leaves room for rounding and for filtering
// when a picture is scaled.
void expectNear(QRgb actual, QRgb expected, const std::string& where, int tolerance = 2)
{
    EXPECT_NEAR(qRed(actual), qRed(expected), tolerance) << where;
    EXPECT_NEAR(qGreen(actual), qGreen(expected), tolerance) << where;
    EXPECT_NEAR(qBlue(actual), qBlue(expected), tolerance) << where;
}

void saveImage(const QString& path, QSize size, QColor fill)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    // The thumbnail folder does not exist yet, and saving an image does not create it.
    QDir().mkpath(QFileInfo(path).path());
    // A failure here leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

} // namespace

TEST(BackgroundIdentity, MadeOfTheFiveFieldsAndChangesWithEachOfThem)
{
    const ProjectionSettings base =
        backgroundSettings(ProjectionBackground::image, 0xFF102030, QStringLiteral("/fonds/croix.png"),
                           QStringLiteral("/fonds/eau.mp4"), 35);
    // The colour is written in decimal, 0xFF102030 being 4279246896, and a whole percentage has no
    // decimals.
    EXPECT_EQ(backgroundId(base), QStringLiteral("image|4279246896|/fonds/croix.png|/fonds/eau.mp4|35"));

    struct Change {
        const char* what;
        std::function<void(ProjectionSettings&)> apply;
        bool changesIdentity;
    };
    // The kind is image, yet clearing the video path must still change the identity: all five
    // fields count, including those the current kind does not paint. Text colour and font leave it
    // alone.
    const Change changes[] = {
        {"dimPct", [](ProjectionSettings& s) { s.dimPct = 60; }, true},
        {"fractional dimPct", [](ProjectionSettings& s) { s.dimPct = 35.5; }, true},
        {"kind", [](ProjectionSettings& s) { s.background = ProjectionBackground::video; }, true},
        {"bgColor", [](ProjectionSettings& s) { s.bgColor = 0xFF102031; }, true},
        {"bgImage", [](ProjectionSettings& s) { s.bgImage = QStringLiteral("ciel"); }, true},
        {"bgVideo", [](ProjectionSettings& s) { s.bgVideo.clear(); }, true},
        {"text colour", [](ProjectionSettings& s) { s.color = 0xFF000000; }, false},
        {"font", [](ProjectionSettings& s) { s.font = QStringLiteral("Inter"); }, false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Each change starts from a fresh copy, so one row cannot hide the effect of another.
        ProjectionSettings changed = base;
        change.apply(changed);
        EXPECT_EQ(backgroundId(changed) != backgroundId(base), change.changesIdentity) << backgroundId(changed).toStdString();
    }
}

TEST(VideoThumbnail, BesideTheVideoInTheMiniaturesFolder)
{
    // The whole file name is kept before ".jpg", so "intro.mp4" and "intro.mov" in one folder get
    // separate thumbnails. An empty path stays empty and does not turn into a thumbnail name.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/médias/culte/intro.mp4"), QStringLiteral("/médias/culte/.miniatures/intro.mp4.jpg")},
        {QStringLiteral("intro.mov"), QStringLiteral(".miniatures/intro.mov.jpg")},
        {QStringLiteral("/vidéo sans extension"), QStringLiteral("/.miniatures/vidéo sans extension.jpg")},
        {QString(), QString()},
    };
    for (const auto& [video, thumbnail] : cases)
        EXPECT_EQ(videoThumbnailPath(video), thumbnail) << video.toStdString();
}

TEST(DecodeCover, SmallestDecodeThatCoversTheTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QSize source, target, decoded;
    };
    // The scale is the larger of the two side ratios. For 4000 x 1000 into 960 x 540 these are
    // 0.24 and 0.54, so 0.54 gives 2160 x 540. For 1001 x 1000 into 3 x 3 the width comes to 3.003
    // and is rounded up to 4, as 3 would fall just short of covering.
    const Case cases[] = {
        {{4000, 1000}, {960, 540}, {2160, 540}},  // wide: height governs
        {{1000, 4000}, {960, 540}, {960, 3840}},  // tall: width governs
        {{1920, 1080}, {960, 540}, {960, 540}},   // same proportions
        {{300, 200}, {960, 540}, {960, 640}},     // smaller than the target: enlarged to cover
        {{1001, 1000}, {3, 3}, {4, 3}},           // the other side is rounded up, never down
        {{5000, 10}, {10, 10}, {5000, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.width() << "x" << c.source.height());
        // The size in the name keeps the sources apart and lets a later check find the 1920 x 1080
        // one again.
        const QString path = dir.filePath(QStringLiteral("source_%1x%2.png").arg(c.source.width()).arg(c.source.height()));
        saveImage(path, c.source, Qt::darkCyan);
        const std::optional<QImage> image = decodeCover(path, c.target);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.decoded);
    }

    const QString garbage = dir.filePath(QStringLiteral("garbage.png"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name and the first bytes suggest a PNG, but there is no picture to decode, so the result
    // must be empty.
    file.write("\x89PNG not really an image");
    file.close();
    // Written by the loop above and decodable, so the refusal further down can only come from the
    // zero width of the target.
    const QString valid = dir.filePath(QStringLiteral("source_1920x1080.png"));
    EXPECT_FALSE(decodeCover(dir.filePath(QStringLiteral("absent.png")), {960, 540}));
    EXPECT_FALSE(decodeCover(garbage, {960, 540}));
    EXPECT_FALSE(decodeCover(valid, {0, 540}));
    EXPECT_FALSE(decodeCover(QString(), {960, 540}));
}

TEST(PaintBackground, WideImageCentredAndCroppedEquallyOnBothSides)
{
    // 4,000 x 1,000 white with red up to x = 1,100 (off the painted picture once cropped) and two black bars at
    // 1,300-1,400 and 2,600-2,700. Decoded at 2,160 x 540 (factor 0.54) and drawn from x = -600, the bars land
    // at 102-156 and 804-858.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage source(4000, 1000, QImage::Format_RGB32);
    source.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved, so that all drawing is
        // finished by then.
        QPainter p(&source);
        p.fillRect(0, 0, 1100, 1000, Qt::red);
        p.fillRect(1300, 0, 100, 1000, Qt::black);
        p.fillRect(2600, 0, 100, 1000, Qt::black);
    }
    const QString path = dir.filePath(QStringLiteral("large.png"));
    ASSERT_TRUE(source.save(path));

    const std::optional<QImage> decoded = decodeCover(path, {960, 540});
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), QSize(2160, 540));

    // The background colour is green, which appears nowhere in the source, so falling back to it
    // would fail the columns. A dimPct of 0 keeps the colours unveiled.
    const QImage canvas =
        painted(backgroundSettings(ProjectionBackground::image, 0xFF00FF00, path, {}, 0), {960, 540});
    ASSERT_EQ(canvas.size(), QSize(960, 540));
    // Columns 129 and 831 are the middles of the bars; 95, 165 and 866 stand several pixels
    // outside them, clear of edges blurred by scaling. Column 0 guards the crop: the red ends at
    // 1,100 × 0.54 - 600 = -6, so a shift of a few pixels to the right would show it.
    const std::pair<int, QRgb> columns[] = {
        {0, qRgb(255, 255, 255)},   {95, qRgb(255, 255, 255)}, {129, qRgb(0, 0, 0)},
        {165, qRgb(255, 255, 255)}, {480, qRgb(255, 255, 255)}, {831, qRgb(0, 0, 0)},
        {866, qRgb(255, 255, 255)}, {959, qRgb(255, 255, 255)},
    };
    for (const auto& [x, expected] : columns)
        expectNear(canvas.pixel(x, 270), expected, "column " + std::to_string(x), 8);
}

TEST(PaintBackground, EachKindWithItsVeilAndFallbacks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString video = dir.filePath(QStringLiteral("boucle.mp4"));
    // Only the thumbnail is created, never the video itself, so the painter has to manage with the
    // thumbnail alone.
    saveImage(videoThumbnailPath(video), {320, 180}, QColor(200, 100, 40));
    const QString image = dir.filePath(QStringLiteral("fond.png"));
    saveImage(image, {64, 36}, QColor(40, 160, 220));

    const QRgb bg = qRgb(30, 60, 240);
    // The preset's colours are fetched, not copied into the test, so the expectations follow the
    // preset if it changes.
    const auto ciel = backgroundGradient(QStringLiteral("ciel"));
    ASSERT_TRUE(ciel);
    struct Case {
        const char* what;
        ProjectionSettings settings;
        QRgb topLeft, bottomRight;
    };
    // The veil applies to the image and video kinds, including their fallback to bgColor: (30, 60,
    // 240) at 50 percent becomes (15, 30, 120). The colour kind ignores both dimPct and the image
    // field. An image value is tried as a gradient first, then as a file, and a gradient needs at
    // least two valid colours.
    const Case cases[] = {
        {"colour with dimPct 60 is unveiled", backgroundSettings(ProjectionBackground::color, bg, image, video, 60), bg, bg},
        {"image file under the veil", backgroundSettings(ProjectionBackground::image, bg, image, {}, 50),
         veiled(qRgb(40, 160, 220), 50), veiled(qRgb(40, 160, 220), 50)},
        {"missing image: bgColor under the veil",
         backgroundSettings(ProjectionBackground::image, bg, dir.filePath(QStringLiteral("absent.png")), {}, 50),
         veiled(bg, 50), veiled(bg, 50)},
        {"video thumbnail under the veil", backgroundSettings(ProjectionBackground::video, bg, {}, video, 25),
         veiled(qRgb(200, 100, 40), 25), veiled(qRgb(200, 100, 40), 25)},
        {"video without thumbnail: bgColor under the veil",
         backgroundSettings(ProjectionBackground::video, bg, {}, dir.filePath(QStringLiteral("autre.mp4")), 25),
         veiled(bg, 25), veiled(bg, 25)},
        {"gradient preset from the first colour to the last",
         backgroundSettings(ProjectionBackground::image, bg, QStringLiteral("ciel"), {}, 40),
         veiled(ciel->first(), 40), veiled(ciel->last(), 40)},
        {"custom gradient", backgroundSettings(ProjectionBackground::image, bg, QStringLiteral("degrade:FF0000,0000FF"), {}, 0),
         qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {"invalid colour in a gradient: the file branch, then bgColor",
         backgroundSettings(ProjectionBackground::image, bg, QStringLiteral("degrade:FF0000,zzzzzz"), {}, 40),
         veiled(bg, 40), veiled(bg, 40)},
        {"single-colour gradient: the file branch, then bgColor",
         backgroundSettings(ProjectionBackground::image, bg, QStringLiteral("degrade:FF0000"), {}, 40),
         veiled(bg, 40), veiled(bg, 40)},
        {"gradient name with the colour kind: plain colour",
         backgroundSettings(ProjectionBackground::color, bg, QStringLiteral("ciel"), {}, 40), bg, bg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage canvas = painted(c.settings, {192, 108});
        ASSERT_EQ(canvas.size(), QSize(192, 108));
        // Gradients run from the top left corner to the bottom right one, so these two pixels show
        // the first and last colours. For flat fills both must simply be the same colour.
        expectNear(canvas.pixel(0, 0), c.topLeft, "top left", 4);
        expectNear(canvas.pixel(191, 107), c.bottomRight, "bottom right", 4);
        // The veil must darken the picture without leaving it partly transparent.
        EXPECT_EQ(qAlpha(canvas.pixel(96, 54)), 255);
    }
}
