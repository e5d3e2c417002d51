#include "core/services/solfa/solfa_import_steps.h"

#include "core/models/solfa/solfa_text.h"

namespace sorel::solfa_import::detail {

const QRegularExpression& labelRe()
{
    static const QRegularExpression re = solfaRegex(
        QStringLiteral("^\\s*(S1|S2|A1|A2|T1|T2|B1|B2|Sop|Alt|Ten|Bas|S|A|T|B)\\s*[:.]\\s+"));
    return re;
}

const QRegularExpression& marksOnlyRe()
{
    static const QRegularExpression re = solfaRegex(QStringLiteral("^[.,'\u2019]+$"));
    return re;
}

const QRegularExpression& endsWithNoteRe()
{
    static const QRegularExpression re = solfaRegex(QStringLiteral("([drmfslt][ieao]?[,'\u2019]*|^[-\u2013])$"));
    return re;
}

const QRegularExpression& startsWithNoteRe()
{
    static const QRegularExpression re = solfaRegex(QStringLiteral("^([drmfslt]|[-\u2013]$)"));
    return re;
}

const QRegularExpression& quoteCommaRe()
{
    static const QRegularExpression re = solfaRegex(QStringLiteral("(['\u2019]),(?=[drmfslt])"));
    return re;
}

const QRegularExpression& commaBetweenNotesRe()
{
    // Each branch of a lookbehind has a fixed length: PCRE2 refuses "[ieao]{0,2}" there, and a refused pattern
    // matches nothing without a word.
    static const QRegularExpression re = solfaRegex(
        QStringLiteral("(?<=[drmfslt]|[drmfslt][ieao]|[drmfslt][ieao]{2}),(?=[drmfslt])"));
    return re;
}

const QRegularExpression& noteAtEndRe()
{
    static const QRegularExpression re = solfaRegex(QStringLiteral("([drmfslt][ieao]{0,2})$"));
    return re;
}

QList<std::pair<const char*, const QRegularExpression*>> importPatterns()
{
    return {{"label", &labelRe()}, {"marksOnly", &marksOnlyRe()}, {"endsWithNote", &endsWithNoteRe()},
        {"startsWithNote", &startsWithNoteRe()}, {"quoteComma", &quoteCommaRe()},
        {"commaBetweenNotes", &commaBetweenNotesRe()}, {"noteAtEnd", &noteAtEndRe()}};
}

} // namespace sorel::solfa_import::detail
