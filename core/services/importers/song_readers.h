// The readers behind the table of song formats and the block routines they share. Private to the importers.
#pragma once

#include "core/services/importers/song_import.h"

#include <QStringList>

#include <vector>

namespace sorel::song_readers {

// Cuts text at blank lines; each block is trimmed and empty ones are dropped.
QStringList splitBlocks(const QString& text);
// Adds blocks as numbered verses; a block of two lines or more headed by a label becomes a verse of that label.
void addBlocks(ImportedSong& song, const QStringList& blocks);
// The number of a labelled block under a running verse counter: a verse label without number takes the next one,
// a verse label with a number moves the counter there, other kinds keep their own number.
int verseNumberOf(const VerseLabel& label, int& counter);
// Appends every token that is a label to the song's play order.
void addSequence(ImportedSong& song, const QStringList& tokens);
// The line without its trailing white space.
QString withoutTrailingWhiteSpace(const QString& line);
// Carriage-return line-feed pairs turned into line feeds.
QString unixLines(const QString& text);

std::vector<ImportedSong> xml(const QString& text, const QString& defaultTitle);
std::vector<ImportedSong> chordPro(const QString& text, const QString& defaultTitle);
std::vector<ImportedSong> songBeamer(const QString& text, const QString& defaultTitle);
std::vector<ImportedSong> ccliUsr(const QString& text, const QString& defaultTitle);
std::vector<ImportedSong> plainText(const QString& text, const QString& defaultTitle);
// ZionWorx takes its titles from its rows, never from the file's name.
std::vector<ImportedSong> zionWorx(const QString& text, const QString& defaultTitle);
std::vector<ImportedSong> openLpDatabase(const QString& path);
// Adds the verses of OpenLP's XML lyrics; false, adding nothing, when the lyrics are not XML.
bool addOpenLpVerses(ImportedSong& song, const QString& lyrics);
// OpenLP's inline markup in a verse turned into ours: chord groups ("[G]", "[F#m7/C#]") and the optional-split
// line "[---]" dropped, the format tags {st} {it} {u} {su} {sb} written as our tags, "{br}" as a line break, and
// every other tag dropped with its text kept.
QString fromOpenLpMarkup(const QString& text);

} // namespace sorel::song_readers
