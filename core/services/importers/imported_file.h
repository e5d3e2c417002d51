// The bytes of a file that the user chose to import, read whole on the calling thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace sorel {

// Throws SorelError "Impossible de lire « <path> » : <reason>" (not a format error) when the file cannot be read.
QByteArray readImportedFile(const QString& path);

} // namespace sorel
