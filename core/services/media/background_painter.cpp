/*
 * Turns projection settings into a painted background. The kind decides the source: a named
 * gradient, a picture file (an image or a video's thumbnail) or the plain colour, which also
 * stands in when no picture is available. Painting off screen resolves the path, decodes the file
 * and draws, all within one pool job; the drawing step itself reads no picture file, so a caller
 * holding a decoded picture can use it directly.
 */
#include "core/services/media/background_painter.h"

#include "core/json/json.h"
#include "core/models/media/media_item.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QtConcurrent>

namespace sorel {

// Fields the current kind does not use count too, so a new video path changes the identity even of
// a plain colour. The shortest exact number format keeps different dim values distinct.
QString backgroundId(const ProjectionSettings& settings)
{
    return QString::fromUtf8(json::nameOf(settings.background).data()) + u'|' + QString::number(settings.bgColor)
        + u'|' + settings.bgImage + u'|' + settings.bgVideo + u'|'
        + QString::number(settings.dimPct, 'g', QLocale::FloatingPointShortest);
}

std::optional<QVector<json::Argb>> backgroundGradientOf(const ProjectionSettings& settings)
{
    if (settings.background != ProjectionBackground::image)
        return std::nullopt;
    return backgroundGradient(settings.bgImage);
}

QString backgroundPicturePath(const ProjectionSettings& settings)
{
    switch (settings.background) {
    case ProjectionBackground::video:
        return videoThumbnailPath(settings.bgVideo);
    case ProjectionBackground::image:
        // A gradient's name is not a file path, so it must not reach the decoder.
        return backgroundGradientOf(settings) ? QString() : settings.bgImage;
    case ProjectionBackground::color:
        break;
    }
    return {};
}

double backgroundVeilOpacity(const ProjectionSettings& settings)
{
    if (settings.background == ProjectionBackground::color)
        return 0.0;
    return std::clamp(settings.dimPct / 100.0, 0.0, 1.0);
}

std::optional<QImage> decodeCover(const QString& path, QSize size)
{
    if (path.isEmpty() || size.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // The buffer refers to these bytes without copying them, so they must outlive the reader.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize encoded = reader.size();
    if (encoded.isEmpty())
        return std::nullopt;
    // ceil(side * max(W / w, H / h)) in integers: the governing side takes the target exactly, the other is
    // rounded up, so floating-point noise can never add or drop a pixel.
    const qint64 w = encoded.width(), h = encoded.height(), W = size.width(), H = size.height();
    QSize target;
    // Cross-multiplying compares W / w with H / h without dividing. For a 1000x667 picture on
    // 1920x1080, 1280640 >= 1080000, so the width is 1920 and the height 1280.64 rounded up to
    // 1281.
    if (W * h >= H * w)
        target = QSize(int(W), int((h * W + w - 1) / w));
    else
        target = QSize(int((w * H + h - 1) / h), int(H));
    target = target.expandedTo(QSize(1, 1));
    // Must be set before the read, which then yields the picture already scaled.
    reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

void drawBackground(QPainter& painter, const ProjectionSettings& settings, QSize size,
                    const std::optional<QImage>& picture)
{
    const QRectF area(QPointF(0, 0), QSizeF(size));
    if (const auto colors = backgroundGradientOf(settings)) {
        QLinearGradient gradient(area.topLeft(), area.bottomRight());
        const qsizetype last = colors->size() - 1;
        for (qsizetype i = 0; i <= last; ++i)
            gradient.setColorAt(double(i) / double(last), QColor::fromRgba((*colors)[i]));
        painter.fillRect(area, gradient);
    } else if (picture && !picture->isNull()) {
        // Black shows through transparent parts of the picture and wherever it does not reach. The
        // picture is centred, so any excess is cut equally on both sides: 1281 high on 1080 starts
        // at -100.5.
        painter.fillRect(area, Qt::black);
        painter.drawImage(QPointF((size.width() - picture->width()) / 2.0, (size.height() - picture->height()) / 2.0),
                          *picture);
    } else {
        painter.fillRect(area, QColor::fromRgba(settings.bgColor));
    }
    // Drawn last so that it darkens whatever was painted, including the plain colour standing in
    // for a missing picture. A dimPct of 40 gives an alpha of 102.
    const double veil = backgroundVeilOpacity(settings);
    if (veil > 0)
        painter.fillRect(area, QColor(0, 0, 0, int(std::lround(veil * 255))));
}

QFuture<QImage> paintBackground(const ProjectionSettings& settings, QSize size)
{
    // The settings are captured by copy because the job may outlive the caller's reference.
    return QtConcurrent::run([settings, size] {
        // A painter cannot draw on a null image, so an empty size still gets one pixel.
        QImage canvas(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        const QString path = backgroundPicturePath(settings);
        const std::optional<QImage> picture = path.isEmpty() ? std::nullopt : decodeCover(path, size);
        QPainter painter(&canvas);
        drawBackground(painter, settings, size, picture);
        // The painter must let go of the canvas before it is returned.
        painter.end();
        return canvas;
    });
}

} // namespace sorel
