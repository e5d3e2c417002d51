#include "core/services/importers/video_psalm_file.h"

#include "core/io/capped_zip.h"
#include "core/services/importers/import_format_error.h"
#include "core/services/importers/imported_file.h"

#include <QtConcurrent>

namespace sorel {

bool isVpc(const QString& path)
{
    return path.toLower().endsWith(QLatin1String(".vpc"));
}

QByteArray videoPsalmFromVpc(const QByteArray& bytes)
{
    if (bytes.size() < 30 || !bytes.startsWith("PK\x03\x04"))
        throw ImportFormatError(QStringLiteral("Fichier .vpc illisible : ce n'est pas une archive VideoPsalm."));
    // Bit 0 of the first entry's flags: the content is encrypted, so nothing of the file is read.
    if (uchar(bytes[6]) & 0x01)
        throw ImportFormatError(QStringLiteral(
            "ce fichier .vpc est protégé par VideoPsalm (contenu chiffré, en général une Bible ou un recueil sous "
            "licence) : il ne peut pas être importé. Utilisez une version non protégée (VideoPsalm .json, Zefania, "
            "OSIS, OpenSong…)."));
    try {
        CappedZipReader zip(bytes);
        for (const ZipEntry& entry : zip.entries())
            if (!entry.isFolder && entry.name.toLower().endsWith(QLatin1String(".json")))
                return zip.read(entry);
    } catch (const ZipReadError& error) {
        throw ImportFormatError(QStringLiteral("Fichier .vpc illisible : ") + error.message());
    }
    throw ImportFormatError(QStringLiteral("Aucun fichier VideoPsalm (.json) dans ce .vpc."));
}

QFuture<QByteArray> readVideoPsalmFile(const QString& path)
{
    return QtConcurrent::run([path] {
        const QByteArray bytes = readImportedFile(path);
        return isVpc(path) ? videoPsalmFromVpc(bytes) : bytes;
    });
}

} // namespace sorel
