/*
 * Turns the text of a numeric field into a double and back, screening each character before Qt
 * parses the result.
 */
#include "core/models/templates/num_field.h"

#include <cmath>

namespace sorel {

std::optional<double> parseNumField(const QString& text)
{
    const QString trimmed = text.trimmed();
    QString plain;
    plain.reserve(trimmed.size());
    bool digit = false;
    bool mark = false;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const char16_t c = trimmed[i].unicode();
        if (c >= u'0' && c <= u'9') {
            digit = true;
            plain += QChar(c);
        } else if ((c == u'.' || c == u',') && !mark) {
            mark = true;
            plain += u'.';
        } else if (c == u'-' && i == 0) {
            plain += u'-';
        } else {
            return std::nullopt;
        }
    }
    if (!digit)
        return std::nullopt;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

QString numFieldText(double value)
{
    // The bound keeps the cast within qint64; NaN fails the equality.
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'f', 1);
}

} // namespace sorel
