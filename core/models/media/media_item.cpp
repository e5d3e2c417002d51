/*
 * Classifies media files by the text of their path and derives the folder, title and thumbnail
 * path that go with them. mediaKindOf takes the last extension, lower-cases it and tries the lists
 * of mediaExtensions in the order of mediaKinds. Nothing here touches the disk, so a path may name
 * a file that does not exist. Only "/" separates folders.
 */
#include "core/models/media/media_item.h"

namespace sorel {

const QStringList& mediaExtensions(MediaKind kind)
{
    static const QStringList images{"jpg", "jpeg", "jfif", "png", "gif", "webp", "bmp", "ico", "tif",
                                    "tiff", "tga", "psd", "pnm", "ppm", "pgm", "pbm", "exr", "pvr"};
    static const QStringList videos{"mp4", "m4v", "mov", "avi", "mkv", "wmv", "webm", "mpg", "mpeg",
                                    "flv", "3gp", "ts", "mts", "m2ts", "ogv", "vob", "asf", "divx"};
    static const QStringList audios{"mp3", "mp2", "mpga", "wav", "wave", "ogg", "oga", "opus",
                                    "flac", "m4a", "aac", "wma", "aif", "aiff", "amr", "ac3",
                                    "mka", "ape", "wv", "m4b", "caf", "au", "mid", "midi"};
    switch (kind) {
    case MediaKind::image:
        return images;
    case MediaKind::video:
        return videos;
    case MediaKind::audio:
        // Audio leaves the switch for the return below it, so the function returns a list on every
        // path.
        break;
    }
    return audios;
}

const QStringList& convertedImageExtensions()
{
    // Each entry also stands in the images list of mediaExtensions; one added here alone would
    // never be classified as an image.
    static const QStringList converted{"tif", "tiff", "tga", "psd", "pnm", "ppm", "pgm", "pbm", "exr", "pvr"};
    return converted;
}

QString mediaFolderName(MediaKind kind)
{
    switch (kind) {
    case MediaKind::image:
        return QStringLiteral("images");
    case MediaKind::video:
        return QStringLiteral("videos");
    case MediaKind::audio:
        break;
    }
    return QStringLiteral("audios");
}

namespace {
QString lastComponent(const QString& path)
{
    // Without a "/", lastIndexOf gives -1 and the cut starts at 0, which keeps the whole path.
    return path.mid(path.lastIndexOf(u'/') + 1);
}
} // namespace

QString fileExtension(const QString& path)
{
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // The test is above 0, not 0, so ".jpg" has no extension; "a.tar.gz" gives "gz", and "clip."
    // gives an empty text.
    return dot > 0 ? name.mid(dot + 1) : QString();
}

std::optional<MediaKind> mediaKindOf(const QString& path)
{
    const QString extension = fileExtension(path).toLower();
    if (extension.isEmpty())
        return std::nullopt;
    for (MediaKind kind : mediaKinds)
        if (mediaExtensions(kind).contains(extension))
            return kind;
    return std::nullopt;
}

QString videoThumbnailPath(const QString& videoPath)
{
    if (videoPath.isEmpty())
        return {};
    const qsizetype slash = videoPath.lastIndexOf(u'/');
    // The video's own extension stays in the name, so clip.mp4 and clip.mov in one folder get
    // different thumbnails. A bare "clip.mp4" gives ".miniatures/clip.mp4.jpg".
    return videoPath.left(slash + 1) + QStringLiteral(".miniatures/") + videoPath.mid(slash + 1)
        + QStringLiteral(".jpg");
}

QString MediaItem::name() const
{
    const QString file = lastComponent(path);
    const qsizetype dot = file.lastIndexOf(u'.');
    return dot > 0 ? file.left(dot) : file;
}

QString MediaItem::thumbnail() const
{
    return kind == MediaKind::video ? videoThumbnailPath(path) : path;
}

} // namespace sorel
