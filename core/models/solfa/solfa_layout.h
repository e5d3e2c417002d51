// The natural widths of a score's beats and systems, in points at the score's font sizes, shared by the engraver,
// the editor's grid, the projection view and the import preview so that a score is measured alike everywhere;
// and the two readings of header texts that the importers share (font families, Bible references).
#pragma once

#include "core/models/solfa/solfa_doc.h"

#include <QList>
#include <QString>

#include <utility>

namespace sorel {

// Characters × size × 0.52.
double solfaTextWidth(const QString& text, double size);
// One list per measure of the system, one width per beat.
QList<QList<double>> solfaBeatNeeds(const SolfaDoc& doc, int systemIndex);
double solfaSystemNeed(const SolfaDoc& doc, int systemIndex);
// The need at position count / 2 of the sorted system needs; 0 without systems.
double solfaTypicalSystemNeed(const SolfaDoc& doc);

// A mark drawn over the notes of its voice: an articulation or an ornament of the mark table.
bool isSolfaCellMark(const SolfaMark& mark);
// A mark of the system's marks row: without voice and not a cell mark (a code outside the table counts).
bool isSolfaSystemMark(const SolfaMark& mark);
// Whether some measure of the system holds a system mark, or a chord: each adds its row to every measure.
bool solfaHasSystemMarks(const SolfaSystem& system);
bool solfaHasChords(const SolfaSystem& system);
// The syllable of a voice's verse on a measure's beat; empty where the lyrics hold none.
QString solfaSyllable(const SolfaSystem& system, int voice, int verse, int measure, int beat);

// The family of a font name found in a PDF ("ABCDEF+TimesNewRomanPSMT" gives "Times New Roman"), one of the score
// fonts when it starts with one.
QString solfaFontFamily(const QString& pdfFontName);
// An information line cut into its text and a trailing Bible reference ("… Jean 3:16" gives the reference
// "Jean 3:16"); the reference is empty when the line ends with none.
std::pair<QString, QString> splitSolfaInfo(const QString& info);

} // namespace sorel
