// Engraved PDFs read back with MuPDF: each page's text lines with the font, size and position of every
// character, the page count, a page rendered to pixels, and the names of the embedded fonts.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

namespace sorel::test {

struct PdfChar {
    QString text;
    QString font;
    double size = 0;
    QPointF origin;
};

struct PdfLine {
    QString text;
    QRectF box;
    std::vector<PdfChar> chars;
};

struct PdfPage {
    std::vector<PdfLine> lines;

    QString text() const;
    // The first line holding `needle`, or null.
    const PdfLine* lineWith(const QString& needle) const;
};

// Every page; empty when the bytes do not open as a PDF.
std::vector<PdfPage> readPdf(const QByteArray& pdf);
// Page `index` rendered at `scale` pixels per point.
QImage renderPdfPage(const QByteArray& pdf, int index, double scale);
// The base name (without subset tag) of every embedded font program, once per embedding.
QStringList embeddedFonts(const QByteArray& pdf);
// The fonts whose characters spell `needle` on a page, each once.
QStringList fontsOf(const PdfPage& page, const QString& needle);

} // namespace sorel::test
