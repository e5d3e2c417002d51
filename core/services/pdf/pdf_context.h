// The MuPDF context of the PDF thread, for the layer's own files.
#pragma once

struct fz_context;

namespace sorel::detail {

// The context of the calling thread: throws `PdfError` when MuPDF could not start, and std::logic_error off the
// PDF thread (a document used outside a job of `PdfEngine::run`).
fz_context* pdfContext();

} // namespace sorel::detail
