// A sol-fa score typed in a document made elsewhere (plain text, a Word .docx, a PDF) read into the positioned
// source lines that the sol-fa text importer parses. Nothing is kept between calls.
//
// Text and Word lines are in columns and line numbers (height 1). PDF lines are in points, x from the page's left
// edge, y downward from the top of the first page, each later page stacked below the earlier ones with a gap of
// 50 points; their glyphs carry the font they were drawn with.
#pragma once

#include "core/models/solfa/solfa_doc.h"
#include "core/models/solfa/solfa_source.h"
#include "core/services/pdf/pdf_text_page.h"
#include "core/services/score_reading/pdf_page_lines.h"
#include "core/services/score_reading/solfa_page_raster.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace sorel {

class SolfaDocumentReader {
public:
    // One line per line of `text` (ended by CR LF, CR or LF; a final terminator adds no empty line). Never fails.
    static QList<SourceLine> text(const QString& text);

    // The body's paragraphs, one line per line break, and its table rows, one line per paragraph of the fullest
    // cell with the cells joined by " | " (not positional); content controls are read like the body. Throws
    // ImportFormatError "Document Word illisible (word/document.xml absent)." for a ZIP without that entry and
    // "Document Word illisible : {détail}" for a damaged or oversized archive, text that is not UTF-8 or XML that
    // does not parse.
    static QList<SourceLine> docx(const QByteArray& bytes);

    // The lines of every page in page order, read on the PDF thread one page at a time and delivered on the
    // caller's thread (which needs an event loop). When some page had content, `onMargins` is called once, after
    // the last page and before the result: the margins of the content, clamped as a score keeps them. Fails with
    // the PDF layer's `PdfError` (a missing, damaged or password-protected file) and then calls nothing.
    static QCoro::Task<QList<SourceLine>> pdf(QString path, std::function<void(const SolfaMargins&)> onMargins);
};

namespace detail {

// One style per character of the text page, in its order: none for a character without font or whose font name
// takes 256 bytes or more in UTF-8. Bold from a weight of 600 or a name saying bold, black or heavy; italic from
// the italic flag or a name saying italic or oblique; the size to the nearest half point.
QList<std::optional<SolfaFontStyle>> pageFontStyles(const PdfTextPage& page);

// The text page as the page lines read it.
PageText pageTextOf(const PdfTextPage& page);

} // namespace detail

} // namespace sorel
