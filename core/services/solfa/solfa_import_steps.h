// The steps of the sol-fa text importer, each a pure function over source lines and the working records of one
// import: reading a line into tokens, deciding whether it carries notes and cutting it into beat cells and bars,
// merging the bars of the voices of a system, and reading commas between notes. The importer's own passes are
// their only callers; they are declared here so that each can be tested alone.
//
// Positions are in the source line's units (points for PDF, columns for plain text). No step throws or writes to
// the journal: a line that is not what a step looks for gives none or an empty list.
#pragma once

#include "core/models/solfa/solfa_doc.h"
#include "core/models/solfa/solfa_source.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace sorel::solfa_import::detail {

// The kind of a token, in this order.
enum class Kind { word, sep, bar };

// One token of a line.
struct Item {
    Kind kind = Kind::word;
    // ":" for a separator, "|" for a bar, the (digit-folded) characters of a word.
    QString text;
    double left = 0;
    double right = 0;
    // The right edge of the last glyph of a word that is no octave mark or quote; `right` for the other kinds.
    // Gaps against drawn bars are measured from here, so that an overhanging octave mark does not hide a bar.
    double noteRight = 0;
    // The bar character as typed (| ¦ ‖ │ ┃); null for the other kinds.
    QChar typed;
};

// One beat cell: its sol-fa text ("" is an empty beat) and horizontal extent.
struct Cell {
    QString text;
    double left = 0;
    double right = 0;
    double centre() const { return (left + right) / 2; }
    bool operator==(const Cell&) const = default;
};

// How a bar line of a note line is drawn or typed.
enum class BarKind { single, doubled, thick, repeatStart, repeatEnd, repeatBoth };

// One recognised note line.
struct NoteLine {
    SourceLine source;
    QList<Cell> cells;
    // The number of cells before each bar line, strictly increasing, each at least 1. A bar before the first cell
    // is never recorded; a typed bar after the last cell is (its cut equals the cell count), a drawn one is not.
    QList<int> barCuts;
    // Cell counts at which a double or a final (thick) bar stands; may equal the cell count.
    std::set<int> doubleCuts;
    std::set<int> endCuts;
    // Cell counts at which a typed repeat opens (‖:, possibly 0) or closes (:‖).
    std::set<int> repeatStartCuts;
    std::set<int> repeatEndCuts;
    // Half bars drawn on the line, then those inferred from its gaps.
    QList<double> halfBars;
    // The line's first token is a beat separator.
    bool leadingSeparator = false;
    // The voice label read at the start of the line.
    std::optional<QString> label;
};

// An expression mark read from a mark line, with the x it stands at.
using PlacedMark = std::pair<double, SolfaMark>;

// One volta: its number and horizontal extent.
struct Volta {
    int number = 0;
    double left = 0;
    double right = 0;
};

// A row of staccato dots; `below` when it stands after the system's note lines.
struct DotRow {
    QList<double> centres;
    bool below = false;
};

// The lines the pass gathers for one system before assembly.
struct System {
    // Top voice first: a note line's index is its voice index.
    std::vector<NoteLine> noteLines;
    // The index of the note line each lyric line follows.
    QList<std::pair<int, SourceLine>> lyricLines;
    // The measure-number row standing above the system.
    std::optional<QList<double>> numberCentres;
    std::optional<QStringList> numberTexts;
    // Jump texts (D.C., D.S., Fine, Coda) found after the system.
    QStringList jumps;
    // Lyric lines standing above the first note line.
    QList<SourceLine> aboveLines;
    QList<PlacedMark> marks;
    QList<std::pair<double, QString>> chords;
    QList<Volta> voltas;
    // Centres of tall colons (repeat dots beside a bar line).
    QList<double> repeatDots;
    QList<DotRow> dotRows;
};

// Full and half bar positions of a whole system, each ascending.
struct SystemBars {
    QList<double> full;
    QList<double> half;
};

// The tokens of a line in glyph order; a drawn bar splits a word only where the line's writing says it must.
QList<Item> tokenize(const SourceLine& line);
// Whether a drawn bar (of `cuts`, the line's bars then half bars) between `previous` and `glyph` splits `word`.
bool barCuts(const SourceLine& line, const QList<double>& cuts, const Item& word, const SolfaGlyph& previous,
    const SolfaGlyph& glyph);
// The note line a source line is, or none. `expectHalves` is set when the document draws half bars inside its
// measures.
std::optional<NoteLine> asNoteLine(const SourceLine& line, bool expectHalves = false);
// The note line of a line with drawn bars, from its tokens without the label.
NoteLine cellsBetweenBars(const SourceLine& line, const QList<Item>& tokens, const std::optional<QString>& label,
    bool expectHalves);
// The text ends with a note (a letter, at most one alteration, octave marks) or is one dash; case-sensitive.
bool endsWithNote(const QString& text);
// The text starts with a note letter or is one dash; case-sensitive.
bool startsWithNote(const QString& text);
// How the bar at `cut` cells of the line is drawn; `single` for a plain bar or a position with none.
BarKind barKindAt(const NoteLine& line, int cut);
// The cells of the line cut at each bar and at the end, empty pieces dropped.
QList<QList<Cell>> measureRuns(const NoteLine& line);
// The bars of all voices of a system merged: a bar is full when at least half the voices draw it full and it is
// full in at least as many entries as it is half; bars within 3.0 of each other are one.
SystemBars barKinds(const System& system);
// Reads, for one voice across the measures of a system, each comma between two notes as a low-octave mark or as
// nothing: the comma goes when the note without it is at least as close to the previous note.
void resolveCommas(std::vector<SolfaMeasure>& measures, int voice);

// The importer's patterns, each compiled once through solfaRegex on first use.
// A voice label at the start of a note line ("S:", "Sop.", "T1 :"); group 1 is the label.
const QRegularExpression& labelRe();
// A word of dots, commas and apostrophes only.
const QRegularExpression& marksOnlyRe();
const QRegularExpression& endsWithNoteRe();
const QRegularExpression& startsWithNoteRe();
// A comma between an apostrophe and a note letter, which carries no meaning there.
const QRegularExpression& quoteCommaRe();
// A comma between a note (with up to two alteration letters) and a following note letter.
const QRegularExpression& commaBetweenNotesRe();
// The note at the end of a text (a letter and up to two alteration letters).
const QRegularExpression& noteAtEndRe();

// Every pattern the importer compiles, with its name: all must be valid for the importer to read anything.
QList<std::pair<const char*, const QRegularExpression*>> importPatterns();

} // namespace sorel::solfa_import::detail
