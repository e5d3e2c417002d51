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

#include <functional>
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

// Marks read from a line of marks, and the words passed over with a warning each.
struct MarkLine {
    QList<PlacedMark> marks;
    QStringList warnings;
};

// The marks of a line of marks (dynamics, tempo words, signs, directions such as Refrain or D.C.), each at the x
// where it stands, or none when the line is not one. An unknown word is passed over with a warning only when the
// marks outnumber such words; otherwise the line is words, not marks. `numbersAllowed` passes measure numbers over.
std::optional<MarkLine> asMarks(const SourceLine& line, bool numbersAllowed = false);
// The marks among the words of a measure-number row, possibly none.
QList<PlacedMark> numberLineMarks(const SourceLine& line);
// The chord symbols of a line of chords at the left edges of their words, or none.
std::optional<QList<std::pair<double, QString>>> asChords(const SourceLine& line);
// The numbers of a measure-number row (counting upwards, a stray smaller one inside dropped), or none.
std::optional<QList<Item>> numberItems(const SourceLine& line);
// The centres of numberItems, or none.
std::optional<QList<double>> asNumbers(const SourceLine& line);
// The voltas a line labels ("1ère fois", "2nd time", or on an underlined line "1." alone or one per underline).
QList<Volta> asVoltas(const SourceLine& line);
// White space runs collapsed to one space, trimmed.
QString clean(const QString& text);
// The first and last non-blank glyphs of a line, or none.
std::optional<std::pair<const SolfaGlyph*, const SolfaGlyph*>> inkedEnds(const SourceLine& line);

// Where an item standing at x falls on a note line.
struct CellPlace {
    int measure = 0;
    int cell = 0;
    bool operator==(const CellPlace&) const = default;
};
// The cell nearest to x (from its centre, or from its left edge), the first of equals; none without cells.
std::optional<CellPlace> nearestCell(const NoteLine& line, double x, bool fromCentre);

// The key a text states ("Do = Sol", "Doh is Bb", "Dô : Mi b", "Tonalité : D"), one of solfaKeyNames, or none.
std::optional<QString> findKey(const QString& text);
// The beats a beat-count line states ("Battement : 1 2 3"), 2 to 12, or none.
std::optional<int> beatsFromCount(const QString& text);

// What the lines other than note lines state, the first of each kind found.
struct Statements {
    std::optional<QString> key;
    std::optional<QString> time;
    // The time comes from a beat-count line, which the measures may overrule.
    bool timeFromCount = false;
};
Statements scanStatements(const QStringList& texts);

// A line holding a single number: a time may be written as two of them stacked.
struct DigitLine {
    double y = 0;
    double x = 0;
    int value = 0;
};
std::optional<QString> stackedTime(const QList<DigitLine>& digitLines);

// The beats per measure (always 1 to 12) and the time of a score, with the warnings in the order raised.
struct TimeDecision {
    int beats = 4;
    QString time;
    // A time was read from the document (decided before any override).
    bool timeFound = false;
    // Out-of-range times and a beat count the measures contradict.
    QStringList warnings;
    // The time was deduced: said at the end of the import.
    std::optional<QString> deducedWarning;
};
// `found` is the time the document states; the measures are those of the systems' rebuilt note lines.
TimeDecision decideTime(const std::optional<QString>& found, bool foundFromCount,
    const std::optional<QString>& timeOverride, const std::vector<System>& systems);

// Whether the drawn half bars of a document stand inside measures (+1), are measure bars (-1), or nothing tells
// (0), from the beats written between the bars of each system and the time when one is known.
int halfBarVotes(const std::vector<System>& systems, const std::optional<QString>& time);
// Gives the measures without a half bar the document's usual one, when at least half the full measures agree on
// it; shortened first and last measures of a system keep it at the same distance from their end or start.
void fillHalfBars(SolfaDoc& doc, int beats);
// Pulls a last measure of nothing but holds back into the free beats at the end of the measure before it. A
// measure that carries anything besides cells (marks, fermatas, chords, repeats, numbers) is kept and warned
// about; when it folds, the measure before takes its bar line and its place at the end of a repeat (the ids of
// `repeatEnds`).
std::optional<QString> foldOverflow(SolfaSystem& system, std::set<QString>& repeatEnds);

// The measures of one voice of a system, each a list of its cells (empty where the voice has none).
using VoiceMeasures = QList<QList<Cell>>;
// Lyrics of one verse within a system: one list per measure, one text per beat.
using VerseGrid = QList<QStringList>;

// Spreads the voices that write fewer measures over the columns of the voice that writes the most, by position;
// only when every note line is positional and no voice to move has an empty measure.
void alignMeasures(const System& system, std::vector<VoiceMeasures>& voices);
// Gives a measure written with fewer beats than the fullest voice's its beats by position, empty cells filling the
// rest; a measure whose cells stand too far from every beat stays as it is.
void alignBeats(const System& system, std::vector<VoiceMeasures>& voices);
// Puts the syllables of a lyric line on the beats over which they stand. `bars` are the x of the bar lines
// between consecutive measures (NaN where unknown).
void alignByPosition(const SourceLine& line, const VoiceMeasures& cells, VerseGrid& grid, const QList<double>& bars);
// Puts the syllables of a lyric text on the beats where the voice starts a note, in reading order; "|" in the
// text gives each measure its own syllables when it cuts as many parts as there are measures.
void alignBySequence(const QString& text, const std::vector<SolfaMeasure>& measures, int voice, VerseGrid& grid);

// One system of the score with the warnings its assembly raised, in order.
struct BuiltSystem {
    SolfaSystem system;
    QStringList warnings;
};
// Turns the lines gathered for one system into its measures (cells, bar lines, slurs, half bars, numbers, marks,
// fermatas, voltas, repeats, staccato dots, chords) and its verses, for `beats` per measure and `voices` voices
// (note lines past them are left out, with their lyrics). Measures found wider than their beats and than 12 (bars
// only at phrase ends) are cut into measures of `beats`, the remainder first. Measures that end at repeat dots
// join `repeatEnds` (by id); `isBold` tells a verse set in bold.
BuiltSystem buildSystem(System& gathered, int beats, int voices, const std::function<bool(const SourceLine&)>& isBold,
    std::set<QString>& repeatEnds);

// What the walk over a document's lines gathered: its systems, the header (lines before the first system) and the
// other lines (footer and loose texts), the beat-count texts, the lines of one number, and the marks still waiting
// for a note line after the last one.
struct Gathered {
    std::vector<System> systems;
    QList<SourceLine> header;
    QList<SourceLine> other;
    QStringList countTexts;
    QList<DigitLine> digitLines;
    QList<PlacedMark> pendingMarks;
    // Words of mark lines passed over, in order.
    QStringList warnings;
};
// Sorts every line into a role and gathers the systems; `readings` holds the note-line reading of each line.
Gathered gatherSystems(const QList<SourceLine>& lines, const std::vector<std::optional<NoteLine>>& readings);

// The line's texts separated by gaps wider than six line heights (seven spaces in plain text).
QStringList clusters(const SourceLine& line);
// The line sits at the right of the header's extent.
bool isRight(const SourceLine& line, const QList<SourceLine>& header);
// Fills the title, header style, choir, information, author and footer from the header and other lines.
void applyHeader(SolfaDoc& doc, const QList<SourceLine>& header, const QList<SourceLine>& other);
// The title of a document without systems: its first line that states no key, time or numbers.
std::optional<QString> titleOf(const QList<SourceLine>& header);
// The document's typography with the fonts the lines were drawn with, sizes within what the score keeps.
SolfaTypography typographyOf(const SolfaDoc& doc, const QList<SourceLine>& header,
    const std::vector<System>& systems, const std::function<bool(const SourceLine&)>& isBold);
// The voice name of a note line's label ("Sop" gives "S", "T2" stays "T2").
std::optional<QString> voiceName(const std::optional<QString>& label);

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

const QRegularExpression& measureNumberRe();
const QRegularExpression& singleNumberRe();
const QRegularExpression& voltaRe();
const QRegularExpression& bareVoltaRe();
// A chord word, optionally in parentheses; group 1 is the chord.
const QRegularExpression& chordWordRe();
// A dynamic cut in two by the PDF ("m" and "f" drawn apart).
const QRegularExpression& dynamicStemRe();
const QRegularExpression& dynamicTailRe();
// A jump or Fine direction written as one word of a line of marks.
const QRegularExpression& jumpWordRe();
const QRegularExpression& keyRe();
const QRegularExpression& keyAltRe();
const QRegularExpression& timeRe();
const QRegularExpression& beatCountRe();
// "23:1" or "d :r": such a line never states a time.
const QRegularExpression& digitColonDigitRe();
const QRegularExpression& digitRunRe();

// A hyphen or an extender standing apart under the notes.
const QRegularExpression& extenderRe();
const QRegularExpression& punctuationRe();
// A dash after a space: it ends the syllable before it.
const QRegularExpression& spacedDashRe();

// A verse number at the start of a lyric line ("2.", "3)", "1 Glo", "1Jesosy").
const QRegularExpression& verseRe();

// A row of staccato dots standing alone.
const QRegularExpression& dotRowRe();
// A jump or Fine direction on a line of its own.
const QRegularExpression& jumpTextRe();
const QRegularExpression& fineRe();
const QRegularExpression& jumpDcRe();
const QRegularExpression& jumpDsRe();
// Words above a system ("Refrain - Chœur") cut by a spaced dash.
const QRegularExpression& aboveDashRe();
// A whole line that is a Bible reference ("Jean 3.16", "1 Co 13:4-7").
const QRegularExpression& bibleRefRe();
// A time signature opening the title line ("3/4 Grand Dieu").
const QRegularExpression& titleSignatureRe();
// What marks a line before the title as a reference: a guillemet or "(Ps 23:1".
const QRegularExpression& preTitleRefRe();
// A key label with nothing after it ("Doh =").
const QRegularExpression& bareKeyLabelRe();

// Every pattern the importer compiles, with its name: all must be valid for the importer to read anything.
QList<std::pair<const char*, const QRegularExpression*>> importPatterns();

} // namespace sorel::solfa_import::detail
