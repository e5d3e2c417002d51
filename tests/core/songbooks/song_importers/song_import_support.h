// Helpers of the song importer tests: songs written as one comparable line each, fixtures by name.
#pragma once

#include "core/services/importers/import_format_error.h"
#include "core/services/importers/song_import.h"

#include "tests/support/fuzz.h"

#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

namespace sorel::test {

// "title | author | copyright | ccli | V1 text / C0 text | V1 C" with line feeds shown as "⏎".
QString describe(const ImportedSong& song);
QStringList describe(const std::vector<ImportedSong>& songs);

}

// Texts shown readably when an expectation fails.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace sorel::test {

QString fixture(const char* name);

// The format error's message of reading `path`, or "(aucune erreur)".
QString formatErrorOf(const QString& path);

} // namespace sorel::test
