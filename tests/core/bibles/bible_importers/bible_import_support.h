// Helpers of the Bible importer tests: a Bible written as comparable lines, one small fixture per format, and the
// file that each fixture is imported from.
#pragma once

#include "core/services/importers/bible_import.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace sorel::test {

// "name|abbreviation|language|copyright", then "noms 1=Genèse 43=Jean" when the file names books, then one
// "book.chapter.verse text" line per verse in Bible order.
std::string describe(const ImportedBible& bible);

// The format error's message of reading `path` and converting its Bible, or "(aucune erreur)".
std::string formatErrorOf(const QString& path);

namespace bible_fixtures {

extern const char* const zefania;
extern const char* const osisMilestones;
extern const char* const osisContainers;
extern const char* const openSong;
extern const char* const beblia;
// CR LF line ends, a name header, subverse and ordering columns, an apocrypha line and a repeated verse.
extern const char* const unbound;
extern const char* const eSword;
extern const char* const openLp;

// A ZIP archive of the given entries (name, content) in that order.
QByteArray zip(const std::vector<std::pair<const char*, QByteArray>>& entries);

} // namespace bible_fixtures
} // namespace sorel::test
