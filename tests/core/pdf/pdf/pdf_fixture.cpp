/*
 * Assembles PDF files in memory from numbered objects. Each call that adds one stores its body in
 * objects_, at its number less one, and returns the number for the caller to write into other
 * bodies as "n 0 R". Pages are also listed in pages_, in call order. bytes() then adds the
 * catalogue and page tree, lays the objects out and records their offsets for the cross-reference
 * table. Bodies are written as given, with no check of their syntax or references.
 */
#include "tests/core/pdf/pdf/pdf_fixture.h"

#include <QFile>

#include <stdexcept>

namespace sorel::testing {

// Two slots are taken at once, so the first number handed out is 3 and a page can name its parent,
// object 2, before the tree exists.
PdfFixture::PdfFixture()
    : objects_(2)
{
}

// Object numbers start at 1, so the size after the append is the new slot's number. A slot never
// filled is written with an empty body.
int PdfFixture::reserve()
{
    objects_.emplace_back();
    return static_cast<int>(objects_.size());
}

int PdfFixture::object(const QByteArray& body, int number)
{
    if (number == 0)
        number = reserve();
    // A given number must come from an earlier call, since the index is not checked. Writing to it
    // again replaces the body.
    objects_[static_cast<size_t>(number - 1)] = body;
    return number;
}

// /Length counts the data alone, without the line break before endstream: "0 0 5 5 re f" gives 12.
int PdfFixture::stream(const QByteArray& dictionary, const QByteArray& data, int number)
{
    return object("<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data
                      + "\nendstream",
                  number);
}

// Adds the font program, its descriptor and the font, in that order because each refers to the one
// before, and returns the font's number. In a new fixture these are 3, 4 and 5. The box and
// heights in the descriptor are the same for every font file.
int PdfFixture::trueTypeFont(const QString& fontFile, const QByteArray& baseFont, int stemV, int flags,
                             double italicAngle, const QByteArray& differences)
{
    QFile file(fontFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture font " + fontFile.toStdString());
    const QByteArray data = file.readAll();
    // The program is stored uncompressed, so /Length1 equals /Length.
    const int program = stream("/Length1 " + QByteArray::number(data.size()), data);
    QByteArray descriptor = "<< /Type /FontDescriptor /FontName /" + baseFont + " /Flags " + QByteArray::number(flags)
        + " /ItalicAngle " + QByteArray::number(italicAngle) + " /FontBBox [-1021 -463 1793 1232] /Ascent 928"
        + " /Descent -236 /CapHeight 729";
    if (stemV >= 0)
        descriptor += " /StemV " + QByteArray::number(stemV);
    descriptor += " /FontFile2 " + QByteArray::number(program) + " 0 R >>";
    const int descriptorNumber = object(descriptor);
    const QByteArray encoding = differences.isEmpty()
        ? QByteArray("/WinAnsiEncoding")
        : "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences " + differences + " >>";
    return object("<< /Type /Font /Subtype /TrueType /BaseFont /" + baseFont + " /Encoding " + encoding
                  + " /FontDescriptor " + QByteArray::number(descriptorNumber) + " 0 R >>");
}

int PdfFixture::page(const QByteArray& content, const QByteArray& resources, double width, double height,
                     const QByteArray& extra)
{
    const int contents = stream({}, content);
    const int number = object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(width) + " "
                              + QByteArray::number(height) + "] /Resources << " + resources + " >> /Contents "
                              + QByteArray::number(contents) + " 0 R " + extra + " >>");
    pages_.push_back(number);
    return number;
}

// Works on a copy, so the fixture can be written several times, with other trailer entries or more
// pages.
QByteArray PdfFixture::bytes(const QByteArray& trailerExtra) const
{
    // Objects 1 and 2, kept free by the constructor, are the catalogue and the page tree.
    std::vector<QByteArray> all = objects_;
    all[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    QByteArray kids;
    for (int page : pages_)
        kids += QByteArray::number(page) + " 0 R ";
    all[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qsizetype(pages_.size())) + " >>";
    QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<qsizetype> offsets;
    for (size_t n = 0; n < all.size(); ++n) {
        // Taken before the object's number is written, because the table must point at that
        // number. The header is 15 bytes long, so object 1 starts at offset 15.
        offsets.push_back(out.size());
        out += QByteArray::number(qsizetype(n + 1)) + " 0 obj\n" + all[n] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // The count includes the free entry 0, hence one more than the objects. Each entry must be
    // exactly 20 bytes, which explains the zero padding and the space before the line break.
    out += "xref\n0 " + QByteArray::number(qsizetype(all.size() + 1)) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(qsizetype(all.size() + 1)) + " /Root 1 0 R " + trailerExtra
        + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

void PdfFixture::save(const QString& path, const QByteArray& trailerExtra) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes(trailerExtra)) < 0)
        throw std::runtime_error("cannot write fixture " + path.toStdString());
}

} // namespace sorel::testing
