/*
 * Builds the comparison form of a text in one pass over its lower-cased copy. Each code point is
 * either held back as white space, replaced by a plain spelling or copied unchanged. Two texts are
 * meant to be compared only after both have been folded here.
 */
#include "core/models/search/fold_text.h"

namespace sorel {

namespace {

// The characters that trimming removes.
bool isFoldSpace(char32_t c)
{
    // U+FEFF is a format character in Unicode, not a space, so isSpace alone would let it through.
    return c == 0xFEFF || QChar::isSpace(c);
}

} // namespace

QString foldText(const QString& text)
{
    // Lower-casing first means the switch below needs to list small letters only.
    const QString lower = text.toLower();
    QString out;
    // Only an estimate: "ß", "œ" and "æ" each add a character, while runs of spaces shrink.
    out.reserve(lower.size());
    bool pendingSpace = false;
    for (qsizetype i = 0; i < lower.size(); ++i) {
        char32_t c = lower.at(i).unicode();
        // A valid pair is read as one code point and its second half skipped; a lone surrogate
        // stays a single unit and is copied as it is.
        if (QChar::isHighSurrogate(c) && i + 1 < lower.size() && lower.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(lower.at(i), lower.at(i + 1));
            ++i;
        }
        if (isFoldSpace(c)) {
            // A space is only noted here and written before the next visible character. Leading
            // space is dropped because the output is still empty, and trailing space because
            // nothing follows: "  Là  haut " gives "la haut".
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace) {
            out.append(QLatin1Char(' '));
            pendingSpace = false;
        }
        switch (c) {
        case U'à': case U'á': case U'â': case U'ã': case U'ä': case U'å':
            out.append(QLatin1Char('a'));
            break;
        case U'ç':
            out.append(QLatin1Char('c'));
            break;
        case U'è': case U'é': case U'ê': case U'ë':
            out.append(QLatin1Char('e'));
            break;
        case U'ì': case U'í': case U'î': case U'ï':
            out.append(QLatin1Char('i'));
            break;
        case U'ñ':
            out.append(QLatin1Char('n'));
            break;
        case U'ò': case U'ó': case U'ô': case U'õ': case U'ö':
            out.append(QLatin1Char('o'));
            break;
        case U'ù': case U'ú': case U'û': case U'ü':
            out.append(QLatin1Char('u'));
            break;
        case U'ý': case U'ÿ':
            out.append(QLatin1Char('y'));
            break;
        case U'ø':
            out.append(QLatin1Char('o'));
            break;
        case U'ß':
            out.append(QLatin1String("ss"));
            break;
        case U'œ':
            out.append(QLatin1String("oe"));
            break;
        case U'æ':
            out.append(QLatin1String("ae"));
            break;
        case U'\u2019': case U'\u02BC':
            out.append(QLatin1Char('\''));
            break;
        case U'\u266D':
            out.append(QLatin1Char('b'));
            break;
        case U'\u266F':
            out.append(QLatin1Char('#'));
            break;
        default:
            // Code points above U+FFFF do not fit one QChar and must be split into their two
            // halves again.
            if (QChar::requiresSurrogates(c)) {
                out.append(QChar(QChar::highSurrogate(c)));
                out.append(QChar(QChar::lowSurrogate(c)));
            } else {
                out.append(QChar(char16_t(c)));
            }
        }
    }
    return out;
}

} // namespace sorel
