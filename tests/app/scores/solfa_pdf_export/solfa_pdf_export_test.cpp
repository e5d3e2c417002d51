// Engraved scores read back with MuPDF: the header's key line in each style, page numbers, the footer text,
// the faces chosen for each family (files, stand-ins, Literata), each face embedded once, pixels of bar lines,
// rules and slurs, a system too tall for any page, the fallback fonts and the proposed file names.
#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_layout.h"
#include "core/services/solfa/solfa_pdf_export.h"
#include "core/services/solfa/solfa_system_layout.h"
#include "tests/app/scores/solfa_pdf_export/pdf_read_back.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace sorel;
using namespace sorel::test;

namespace {

// No Windows fonts, the installed families through fontconfig: the same on every machine that has the packages.
std::shared_ptr<const SystemFontLocator> standIns(const QStringList& folders = {})
{
    // The folders are where font files are looked up by name, which is how the tests that copy
    // files into a temporary folder get them used. The function passed beside them finds an
    // installed family.
    return std::make_shared<SystemFontLocator>(folders, &SystemFontLocator::installedFamily);
}

// Waits for the worker: result() blocks until the bytes are there and rethrows an exception the
// worker left in the future. The test of a system too tall for a page catches SolfaPdfError
// through this call.
QByteArray engrave(const SolfaDoc& doc, std::shared_ptr<const SystemFontLocator> locator = standIns())
{
    return SolfaPdfExport::buildInBackground(doc, std::move(locator)).result();
}

// A score in 4/4 with four measures to a system. Its title is fixed, so tests recognise the
// header, and the face chosen for the title, by looking for Psaume.
SolfaDoc hymn(int systems, int voices = 4)
{
    QStringList names;
    for (int v = 0; v < voices; ++v)
        names << defaultSolfaVoiceName(v);
    SolfaDoc doc(QStringLiteral("4/4"), names);
    doc.title = QStringLiteral("Psaume 23");
    static const QStringList notes = {QStringLiteral("d"), QStringLiteral("r"), QStringLiteral("m"),
        QStringLiteral("f"), QStringLiteral("s"), QStringLiteral("l")};
    for (int s = 0; s < systems; ++s) {
        SolfaSystem& system = doc.systems.emplace_back();
        for (int m = 0; m < 4; ++m) {
            SolfaMeasure measure = SolfaMeasure::empty(voices, 4);
            // The note moves one step along the list with the system, measure, voice and beat. In
            // the first measure voice 0 reads d, r, m, f and voice 1 reads r, m, f, s. Tests
            // search a page for ": r", the separator and note of voice 0's second beat.
            for (int v = 0; v < voices; ++v)
                for (int b = 0; b < 4; ++b)
                    measure.beats[v][b] = notes[(s + m + v + b) % notes.size()];
            system.measures.push_back(std::move(measure));
        }
    }
    // The beats were written straight into the measures, so the score is normalised before use.
    // Tests that change lyrics, marks or beats afterwards call this again before engraving.
    doc.normalized();
    return doc;
}

// A copy of an installed font file under another name in `folder`.
void install(const QString& folder, const QString& installed, const QString& name)
{
    // One string packs family and style: the part before the hyphen is the family, with
    // underscores for spaces, and Bold or Italic anywhere in it sets the style.
    // Liberation_Serif-Italic asks for Liberation Serif, not bold, italic; Liberation_Sans has no
    // hyphen, so the whole string is the family, in regular.
    const auto path = SystemFontLocator::installedFamily(installed.section(u'-', 0, 0).replace(u'_', u' '),
        installed.contains(QStringLiteral("Bold")), installed.contains(QStringLiteral("Italic")));
    // A fatal assertion needs a function returning void, hence this signature. It leaves this
    // helper, while the test that called it carries on.
    ASSERT_TRUE(path) << installed.toStdString();
    ASSERT_TRUE(QFile::copy(*path, QDir(folder).filePath(name)));
}

// The key is D with a transposition of 2 semitones, so the printed key must be E, in the wording
// and place of each style. A printed D would mean that the transposition was not applied.
TEST(SolfaPdfExport, TheKeyLineShowsTheSoundingKeyInEachHeaderStyle)
{
    struct Case {
        SolfaHeaderStyle style;
        QString key;
    };
    // Classic joins key and time in one line, five spaces apart. Signature writes Doh and puts the
    // time before the title. Aligned gives key and time a line each.
    for (const Case& c : {Case{SolfaHeaderStyle::classic, QStringLiteral("Do = E     4/4")},
             Case{SolfaHeaderStyle::signature, QStringLiteral("Doh = E")},
             Case{SolfaHeaderStyle::aligned, QStringLiteral("Do = E")}}) {
        SCOPED_TRACE(int(c.style));
        SolfaDoc doc = hymn(1);
        doc.key = QStringLiteral("D");
        doc.transpose = 2;
        // The blanks around the name test trimming: the classic case expects the author line's
        // right edge within 1 point of the margin.
        doc.author = QStringLiteral("  J. Martin ");
        doc.headerStyle = c.style;
        const auto pages = readPdf(engrave(doc));
        ASSERT_EQ(pages.size(), 1u);
        const PdfPage& page = pages[0];
        const PdfLine* key = page.lineWith(c.key);
        ASSERT_NE(key, nullptr) << page.text().toStdString();
        const PdfLine* author = page.lineWith(QStringLiteral("J. Martin"));
        ASSERT_NE(author, nullptr);
        const PdfLine* title = page.lineWith(QStringLiteral("Psaume 23"));
        ASSERT_NE(title, nullptr);
        const double right = a4WidthPt - doc.margins.right;
        switch (c.style) {
        case SolfaHeaderStyle::classic:
            EXPECT_NEAR(key->box.left(), doc.margins.left, 1);
            EXPECT_NEAR(author->box.right(), right, 1);
            // The origins compared are those of the first character of the key and the last of the
            // author, so the two may differ in size and still have to stand on the same line.
            EXPECT_NEAR(key->chars[0].origin.y(), author->chars.back().origin.y(), 0.1) << "a common bottom";
            EXPECT_NEAR(title->box.center().x(), a4WidthPt / 2, 2) << "centred";
            break;
        case SolfaHeaderStyle::signature:
            EXPECT_TRUE(title->text.trimmed().startsWith(QStringLiteral("4/4  Psaume 23"))) << title->text.toStdString();
            EXPECT_FALSE(page.text().contains(QStringLiteral("Do = E")));
            break;
        case SolfaHeaderStyle::aligned: {
            const PdfLine* time = nullptr;
            // lineWith() matches any line that merely contains the text, so the time is looked for
            // by whole-line equality. The checks below then fix the order down the page: key,
            // time, author, with key and time both ending at the right margin.
            for (const PdfLine& line : page.lines)
                if (line.text.trimmed() == u"4/4")
                    time = &line;
            ASSERT_NE(time, nullptr) << "the time on a line of its own";
            EXPECT_GT(time->box.top(), key->box.top());
            EXPECT_NEAR(time->box.right(), right, 1);
            EXPECT_NEAR(key->box.right(), right, 1);
            EXPECT_GT(author->box.top(), time->box.top());
            EXPECT_NEAR(title->box.left(), doc.margins.left, 1) << "aligned left";
            break;
        }
        }
    }
}

TEST(SolfaPdfExport, TheInformationLineSetsItsBibleReferenceInTheReferenceFace)
{
    SolfaDoc doc = hymn(1);
    doc.info = QStringLiteral("Chant d'entrée Ps 23:1-4");
    // A reference size of 12 against the 9 expected for the rest of the line lets the size of a
    // single character show which of the two settings it was given.
    doc.typography.referenceSize = 12;
    doc.choir = QStringLiteral("  Chorale Saint-Paul ");
    const auto pages = readPdf(engrave(doc));
    ASSERT_EQ(pages.size(), 1u);
    const PdfLine* line = pages[0].lineWith(QStringLiteral("Chant d'entrée Ps 23:1-4"));
    ASSERT_NE(line, nullptr) << pages[0].text().toStdString();
    // Takes the size of the first character equal to `c`. The line is known to hold the whole
    // sentence, where the first C belongs to Chant and the first P to Ps, so the two calls sample
    // the plain text and the reference.
    const auto sizeOf = [&](QChar c) {
        return std::find_if(line->chars.begin(), line->chars.end(), [&](const PdfChar& ch) { return ch.text == c; })->size;
    };
    EXPECT_NEAR(sizeOf(u'C'), 9, 0.1);
    EXPECT_NEAR(sizeOf(u'P'), 12, 0.1);
    // Times New Roman italic and Brush Script MT are set in their stand-ins.
    EXPECT_EQ(fontsOf(pages[0], QStringLiteral("Chant")), QStringList{QStringLiteral("LiberationSerif-Italic")});
    EXPECT_EQ(fontsOf(pages[0], QStringLiteral("Ps 23:1-4")), QStringList{QStringLiteral("Z003-MediumItalic")});
    EXPECT_EQ(fontsOf(pages[0], QStringLiteral("Chorale Saint-Paul")), QStringList{QStringLiteral("Literata-Regular")});
    // Book Antiqua's stand-in.
    EXPECT_EQ(fontsOf(pages[0], QStringLiteral("Psaume")), QStringList{QStringLiteral("P052-Roman")});
}

// A single page carries no number, several carry "n / count". The footer text is expected on the
// last page and the header on the first.
TEST(SolfaPdfExport, PagesAreNumberedOnlyWhenThereAreSeveralAndTheFooterTextEndsTheLastOne)
{
    SolfaDoc single = hymn(2);
    // A footer of blanks stands for no footer. Two systems fit on one page, so " / " must not
    // appear anywhere in its text.
    single.footer = QStringLiteral("   ");
    const auto one = readPdf(engrave(single));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FALSE(one[0].text().contains(QStringLiteral(" / "))) << one[0].text().toStdString();

    SolfaDoc doc = hymn(20);
    doc.footer = QStringLiteral("  Paroles et musique libres de droits ");
    const auto pages = readPdf(engrave(doc));
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        const PdfLine* number = pages[p].lineWith(QStringLiteral("%1 / 3").arg(p + 1));
        ASSERT_NE(number, nullptr) << pages[p].text().toStdString();
        EXPECT_NEAR(number->box.right(), a4WidthPt - doc.margins.right, 1);
        // The number sits just above the bottom margin: its top lies within 14 points of the
        // margin's edge and its bottom may pass that edge by less than 1 point.
        EXPECT_GT(number->box.top(), a4HeightPt - doc.margins.bottom - 14);
        EXPECT_LT(number->box.bottom(), a4HeightPt - doc.margins.bottom + 1);
        // Comparing with the page index checks both directions at once: the text must be on the
        // third page and must be absent from the first two.
        EXPECT_EQ(pages[p].text().contains(QStringLiteral("Paroles et musique")), p == 2);
        EXPECT_EQ(pages[p].text().contains(QStringLiteral("Psaume 23")), p == 0) << "the header on page 1 only";
    }
    const PdfLine* footer = pages[2].lineWith(QStringLiteral("Paroles et musique libres de droits"));
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(fontsOf(pages[2], QStringLiteral("Paroles")), QStringList{QStringLiteral("Literata-Italic")});
    EXPECT_NEAR(footer->box.left(), doc.margins.left, 1);
    // Music must end above the footer text. The footer itself and the page number are skipped,
    // because both belong to the bottom of the page; every other line has to end no lower than 0.1
    // point past the footer's top.
    for (const PdfLine& line : pages[2].lines) {
        if (&line != footer && !line.text.contains(QStringLiteral(" / 3"))) {
            EXPECT_LT(line.box.bottom(), footer->box.top() + 0.1) << line.text.toStdString();
        }
    }
}

// A copied file keeps the font name stored inside it, whatever the copy is called. Liberation
// Serif Italic saved as garait.ttf therefore shows up in the PDF as LiberationSerif-Italic, which
// proves that the Garamond file was read.
TEST(SolfaPdfExport, FamiliesUseTheirFilesTheirStandInsOrLiterata)
{
    QTemporaryDir fonts;
    ASSERT_TRUE(fonts.isValid());
    // Names in any case, as msttcorefonts and Windows copies come.
    install(fonts.path(), QStringLiteral("Liberation_Serif-Italic"), QStringLiteral("garait.ttf"));
    install(fonts.path(), QStringLiteral("Liberation_Serif-Bold"), QStringLiteral("GARABD.TTF"));
    SolfaDoc doc = hymn(1, 1);
    // The nesting is verse, measure, beat: two verses for voice 0, each with the four syllables of
    // the first measure.
    doc.systems[0].lyrics[0] = {{{QStringLiteral("Glo"), QStringLiteral("ri"), QStringLiteral("a"), QStringLiteral("in")}},
        {{QStringLiteral("ex"), QStringLiteral("cel"), QStringLiteral("sis"), QStringLiteral("De")}}};
    // The second verse's own style adds bold to the italic set for all lyrics below. It thus asks
    // for bold italic, for which the folder has no Garamond file, and has to settle for the bold
    // one.
    doc.systems[0].verseStyles[0] = {SolfaVerseStyle{}, SolfaVerseStyle{std::nullopt, true}};
    doc.typography.lyricsFont = QStringLiteral("Garamond");
    doc.typography.lyricsItalic = true;
    doc.typography.titleFont = QStringLiteral("Georgia");
    doc.typography.titleBold = true;
    doc.typography.notesFont = QStringLiteral("Calibri");
    doc.normalized();
    const auto pages = readPdf(engrave(doc, standIns({fonts.path()})));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(fontsOf(pages[0], QStringLiteral("Glo")), QStringList{QStringLiteral("LiberationSerif-Italic")});
    EXPECT_EQ(fontsOf(pages[0], QStringLiteral("cel")), QStringList{QStringLiteral("LiberationSerif-Bold")})
        << "no bold italic Garamond: its bold";
    EXPECT_EQ(fontsOf(pages[0], QStringLiteral("Psaume")), QStringList{QStringLiteral("Literata-Bold")})
        << "Georgia has neither file nor stand-in";
    EXPECT_EQ(fontsOf(pages[0], QStringLiteral(": r")), QStringList{QStringLiteral("Carlito")});
}

// Slots run regular, italic, bold, bold italic, numbered 0 to 3, and -1 means that no file serves
// and another font has to be found.
TEST(SolfaPdfFonts, AStyleTakesTheNearestSlotThatHoldsAFile)
{
    struct Case {
        // The list may be shorter than four: a slot past its end counts as absent, as with {true,
        // true, true} asked for bold italic, which gives slot 2.
        std::vector<bool> present;
        bool bold;
        bool italic;
        int slot;
    };
    // Bold italic tries 3, 2, 1, then 0. The search goes from styled towards plain and not back: a
    // regular request with slot 0 missing gives -1 even when the other three are there.
    const Case cases[] = {
        {{true, true, true, true}, true, true, 3},
        {{true, true, true}, true, true, 2},           // Garamond has no bold italic: its bold
        {{true, true, false, false}, true, true, 1},   // then its italic
        {{true, false, false, false}, true, false, 0}, // then its regular
        {{false, true, true, true}, false, false, -1}, // no regular: Literata
        {{true}, true, true, 0},                       // one file for every style
        {{true, true, true, true}, false, true, 1},
        {{}, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.present.size() << " slots, bold " << c.bold << " italic " << c.italic);
        EXPECT_EQ(solfaPickSlot(c.present, c.bold, c.italic), c.slot);
    }
    // Families without a Windows row read no file at all.
    SolfaTypography literata;
    // Pointers to the members let one loop set the five families; a family left at its default
    // could cause a lookup and spoil the count.
    for (QString* family : {&literata.titleFont, &literata.infoFont, &literata.referenceFont, &literata.lyricsFont,
             &literata.notesFont})
        *family = QStringLiteral("Literata");
    int looked = 0;
    // This locator has no folders and finds nothing, but counts the requests for an installed
    // family. A count of 0 shows that the Literata families are settled before any lookup, which
    // an empty result alone would not prove.
    const SystemFontLocator counting({}, [&looked](const QString&, bool, bool) {
        ++looked;
        return std::optional<QString>();
    });
    EXPECT_TRUE(solfaSystemFonts(literata, counting).empty());
    EXPECT_EQ(looked, 0);
}

TEST(SolfaPdfExport, TheWorkerEngravesTheScoreAsItWasWhenCalled)
{
    // Held by pointer so that the score can be destroyed while the future is still pending.
    auto doc = std::make_unique<SolfaDoc>(hymn(3));
    doc->title = QStringLiteral("Avant");
    QFuture<QByteArray> future = SolfaPdfExport::buildInBackground(*doc, standIns());
    // From here on the caller's score is renamed, emptied and freed without waiting for the
    // worker. The page must still show Avant and its notes, so the worker has to own a copy made
    // during the call and not a reference.
    doc->title = QStringLiteral("Après");
    doc->systems.clear();
    doc.reset();
    const auto pages = readPdf(future.result());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].text().contains(QStringLiteral("Avant")));
    EXPECT_TRUE(pages[0].text().contains(QStringLiteral(": r")));
}

// Covers several pages, sizes and roles in one score, since a face loaded again for another role
// or page would be embedded a second time.
TEST(SolfaPdfExport, EachFaceIsEmbeddedOnceWhateverTheRolesThatUseIt)
{
    SolfaDoc doc = hymn(12);
    doc.info = QStringLiteral("Chant d'entrée Ps 23:1-4");
    doc.author = QStringLiteral("J. Martin");
    doc.footer = QStringLiteral("Fin");
    // Times New Roman for the lyrics, the information and the title: one face file for several sizes and roles.
    doc.typography.titleFont = QStringLiteral("Times New Roman");
    doc.typography.titleItalic = true;
    // One verse for voice 1 with four measures of four syllables. With the mark and the chord
    // below, it brings further text roles into the score.
    doc.systems[0].lyrics[1] = {{QStringList(4, QStringLiteral("la")), QStringList(4, QStringLiteral("lo")),
        QStringList(4, QStringLiteral("li")), QStringList(4, QStringLiteral("lu"))}};
    doc.systems[1].measures[0].marks.append({0, QStringLiteral("mf"), std::nullopt, std::nullopt});
    doc.systems[1].measures[1].chords[0] = QStringLiteral("G7");
    doc.normalized();
    const QByteArray pdf = engrave(doc);
    const QStringList fonts = embeddedFonts(pdf);
    ASSERT_FALSE(fonts.isEmpty());
    // embeddedFonts() lists a name once per embedding, so a face embedded twice makes the list
    // longer than the set built from it.
    EXPECT_EQ(QSet<QString>(fonts.begin(), fonts.end()).size(), fonts.size()) << fonts.join(u' ').toStdString();
    for (const char* face : {"Literata-Regular", "Literata-Bold", "Literata-Italic", "LiberationSerif-Italic",
             "LiberationSerif"})
        EXPECT_TRUE(fonts.contains(QLatin1String(face))) << face << " in " << fonts.join(u' ').toStdString();
    EXPECT_GT(readPdf(pdf).size(), 1u);
}

// Dark, light grey and white pixels of a page rendered at 2 pixels per point.
bool isDark(QRgb pixel)
{
    // The grey value runs from 0 for black to 255 for white. Dark ends below 110 and the light
    // grey test starts above 120, so no pixel counts as both.
    return qGray(pixel) < 110;
}

// Rectangles from the layout tell which pixel columns to scan in the rendered page, so the test
// follows the layout's geometry instead of repeating page positions.
TEST(SolfaPdfExport, BarLinesRulesAndSlursAreDrawnWhereTheLayoutPutsThem)
{
    SolfaDoc doc = hymn(1, 1);
    doc.title.clear();
    SolfaMeasure& first = doc.systems[0].measures[0];
    // Blank beats in the first two measures keep note glyphs out of the scanned columns. Scans run
    // over the full page height, so the title is cleared as well.
    first.beats[0] = QStringList(4, QString());
    first.slurs = {{0, 1, 3}};
    doc.systems[0].measures[1].beats[0] = QStringList(4, QString());
    doc.footer = QStringLiteral("Fin");
    doc.normalized();
    // The same score is laid out directly to get the rectangles that the PDF should show. They are
    // relative to the left edge of the system, so the left margin is added before scanning.
    const SolfaSystemBlock block = layoutSolfaSystem(doc, 0, {}, doc.typography, solfaTypicalSystemNeed(doc), {});
    std::vector<QRectF> bars;
    std::vector<QRectF> underlines;
    // Slur underlines are recognised by their height of 0.6; whatever else the layout draws as a
    // rule goes to the bars, which are sorted by position below.
    for (const SolfaRuleItem& rule : block.items.rules)
        (qFuzzyCompare(rule.rect.height(), 0.6) ? underlines : bars).push_back(rule.rect);
    std::sort(bars.begin(), bars.end(), [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
    ASSERT_GE(bars.size(), 2u);
    // The slur from beat 1 to beat 3 comes in five pieces: content 1, separator 2, content 2,
    // separator 3, content 3. Index 2, used further down, is therefore the content of beat 2.
    ASSERT_EQ(underlines.size(), 5u);

    // Takes `x` in points and doubles it for the image rendered at 2 pixels per point. The rows
    // returned are in pixels, from top to bottom, so front() and back() are the highest and lowest
    // match.
    const auto scanColumn = [](const QImage& image, double x, auto keep) {
        std::vector<int> rows;
        for (int y = 0; y < image.height(); ++y)
            if (keep(image.pixel(int(2 * x), y)))
                rows.push_back(y);
        return rows;
    };
    const QByteArray pdf = engrave(doc);
    const QImage page = renderPdfPage(pdf, 0, 2);
    ASSERT_NEAR(page.width(), 2 * a4WidthPt, 1);
    const double left = doc.margins.left;
    // The bar line before measure 1 runs down the whole note row, and nothing else crosses its column.
    const auto bar = scanColumn(page, left + bars[1].center().x(), isDark);
    ASSERT_FALSE(bar.empty());
    // A note row is 1.45 x 11 = 15.95 points, or 31 whole pixels at this scale; 2 are allowed for
    // soft edges, so at least 29 must be dark.
    EXPECT_GE(bar.back() - bar.front() + 1, int(2 * 1.45 * 11) - 2);
    EXPECT_EQ(int(bar.size()), bar.back() - bar.front() + 1) << "one unbroken line";
    // The slur: one thin line under beat 2, none under the same beat of the next measure.
    const double slurX = left + underlines[2].center().x();
    const auto slur = scanColumn(page, slurX, isDark);
    ASSERT_FALSE(slur.empty());
    // At 0.6 point the line is 1.2 pixels thick and can touch a few rows when smoothed; a span of
    // three rows is accepted.
    EXPECT_LE(slur.back() - slur.front(), 2);
    EXPECT_NEAR(slur.front() / 2.0, bar.back() / 2.0, 1.5) << "at the bottom of the row";
    // Moves on by the width of measure 1, from its bar line to the next. That measure is blank too
    // but has no slur, so any dark pixel there would be a slur drawn too far.
    const double nextMeasure = slurX + (bars[2].left() - bars[1].left());
    EXPECT_TRUE(scanColumn(page, nextMeasure, isDark).empty());
    // The light grey rule above the footer text, across the content width.
    const auto lightGrey = [](QRgb pixel) {
        return qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel) && qGray(pixel) > 120 && qGray(pixel) < 235;
    };
    // Scanned 3 points inside the left margin and then 3 points inside the right one: finding grey
    // at both ends shows that the rule reaches across the width.
    const auto rule = scanColumn(page, left + 3, lightGrey);
    ASSERT_FALSE(rule.empty());
    EXPECT_GT(rule.front(), bar.back());
    EXPECT_FALSE(scanColumn(page, a4WidthPt - doc.margins.right - 3, lightGrey).empty());

    doc.footer = QStringLiteral(" ");
    EXPECT_TRUE(scanColumn(renderPdfPage(engrave(doc), 0, 2), left + 3, lightGrey).empty())
        << "a blank footer adds no rule";
}

// Even at the smallest scale allowed, the second system is too tall. The export must then fail as
// a whole instead of returning a PDF that lacks or cuts it.
TEST(SolfaPdfExport, ASystemThatFitsNoPageFailsWithoutBytes)
{
    SolfaDoc doc = hymn(2, 12);
    doc.margins = SolfaMargins{32, 32, 32, 32};
    doc.typography.notesSize = 24;
    doc.typography.lyricsSize = 24;
    // Only the second system gets lyrics: 12 voices with 8 verses make 96 rows of 1.55 x 24
    // points. With the notes and the extra 1.2 x 24 it is 4017.6 points high, still 803.5 at a
    // scale of 0.2, against about 749 available.
    for (int v = 0; v < 12; ++v)
        doc.systems[1].lyrics[v] = SolfaVerses(8, QList<QStringList>(4, QStringList(4, QStringLiteral("la"))));
    doc.normalized();
    ASSERT_DOUBLE_EQ(SolfaPdfExport::systemScale(doc, 1), 0.2);
    // The error is thrown in the worker and arrives here through the future. FAIL() is reached
    // only if engraving returned normally.
    try {
        engrave(doc);
        FAIL() << "a PDF was made";
    } catch (const SolfaPdfError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("PDF non créé : un système ne tient pas sur une page."));
    }
}

TEST(SolfaPdfExport, RegularCambriaIsNotSetInItsItalic)
{
    QTemporaryDir fonts;
    ASSERT_TRUE(fonts.isValid());
    // A Cambria installation without its collection: only the italic file.
    install(fonts.path(), QStringLiteral("Liberation_Serif-Italic"), QStringLiteral("CAMBRIAI.TTF"));
    SolfaDoc doc = hymn(1);
    doc.typography.titleFont = QStringLiteral("Cambria");
    doc.typography.infoFont = QStringLiteral("Cambria");
    doc.typography.infoItalic = true;
    doc.info = QStringLiteral("Pour le dimanche");
    const auto pages = readPdf(engrave(doc, standIns({fonts.path()})));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(fontsOf(pages[0], QStringLiteral("Psaume")), QStringList{QStringLiteral("Caladea-Regular")});
    EXPECT_EQ(fontsOf(pages[0], QStringLiteral("Pour le dimanche")), QStringList{QStringLiteral("LiberationSerif-Italic")})
        << "the italic slot keeps its file";
}

TEST(SolfaPdfExport, ScriptsNoFaceHoldsFallBackOnDejaVuSans)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // Neither a font in the folder nor a function to look up installed families: the search has to
    // cope with both missing.
    const SystemFontLocator bare({empty.path()}, {});
    EXPECT_TRUE(solfaFallbackFonts(bare).empty()) << "nothing to find: an empty list, no error";
    // Must run while the folder is still empty; the files copied in below change the result from
    // one entry to three.
    const auto fallbacks = solfaFallbackFonts(*standIns({empty.path()}));
    ASSERT_EQ(fallbacks.size(), 1u) << "Segoe UI's, Segoe UI Symbol's and the last resort are one file";
    EXPECT_TRUE(fallbacks.back().path.endsWith(QStringLiteral("DejaVuSans.ttf"))) << fallbacks.back().path.toStdString();
    // Both Windows fallbacks found: DejaVu Sans still comes last, for the scripts neither holds.
    install(empty.path(), QStringLiteral("Liberation_Sans"), QStringLiteral("SegoeUI.ttf"));
    install(empty.path(), QStringLiteral("Liberation_Serif"), QStringLiteral("seguisym.ttf"));
    const auto windows = solfaFallbackFonts(*standIns({empty.path()}));
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_TRUE(windows[0].path.endsWith(QStringLiteral("SegoeUI.ttf")));
    EXPECT_TRUE(windows[1].path.endsWith(QStringLiteral("seguisym.ttf")));
    EXPECT_TRUE(windows[2].path.endsWith(QStringLiteral("DejaVuSans.ttf")));

    SolfaDoc doc = hymn(1);
    // These are old Georgian capitals, which the title's own face lacks. The fallback applies to
    // those characters alone, since the font is checked for them and not for the whole title.
    doc.title = QStringLiteral("Psaume ႠႡႢ");
    const auto pages = readPdf(engrave(doc));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(fontsOf(pages[0], QStringLiteral("ႠႡႢ")), QStringList{QStringLiteral("DejaVuSans")});
}

TEST(SolfaPdfExport, ThePdfCarriesTheTitleAndAuthor)
{
    SolfaDoc doc = hymn(1);
    doc.title = QStringLiteral("Psaume <23> & fils");
    doc.author = QStringLiteral("Jean Martin");
    const QByteArray pdf = engrave(doc);
    // Searches the raw bytes, so the metadata has to be stored uncompressed. It is XML, which is
    // why the title's angle brackets and ampersand must appear escaped.
    EXPECT_TRUE(pdf.contains("<dc:creator><rdf:Seq><rdf:li>Jean Martin</rdf:li>"));
    EXPECT_TRUE(pdf.contains("Psaume &lt;23&gt; &amp; fils"));
    EXPECT_TRUE(pdf.contains("Sorel"));
}

TEST(SolfaFileName, MakesATitleSafeAndShortEnoughForAFileName)
{
    struct Case {
        QString title;
        QString name;
    };
    // Each forbidden character, the tab included, becomes one underscore. Outer blanks and
    // trailing dots are dropped, and a name with nothing left becomes "partition". A leading dot
    // gets an underscore before it.
    const Case cases[] = {
        {QStringLiteral("Psaume 23: Le Seigneur?"), QStringLiteral("Psaume 23_ Le Seigneur_")},
        {QStringLiteral("  Amen...  "), QStringLiteral("Amen")},
        {QStringLiteral("..."), QStringLiteral("partition")},
        {QString(), QStringLiteral("partition")},
        {QStringLiteral(".."), QStringLiteral("partition")},
        {QStringLiteral("a/b:c"), QStringLiteral("a_b_c")},
        {QStringLiteral(".cache"), QStringLiteral("_.cache")},
        {QStringLiteral("x\t\"y\"*<z>|\\"), QStringLiteral("x__y___z___")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(solfaFileName(c.title), c.name);
    }
    // 400 characters of two bytes each, then one of four: cut at 200 bytes, between characters.
    const QString title = QString(400, QChar(u'é'));
    EXPECT_EQ(solfaFileName(title), QString(100, QChar(u'é')));
    // 1 byte for a, 194 for the accented letters and 4 for a clef make 199; the second clef would
    // bring it to 203, so it is dropped whole. A clef takes two QChar units, so a cut by units
    // could split it.
    const QString clef = QStringLiteral("a") + QString(97, QChar(u'é')) + QString::fromUcs4(U"\U0001D11E\U0001D11E");
    const QString cut = solfaFileName(clef);
    EXPECT_LE(cut.toUtf8().size(), 200);
    EXPECT_EQ(cut, QStringLiteral("a") + QString(97, QChar(u'é')) + QString::fromUcs4(U"\U0001D11E"));
    // With 200 bytes at most for the title and 4 for the extension, the name stays below the 255
    // bytes that common file systems allow.
    EXPECT_LE((solfaFileName(QString(400, u'a')) + QStringLiteral(".pdf")).toUtf8().size(), 255);
}

} // namespace
