// The failure of the PDF layer: a file that cannot be read as a PDF, or one that asks for a password. The message
// is French and ready for the user; MuPDF's own text is kept only as the detail of an unreadable file.
#pragma once

#include "core/error.h"

namespace sorel {

class PdfError : public ErrorOf<PdfError> {
public:
    using ErrorOf::ErrorOf;

    // "PDF illisible : {détail}".
    static PdfError unreadable(const QString& detail);
    // "PDF protégé par un mot de passe."
    static PdfError passwordProtected();
};

} // namespace sorel
