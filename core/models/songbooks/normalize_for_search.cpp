/*
 * Makes the key by lower-casing the whole text first, then replacing each UTF-16 unit in place, so
 * the fold table needs only lower-case letters and the fold keeps the length.
 */
#include "core/models/songbooks/normalize_for_search.h"

namespace sorel {

namespace {

char16_t searchFolded(char16_t unit)
{
    switch (unit) {
    case u'à': case u'â': case u'ä': case u'á': case u'ã': case u'å': case u'æ':
        return u'a';
    case u'ç':
        return u'c';
    case u'é': case u'è': case u'ê': case u'ë':
        return u'e';
    case u'í': case u'ì': case u'î': case u'ï':
        return u'i';
    case u'ñ':
        return u'n';
    case u'ó': case u'ò': case u'ô': case u'ö': case u'õ': case u'œ':
        return u'o';
    case u'ú': case u'ù': case u'û': case u'ü':
        return u'u';
    case u'ý': case u'ÿ':
        return u'y';
    default:
        // Anything else passes unchanged, a separate combining accent included.
        return unit;
    }
}

} // namespace

QString normalizeForSearch(const QString& text)
{
    QString folded = text.toLower();
    for (QChar& unit : folded)
        unit = QChar(searchFolded(unit.unicode()));
    return folded;
}

} // namespace sorel
