/*
 * Splits at the last slash: "a/clip.mp4" gives "a/.miniatures/clip.mp4.jpg", and a bare "clip.mp4"
 * gives ".miniatures/clip.mp4.jpg".
 */
#include "core/services/media/video_thumbnail.h"

namespace sorel {

QString videoThumbnailPath(const QString& videoPath)
{
    if (videoPath.isEmpty())
        return {};
    const qsizetype slash = videoPath.lastIndexOf(u'/');
    return videoPath.left(slash + 1) + QStringLiteral(".miniatures/") + videoPath.mid(slash + 1)
        + QStringLiteral(".jpg");
}

} // namespace sorel
