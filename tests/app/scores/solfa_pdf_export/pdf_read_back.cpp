/*
 * Reads a PDF held in memory back into plain values that tests can compare: lines of text with
 * their boxes and characters, a rendered image of a page, and font names. Reading and rendering go
 * through one helper that opens the document with MuPDF, hands it to a callback and closes it
 * again. What the callbacks store is copied out of MuPDF's structures, so results outlive the
 * document. The embedded font names come instead from a search of the raw bytes, while the fonts
 * of a given text are looked up in a page already read.
 */
#include "tests/app/scores/solfa_pdf_export/pdf_read_back.h"

#include <QRegularExpression>

#include <mupdf/fitz.h>

namespace sorel::test {

namespace {

// Opens the bytes, runs `use` on the document, and closes everything whatever happens.
template <typename F>
void withDocument(const QByteArray& pdf, F use)
{
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
    if (!ctx)
        return;
    fz_register_document_handlers(ctx);
    fz_stream* stream = nullptr;
    fz_document* doc = nullptr;
    fz_try(ctx) {
        stream = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(pdf.constData()), size_t(pdf.size()));
        doc = fz_open_document_with_stream(ctx, "application/pdf", stream);
        use(ctx, doc);
    }
    fz_always(ctx) {
        fz_drop_document(ctx, doc);
        fz_drop_stream(ctx, stream);
    }
    // Errors stop here without a message, so a PDF that cannot be opened shows up to the caller as
    // an empty result.
    fz_catch(ctx) {}
    // The context goes last because dropping the document and the stream needs it.
    fz_drop_context(ctx);
}

} // namespace

QString PdfPage::text() const
{
    QStringList out;
    for (const PdfLine& line : lines)
        out << line.text;
    return out.join(u'\n');
}

// The needle must lie within one line. The pointer refers into this page's own list, so it must
// not be used once the page is gone or its lines change; null means no line matched.
const PdfLine* PdfPage::lineWith(const QString& needle) const
{
    for (const PdfLine& line : lines)
        if (line.text.contains(needle))
            return &line;
    return nullptr;
}

std::vector<PdfPage> readPdf(const QByteArray& pdf)
{
    std::vector<PdfPage> pages;
    withDocument(pdf, [&](fz_context* ctx, fz_document* doc) {
        const int count = fz_count_pages(ctx, doc);
        for (int i = 0; i < count; ++i) {
            fz_page* page = fz_load_page(ctx, doc, i);
            // Qt's fonts map the space glyph back to a tab: white space is read as plain spaces.
            fz_stext_page* text = fz_new_stext_page_from_page(ctx, page, nullptr);
            PdfPage out;
            for (fz_stext_block* block = text->first_block; block; block = block->next) {
                // The block's content is a union, and its text member may be read only for text
                // blocks.
                if (block->type != FZ_STEXT_BLOCK_TEXT)
                    continue;
                for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
                    PdfLine read;
                    read.box = QRectF(QPointF(line->bbox.x0, line->bbox.y0), QPointF(line->bbox.x1, line->bbox.y1));
                    for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                        const char32_t code = char32_t(ch->c);
                        // A code point above U+FFFF becomes two code units here but stays one
                        // entry in chars, which fontsOf has to allow for.
                        const QString character = QString::fromUcs4(&code, 1);
                        read.text += character;
                        read.chars.push_back({character, QString::fromUtf8(fz_font_name(ctx, ch->font)), ch->size,
                            QPointF(ch->origin.x, ch->origin.y)});
                    }
                    out.lines.push_back(std::move(read));
                }
            }
            fz_drop_stext_page(ctx, text);
            fz_drop_page(ctx, page);
            pages.push_back(std::move(out));
        }
    });
    return pages;
}

QImage renderPdfPage(const QByteArray& pdf, int index, double scale)
{
    QImage image;
    withDocument(pdf, [&](fz_context* ctx, fz_document* doc) {
        // A scale of 1 gives one pixel a point, so a 595 x 842 page at 2 is about 1190 x 1684
        // pixels. The final 0 leaves out alpha, which matches the three-byte RGB888 format below.
        fz_pixmap* pixmap = fz_new_pixmap_from_page_number(ctx, doc, index, fz_scale(float(scale), float(scale)),
            fz_device_rgb(ctx), 0);
        // This QImage constructor only wraps the samples, so the deep copy must be taken before
        // the pixmap is dropped.
        image = QImage(pixmap->samples, pixmap->w, pixmap->h, int(pixmap->stride), QImage::Format_RGB888).copy();
        fz_drop_pixmap(ctx, pixmap);
    });
    return image;
}

QStringList embeddedFonts(const QByteArray& pdf)
{
    // Skips the six-capital tag of a subset font: "/FontName /ABCDEF+Literata" gives "Literata".
    // Only names standing uncompressed in the bytes are found, and repeated ones are kept.
    static const QRegularExpression name(QStringLiteral("/FontName\\s*/(?:[A-Z]{6}\\+)?([^\\s/\\[\\]<>()]+)"));
    QStringList names;
    for (auto it = name.globalMatch(QString::fromLatin1(pdf)); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

QStringList fontsOf(const PdfPage& page, const QString& needle)
{
    QStringList fonts;
    for (const PdfLine& line : page.lines) {
        // Only the first occurrence in each line is examined, but every line of the page is
        // searched.
        const qsizetype at = line.text.indexOf(needle);
        if (at < 0)
            continue;
        // Characters outside the BMP take two code units in the text but one entry in the characters.
        qsizetype unit = 0;
        for (const PdfChar& ch : line.chars) {
            if (unit >= at && unit < at + needle.size() && !ch.text.trimmed().isEmpty() && !fonts.contains(ch.font))
                fonts << ch.font;
            // For a line made of a two-unit symbol followed by "ab", the needle "b" is at 3: the
            // symbol advances unit to 2 and "a" to 3, so "b" is matched.
            unit += ch.text.size();
        }
    }
    return fonts;
}

} // namespace sorel::test
