/*
 * Builds a free file name from the current time and the source's extension, then copies the image
 * there; a folder that cannot be created or a copy that fails is thrown, so a returned path names
 * a finished copy.
 */
#include "core/services/projection/image_import.h"

#include "core/io/atomic_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sorel {

QString copyImageUnderTimeName(const QString& folderPath, const QString& sourcePath)
{
    QDir folder(folderPath);
    if (!folder.mkpath(QStringLiteral(".")))
        throw FileWriteError(QStringLiteral("Le dossier %1 ne peut pas être créé").arg(folderPath));
    const QString suffix = QFileInfo(sourcePath).suffix();
    const QString extension = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    QString target = folder.filePath(stamp + extension);
    // QFile::copy refuses to overwrite, so a taken name has to be passed over first: with
    // "1000.png" present, the next tries are "1000-2.png" and "1000-3.png".
    for (int counter = 2; QFileInfo::exists(target); ++counter)
        target = folder.filePath(QStringLiteral("%1-%2%3").arg(stamp).arg(counter).arg(extension));
    if (!QFile::copy(sourcePath, target))
        throw FileWriteError(QStringLiteral("L'image ne peut pas être importée : %1").arg(sourcePath));
    return target;
}

} // namespace sorel
