// Engraved staff-notation PDFs for the staff PDF reader's tests and benchmarks, written with the PDF layer's
// fixture generator: staff lines, stems, bar lines and beams as vector paths, heads, rests, clefs, accidentals,
// flags, dots and digits as characters of a small SMuFL-coded font (tests/core/scores/staff_pdf/data/smufl-test.ttf).
//
// A `StaffScore` states the score a test draws; `staffPdf` lays it out on A4 pages, y upward, the first system's
// top line 80 points under the page's top, systems 40 points apart below their last staff.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace sorel::testing {

// SMuFL code points the scores use.
namespace smufl {
inline constexpr int brace = 0xE000;
inline constexpr int reversedBrace = 0xE001;
inline constexpr int gClef = 0xE050;
inline constexpr int cClef = 0xE05C;
inline constexpr int fClef = 0xE062;
inline constexpr int commonTime = 0xE08A;
inline constexpr int cutTime = 0xE08B;
inline constexpr int doubleWhole = 0xE0A0;
inline constexpr int whole = 0xE0A2;
inline constexpr int half = 0xE0A3;
inline constexpr int black = 0xE0A4;
inline constexpr int crossWhole = 0xE0A7;
inline constexpr int crossHalf = 0xE0A8;
inline constexpr int crossBlack = 0xE0A9;
inline constexpr int flat = 0xE260;
inline constexpr int natural = 0xE261;
inline constexpr int sharp = 0xE262;
inline constexpr int quarterRest = 0xE4E5;
inline constexpr int piano = 0xE520;
inline constexpr int mezzo = 0xE521;
inline constexpr int forte = 0xE522;
} // namespace smufl

// One glyph of a measure: a head or a rest, at a staff position (half spaces above the bottom line), with what an
// engraver draws around it.
struct StaffNote {
    int glyph = smufl::black;
    int position = 4;
    int stem = 0; // 1 up, -1 down, 0 none
    std::vector<int> chord; // more heads on its stem; one a second away goes on the stem's other side
    int flags = 0; // flag glyphs at the stem's end
    int beams = 0; // beams from its stem's end to the next note's stem
    int dots = 0;
    double at = -1; // where in its measure, 0 to 1 of its width; spread evenly when below 0
};

// A line of text in DejaVu Sans at (x, y) of a page, its baseline at y.
struct StaffText {
    QByteArray text;
    double x = 0;
    double y = 0;
    double size = 10;
    int page = 0;
};

// A syllable centred under a note (counted in its measure and staff), its baseline `below` points under the staff.
struct StaffLyric {
    int measure = 0;
    int staff = 0;
    int note = 0;
    QByteArray text;
    double below = 12;
    double size = 9;
};

enum class StaffBar { single, thinThick, doubleThin };

// A tie or slur drawn as a filled curve from the head of one note to that of another (notes counted in their
// measure and staff), or to the end of the system when `toSystemEnd`; `lift` raises both ends, in spaces.
struct StaffCurve {
    int staff = 0;
    int measure = 0;
    int note = 0;
    int toMeasure = 0;
    int toNote = 0;
    bool toSystemEnd = false;
    double lift = 0.5;
};

struct StaffScore {
    int staves = 1; // per system
    std::vector<int> clefs; // one per staff, treble clefs when left out, none where 0
    int fifths = 0; // sharps (> 0) or flats (< 0) after the clefs of every system
    QString time = QStringLiteral("4/4"); // digits "N/D", "C" (common), "¢" (cut) or "" (none), first system only
    // Glyphs the first system draws after its time signature on the top staff (a courtesy accidental, a clef).
    std::vector<StaffNote> afterTime;
    // measures[m][s]: what staff s shows in measure m, spread evenly across it.
    std::vector<std::vector<std::vector<StaffNote>>> measures;
    std::vector<StaffCurve> curves;
    std::vector<StaffText> texts;
    std::vector<StaffLyric> lyrics;
    int measuresPerSystem = 2;
    int systemsPerPage = 2;
    StaffBar lastBar = StaffBar::single; // the bar line that closes the score
    bool openingLine = false; // a line at the start of every system, through all its staves
    double topStaffBar = -1; // a line through the top staff alone, at this fraction of the first measure
    int braceGlyph = 0; // drawn left of every system of two staves or more when set
    bool barsThrough = true; // bar lines through the whole system, else through each staff alone
    bool staffLines = true; // false: the heads float, as over a staff drawn in an image
    bool thinRectangles = false; // staff lines filled as rectangles 0.1 high instead of stroked
    bool rotated = false; // a landscape page stored portrait and turned by /Rotate 90
    double space = 7; // between two staff lines, points
    double staffDistance = 70; // from a staff's top line to the next one's
};

// 12 pages of a choir and piano score: 2 systems a page of 6 staves (4 voices, the piano's 2 under a brace), 4
// measures of 4/4 each, with beamed and flagged eighths, dots, chords, rests and a final bar. The benchmarks' score.
StaffScore choirAndPiano();

// The PDF of `score`, its music font read from `musicFont`.
QByteArray staffPdf(const StaffScore& score, const QString& musicFont);

// A one-page PDF of the given lines of text in DejaVu Sans, 20 points apart from the top.
QByteArray textPdf(const std::vector<QByteArray>& lines);

} // namespace sorel::testing
