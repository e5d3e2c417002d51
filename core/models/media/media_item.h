// The files of the media library: the three kinds, decided by a file's extension alone, and one listed file.
//
// The extension lists are the one table of media formats: the library classifies with it, the media page's file
// picker filters with it and the video panel's "Formats :" line shows it.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace sorel {

enum class MediaKind { image, video, audio };

inline constexpr std::array<MediaKind, 3> mediaKinds{MediaKind::image, MediaKind::video, MediaKind::audio};

// The extensions of a kind, lower case and without the dot, in the order the picker offers them.
const QStringList& mediaExtensions(MediaKind kind);
// The image extensions that are stored converted to PNG (the others are stored as they come).
const QStringList& convertedImageExtensions();
// The folder of a kind under the library's root: "images", "videos" or "audios".
QString mediaFolderName(MediaKind kind);

// The extension of the path's last component, as written and without its dot; empty when it has none (a name
// that only starts with a dot has none).
QString fileExtension(const QString& path);
// The kind whose list holds the path's extension (case aside), looked up in the image, video, audio order; none
// for an extension in no list, or none at all.
std::optional<MediaKind> mediaKindOf(const QString& path);

// The still picture of a video: "<folder>/.miniatures/<file name>.jpg" (videos/clip.mp4 has
// videos/.miniatures/clip.mp4.jpg), for any video path, in the library or not. An empty path gives an empty path.
QString videoThumbnailPath(const QString& videoPath);

// One file of the library. Items have no equality of their own: callers compare `path`.
struct MediaItem {
    QString path;
    MediaKind kind = MediaKind::image;
    // The file's modification time when listed; the time of the copy for an item just added or adopted.
    QDateTime modified;

    // The file name without its folder and its (last) extension.
    QString name() const;
    // The video's thumbnail; an image or an audio file is its own.
    QString thumbnail() const;
};

} // namespace sorel
