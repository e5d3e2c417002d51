// The VideoPsalm bytes of a chosen ".json" or ".vpc" file, for the songbook and Bible imports. A ".vpc" is a ZIP
// container holding the JSON; protected (encrypted) containers are refused before anything is decoded.
#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

namespace sorel {

// True when the lower-cased extension is ".vpc".
bool isVpc(const QString& path);

// The bytes of the first ".json" file entry (any folder, any case). Throws ImportFormatError for bytes that are no
// ZIP, a protected container, an archive the capped reader refuses, or one without JSON entry.
QByteArray videoPsalmFromVpc(const QByteArray& bytes);

// Reads the file on a worker; a ".vpc" goes through `videoPsalmFromVpc`, any other file comes back unchanged.
// A file that cannot be read fails with SorelError (not a format error).
QFuture<QByteArray> readVideoPsalmFile(const QString& path);

} // namespace sorel
