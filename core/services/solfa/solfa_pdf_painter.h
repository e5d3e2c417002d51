// Draws laid-out sol-fa pages (text runs, rules and stroked curves in points) on a PDF writer at 72 units per
// inch, so that one unit is one point; and turns the engraving's face indexes into fonts with their fallbacks.
#pragma once

#include "core/services/solfa/solfa_system_layout.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

class QPdfWriter;

namespace sorel {

// A face as registered in Qt's font database: its family and the style of its file.
struct SolfaPdfFace {
    QString family;
    bool bold = false;
    bool italic = false;
};

// The faces of one engraving, by index, and the fallback families every run uses after its own face.
struct SolfaFaceBook {
    std::vector<SolfaPdfFace> faces;
    QStringList fallbacks;

    QFont font(int face, double size) const;
};

// Paints one page of `pages` per PDF page; false when the writer cannot be painted on.
bool paintSolfaPages(QPdfWriter& writer, const std::vector<SolfaItems>& pages, const SolfaFaceBook& book);

} // namespace sorel
