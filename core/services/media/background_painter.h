// The projection background as a picture: its identity (two settings with the same identity paint the same
// background), the cover decode of a picture file at the size it is drawn, and the off-screen painter that glass
// elements use as what lies behind them.
#pragma once

#include "core/models/projection/projection_settings.h"

#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

class QPainter;

namespace sorel {

// "<kind>|<bgColor as decimal ARGB>|<bgImage>|<bgVideo>|<dimPct>".
QString backgroundId(const ProjectionSettings& settings);

// The colours of the diagonal gradient the settings show, when the kind is image and bgImage names a gradient.
std::optional<QVector<json::Argb>> backgroundGradientOf(const ProjectionSettings& settings);

// The picture file the background shows: the video's thumbnail for video, bgImage for an image that is no
// gradient, else empty.
QString backgroundPicturePath(const ProjectionSettings& settings);

// Opacity of the black veil over the picture: dimPct / 100 for image and video, 0 for a plain colour.
double backgroundVeilOpacity(const ProjectionSettings& settings);

// The smallest decode of the image file's first frame that covers `size` (proportions kept), or none when the
// file is missing, unreadable or undecodable, or `size` is empty.
std::optional<QImage> decodeCover(const QString& path, QSize size);

// Paints the background onto `painter` over (0, 0, size) with an already decoded picture (none: bgColor).
void drawBackground(QPainter& painter, const ProjectionSettings& settings, QSize size,
                    const std::optional<QImage>& picture);

// Decodes the picture and paints the background into a new premultiplied ARGB image of `size`, on the thread
// pool.
QFuture<QImage> paintBackground(const ProjectionSettings& settings, QSize size);

} // namespace sorel
