// Small PDF files written byte by byte for the PDF layer's tests and benchmark: numbered objects, streams and a
// cross-reference table, so that a test states exactly what a page draws (kerning, text render modes, forms,
// masks, patterns, /Rotate, crop boxes, encryption) and with which font dictionary.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace sorel::testing {

class PdfFixture {
public:
    PdfFixture();

    // Reserves the number of an object written later.
    int reserve();
    // Writes object `number` (reserved or new when 0) and returns its number.
    int object(const QByteArray& body, int number = 0);
    int stream(const QByteArray& dictionary, const QByteArray& data, int number = 0);

    // An embedded TrueType font drawn with WinAnsiEncoding (plus `differences`, e.g. "[1 /fi]"), with the given
    // /BaseFont and descriptor values; `stemV` below 0 leaves /StemV out.
    int trueTypeFont(const QString& fontFile, const QByteArray& baseFont, int stemV, int flags, double italicAngle,
                     const QByteArray& differences = {});

    // A page of the given boxes; `resources` is the body of its /Resources dictionary.
    int page(const QByteArray& content, const QByteArray& resources, double width = 595.28, double height = 841.89,
             const QByteArray& extra = {});

    // The file: catalogue, page tree of the pages in order, trailer (with `trailerExtra`, e.g. an /Encrypt entry).
    QByteArray bytes(const QByteArray& trailerExtra = {}) const;
    void save(const QString& path, const QByteArray& trailerExtra = {}) const;

private:
    std::vector<QByteArray> objects_;
    std::vector<int> pages_;
};

// The system fonts the fixtures embed (Debian's fonts-dejavu-core).
inline const QString sansFont = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
inline const QString boldFont = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
inline const QString serifFont = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");

} // namespace sorel::testing
