// The heights of a score's headers before they are built, so that the page sheet paginates by counting: the
// headline (title line and, when the song information is not blank, the information line) and the sheet header
// around it (choir line, key and time line, author), each by the score's header style.
//
// The heights are measured with the fonts the views draw in, as their texts wrap at the sheet's width, so the counted
// header and the drawn one agree: a long title that wraps takes the lines it is drawn on. Measuring needs the fonts,
// so a GUI application.
#pragma once

#include "core/models/solfa/solfa_doc.h"

#include <QFont>
#include <QString>

namespace sorel {

// The whole pixel size a header text is drawn at (at least 1): the views round their sizes the same way.
int solfaHeaderPixels(double size);
// A header font: the family (the default font when empty) at the rounded size, bold or not, italic or not.
QFont solfaHeaderFont(const QString& family, double size, bool bold, bool italic);

// The headline at scale s, `width` wide.
double solfaHeadlineHeight(const SolfaDoc& doc, double scale, double width);
// The sheet header at scale s, `width` wide: the headline at 1.3 x s, the choir line when not blank, the style's key
// line, author and spaces.
double solfaSheetHeaderHeight(const SolfaDoc& doc, double scale, double width);

// The key line's key text: "Do = " and the sounding key with the time for the classic style, "Doh = " and the key
// for the signature style (its time stands before the title), "Do = " and the key for the aligned style.
QString solfaHeaderKeyText(const SolfaDoc& doc);

} // namespace sorel
