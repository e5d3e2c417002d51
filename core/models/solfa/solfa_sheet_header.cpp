#include "core/models/solfa/solfa_sheet_header.h"

#include "core/models/solfa/solfa_cell.h"

#include <algorithm>

namespace sorel {

double solfaHeadlineHeight(const SolfaDoc& doc, double scale)
{
    const SolfaTypography& t = doc.typography;
    double height = t.titleSize * scale * 1.3;
    if (!doc.info.trimmed().isEmpty())
        height += std::max(t.infoSize, t.referenceSize) * scale * 1.5;
    return height;
}

double solfaSheetHeaderHeight(const SolfaDoc& doc, double scale)
{
    const double headline = solfaHeadlineHeight(doc, 1.3 * scale);
    const double choir = doc.choir.trimmed().isEmpty() ? 0 : 17.55 * scale;
    if (doc.headerStyle == SolfaHeaderStyle::aligned)
        return std::max(headline + choir, 54.6 * scale) + 30 * scale;
    return headline + choir + 46.2 * scale;
}

QString solfaHeaderKeyText(const SolfaDoc& doc)
{
    const QString key = transposedKey(doc.key, doc.transpose);
    switch (doc.headerStyle) {
    case SolfaHeaderStyle::classic:
        return QStringLiteral("Do = ") + key + QStringLiteral("      ") + doc.time;
    case SolfaHeaderStyle::signature:
        return QStringLiteral("Doh = ") + key;
    case SolfaHeaderStyle::aligned:
        break;
    }
    return QStringLiteral("Do = ") + key;
}

} // namespace sorel
