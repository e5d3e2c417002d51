/*
 * Draws a described score as a PDF, writing page operators by hand so that the position of each
 * line, glyph and curve is known. `staffPdf` embeds the music font, then lays out system by
 * system: staff lines, clefs, key and time first, then the notes with stems, dots and beams, then
 * bars, lyrics and curves. Head centres are remembered as notes are drawn, and lyrics and curves
 * are placed from them, so they must come after the notes of their system. `PageWriter` gathers
 * one page's operators, and the page is added to the document once its systems are done.
 */
#include "tests/support/staff_pdf_fixture.h"

#include "tests/core/pdf/pdf/pdf_fixture.h"

#include "core/services/pdf/pdf_geometry.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <tuple>

namespace sorel::testing {

namespace {

// The code points of the test font in its glyph order (after .notdef): make_smufl_test_font.py sorts them.
constexpr int fontCodes[] = {0xE000, 0xE001, 0xE050, 0xE05C, 0xE062, 0xE080, 0xE081, 0xE082, 0xE083, 0xE084, 0xE085,
    0xE086, 0xE087, 0xE088, 0xE089, 0xE08A, 0xE08B, 0xE0A0, 0xE0A2, 0xE0A3, 0xE0A4, 0xE0A7, 0xE0A8, 0xE0A9, 0xE1E7,
    0xE240, 0xE241, 0xE242, 0xE243, 0xE244, 0xE245, 0xE246, 0xE247, 0xE248, 0xE249, 0xE24A, 0xE24B, 0xE24C, 0xE24D,
    0xE24E, 0xE24F, 0xE260, 0xE261, 0xE262, 0xE4E2, 0xE4E3, 0xE4E4, 0xE4E5, 0xE4E6, 0xE4E7, 0xE4E8, 0xE520, 0xE521,
    0xE522};

// The binary search needs `fontCodes` in ascending order. Glyph 0 is .notdef, so the index is
// shifted by one: 0xE050, at index 2, is glyph 3. A code outside the table throws instead of
// drawing an empty box.
int glyphId(int code)
{
    const auto found = std::lower_bound(std::begin(fontCodes), std::end(fontCodes), code);
    if (found == std::end(fontCodes) || *found != code)
        throw std::invalid_argument("no glyph in the test font for " + std::to_string(code));
    return int(found - std::begin(fontCodes)) + 1;
}

// The width of a head glyph in ems, as the test font draws it.
double headWidthOf(int code)
{
    // The widths are fractions of the font size: with a staff space of 5 the size is 20, and a
    // head of 0.295 is 5.9 points wide. Codes without a case, rests among them, take the default.
    switch (code) {
    case 0xE0A0: return 0.5;
    case 0xE0A2: return 0.42;
    case 0xE0A7: return 0.4;
    case 0xE0A8: return 0.3;
    default: return 0.295;
    }
}

QByteArray hex4(int value) { return QByteArray::number(value, 16).rightJustified(4, '0'); }

// Fixed notation with three decimals, because PDF numbers may not have an exponent.
QByteArray num(double value) { return QByteArray::number(value, 'f', 3); }

// The music font as a CID font whose codes are its glyph ids, mapped to their code points for text extraction.
int musicFontObject(PdfFixture& pdf, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture font " + path.toStdString());
    const QByteArray data = file.readAll();
    // Objects are written from the inside out: each one returns the number that the next needs for
    // its reference.
    const int program = pdf.stream("/Length1 " + QByteArray::number(data.size()), data);
    const int descriptor = pdf.object("<< /Type /FontDescriptor /FontName /SorelTestMusic /Flags 4 /ItalicAngle 0"
                                      " /FontBBox [0 -1000 1000 1000] /Ascent 1000 /Descent -1000 /CapHeight 1000"
                                      " /StemV 80 /FontFile2 " + QByteArray::number(program) + " 0 R >>");
    QByteArray cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
    // The count must equal the number of entries that follow, and one bfchar block may hold at
    // most 100; the table has 54.
    cmap += QByteArray::number(qsizetype(std::size(fontCodes))) + " beginbfchar\n";
    for (int code : fontCodes)
        cmap += "<" + hex4(glyphId(code)) + "> <" + hex4(code) + ">\n";
    cmap += "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end\n";
    const int toUnicode = pdf.stream({}, cmap);
    const int cidFont = pdf.object("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /SorelTestMusic"
                                   " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                                   " /FontDescriptor " + QByteArray::number(descriptor) + " 0 R /DW 300"
                                   " /CIDToGIDMap /Identity >>");
    // Identity-H reads two bytes per character and the identity map turns them straight into a
    // glyph id, which is why text in this font is written as four hex digits of `glyphId`.
    return pdf.object("<< /Type /Font /Subtype /Type0 /BaseFont /SorelTestMusic /Encoding /Identity-H"
                      " /DescendantFonts [" + QByteArray::number(cidFont) + " 0 R] /ToUnicode "
                      + QByteArray::number(toUnicode) + " 0 R >>");
}

constexpr double pageWidth = 595.28;
constexpr double pageHeight = 841.89;
constexpr double margin = 50;
constexpr double systemGap = 40;

// Sharps and flats of a key signature, in the order they are written, as treble staff positions.
constexpr int sharpPositions[] = {8, 5, 9, 6, 3, 7, 4};
// Position 0 is the bottom line and each step is half a staff space, so the first flat, at 4, is
// on the middle line.
constexpr int flatPositions[] = {4, 7, 3, 6, 2, 5, 1};

// Collects the operators of one page in the displayed frame, with the origin at the bottom left
// and y growing upwards. The score is held by pointer, so it must outlive the writer, and a new
// writer can be assigned over the old one when a page begins.
class PageWriter {
public:
    explicit PageWriter(const StaffScore& score) : score_(&score) {}

    void glyph(int code, double x, double y, double size)
    {
        // Each glyph has its own BT and ET, which reset the text matrix, so Td gives an absolute
        // place and not one relative to the last glyph.
        content_ += "BT /M " + num(size) + " Tf " + num(x) + " " + num(y) + " Td <" + hex4(glyphId(code)) + "> Tj ET\n";
    }

    void horizontal(double x0, double x1, double y)
    {
        // Staff lines can come as filled rectangles 0.1 high, centred on y, or as stroked paths,
        // so that a reader can be tried on both.
        if (score_->thinRectangles)
            content_ += num(x0) + " " + num(y - 0.05) + " " + num(x1 - x0) + " 0.1 re f\n";
        else
            content_ += "0.8 w " + num(x0) + " " + num(y) + " m " + num(x1) + " " + num(y) + " l S\n";
    }

    void vertical(double x, double y0, double y1, double width = 1)
    {
        content_ += num(width) + " w " + num(x) + " " + num(y0) + " m " + num(x) + " " + num(y1) + " l S\n";
    }

    // A filled parallelogram from (x0, y0) to (x1, y1) along its lower edge, `height` high.
    void beam(double x0, double y0, double x1, double y1, double height)
    {
        content_ += num(x0) + " " + num(y0) + " m " + num(x1) + " " + num(y1) + " l " + num(x1) + " " + num(y1 + height)
            + " l " + num(x0) + " " + num(y0 + height) + " l h f\n";
    }

    // A filled arch from `from` to `to`, rising `height` over them.
    void curve(PdfPoint from, PdfPoint to, double height)
    {
        // Two Bézier curves, out and back, make the closed shape. Between level ends a curve rises
        // to three quarters of its control height: for a height of 5 the outer edge peaks at 3.75
        // and the inner one at 2.625.
        const double third = (to.x - from.x) / 3;
        const double thickness = 0.3 * height;
        content_ += num(from.x) + " " + num(from.y) + " m " + num(from.x + third) + " " + num(from.y + height) + " "
            + num(to.x - third) + " " + num(to.y + height) + " " + num(to.x) + " " + num(to.y) + " c "
            + num(to.x - third) + " " + num(to.y + height - thickness) + " " + num(from.x + third) + " "
            + num(from.y + height - thickness) + " " + num(from.x) + " " + num(from.y) + " c h f\n";
    }

    void text(const QByteArray& text, double x, double y, double size)
    {
        // Backslashes are doubled first; done last, this would also double those just put before
        // the parentheses.
        QByteArray escaped = text;
        escaped.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)");
        content_ += "BT /T " + num(size) + " Tf " + num(x) + " " + num(y) + " Td (" + escaped + ") Tj ET\n";
    }

    // The matrix sends (x, y) to (595.28 - y, x), so the displayed origin falls on the bottom
    // right corner of the stored page, which the clockwise turn of /Rotate 90 brings to the bottom
    // left.
    QByteArray content() const
    {
        // Drawn in the displayed frame; a landscape page stored portrait needs the quarter turn undone.
        return score_->rotated ? "q 0 1 -1 0 " + num(pageWidth) + " 0 cm\n" + content_ + "Q\n" : content_;
    }

private:
    const StaffScore* score_;
    QByteArray content_;
};

} // namespace

// `measuresPerSystem` and `systemsPerPage` are divisors here and must be at least 1.
QByteArray staffPdf(const StaffScore& score, const QString& musicFont)
{
    PdfFixture pdf;
    const int font = musicFontObject(pdf, musicFont);
    QByteArray fonts = "/M " + QByteArray::number(font) + " 0 R";
    if (!score.texts.empty() || !score.lyrics.empty())
        fonts += " /T " + QByteArray::number(pdf.trueTypeFont(sansFont, "LaSorelSans", 80, 32, 0)) + " 0 R";
    const QByteArray resources = "/Font << " + fonts + " >>";
    // For a rotated score the layout works with the sides exchanged, while the stored page keeps
    // its portrait size.
    const double width = score.rotated ? pageHeight : pageWidth;
    const double height = score.rotated ? pageWidth : pageHeight;
    const double space = score.space;
    // The font size is the height of a five-line staff, four spaces, which is the SMuFL scale for
    // music glyphs.
    const double size = 4 * space;
    // A score without measures still counts as one, so its staves are drawn, empty, on one page.
    const int measureCount = std::max<int>(1, int(score.measures.size()));
    // Rounds up: five measures at four to a system give (5 + 3) / 4 = 2 systems.
    const int systemCount = (measureCount + score.measuresPerSystem - 1) / score.measuresPerSystem;
    // From the top line of the first staff to the bottom line of the last: six staves 50 apart
    // with a space of 5 give 5 * 50 + 20 = 270.
    const double systemHeight = (score.staves - 1) * score.staffDistance + size;

    int pageIndex = 0;
    // Texts are chosen by the page index before it grows, so they count pages from 0; a text for a
    // page that is never reached is not drawn.
    const auto finishPage = [&](PageWriter& writer) {
        for (const StaffText& line : score.texts)
            if (line.page == pageIndex)
                writer.text(line.text, line.x, line.y, line.size);
        ++pageIndex;
        if (score.rotated)
            pdf.page(writer.content(), resources, pageWidth, pageHeight, "/Rotate 90");
        else
            pdf.page(writer.content(), resources, width, height);
    };
    PageWriter writer(score);
    std::map<std::tuple<int, int, int>, PdfPoint> heads; // head centres by measure, staff and note
    for (int system = 0; system < systemCount; ++system) {
        const int onPage = system % score.systemsPerPage;
        // The page is closed only when another system needs a new one, so the last page is left
        // open for the call after the loop.
        if (system > 0 && onPage == 0) {
            finishPage(writer);
            writer = PageWriter(score);
        }
        const double systemTop = height - 80 - onPage * (systemHeight + systemGap);
        const double left = margin;
        const double right = width - margin;
        const auto bottomOf = [&](int staff) { return systemTop - staff * score.staffDistance - size; };
        const auto yOf = [&](int staff, int position) { return bottomOf(staff) + position * space / 2; };

        if (score.braceGlyph != 0 && score.staves > 1)
            writer.glyph(score.braceGlyph, left - 12, bottomOf(score.staves - 1), systemHeight);
        // The widest opening among the staves sets where the music starts, so that measures and
        // bars line up across the system.
        double musicX = left;
        for (int staff = 0; staff < score.staves; ++staff) {
            if (score.staffLines)
                for (int line = 0; line < 5; ++line)
                    writer.horizontal(left, right, bottomOf(staff) + line * space);
            // A staff beyond the list gets a G clef, while an explicit 0 leaves it without one.
            // The clefs stand on the line they name: position 6 for F, 4 for C, 2 for G.
            const int clef = staff < int(score.clefs.size()) ? score.clefs[size_t(staff)] : smufl::gClef;
            if (clef != 0)
                writer.glyph(clef, left + 4, yOf(staff, clef == smufl::fClef ? 6 : clef == smufl::cClef ? 4 : 2),
                             size);
            double x = left + 30;
            for (int i = 0; i < std::abs(score.fifths); ++i, x += 8)
                writer.glyph(score.fifths > 0 ? smufl::sharp : smufl::flat, x,
                             yOf(staff, score.fifths > 0 ? sharpPositions[i % 7] : flatPositions[i % 7]), size);
            x += 6;
            if (system == 0 && !score.time.isEmpty()) {
                if (score.time == QStringLiteral("C") || score.time == QStringLiteral("¢")) {
                    writer.glyph(score.time == QStringLiteral("C") ? smufl::commonTime : smufl::cutTime, x,
                                 yOf(staff, 4), size);
                    x += 12;
                } else {
                    // Each digit moves on by a width that grows with its value: at size 20 a 3
                    // takes 8.8 points and a 4 takes 9.6, so after "3/4" the wider row sets the
                    // end. A character that is no digit gives 0xE07F, for which `glyphId` throws.
                    const QStringList parts = score.time.split(u'/');
                    double end = x;
                    for (int row = 0; row < 2 && row < parts.size(); ++row) {
                        double dx = x;
                        for (QChar digit : parts[row]) {
                            writer.glyph(0xE080 + digit.digitValue(), dx, yOf(staff, row == 0 ? 6 : 2), size);
                            dx += 4 + 0.04 * size * (digit.digitValue() + 3);
                        }
                        end = std::max(end, dx);
                    }
                    x = end + 4;
                }
                if (staff == 0)
                    for (const StaffNote& glyph : score.afterTime) {
                        writer.glyph(glyph.glyph, x, yOf(0, glyph.position), size);
                        x += 12;
                    }
            }
            musicX = std::max(musicX, x + 10);
        }
        const int firstMeasure = system * score.measuresPerSystem;
        const int measuresHere = std::min(score.measuresPerSystem, measureCount - firstMeasure);
        // The measures of a system share its whole width, so a last system with fewer of them has
        // wider measures.
        const double measureWidth = (right - musicX) / measuresHere;
        for (int m = 0; m < measuresHere; ++m) {
            const double x0 = musicX + m * measureWidth;
            const size_t global = size_t(firstMeasure + m);
            for (int staff = 0; staff < score.staves; ++staff) {
                // A measure or staff with no notes listed stays empty; its bars are still drawn
                // below.
                if (global >= score.measures.size() || size_t(staff) >= score.measures[global].size())
                    continue;
                const std::vector<StaffNote>& notes = score.measures[global][size_t(staff)];
                // Where each note's stem ends, for the beams to the next one.
                std::vector<std::optional<PdfPoint>> stemEnds;
                for (size_t i = 0; i < notes.size(); ++i) {
                    const StaffNote& note = notes[i];
                    // A note without a place of its own is spread evenly: the third of five falls
                    // at (2 + 0.3) / 5 = 0.46 of the measure.
                    const double fraction = note.at >= 0 ? note.at : (double(i) + 0.3) / double(notes.size());
                    const double x = x0 + fraction * measureWidth;
                    const double y = yOf(staff, note.position);
                    writer.glyph(note.glyph, x, y, size);
                    const double headWidth = headWidthOf(note.glyph) * size;
                    heads[{int(global), staff, int(i)}] = PdfPoint{x + headWidth / 2, y};
                    // The right edge of the note with its chord, from which the dots start; inside
                    // this loop it hides the system's right margin of the same name.
                    double right = x + headWidth;
                    std::vector<int> positions{note.position};
                    positions.insert(positions.end(), note.chord.begin(), note.chord.end());
                    for (size_t h = 1; h < positions.size(); ++h) {
                        // A second from a neighbour goes on the other side of the stem.
                        const bool second = std::any_of(positions.begin(), positions.begin() + std::ptrdiff_t(h),
                                                        [&](int p) { return std::abs(p - positions[h]) == 1; });
                        const double hx = second ? (note.stem >= 0 ? x + headWidth - 0.12 : x - headWidth + 0.12) : x;
                        writer.glyph(note.glyph, hx, yOf(staff, positions[h]), size);
                        right = std::max(right, hx + headWidth);
                    }
                    std::optional<PdfPoint> end;
                    if (note.stem != 0) {
                        // The stem starts at the head farthest from its tip and passes the nearest
                        // one by 3.5 spaces. For positions 2, 4 and 6, stem up and a space of 5,
                        // it runs from 5 to 15 + 17.5 = 32.5 above the bottom line.
                        const auto [low, high] = std::minmax_element(positions.begin(), positions.end());
                        const double stemX = note.stem > 0 ? x + headWidth - 0.06 : x + 0.06;
                        const double from = yOf(staff, note.stem > 0 ? *low : *high);
                        const double to = note.stem > 0 ? yOf(staff, *high) + 3.5 * space : yOf(staff, *low) - 3.5 * space;
                        writer.vertical(stemX, std::min(from, to), std::max(from, to), 0.8);
                        end = PdfPoint{stemX, to};
                        // Flag glyphs come in pairs, up then down, for each count: one flag is
                        // 0xE240 or 0xE241, two are 0xE242 or 0xE243.
                        if (note.flags > 0)
                            writer.glyph(0xE240 + 2 * (note.flags - 1) + (note.stem > 0 ? 0 : 1), stemX, to, size);
                    }
                    // A note without a stem adds an empty entry, so that indexes here stay those
                    // of `notes`.
                    stemEnds.push_back(end);
                    // An even position is on a line, where a dot would be hidden, so it is raised
                    // into the space above.
                    for (int d = 0; d < note.dots; ++d)
                        writer.glyph(0xE1E7, right + 0.5 * space + d * 0.8 * space,
                                     y + (note.position % 2 == 0 ? space / 2 : 0), size);
                }
                // One shape per beam level across a whole group, as engravers draw them: a run of notes beamed to
                // the next, and the note that ends it.
                for (size_t i = 0; i + 1 < notes.size();) {
                    // A group goes on while a note has beams and both it and the next have stems.
                    // The first note's beam count and stem direction serve for the whole group.
                    size_t last = i;
                    while (last + 1 < notes.size() && notes[last].beams > 0 && stemEnds[last] && stemEnds[last + 1])
                        ++last;
                    if (last == i) {
                        ++i;
                        continue;
                    }
                    const double direction = notes[i].stem > 0 ? -1 : 1; // from the stem's end towards the heads
                    for (int b = 0; b < notes[i].beams; ++b) {
                        // `beam` takes its lower edge, so with stems up it is lowered by its own
                        // height to end at the stem's tip. With a space of 5, levels start at -2.5
                        // and -6.25 for stems up, at 0 and 3.75 for stems down.
                        const double offset = direction * b * 0.75 * space - (notes[i].stem > 0 ? 0.5 * space : 0);
                        writer.beam(stemEnds[i]->x, stemEnds[i]->y + offset, stemEnds[last]->x,
                                    stemEnds[last]->y + offset, 0.5 * space);
                    }
                    i = last + 1;
                }
            }
            const double barX = x0 + measureWidth;
            if (!score.staffLines)
                continue;
            if (global == 0 && score.topStaffBar >= 0)
                writer.vertical(x0 + score.topStaffBar * measureWidth, bottomOf(0), systemTop);
            const bool last = global + 1 == size_t(measureCount);
            const auto bar = [&](double x, double width) {
                if (score.barsThrough)
                    writer.vertical(x, bottomOf(score.staves - 1), systemTop, width);
                else
                    for (int staff = 0; staff < score.staves; ++staff)
                        writer.vertical(x, bottomOf(staff), bottomOf(staff) + size, width);
            };
            if (last && score.lastBar == StaffBar::thinThick) {
                bar(barX - 4, 1);
                bar(barX, 3);
            } else if (last && score.lastBar == StaffBar::doubleThin) {
                bar(barX - 3, 1);
                bar(barX, 1);
            } else {
                bar(barX, 1);
            }
        }
        if (score.openingLine && score.staffLines)
            writer.vertical(left, bottomOf(score.staves - 1), systemTop);
        for (const StaffLyric& lyric : score.lyrics) {
            const auto head = heads.find({lyric.measure, lyric.staff, lyric.note});
            // `heads` keeps earlier systems too, so the measure check draws each syllable only
            // with its own system and on its page.
            if (head == heads.end() || lyric.measure < firstMeasure || lyric.measure >= firstMeasure + measuresHere)
                continue;
            // About half an em a character in DejaVu Sans.
            const double width = 0.55 * lyric.size * double(lyric.text.size());
            // The estimated width centres the text under the head: four characters at size 10
            // count as 22 points, so the text starts 11 to the left.
            writer.text(lyric.text, head->second.x - width / 2, bottomOf(lyric.staff) - lyric.below, lyric.size);
        }
        for (const StaffCurve& drawn : score.curves) {
            const auto from = heads.find({drawn.measure, drawn.staff, drawn.note});
            if (from == heads.end() || drawn.measure < firstMeasure || drawn.measure >= firstMeasure + measuresHere)
                continue;
            const auto to = heads.find({drawn.toMeasure, drawn.staff, drawn.toNote});
            const double lift = drawn.lift * space;
            const PdfPoint start{from->second.x + 0.3 * space, from->second.y + lift};
            // A curve that leaves the system ends level, one space before the right margin. A
            // target in a later system has no head yet, so without this flag nothing is drawn for
            // it.
            if (drawn.toSystemEnd)
                writer.curve(start, {right - space, start.y}, space);
            else if (to != heads.end())
                writer.curve(start, {to->second.x - 0.3 * space, to->second.y + lift}, space);
        }
    }
    finishPage(writer);
    return pdf.bytes();
}

// Four voices over a piano of two staves, in three flats. The 96 measures, four to a system and
// two systems to a page, fill 12 pages.
StaffScore choirAndPiano()
{
    StaffScore score;
    score.staves = 6;
    score.clefs = {smufl::gClef, smufl::gClef, smufl::cClef, smufl::fClef, smufl::gClef, smufl::fClef};
    score.fifths = -3;
    score.measuresPerSystem = 4;
    score.systemsPerPage = 2;
    score.braceGlyph = smufl::brace;
    score.lastBar = StaffBar::thinThick;
    score.space = 5;
    score.staffDistance = 50;
    // One measure of a voice, with a beamed pair, a dotted note, a flagged note and a rest, all
    // placed from `base` except the rest.
    const auto voice = [](int base, int stem) {
        StaffNote beamed{.position = base, .stem = stem, .beams = 1};
        StaffNote dotted{.position = base + 1, .stem = stem, .dots = 1};
        StaffNote flagged{.position = base + 2, .stem = stem, .flags = 1};
        return std::vector<StaffNote>{beamed, {.position = base + 1, .stem = stem}, dotted, flagged,
                                      {.glyph = smufl::quarterRest, .position = 4}};
    };
    StaffNote chord{.glyph = smufl::half, .position = 2, .stem = 1, .chord = {4, 6}};
    const std::vector<std::vector<StaffNote>> measure{voice(3, 1), voice(5, -1), voice(2, 1), voice(4, -1),
                                                      {chord, {.position = 3, .stem = 1}, {.position = 5, .stem = 1}},
                                                      {{.glyph = smufl::whole, .position = 1, .chord = {5}}}};
    score.measures.assign(12 * 2 * 4, measure);
    return score;
}

// Lines go down one page from y = 760 in steps of 20, so 38 of them stay above its bottom edge.
// They are written as they come: parentheses and backslashes must already be escaped by the
// caller.
QByteArray textPdf(const std::vector<QByteArray>& lines)
{
    PdfFixture pdf;
    const int font = pdf.trueTypeFont(sansFont, "LaSorelSans", 80, 32, 0);
    QByteArray content;
    for (size_t i = 0; i < lines.size(); ++i)
        content += "BT /F1 11 Tf 72 " + QByteArray::number(760 - 20 * qsizetype(i)) + " Td (" + lines[i] + ") Tj ET\n";
    pdf.page(content, "/Font << /F1 " + QByteArray::number(font) + " 0 R >>");
    return pdf.bytes();
}

} // namespace sorel::testing
