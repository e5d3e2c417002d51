#include "app/services/rendering/element_media.h"

#include "core/models/rendering/still_image_size.h"
#include "core/models/media/media_item.h"
#include "core/services/templates/theme_package.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace sorel::app {

namespace {

QUrl fileUrl(const std::optional<QString>& file)
{
    return file ? QUrl::fromLocalFile(QFileInfo(*file).absoluteFilePath()) : QUrl();
}

} // namespace

QUrl ElementMedia::imageUrl(const QString& imagePath) const
{
    if (imagePath.isEmpty())
        return {};
    return fileUrl(ThemePackage::local(imagePath, ThemePackage::defaultAssetRoots()));
}

QSize ElementMedia::stillDecodeSize(const QUrl& picture, double longSide, double scale, double devicePixelRatio) const
{
    if (!picture.isLocalFile())
        return {};
    const QSize size = QImageReader(picture.toLocalFile()).size();
    if (size.isEmpty())
        return {};
    const double side = stillImageSide(longSide, scale, devicePixelRatio);
    const double factor = std::min({1.0, side / size.width(), side / size.height()});
    return QSize(std::max(1, int(std::lround(size.width() * factor))),
                 std::max(1, int(std::lround(size.height() * factor))));
}

QUrl ElementMedia::videoStillUrl(const QString& videoPath) const
{
    if (videoPath.isEmpty() || videoPath.startsWith(QLatin1String("asset:")))
        return {};
    const QString still = videoThumbnailPath(videoPath);
    return fileUrl(QFileInfo(still).isFile() ? std::optional<QString>(still) : std::nullopt);
}

} // namespace sorel::app

#include "moc_element_media.cpp"
