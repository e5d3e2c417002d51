/*
 * Flattens imported songs into strings and turns a refused file into its message, so that importer
 * tests can compare whole results with literals. Only ImportFormatError is caught; any other
 * exception passes through to the calling test.
 */
#include "tests/core/songbooks/song_importers/song_import_support.h"

#include "core/services/importers/import_format_error.h"

namespace sorel::test {

QString describe(const ImportedSong& song)
{
    QStringList verses;
    for (const ImportedVerse& verse : song.verses)
        verses << verseTagLetter(verse.tag) + QString::number(verse.number) + u' '
                + QString(verse.text).replace(u'\n', QStringLiteral("⏎"));
    QStringList order;
    for (const SequenceItem& item : song.sequence)
        order << item.token();
    // Empty fields keep their separators, so the positions never shift: a song with only the title
    // "Vide" gives "Vide |  |  |  |  | ".
    return QStringList{song.title, song.author, song.copyright, song.ccli, verses.join(QStringLiteral(" / ")),
        order.join(u' ')}
        .join(QStringLiteral(" | "));
}

QStringList describe(const std::vector<ImportedSong>& songs)
{
    QStringList lines;
    for (const ImportedSong& song : songs)
        lines << describe(song);
    return lines;
}

QString fixture(const char* name)
{
    return QStringLiteral(SOREL_TEST_DATA "/") + QString::fromUtf8(name);
}

QString formatErrorOf(const QString& path)
{
    try {
        readSongFile(path);
    } catch (const ImportFormatError& error) {
        return error.message();
    }
    return QStringLiteral("(aucune erreur)");
}

} // namespace sorel::test
