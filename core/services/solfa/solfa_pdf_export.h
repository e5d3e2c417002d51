// Engraves a tonic sol-fa score as an A4 PDF: a header with the title, the song information, the key and the
// time; the systems one under another over as many pages as they need, never split; the footer text after the
// last system; and "n / N" at the bottom right of every page of a score longer than one page.
//
// The four Literata faces are read from the application's fonts on the calling thread and the score is copied
// there; one one-shot worker then reads the Windows font families the score names (their metric substitutes on
// Linux), lays the pages out in full so that the page count is known, and paints them with QPdfWriter. Each face
// is embedded once whatever the roles that use it. Needs a QGuiApplication (Qt's font database).
#pragma once

#include "core/error.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/services/solfa/solfa_pdf_fonts.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <array>
#include <memory>

namespace sorel {

// An engraving that could not be made; the message is French, ready for the user.
class SolfaPdfError : public ErrorOf<SolfaPdfError> {
public:
    using ErrorOf::ErrorOf;
};

class SolfaPdfExport {
public:
    // The PDF bytes of `doc`. Fails through the future with SolfaPdfError when a shipped face cannot be read, a
    // font file cannot be read or a system is taller than a page. `locator` finds the Windows fonts (the
    // system's own when null).
    static QFuture<QByteArray> buildInBackground(const SolfaDoc& doc,
        std::shared_ptr<const SystemFontLocator> locator = nullptr);
    // The factor, 0.2 to 1, by which system `index` is scaled down to fit a page.
    static double systemScale(const SolfaDoc& doc, int index);
};

// The file name, without extension, proposed for a score titled `title`: the characters \ / : * ? " < > | and
// control characters replaced by "_", trimmed, trailing dots and spaces removed, "_" before a leading dot, at
// most 200 UTF-8 bytes (cut between characters); "partition" when nothing is left.
QString solfaFileName(const QString& title);

// The bytes of the four Literata faces (regular, italic, bold, bold italic) of the application's fonts.
using SolfaShippedFaces = std::array<QByteArray, 4>;

// The engraving itself, on the calling thread: what the worker of buildInBackground runs.
QByteArray buildSolfaPdf(const SolfaDoc& doc, const SolfaShippedFaces& shipped, const SystemFontLocator& locator);

} // namespace sorel
