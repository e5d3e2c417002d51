/*
 * Checks the rules for kinds, names and extensions as plain functions, then MediaLibrary itself on
 * real files: adding, converting, adopting, listing and removing. Adding leaves the source where
 * it is while adopting moves it, and a name already taken gets a number instead of being
 * overwritten. The tests read the folder back as well as the returned item, hidden files included,
 * so that a leftover staging file shows. The last two tests form a pair: one starts this same
 * program as a child running the other, kills it during a conversion and looks at what is left on
 * disk.
 */
#include "core/io/atomic_file.h"
#include "core/models/media/media_item.h"
#include "core/services/media/media_library.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace sorel {
namespace {

// Turns a kind into text so that a failed comparison prints a readable name. Audio is returned
// after the switch, which gives each path a return value without a default label that would hide a
// newly added kind from compiler warnings.
QString kindName(const std::optional<MediaKind>& kind)
{
    if (!kind)
        return QStringLiteral("none");
    switch (*kind) {
    case MediaKind::image:
        return QStringLiteral("image");
    case MediaKind::video:
        return QStringLiteral("video");
    case MediaKind::audio:
        break;
    }
    return QStringLiteral("audio");
}

// The failure text of a task, or "ok".
template <typename T>
QString failureOf(QCoro::Task<T> task)
{
    // Format errors get a prefix of their own, so a case expecting "format: ..." also checks the
    // type of the error. Another SorelError gives its bare message, and an exception of any other
    // type passes through and fails the test.
    try {
        test::await(std::move(task));
        return QStringLiteral("ok");
    } catch (const MediaFormatError& error) {
        return QStringLiteral("format: ") + error.message();
    } catch (const SorelError& error) {
        return error.message();
    }
}

QStringList filesIn(const QString& folder)
{
    // Hidden files are included because staging names start with a dot. Sorting by name lets a
    // test compare the whole list, where "Photo (2).jpg" comes before "Photo.jpg" since a space
    // sorts before a dot.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void saveImage(const QString& path, QSize size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    // QImage::save does not create missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A failed ASSERT leaves only this helper, not the test that called it, which goes on without
    // the file.
    ASSERT_TRUE(image.save(path, format)) << path.toStdString();
}

// An uncompressed 24-bit TGA, which has no signature at its start (Qt reads the format but does not write it).
QByteArray tgaImage(int width, int height)
{
    // The header is 18 bytes, zero except for the fields set below. tgaImage(20, 10) gives 18 + 20
    // * 10 * 3 + 26 = 644 bytes, the last 26 being the footer.
    QByteArray bytes(18, '\0');
    bytes[2] = 2;
    // Width and height are 16-bit values stored low byte first: 20 becomes 0x14, 0x00.
    bytes[12] = char(width & 0xFF);
    bytes[13] = char(width >> 8);
    bytes[14] = char(height & 0xFF);
    bytes[15] = char(height >> 8);
    bytes[16] = 24;
    bytes[17] = 0x20;
    for (int i = 0; i < width * height; ++i)
        bytes.append("\x40\x80\xC0", 3);
    // The footer of the format's second version, which Qt's reader asks for.
    bytes.append(QByteArray(8, '\0'));
    // The length is given for the text alone, 17 characters. The zero byte that must follow it is
    // appended on its own.
    bytes.append("TRUEVISION-XFILE.", 17);
    bytes.append('\0');
    return bytes;
}

TEST(MediaKinds, KindOfAPathComesFromItsLastExtensionWhateverItsCase)
{
    // The dot must belong to the file name and have something on both sides: "/x.mp4/readme" has
    // its dot in the folder, ".mp3" has no name before it and "son." nothing after it, so the
    // three have no kind. For "archive.tar.webm" only "webm" counts.
    const std::pair<const char*, const char*> cases[] = {
        {"/films/Clip.MP4", "video"}, {"a.mid", "audio"},        {"b.ts", "video"},
        {"notes.txt", "none"},        {"/x/none", "none"},       {"/x.mp4/readme", "none"},
        {"photo.JFIF", "image"},      {"chant.Opus", "audio"},   {".mp3", "none"},
        {"archive.tar.webm", "video"}, {"scan.tiff", "image"},   {"son.", "none"},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(kindName(mediaKindOf(QString::fromUtf8(path))), QString::fromLatin1(kind)) << path;
    // The sizes are fixed here so that an extension added or dropped by accident is noticed. The
    // import filters of the media page count on the same figures.
    EXPECT_EQ(mediaExtensions(MediaKind::image).size(), 18);
    EXPECT_EQ(mediaExtensions(MediaKind::video).size(), 18);
    EXPECT_EQ(mediaExtensions(MediaKind::audio).size(), 24);
}

TEST(MediaKinds, ItemNameAndThumbnailFollowTheKind)
{
    const MediaItem video{QStringLiteral("/m/videos/clip (2).mp4"), MediaKind::video, {}};
    EXPECT_EQ(video.name(), QStringLiteral("clip (2)"));
    // The thumbnail keeps the video's own extension before ".jpg", so clip.mp4 and clip.webm in
    // one folder do not share a picture.
    EXPECT_EQ(video.thumbnail(), QStringLiteral("/m/videos/.miniatures/clip (2).mp4.jpg"));
    const MediaItem image{QStringLiteral("/m/images/a.b.png"), MediaKind::image, {}};
    EXPECT_EQ(image.name(), QStringLiteral("a.b"));
    // An image serves as its own thumbnail: the path returned is that of the original, not of a
    // file made for display.
    EXPECT_EQ(image.thumbnail(), image.path);
}

TEST(MediaKinds, FreeNameCountsUpPastFilesOnly)
{
    QTemporaryDir folder;
    struct Case {
        QStringList files;
        QStringList folders;
        const char* expected;
    };
    // The plain name is tried first, then numbers from 2 up: "clip (2).mp4" alone still leaves
    // "clip.mp4" free. A folder with the wanted name does not take it, and a name that differs
    // only in case counts as another name.
    const Case cases[] = {
        {{}, {}, "clip.mp4"},
        {{"clip.mp4"}, {}, "clip (2).mp4"},
        {{"clip.mp4", "clip (2).mp4"}, {}, "clip (3).mp4"},
        {{"clip (2).mp4"}, {}, "clip.mp4"},
        {{}, {"clip.mp4"}, "clip.mp4"},
        {{"Clip.mp4"}, {}, "clip.mp4"},
    };
    for (const Case& c : cases) {
        // Each case has a folder of its own inside the outer one, so files from one case cannot
        // take names in the next.
        QTemporaryDir dir(folder.filePath(QStringLiteral("XXXXXX")));
        for (const QString& file : c.files)
            test::writeFile(dir.filePath(file), "x");
        for (const QString& sub : c.folders)
            QDir(dir.path()).mkpath(sub);
        EXPECT_EQ(MediaLibrary::freeName(dir.path(), QStringLiteral("clip"), QStringLiteral("mp4")),
                  QString::fromLatin1(c.expected))
            << c.files.join(',').toStdString();
    }
}

TEST(MediaKinds, AdoptedTitlesLoseForbiddenCharacters)
{
    // Spaces at the ends go and each forbidden character becomes one underscore. A title with
    // nothing else in it, such as " :?* \t<>", falls back to "Catalogue", while underscores that
    // were already in the title stay. The \x01 literal is split in two because b is a hexadecimal
    // digit and would be read as part of the escape.
    const std::pair<QString, const char*> cases[] = {
        {QStringLiteral("Psaume 23: Le berger"), "Psaume 23_ Le berger"},
        {QStringLiteral("  a/b\\c|d?e*f<g>h\"i  "), "a_b_c_d_e_f_g_h_i"},
        {QStringLiteral("   "), "Catalogue"},
        {QStringLiteral(""), "Catalogue"},
        {QStringLiteral(" :?* \t<>"), "Catalogue"},
        {QStringLiteral("Fond\x01" "bleu"), "Fond_bleu"},
        {QStringLiteral("_Intro_"), "_Intro_"},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(MediaLibrary::adoptedBaseName(title), QString::fromUtf8(expected)) << title.toStdString();
}

// The library and the source files live in two separate temporary folders, so a test can tell a
// copy from a move by looking at the source side alone.
class MediaLibraryTest : public ::testing::Test {
protected:
    QString outside(const QString& name) const { return sources.filePath(name); }
    QTemporaryDir root;
    QTemporaryDir sources;
    MediaLibrary library{root.path()};
};

TEST_F(MediaLibraryTest, AddingOneNameTwiceKeepsBothUnderLowerCaseExtensions)
{
    test::writeFile(outside("Photo.JPG"), "jpeg bytes");
    // The bytes are not a real picture, and still the add succeeds and keeps them unchanged: a JPG
    // is copied without being decoded. Only the extension is changed, to lower case.
    const MediaItem first = test::await(library.add(outside("Photo.JPG")));
    const MediaItem second = test::await(library.add(outside("Photo.JPG")));
    EXPECT_EQ(QFileInfo(first.path).fileName(), QStringLiteral("Photo.jpg"));
    // The second add finds "Photo.jpg" already there and takes the first free number, 2.
    EXPECT_EQ(QFileInfo(second.path).fileName(), QStringLiteral("Photo (2).jpg"));
    EXPECT_EQ(first.kind, MediaKind::image);
    EXPECT_EQ(test::readFile(second.path), QByteArray("jpeg bytes"));
    EXPECT_TRUE(QFileInfo::exists(outside("Photo.JPG")));
    // Nothing but the two files: no staging file is left behind.
    EXPECT_EQ(filesIn(library.imagesFolder()), (QStringList{"Photo (2).jpg", "Photo.jpg"}));
}

TEST_F(MediaLibraryTest, ConvertedImagesBecomeWholePngsAndUnreadableOnesWriteNothing)
{
    saveImage(outside("scan.tif"), {64, 48}, "TIFF");
    test::writeFile(outside("logo.tga"), tgaImage(20, 10));
    // A correct TIFF signature followed by junk, so the failure comes from decoding and not from
    // the extension. The length 4 is given because the signature ends in a zero byte, which would
    // otherwise be dropped.
    test::writeFile(outside("broken.tif"), QByteArray("II*\0", 4) + QByteArray(200, 'z'));
    test::writeFile(outside("calque.psd"), "8BPS" + QByteArray(100, '\0'));
    test::writeFile(outside("notes.txt"), "texte");
    test::writeFile(outside("LISEZMOI"), "texte");

    const MediaItem scan = test::await(library.add(outside("scan.tif")));
    EXPECT_EQ(QFileInfo(scan.path).fileName(), QStringLiteral("scan.png"));
    // Naming the format makes Qt read the file as PNG. A TIFF that had merely been renamed to .png
    // would load as a null image of size 0 x 0 and fail here.
    EXPECT_EQ(QImage(scan.path, "PNG").size(), QSize(64, 48));
    const MediaItem logo = test::await(library.add(outside("logo.tga")));
    EXPECT_EQ(QImage(logo.path, "PNG").size(), QSize(20, 10));

    EXPECT_EQ(failureOf(library.add(outside("broken.tif"))), QStringLiteral("format: Image illisible : broken.tif"));
    EXPECT_EQ(failureOf(library.add(outside("calque.psd"))), QStringLiteral("format: Image illisible : calque.psd"));
    EXPECT_EQ(failureOf(library.add(outside("notes.txt"))),
              QStringLiteral("format: Format non pris en charge : .txt"));
    // A file without an extension is refused with the same sentence, which then ends after the
    // colon and its space.
    EXPECT_EQ(failureOf(library.add(outside("LISEZMOI"))), QStringLiteral("format: Format non pris en charge : "));
    // Only the first 17 characters are compared, to leave out the rest of the read error. There is
    // no "format: " in front, so this is a different error type from the ones above.
    EXPECT_EQ(failureOf(library.add(outside("absent.mp3"))).left(17), QStringLiteral("Impossible de lir"));
    // Two files for the two conversions that worked: the refused sources left neither a picture
    // nor a hidden staging file.
    EXPECT_EQ(filesIn(library.imagesFolder()), (QStringList{"logo.png", "scan.png"}));
    EXPECT_TRUE(filesIn(library.folderOf(MediaKind::audio)).isEmpty());
}

TEST_F(MediaLibraryTest, ListingKeepsTheKindsFilesOfItsFolderNewestFirst)
{
    const QString videos = library.videosFolder();
    // No file has been written yet, and listing must give an empty list rather than an error.
    EXPECT_TRUE(test::await(library.list(MediaKind::video)).isEmpty());
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    // The numbers are seconds after base. The files that must be left out are newer than the ones
    // that must be kept, so if one slipped through it would come before "recent.MKV" and break the
    // order as well as the count.
    const std::pair<const char*, int> files[] = {
        {"ancien.mp4", 0}, {"recent.MKV", 60}, {"milieu.webm", 30}, {"chant.mp3", 90}, {"notes.txt", 90},
        {".miniatures/ancien.mp4.jpg", 120}, {"sous/autre.mp4", 120},
    };
    for (const auto& [name, seconds] : files) {
        const QString path = QDir(videos).filePath(QString::fromLatin1(name));
        test::writeFile(path, "x");
        // The time is set after the content is written, since writing would move it to the
        // present. setFileTime needs an open file, and ReadWrite opens it without emptying it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(base.addSecs(seconds), QFileDevice::FileModificationTime));
    }
    QStringList listed;
    for (const MediaItem& item : test::await(library.list(MediaKind::video))) {
        listed << QFileInfo(item.path).fileName();
        EXPECT_EQ(item.kind, MediaKind::video);
        EXPECT_TRUE(QFileInfo(item.path).isAbsolute());
    }
    // Times 60, 30 and 0, newest first. The extension is matched whatever its case, but the name
    // is listed as it is on disk.
    EXPECT_EQ(listed, (QStringList{"recent.MKV", "milieu.webm", "ancien.mp4"}));
}

TEST_F(MediaLibraryTest, AdoptingMovesTheDownloadUnderItsTitle)
{
    test::writeFile(outside("dl-1.part"), "un");
    test::writeFile(outside("dl-2.part"), "deux");
    const MediaItem first =
        test::await(library.adopt(outside("dl-1.part"), MediaKind::audio, QStringLiteral(" ?? "), "MP3"));
    const MediaItem second =
        test::await(library.adopt(outside("dl-2.part"), MediaKind::audio, QStringLiteral("Catalogue"), "MP3"));
    EXPECT_EQ(QFileInfo(first.path).fileName(), QStringLiteral("Catalogue.MP3"));
    EXPECT_EQ(QFileInfo(second.path).fileName(), QStringLiteral("Catalogue (2).MP3"));
    EXPECT_EQ(test::readFile(second.path), QByteArray("deux"));
    // Adopting moves the download, so nothing remains at the old path.
    EXPECT_FALSE(QFileInfo::exists(outside("dl-1.part")));
    EXPECT_EQ(first.kind, MediaKind::audio);
}

TEST_F(MediaLibraryTest, TwoConcurrentImportsOfOneNameKeepBothWhole)
{
    // 24 MiB, large enough for the copies to overlap. One byte in each 4096 holds the block number
    // modulo 256, so a copy with missing or misplaced blocks does not compare equal.
    QByteArray big(24 << 20, '\0');
    for (qsizetype i = 0; i < big.size(); i += 4096)
        big[i] = char(i / 4096);
    test::writeFile(outside("Photo.jpg"), big);
    // One more byte at the end is enough to tell the adopted file from the two copies below.
    test::writeFile(outside("download.part"), big + "!");
    // The coroutine uses the lambda's captures after it suspends, so the lambda must outlive it.
    // Being a named variable, it lives until the end of the test.
    auto both = [&]() -> QCoro::Task<QStringList> {
        // QCoro tasks start when they are called, not when they are awaited. Creating the three
        // before the first co_await puts them in progress together, competing for the name
        // "Photo.jpg".
        auto first = library.add(outside("Photo.jpg"));
        auto second = library.add(outside("Photo.jpg"));
        auto third = library.adopt(outside("download.part"), MediaKind::image, QStringLiteral("Photo"), "jpg");
        QStringList names;
        names << QFileInfo((co_await std::move(first)).path).fileName();
        names << QFileInfo((co_await std::move(second)).path).fileName();
        names << QFileInfo((co_await std::move(third)).path).fileName();
        co_return names;
    };
    QStringList names = test::await(both());
    // Which import gets which number depends on timing, so the names are sorted and the contents
    // below are counted rather than tied to a name.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Photo (2).jpg", "Photo (3).jpg", "Photo.jpg"}));
    int copies = 0;
    int downloads = 0;
    for (const QString& name : names) {
        const QByteArray content = test::readFile(QDir(library.imagesFolder()).filePath(name));
        copies += content == big;
        downloads += content == big + "!";
    }
    EXPECT_EQ(copies, 2);
    EXPECT_EQ(downloads, 1);
}

TEST_F(MediaLibraryTest, RemovingDeletesTheFileAndTheThumbnailThatExist)
{
    const QString video = QDir(library.videosFolder()).filePath("clip.mp4");
    test::writeFile(video, "v");
    test::writeFile(videoThumbnailPath(video), "t");
    test::await(library.remove(MediaItem{video, MediaKind::video, {}}));
    EXPECT_FALSE(QFileInfo::exists(video));
    EXPECT_FALSE(QFileInfo::exists(videoThumbnailPath(video)));
    // Already gone: nothing to do, no error.
    test::await(library.remove(MediaItem{video, MediaKind::video, {}}));
    // An image has no separate thumbnail file, so its removal concerns a single path and must not
    // fail for lack of a second.
    const QString image = QDir(library.imagesFolder()).filePath("a.png");
    test::writeFile(image, "i");
    test::await(library.remove(MediaItem{image, MediaKind::image, {}}));
    EXPECT_FALSE(QFileInfo::exists(image));
}

TEST_F(MediaLibraryTest, ImagesAndAudioNeedNoThumbnailAndVideosWithoutAPlayerGetNone)
{
    const QString video = QDir(library.videosFolder()).filePath("clip.mp4");
    test::writeFile(video, "v");
    // These two paths do not exist, and the answer is still true: for images and audio the kind
    // alone decides.
    EXPECT_TRUE(test::await(library.ensureThumbnail(MediaItem{"/x/a.png", MediaKind::image, {}})));
    EXPECT_TRUE(test::await(library.ensureThumbnail(MediaItem{"/x/a.mp3", MediaKind::audio, {}})));
    // This library was given no means of extracting a frame, and the result is false rather than
    // an exception.
    EXPECT_FALSE(test::await(library.ensureThumbnail(MediaItem{video, MediaKind::video, {}})));
    // Once a thumbnail file is there, its presence is enough. The content "t" is no picture and is
    // not looked at.
    test::writeFile(videoThumbnailPath(video), "t");
    EXPECT_TRUE(test::await(library.ensureThumbnail(MediaItem{video, MediaKind::video, {}})));
}

// The child side of the interrupted import below: adds the file it is given, then says so.
TEST(MediaLibraryChild, AddsTheGivenFile)
{
    const QString source = qEnvironmentVariable("SOREL_MEDIA_CHILD_SOURCE");
    // In an ordinary run of the suite the variable is not set and the test is skipped. It works
    // only when the parent test below starts it.
    if (source.isEmpty())
        GTEST_SKIP() << "run by MediaLibraryTest.AnImportKilledMidConversionLeavesNoPngOrAWholeOne";
    MediaLibrary library(qEnvironmentVariable("SOREL_MEDIA_CHILD_ROOT"));
    std::printf("début\n");
    // Standard output is a pipe here and would be buffered. Without the flush, the text could be
    // lost when the process is killed.
    std::fflush(stdout);
    test::await(library.add(source));
    std::printf("ajouté\n");
    std::fflush(stdout);
}

TEST_F(MediaLibraryTest, AnImportKilledMidConversionLeavesNoPngOrAWholeOne)
{
    // Noise makes a slow PNG: the conversion lasts long enough to be interrupted.
    QImage noise(2400, 2400, QImage::Format_RGB32);
    // A fixed seed gives the same picture, and so much the same conversion time, on each run.
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y) {
        // An RGB32 line is one 32-bit value per pixel, and Qt expects the top byte to be 0xFF. The
        // other 24 bits are noise.
        auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
    }
    ASSERT_TRUE(noise.save(outside("scan.tif"), "TIFF"));

    // The second pass lets the child finish. It shows that the child really imports the file, so
    // an empty folder in the first pass cannot come from a child that never worked.
    for (const bool interrupt : {true, false}) {
        QTemporaryDir profile;
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("SOREL_MEDIA_CHILD_SOURCE", outside("scan.tif"));
        environment.insert("SOREL_MEDIA_CHILD_ROOT", profile.path());
        child.setProcessEnvironment(environment);
        // Starts this same executable with a filter that selects the child test alone. The source
        // and the root travel through the environment, since gtest owns the command line.
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=MediaLibraryChild.AddsTheGivenFile"});
        ASSERT_TRUE(child.waitForStarted());
        const QString images = QDir(profile.path()).filePath("images");
        if (interrupt) {
            // The staging file exists from the start of the conversion on.
            ASSERT_TRUE(test::processEventsUntil(
                [&] {
                    // Also stops waiting when the child has ended, so a child that finishes early
                    // or fails at once does not cost the full 60 seconds.
                    return !QDir(images).entryList({".ajout-*"}, QDir::Files | QDir::Hidden).isEmpty()
                        || child.state() == QProcess::NotRunning;
                },
                60000));
            // A kill gives the child no chance to run destructors or clean up, so the staging file
            // may well stay behind.
            child.kill();
        }
        ASSERT_TRUE(child.waitForFinished(120000));
        const QStringList pngs = QDir(images).entryList({"*.png"}, QDir::Files);
        if (interrupt) {
            // Two results are accepted because the kill may land before or after the finished file
            // gets its final name. A PNG that is present but cut short is the one outcome refused.
            EXPECT_TRUE(pngs.isEmpty() || QImage(QDir(images).filePath(pngs.first())).size() == QSize(2400, 2400))
                << pngs.join(',').toStdString();
        } else {
            EXPECT_TRUE(child.readAllStandardOutput().contains("ajouté"));
            ASSERT_EQ(pngs, QStringList{"scan.png"});
            EXPECT_EQ(QImage(QDir(images).filePath("scan.png")).size(), QSize(2400, 2400));
        }
        // A new library on the same root, as after a restart. A staging file left by the kill must
        // not be listed, since each listed item has to load at full size.
        const QList<MediaItem> listed = test::await(MediaLibrary(profile.path()).list(MediaKind::image));
        for (const MediaItem& item : listed)
            EXPECT_EQ(QImage(item.path).size(), QSize(2400, 2400)) << item.path.toStdString();
    }
}

} // namespace
} // namespace sorel
