#include "core/services/importers/imported_file.h"

#include "core/error.h"

#include <QFile>

namespace sorel {

QByteArray readImportedFile(const QString& path)
{
    QFile file(path);
    const auto unreadable = [&] {
        return SorelError(boundedText(QStringLiteral("Impossible de lire « %1 » : %2").arg(path, file.errorString())));
    };
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable();
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw unreadable();
    return bytes;
}

} // namespace sorel
