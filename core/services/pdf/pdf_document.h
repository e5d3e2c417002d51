// An open PDF file, read on the PDF thread only (inside a job of `PdfEngine::run`): elsewhere every call throws
// std::logic_error, and a document destroyed elsewhere is closed on the PDF thread.
//
// Pages are counted from 0. Every coordinate is in the frame of pdf_geometry.h, so the boxes of `textPage`, the
// points of `pathObjects` and the pixels of `render` line up: a render maps the frame to pixels by scale and flip
// only. Every failure is a `PdfError`; an index outside the document is one too.
#pragma once

#include "core/services/pdf/pdf_geometry.h"
#include "core/services/pdf/pdf_path_object.h"
#include "core/services/pdf/pdf_raster.h"
#include "core/services/pdf/pdf_text_page.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace sorel {

// What a render draws: the page's annotations and form fields too, or its content stream alone.
enum class PdfRenderContent { WithAnnotations, ContentsOnly };

// A render larger than this gives no raster (a crafted page could otherwise ask for gigabytes).
inline constexpr double pdfRenderMaxPixels = 60'000'000;

class PdfDocument {
public:
    // Fails with "PDF illisible : …" for a missing or damaged file, "PDF protégé par un mot de passe." for an
    // encrypted one that needs a password.
    static PdfDocument open(const QString& path);

    PdfDocument(PdfDocument&&) noexcept;
    PdfDocument& operator=(PdfDocument&&) noexcept;
    ~PdfDocument();

    int pageCount() const;
    PdfPageSize pageSize(int page) const;

    // The glyphs of the page's content stream (annotations left out), ordered as the text page orders them.
    PdfTextPage textPage(int page) const;
    // The filled and stroked paths of the page's content stream, in content order.
    std::vector<PdfPathObject> pathObjects(int page) const;

    // The page at `pixelsPerPoint`, exactly round(s × width) × round(s × height) pixels, on opaque white. No
    // raster when a side is under one pixel or the image would exceed `pdfRenderMaxPixels`.
    std::optional<PdfRaster> render(int page, double pixelsPerPoint, PdfRenderContent content) const;

private:
    struct Handle;
    explicit PdfDocument(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> d_;
};

} // namespace sorel
