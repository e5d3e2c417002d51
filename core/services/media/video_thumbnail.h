// Where the still picture of a video is kept: a ".miniatures" folder beside the video.
#pragma once

#include <QString>

namespace sorel {

// The thumbnail path of `videoPath`: "<folder>/.miniatures/<file name>.jpg". Pure path computation; neither file
// need exist. An empty path gives an empty path.
QString videoThumbnailPath(const QString& videoPath);

} // namespace sorel
