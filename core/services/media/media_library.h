// The profile's media library in its "medias" folder: pictures under "images", videos under "videos" (each
// video's thumbnail in the ".miniatures" folder beside it), audio files under "audios", spectrum files under
// ".spectres" and the playlists file "listes.json" in the root. It keeps nothing in memory but its root: every
// listing reads the disk again, and opening a profile builds the library without touching the folder.
//
// A file enters the library whole or not at all: it is written under a hidden staging name in its folder, flushed,
// and then moved to the first free name in one step with the test that the name is free, so two imports (or an
// import and a download) of one name keep both files and a crash leaves no broken file under a listed name.
// Converted images and thumbnails are written the same way. Copies, conversions and JPEG work run on workers.
#pragma once

#include "core/error.h"
#include "core/models/media/media_item.h"
#include "core/services/media/frame_grabber.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace sorel {

// A file the library does not take: "Format non pris en charge : .txt", "Image illisible : scan.tif".
class MediaFormatError : public ErrorOf<MediaFormatError> {
    using ErrorOf::ErrorOf;
};

class MediaLibrary {
public:
    // Thumbnails wider than this are shrunk to it.
    static constexpr int thumbnailWidth = 1920;
    // Existing thumbnails of this many bytes or more are checked for shrinking.
    static constexpr qint64 oversizedThumbnailBytes = 716800;

    // `grabbers` makes the silent player of each video thumbnail; without it no thumbnail can be made.
    explicit MediaLibrary(QString folder, MakeFrameGrabber grabbers = {});

    QString folder() const { return folder_; }
    QString folderOf(MediaKind kind) const;
    QString imagesFolder() const { return folderOf(MediaKind::image); }
    QString videosFolder() const { return folderOf(MediaKind::video); }
    // Where the spectrum files of the audio files lie.
    QString spectra() const;

    // The files of one kind in its folder (not below it), newest first; a file whose extension is not of that
    // kind is left out. Empty when the folder does not exist.
    QCoro::Task<QList<MediaItem>> list(MediaKind kind) const;
    // Copies an outside file into its kind's folder under its own name (extension in lower case), the image
    // formats of convertedImageExtensions converted to PNG. Fails with MediaFormatError for a file of no kind or
    // an image that does not decode (nothing is then written); file-system errors reach the caller as they are.
    // The source is never changed.
    QCoro::Task<MediaItem> add(QString source) const;
    // Moves a downloaded file into the kind's folder under a name made from `title` (adoptedBaseName) and the
    // given extension, copying and deleting it when it cannot be moved.
    QCoro::Task<MediaItem> adopt(QString downloaded, MediaKind kind, QString title, QString extension) const;
    // Deletes the item's file and its thumbnail, each when it exists; errors propagate.
    QCoro::Task<void> remove(MediaItem item) const;
    // True when the item has a usable thumbnail afterwards: at once for an image or audio file and for a video
    // whose thumbnail exists; otherwise the video's frame at a tenth of its length (its first frame when it lasts
    // 2 s or less) is stored. Never fails: a failure is one journal line and false.
    QCoro::Task<bool> ensureThumbnail(MediaItem item) const;
    // Rewrites a video's existing thumbnail of 700 KiB or more narrower when it is over thumbnailWidth; true when
    // it did. Never fails: a failure is one journal line and false.
    QCoro::Task<bool> shrinkExistingThumbnail(MediaItem item) const;

    // The JPEG scaled to thumbnailWidth (height in proportion) at quality 88, on a worker; none when it is not
    // wider than that or does not decode.
    static QCoro::Task<std::optional<QByteArray>> shrinkThumbnail(QByteArray jpeg);
    // The first name in `folder` that no file holds: "<base>.<extension>", then "<base> (2).<extension>", ...
    static QString freeName(const QString& folder, const QString& base, const QString& extension);
    // The file name a downloaded title gets: the characters < > : " / \ | ? * and the control characters become
    // "_" and the result is trimmed; a title of nothing else (or blank) gives "Catalogue".
    static QString adoptedBaseName(const QString& title);

private:
    QCoro::Task<bool> makeThumbnail(const MediaItem& item) const;

    QString folder_;
    MakeFrameGrabber grabbers_;
};

} // namespace sorel
