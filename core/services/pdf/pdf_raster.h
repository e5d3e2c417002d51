// A rendered PDF page: 4 bytes a pixel (red, green, blue, alpha), rows from the top, no padding between rows.
#pragma once

#include <QByteArray>

namespace sorel {

struct PdfRaster {
    int width = 0;
    int height = 0;
    // width × height × 4 bytes; the pixel of column c and row r starts at 4 × (r × width + c).
    QByteArray rgba;
};

} // namespace sorel
