/*
 * Brings media files into a folder tree on disk, lists and deletes them, and makes or narrows the
 * thumbnails of videos. Most public coroutines copy their arguments into a plain function run on
 * Qt's thread pool and await its future, so an exception thrown on the worker surfaces at the
 * co_await; deletion stays on the calling thread. An import is written to a staging file, flushed,
 * then renamed to the first number of a name series that is free. A thumbnail passes through frame
 * grab, JPEG encoding, optional scaling and an atomic write, and its failures end as a log line
 * and false.
 */
#include "core/services/media/media_library.h"

#include "core/io/atomic_file.h"
#include "core/io/exclusive_rename.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QtDebug>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sorel {

namespace {

using namespace std::chrono_literals;

// Passed to the open and to the seek separately, so the two together may take up to twice this.
constexpr auto firstFrameLimit = 10s;
// Shorter videos are pictured by their first frame.
constexpr std::chrono::microseconds shortVideo = 2s;
constexpr int screenshotQuality = 90;
constexpr int shrunkQuality = 88;

[[noreturn]] void failRead(const QString& path, const QString& reason)
{
    throw SorelError(QStringLiteral("Impossible de lire « %1 » : %2").arg(QDir::toNativeSeparators(path), reason));
}

QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString baseNameOf(const QString& path)
{
    const QString name = fileNameOf(path);
    // Only the last dot counts, and one at position 0 does not: "a.b.png" gives "a.b", while
    // ".png" keeps its whole name instead of becoming empty.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

QString candidateName(const QString& base, const QString& extension, int n)
{
    // The dot belongs to the suffix, so an empty extension leaves no trailing dot. With "clip" and
    // "mp4", n = 1 gives "clip.mp4" and n = 2 gives "clip (2).mp4".
    const QString suffix = extension.isEmpty() ? QString() : QStringLiteral(".") + extension;
    return n == 1 ? base + suffix : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
}

void makeFolder(const QString& folder)
{
    // mkpath also succeeds when the folder is already there, so callers need no test of their own.
    if (!QDir().mkpath(folder))
        throw FileWriteError(QStringLiteral("Impossible de créer le dossier « %1 »").arg(QDir::toNativeSeparators(folder)));
}

// A file being written for the library: a hidden, uniquely named sibling of its future place, removed unless it
// was placed.
class StagedFile {
public:
    // Staging in the destination folder itself keeps the later move a rename within one folder,
    // with no copying of data.
    explicit StagedFile(const QString& folder)
        : file_(QDir(folder).filePath(QStringLiteral(".ajout-XXXXXX.tmp")))
    {
        // The destructor decides on removal instead, since it knows through placed_ whether the
        // file has become a library file.
        file_.setAutoRemove(false);
        if (!file_.open())
            throw FileWriteError(QStringLiteral("Impossible d'écrire dans « %1 » : %2")
                                     .arg(QDir::toNativeSeparators(folder), file_.errorString()));
        // On Linux QTemporaryFile may open a file that has no name yet; asking for fileName()
        // gives it one, and the rename and the clean-up both need that name.
        path_ = file_.fileName();
    }
    ~StagedFile()
    {
        // Also runs when an exception leaves the importing function, so a failed read, decode or
        // write takes its partial file away with it.
        file_.close();
        if (!placed_)
            QFile::remove(path_);
    }
    void write(const QByteArray& bytes)
    {
        if (file_.write(bytes) != bytes.size())
            fail();
    }
    // Flushed to the disk and closed: what is placed is whole.
    void finish()
    {
        // flush hands Qt's buffer to the system and fsync makes the system write it to the disk.
        // Both must come before close, after which there is no handle left to sync.
        if (!file_.flush() || ::fsync(file_.handle()) != 0)
            fail();
        file_.close();
    }
    // Moves the file to the first free name of the series; returns the path it took.
    QString placeUnder(const QString& folder, const QString& base, const QString& extension)
    {
        // Call finish() first: the name must not appear in the folder before the content is
        // complete.
        const QDir dir(folder);
        for (int n = 1; n < 100000; ++n) {
            const QString candidate = dir.filePath(candidateName(base, extension, n));
            // A cheap skip of names plainly taken. It settles nothing, because another import may
            // take the name right after it; the rename below decides, and a false from it just
            // moves on to the next number.
            if (QFileInfo(candidate).isFile())
                continue;
            if (renameWithoutReplacing(path_, candidate)) {
                // From here on path_ no longer names the file, and the destructor must not try to
                // remove it.
                placed_ = true;
                return candidate;
            }
        }
        throw FileWriteError(QStringLiteral("Aucun nom libre pour « %1 » dans « %2 »")
                                 .arg(base, QDir::toNativeSeparators(folder)));
    }

private:
    [[noreturn]] void fail()
    {
        throw FileWriteError(QStringLiteral("Impossible d'écrire « %1 » : %2")
                                 .arg(QDir::toNativeSeparators(path_), file_.errorString()));
    }
    QTemporaryFile file_;
    QString path_;
    bool placed_ = false;
};

// Copies a file into the staged one in pieces: a video of several gigabytes never sits in memory.
void copyInto(const QString& source, StagedFile& staged)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        failRead(source, in.errorString());
    for (;;) {
        // Pieces of at most 1 MiB. An empty piece means either the end of the file or a failed
        // read, so the error state must be checked before the copy counts as complete; otherwise a
        // truncated file would be placed.
        const QByteArray piece = in.read(1 << 20);
        if (piece.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                failRead(source, in.errorString());
            break;
        }
        staged.write(piece);
    }
}

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failRead(path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        failRead(path, file.errorString());
    return bytes;
}

// A quality of -1 leaves the choice to Qt's default for the format, which is what the PNG
// conversion uses.
QByteArray encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        throw SorelError(QStringLiteral("l'image n'a pas pu être encodée"));
    return bytes;
}

std::optional<QByteArray> shrunkJpeg(const QByteArray& jpeg)
{
    QImage image;
    // Data that does not decode and pictures already narrow enough give the same empty result,
    // which callers take as "keep the bytes you have".
    if (!image.loadFromData(jpeg, "JPEG") || image.width() <= MediaLibrary::thumbnailWidth)
        return std::nullopt;
    // A 3840 x 2160 picture gets a height of 2160 * 1920 / 3840 = 1080. A very flat one, 5000 x 1,
    // rounds to 0, and the max below raises it to 1 because scaling to an empty size gives a null
    // image.
    const int height = qRound(double(image.height()) * MediaLibrary::thumbnailWidth / image.width());
    const QImage scaled = image.scaled(MediaLibrary::thumbnailWidth, std::max(1, height), Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
    return encoded(scaled, "JPEG", shrunkQuality);
}

MediaItem addFile(const QString& source, const QString& root)
{
    const std::optional<MediaKind> kind = mediaKindOf(source);
    const QString written = fileExtension(source);
    // Tested before the folder is made, so a refused file leaves no trace on the disk.
    if (!kind) {
        throw MediaFormatError(QStringLiteral("Format non pris en charge : ")
                               + (written.isEmpty() ? QString() : QStringLiteral(".") + written));
    }
    const QString folder = QDir(root).filePath(mediaFolderName(*kind));
    makeFolder(folder);
    // The error above shows the extension as the user wrote it; from here on the lower-case form
    // serves both the conversion test and the final name.
    const QString extension = written.toLower();
    const bool convert = *kind == MediaKind::image && convertedImageExtensions().contains(extension);
    StagedFile staged(folder);
    if (convert) {
        // Decoded by content; a format without a signature of its own (TGA) by its extension.
        const QByteArray bytes = readWhole(source);
        QImage image;
        if (!image.loadFromData(bytes) && !image.loadFromData(bytes, extension.toLatin1().constData()))
            throw MediaFormatError(QStringLiteral("Image illisible : ") + fileNameOf(source));
        staged.write(encoded(image, "PNG"));
    } else {
        copyInto(source, staged);
    }
    staged.finish();
    // The name follows the content: a converted "Scan.TIF" becomes "Scan.png", and "Clip.MP4",
    // copied unchanged, becomes "Clip.mp4".
    const QString target = staged.placeUnder(folder, baseNameOf(source), convert ? QStringLiteral("png") : extension);
    return MediaItem{target, *kind, QDateTime::currentDateTime()};
}

// Renames the download straight into place, trying each number of the series as
// StagedFile::placeUnder does. A FileWriteError from the rename switches to a staged copy, which
// starts the series again from 1.
MediaItem adoptFile(const QString& downloaded, MediaKind kind, const QString& base, const QString& extension,
                    const QString& folder)
{
    makeFolder(folder);
    const QDir dir(folder);
    try {
        for (int n = 1; n < 100000; ++n) {
            const QString candidate = dir.filePath(candidateName(base, extension, n));
            if (QFileInfo(candidate).isFile())
                continue;
            if (renameWithoutReplacing(downloaded, candidate))
                return MediaItem{candidate, kind, QDateTime::currentDateTime()};
        }
    } catch (const FileWriteError&) {
        // Another file system (a download folder elsewhere): copied, then the download is deleted.
        StagedFile staged(folder);
        copyInto(downloaded, staged);
        staged.finish();
        const QString target = staged.placeUnder(folder, base, extension);
        // Deleted only once the copy is placed: if copying fails, the exception leaves the
        // download where it was.
        QFile::remove(downloaded);
        return MediaItem{target, kind, QDateTime::currentDateTime()};
    }
    // Thrown outside the try block, so running out of names is not mistaken for a rename that
    // cannot work and does not start a copy.
    throw FileWriteError(QStringLiteral("Aucun nom libre pour « %1 » dans « %2 »")
                             .arg(base, QDir::toNativeSeparators(folder)));
}

QList<MediaItem> listFolder(const QString& folder, MediaKind kind)
{
    // Sorted on the times as numbers. They are read from the file's status and kept in UTC: a local date-time made
    // for each file takes the C library's time-zone lock, which made the kinds' listing threads wait on each other.
    std::vector<std::pair<qint64, MediaItem>> found;
    const QString prefix = QDir(folder).absolutePath() + u'/';
    // The System filter also lets in FIFOs, sockets and devices; the S_ISREG test below drops
    // them. A missing folder simply yields no entries.
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QString name = entries.fileName();
        // A name of no kind compares unequal to every kind and is skipped too. Testing the name
        // first spares a stat call on files of other kinds.
        if (mediaKindOf(name) != kind)
            continue;
        struct stat status {};
        // stat follows links, so a link to a regular file is listed with its target's time. A file
        // deleted since it was enumerated fails here and is left out.
        if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        // Whole milliseconds, the rest cut off: 12 s and 345,678,901 ns give 12,345.
        const qint64 modified = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000;
        found.emplace_back(modified, MediaItem{prefix + name, kind, QDateTime::fromMSecsSinceEpoch(modified, Qt::UTC)});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        // Newest first; equal times fall back to the path, so the order does not change from one
        // listing to the next.
        return a.first != b.first ? a.first > b.first : a.second.path < b.second.path;
    });
    QList<MediaItem> items;
    items.reserve(qsizetype(found.size()));
    for (auto& entry : found)
        items.append(std::move(entry.second));
    return items;
}

QString errorText(const std::exception_ptr& failure)
{
    // An exception_ptr reveals its type only when rethrown. SorelError is tried first for its
    // ready QString message, and the last handler keeps foreign exception types from escaping into
    // the logging code.
    try {
        std::rethrow_exception(failure);
    } catch (const SorelError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

} // namespace

MediaLibrary::MediaLibrary(QString folder, MakeFrameGrabber grabbers)
    : folder_(std::move(folder))
    , grabbers_(std::move(grabbers))
{
    // With the playlists and the thumbnails kept in it.
    removeStaleTemporariesBelow(folder_);
}

QString MediaLibrary::folderOf(MediaKind kind) const
{
    return QDir(folder_).filePath(mediaFolderName(kind));
}

QString MediaLibrary::spectra() const
{
    return QDir(folder_).filePath(QStringLiteral(".spectres"));
}

QCoro::Task<QList<MediaItem>> MediaLibrary::list(MediaKind kind) const
{
    // folderOf runs here and its result is copied, so the worker never touches this object.
    QFuture<QList<MediaItem>> listing = QtConcurrent::run(&listFolder, folderOf(kind), kind);
    co_return co_await listing;
}

QCoro::Task<MediaItem> MediaLibrary::add(QString source) const
{
    QFuture<MediaItem> adding = QtConcurrent::run(&addFile, std::move(source), folder_);
    co_return co_await adding;
}

QCoro::Task<MediaItem> MediaLibrary::adopt(QString downloaded, MediaKind kind, QString title, QString extension) const
{
    // The title is cleaned before the worker starts, so adoptFile receives a base name it can use
    // as it is.
    QFuture<MediaItem> adopting =
        QtConcurrent::run(&adoptFile, std::move(downloaded), kind, adoptedBaseName(title), std::move(extension),
                          folderOf(kind));
    co_return co_await adopting;
}

QCoro::Task<void> MediaLibrary::remove(MediaItem item) const
{
    QStringList paths{item.path};
    // When the thumbnail path is the item's own path, adding it would only repeat the same
    // deletion. The media file comes first: if it cannot be deleted, the throw leaves its
    // thumbnail in place.
    if (item.thumbnail() != item.path)
        paths.append(item.thumbnail());
    for (const QString& path : paths) {
        QFile file(path);
        if (file.exists() && !file.remove())
            throw FileWriteError(QStringLiteral("Impossible de supprimer « %1 » : %2")
                                     .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    co_return;
}

QCoro::Task<std::optional<QByteArray>> MediaLibrary::shrinkThumbnail(QByteArray jpeg)
{
    QFuture<std::optional<QByteArray>> shrinking = QtConcurrent::run(&shrunkJpeg, std::move(jpeg));
    co_return co_await shrinking;
}

// Only looks and reserves nothing, so the name may be taken by the time it is used. The result is
// a bare file name without the folder.
QString MediaLibrary::freeName(const QString& folder, const QString& base, const QString& extension)
{
    const QDir dir(folder);
    for (int n = 1;; ++n) {
        const QString candidate = candidateName(base, extension, n);
        if (!QFileInfo(dir.filePath(candidate)).isFile())
            return candidate;
    }
}

QString MediaLibrary::adoptedBaseName(const QString& title)
{
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    auto replaced = [](QChar c) { return c.unicode() < 0x20 || forbidden.contains(c); };
    if (std::all_of(title.begin(), title.end(), [&](QChar c) { return replaced(c) || c.isSpace(); }))
        return QStringLiteral("Catalogue");
    QString base = title;
    // "AC/DC: Live?" becomes "AC_DC_ Live_": one character for one, inner spaces kept.
    for (QChar& c : base)
        if (replaced(c))
            c = u'_';
    return base.trimmed();
}

QCoro::Task<bool> MediaLibrary::ensureThumbnail(MediaItem item) const
{
    if (item.kind != MediaKind::video || QFileInfo(item.thumbnail()).isFile())
        co_return true;
    std::exception_ptr failure;
    try {
        // makeThumbnail takes the item by reference; awaiting it here keeps this coroutine's copy
        // alive until it is done. The co_await must stay inside the try for its exceptions to be
        // caught.
        co_return co_await makeThumbnail(item);
    } catch (...) {
        failure = std::current_exception();
    }
    qInfo().noquote() << QStringLiteral("Miniature impossible pour ") + item.path + QStringLiteral(" : ")
            + errorText(failure);
    co_return false;
}

// The caller must keep `item` alive until the task ends, as it is read again after several
// suspensions.
QCoro::Task<bool> MediaLibrary::makeThumbnail(const MediaItem& item) const
{
    std::unique_ptr<FrameGrabber> grabber = grabbers_ ? grabbers_() : nullptr;
    if (!grabber)
        throw FrameGrabError(QStringLiteral("lecteur vidéo indisponible"));
    co_await grabber->open(item.path, firstFrameLimit);
    const std::chrono::microseconds duration = grabber->duration();
    // A 60 s video is pictured at 6 s. One of exactly 2 s, or with a duration reported as zero,
    // skips the seek and gives its first frame.
    if (duration > shortVideo)
        co_await grabber->seek(duration / 10, firstFrameLimit);
    const QImage frame = co_await grabber->grab();
    // The frame is all that is needed from here on, so the player is released before the encoding
    // and writing begin.
    grabber.reset();
    if (frame.isNull())
        co_return false;
    QFuture<QByteArray> encoding = QtConcurrent::run([frame] { return encoded(frame, "JPEG", screenshotQuality); });
    QByteArray jpeg = co_await encoding;
    // Passes a copy, because the full-size JPEG is what gets written when there is nothing to
    // shrink.
    std::optional<QByteArray> shrunk = co_await shrinkThumbnail(jpeg);
    QFuture<void> writing = QtConcurrent::run(&writeFileAtomically, item.thumbnail(), shrunk.value_or(jpeg));
    co_await writing;
    co_return true;
}

QCoro::Task<bool> MediaLibrary::shrinkExistingThumbnail(MediaItem item) const
{
    // Only a video's thumbnail is ours to rewrite: an image or audio file is its own.
    const QFileInfo thumbnail(item.thumbnail());
    // The size test costs no decoding, so small thumbnails are passed over cheaply.
    if (item.kind != MediaKind::video || !thumbnail.isFile() || thumbnail.size() < oversizedThumbnailBytes)
        co_return false;
    std::exception_ptr failure;
    try {
        QFuture<QByteArray> reading = QtConcurrent::run(&readWhole, item.thumbnail());
        QByteArray jpeg = co_await reading;
        const std::optional<QByteArray> shrunk = co_await shrinkThumbnail(std::move(jpeg));
        // A large file that is not too wide, or that does not decode, is left untouched.
        if (!shrunk)
            co_return false;
        QFuture<void> writing = QtConcurrent::run(&writeFileAtomically, item.thumbnail(), *shrunk);
        co_await writing;
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    qInfo().noquote() << QStringLiteral("Miniature non réduite pour ") + item.path + QStringLiteral(" : ")
            + errorText(failure);
    co_return false;
}

} // namespace sorel
