/*
 * Compiles a pattern with Unicode classes always on and case folding on request, paying for the
 * compilation here rather than at a first match.
 */
#include "core/models/solfa/solfa_text.h"

namespace sorel {

QRegularExpression solfaRegex(const QString& pattern, SolfaCase letterCase)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (letterCase == SolfaCase::ignored)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression expression(pattern, options);
    expression.optimize();
    return expression;
}

} // namespace sorel
