// The heights of a score's headers before they are built, so that the page sheet paginates by counting: the
// headline (title line and, when the song information is not blank, the information line) and the sheet header
// around it (choir line, key and time line, author), each by the score's header style.
#pragma once

#include "core/models/solfa/solfa_doc.h"

#include <QString>

namespace sorel {

// Title size x s x 1.3, plus max(info size, reference size) x s x 1.5 when the song information is not blank.
double solfaHeadlineHeight(const SolfaDoc& doc, double scale);
// The headline at 1.3 x s, the choir line (17.55 x s, when not blank) and the style's key line and spaces.
double solfaSheetHeaderHeight(const SolfaDoc& doc, double scale);

// The key line's key text: "Do = " and the sounding key with the time for the classic style, "Doh = " and the key
// for the signature style (its time stands before the title), "Do = " and the key for the aligned style.
QString solfaHeaderKeyText(const SolfaDoc& doc);

} // namespace sorel
