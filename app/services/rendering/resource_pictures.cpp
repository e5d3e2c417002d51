#include "app/services/rendering/resource_pictures.h"

#include <QFileInfo>
#include <QImageReader>

namespace sorel::app {

ResourcePictureProvider::ResourcePictureProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage ResourcePictureProvider::requestImage(const QString& id, QSize* size, const QSize&)
{
    const QString path = QStringLiteral(":/") + id;
    QImageReader reader(path, QFileInfo(id).suffix().toLatin1());
    // Otherwise every plugin is asked whether it recognises the content before the built-in reader of the format.
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        qWarning("Image %s illisible : %s", qPrintable(id), qPrintable(reader.errorString()));
    if (size)
        *size = image.size();
    return image;
}

} // namespace sorel::app
