#include "core/io/built_in_font.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QResource>

namespace sorel {

int addBuiltInFont(const QString& path)
{
    const QResource resource(path);
    if (!resource.isValid())
        return QFontDatabase::addApplicationFont(path);
    if (resource.compressionAlgorithm() != QResource::NoCompression)
        return QFontDatabase::addApplicationFontFromData(resource.uncompressedData());
    // A resource's bytes stay where they are, in the library's read-only data, for the life of the process.
    return QFontDatabase::addApplicationFontFromData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size())));
}

} // namespace sorel
