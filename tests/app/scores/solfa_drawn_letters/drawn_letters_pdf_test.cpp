// Letters a PDF draws as filled outlines, read back by the sol-fa reader as the letters the same page types: a
// page written with QPdfWriter whose word is typed once and drawn once as outlines, and outlines drawn inside a
// form. Both are rendered and analysed by the real PDF layer.
#include "core/services/score_reading/solfa_document_reader.h"

#include "tests/core/pdf/pdf/pdf_fixture.h"
#include "tests/support/test_support.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRawFont>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sorel {
namespace {

// The page's sol-fa: six ':' make the reader look for drawn letters.
const QString notes = QStringLiteral("d :r :m :f :s :l :t");

QStringList readTexts(const QString& path)
{
    QStringList texts;
    for (const SourceLine& line : test::await(SolfaDocumentReader::pdf(path, [](const SolfaMargins&) {})))
        texts.append(line.text());
    return texts;
}

// PDF path operators for `path`, drawn in a frame whose y grows upward, with its origin at (x, baseline).
QByteArray pathOperators(const QPainterPath& path, double x, double baseline)
{
    QByteArray out;
    const auto point = [&](const QPainterPath::Element& e) {
        return QByteArray::number(x + e.x, 'f', 3) + " " + QByteArray::number(baseline - e.y, 'f', 3);
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            out += point(e) + " m\n";
        } else if (e.isLineTo()) {
            out += point(e) + " l\n";
        } else if (e.isCurveTo()) {
            out += point(e) + " " + point(path.elementAt(i + 1)) + " " + point(path.elementAt(i + 2)) + " c\n";
            i += 2;
        }
    }
    return out + "f\n";
}

// "Amen" typed, then drawn again as outlines on its row, over a line of notes.
void writeAmenPage(const QString& path, const QString& noteLine)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // One unit a point.
    writer.setResolution(72);
    QPainter painter(&writer);
    // In pixels, so that the outlines and the text share one size whatever the screen's resolution.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    painter.setFont(font);
    painter.drawText(QPointF(72, 100), QStringLiteral("Amen"));
    painter.drawText(QPointF(72, 180), noteLine);
    // Each letter filled as an outline of its own.
    const QFontMetricsF metrics(font);
    double x = 72 + metrics.horizontalAdvance(QStringLiteral("Amen")) + 8;
    for (const QChar c : QStringLiteral("Amen")) {
        QPainterPath letter;
        letter.addText(QPointF(x, 100), font, QString(c));
        painter.fillPath(letter, Qt::black);
        x += metrics.horizontalAdvance(c);
    }
}

TEST(SolfaDrawnLettersPdf, AWordDrawnAsOutlinesReadsAsTheTypedWord)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cantique.pdf"));
    writeAmenPage(path, notes);
    EXPECT_EQ(readTexts(path), (QStringList{QStringLiteral("Amen Amen"), notes}));

    // With five ':' on the page its outlines are not looked at.
    const QString fewer = QStringLiteral("d :r :m :f :s l");
    writeAmenPage(path, fewer);
    EXPECT_EQ(readTexts(path), (QStringList{QStringLiteral("Amen"), fewer}));
}

TEST(SolfaDrawnLettersPdf, LettersDrawnInsideAFormAreFound)
{
    testing::PdfFixture pdf;
    const int font = pdf.trueTypeFont(testing::sansFont, "LaSorelSans", 80, 32, 0);
    const QRawFont raw(testing::sansFont, 10);
    ASSERT_TRUE(raw.isValid());
    // The outlines of "Dieu" at 10 points, in the form's own frame: the form is placed by its matrix.
    QByteArray outlines;
    double x = 0;
    for (const quint32 glyph : raw.glyphIndexesForString(QStringLiteral("Dieu"))) {
        outlines += pathOperators(raw.pathForGlyph(glyph), x, 0);
        x += raw.advancesForGlyphIndexes(QList<quint32>{glyph}).value(0).x();
    }
    const int form = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 60 20] /Matrix [1 0 0 1 160 702]", outlines);
    const auto text = [](double y, const QByteArray& words) {
        return "BT /F1 10 Tf 72 " + QByteArray::number(y) + " Td (" + words + ") Tj ET\n";
    };
    pdf.page(text(742, "Dieu est amour") + text(702, "Gloire au") + text(662, notes.toLatin1()) + "/Fm1 Do\n",
        "/Font << /F1 " + QByteArray::number(font) + " 0 R >> /XObject << /Fm1 " + QByteArray::number(form) + " 0 R >>",
        595.28, 842);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("formulaire.pdf"));
    pdf.save(path);
    const QStringList texts = readTexts(path);
    EXPECT_TRUE(texts.contains(QStringLiteral("Gloire au Dieu"))) << texts.join(QLatin1Char('|')).toStdString();
}

} // namespace
} // namespace sorel
