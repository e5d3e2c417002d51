/*
 * Builds the sample documents that the PDF tests read. Each function registers fonts, forms and
 * other resources first, because the page's resource dictionary needs their object numbers, then
 * adds its pages and returns the fixture unsaved. The names used in the content, such as /F1 or
 * /Fm1, must match the keys of that dictionary. Tests rely on exact positions, content order and
 * page indexes, so a change here changes what they expect.
 */
#include "tests/core/pdf/pdf/pdf_samples.h"

namespace sorel::testing {

namespace {

// WinAnsi text and kerned arrays are written literally; "\001" is the ligature's code in the ligature font.
const QByteArray textContent = R"(BT /F1 12 Tf 1 0 0 1 400 760 Tm (droite) Tj ET
BT /F1 12 Tf 1 0 0 1 72 760 Tm (gauche) Tj ET
BT /F2 18 Tf 72 730 Td (Gras) Tj ET
BT /F3 9 Tf 1 0 0.21 1 140 730 Tm (italique) Tj ET
BT /F1 12 Tf 72 700 Td [(Mot)-400(suivant)] TJ ET
BT /F1 12 Tf 72 680 Td [(A)120(V)-30(A)] TJ ET
BT /F1 12 Tf 72 650 Td (double) Tj ET
BT /F1 12 Tf 72.3 650 Td (double) Tj ET
BT 3 Tr /F1 12 Tf 72 620 Td (cache) Tj ET
BT /F4 12 Tf 72 590 Td (\001n) Tj ET
BT /F1 12 Tf 72 560 Td (d:.a b) Tj ET
)";

} // namespace

// The content draws "droite" before "gauche" on the same line, and "double" twice 0.3 pt apart. It
// also has kerned arrays and a word in text render mode 3, which is invisible.
PdfFixture textSample()
{
    PdfFixture pdf;
    // Six capitals and a plus sign are the prefix PDF gives to the name of a font subset.
    const int f1 = pdf.trueTypeFont(sansFont, "ABCDEF+LaSorelSansRegularWithAVeryLongBaseFontName", 80, 32, 0);
    const int f2 = pdf.trueTypeFont(boldFont, "LaSorelSans-Bold", 165, 32, 0);
    // The embedded file is the upright serif. Only the name, the angle of -12 and the slanted text
    // matrix in the content make it italic; -1 leaves the stem width out.
    const int f3 = pdf.trueTypeFont(serifFont, "LaSorelSerif-Italic", -1, 34, -12);
    // Same file as the first font, but code 1 is mapped to the fi glyph, so the content's "\001n"
    // shows the ligature and then an n.
    const int f4 = pdf.trueTypeFont(sansFont, "LaSorelSansLigatures", 80, 32, 0, "[1 /fi]");
    const auto ref = [](int n) { return QByteArray::number(n) + " 0 R"; };
    pdf.page(textContent,
             "/Font << /F1 " + ref(f1) + " /F2 " + ref(f2) + " /F3 " + ref(f3) + " /F4 " + ref(f4) + " >>");
    return pdf;
}

PdfFixture pathSample()
{
    PdfFixture pdf;
    // The page draws this form under a × 2 matrix moved to (200, 100), so the line runs from (200,
    // 100) to (300, 100) and is 1 pt thick.
    const int form = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "0.5 w 0 0 m 50 0 l S");
    // The soft mask draws a large square of its own; only the square it masks is page content.
    const int maskGroup = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 1000 1000] /Group << /S /Transparency "
                                     "/CS /DeviceGray >>",
                                     "1 g 0 0 m 1000 0 l 1000 1000 l 0 1000 l h f");
    const int pattern = pdf.stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] "
                                   "/XStep 10 /YStep 10 /Resources << >>",
                                   "0 0 5 5 re f");
    // The glyph is a 500-unit square. With the font matrix of 0.001 and a size of 20 it covers 10
    // pt.
    const int glyph = pdf.stream({}, "500 0 0 0 500 500 d1 0 0 500 500 re f");
    const int type3 = pdf.object("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 500] /FontMatrix [0.001 0 0 0.001 "
                                 "0 0] /CharProcs << /a "
                                 + QByteArray::number(glyph)
                                 + " 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
                                   "/LastChar 97 /Widths [500] /Resources << >> >>");
    const auto ref = [](int n) { return QByteArray::number(n) + " 0 R"; };
    // Order matters: the curve has no width of its own and keeps the 1 pt set on the line before
    // it. The q and Q pairs stop the form's matrix, the mask and the pattern from reaching later
    // lines.
    const QByteArray content = R"(72 800 100 0.8 re f
72 700 m 100 700 l 86 720 l h f
1 w 72 600 m 100 610 l 130 600 l 160 610 l S
72 500 m 80 520 100 520 110 500 c S
q 2 0 0 2 200 100 cm /Fm1 Do Q
2 w 300 800 20 20 re B
q /GS1 gs 400 400 50 50 re f Q
q /Pattern cs /P1 scn 400 200 60 60 re f Q
BT /T3 20 Tf 400 700 Td (a) Tj ET
)";
    // The mask group is painted white over an area that contains the masked square, so with a
    // luminosity mask the square stays fully visible.
    pdf.page(content, "/XObject << /Fm1 " + ref(form) + " >> /ExtGState << /GS1 << /SMask << /S /Luminosity /G "
                          + ref(maskGroup) + " >> >> >> /Pattern << /P1 " + ref(pattern) + " >> /Font << /T3 "
                          + ref(type3) + " >>");
    return pdf;
}

// The tests address these pages by index: rotated, cropped, default size, huge.
PdfFixture framesSample()
{
    PdfFixture pdf;
    const int f1 = pdf.trueTypeFont(sansFont, "LaSorelSans", 80, 32, 0);
    const QByteArray font = "/Font << /F1 " + QByteArray::number(f1) + " 0 R >>";
    pdf.page("BT /F1 40 Tf 20 30 Td (H) Tj ET", font, 200, 100, "/Rotate 90");
    // The crop box is 200 × 100, and text at (60, 60) lies 10 pt from its left and bottom edges.
    pdf.page("BT /F1 12 Tf 60 60 Td (c) Tj ET", font, 300, 200, "/CropBox [50 50 250 150]");
    // The default A4 size at scale 2 gives 1190.56 × 1683.78, which the render test expects as
    // 1191 × 1684 pixels.
    pdf.page("0 0 1 rg 0 0 10 10 re f", {});
    pdf.page("0 0 10 10 re f", {}, 14400, 14400);
    return pdf;
}

// A long document of 24 pages, each with a title and 12 systems of four voices and a line of
// lyrics, 61 text objects a page. Notes and lyrics go into PDF strings unescaped, so they must
// hold no backslash or unbalanced parenthesis.
PdfFixture solfaScoreSample()
{
    PdfFixture pdf;
    const int font = pdf.trueTypeFont(sansFont, "LaSorelSans", 80, 32, 0);
    const QByteArray resources = "/Font << /F1 " + QByteArray::number(font) + " 0 R >>";
    // Each voice its own notes: a text page drops a run repeated close under an identical one as fake bold.
    const QByteArray notes[] = {"| d :r .m :f |s :- :l .t |d' :t :l :s |f .m :r :d |",
        "| m, :s, .d :r |m :- :f .s |l :s :f :m |r .d :t, :d |", "| s :t .d' :l |d' :- :t .r' |f :m :r :d |l .s :f :m |",
        "| d, :s, .m, :f, |d :- :r .m |f, :s, :l, :t, |s, .m, :f, :d, |"};
    const QByteArray lyrics = "Nza - mbe a - ko - ki - sa ba - to ba ye";
    for (int page = 0; page < 24; ++page) {
        QByteArray content = "BT /F1 16 Tf 200 800 Td (Cantique " + QByteArray::number(page + 1) + ") Tj ET\n";
        // A system takes 4 × 7.5 + 12 = 42 pt, so the twelfth ends with its lyrics at y = 278,
        // well inside the page.
        double y = 770;
        for (int system = 0; system < 12; ++system) {
            for (int voice = 0; voice < 4; ++voice) {
                content += "BT /F1 9 Tf 40 " + QByteArray::number(y) + " Td (" + notes[voice] + ") Tj ET\n";
                y -= 7.5;
            }
            content += "BT /F1 8 Tf 40 " + QByteArray::number(y) + " Td (" + lyrics + ") Tj ET\n";
            y -= 12;
        }
        pdf.page(content, resources);
    }
    return pdf;
}

} // namespace sorel::testing
