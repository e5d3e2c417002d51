/*
 * Gives a country its display name and flag, and finds countries by search text or exact code in
 * the shared table.
 */
#include "core/models/api/country.h"

#include "core/models/search/fold_text.h"

#include <array>

namespace sorel {

QString Country::name(const QString& languageCode) const
{
    return languageCode == u"fr" ? frenchName : englishName;
}

QString Country::flag() const
{
    QString symbols;
    // Shifts "A" (65) to 127462, the first regional indicator; "FR" becomes 127467 and 127479.
    for (const QChar letter : code.toUpper())
        symbols += QString::fromUcs4(std::array<char32_t, 1>{char32_t(letter.unicode()) + 127'397}.data(), 1);
    return symbols;
}

bool Country::matches(const QString& query) const
{
    const QString folded = foldText(query);
    // An empty search keeps every country listed.
    if (folded.isEmpty())
        return true;
    if (foldText(frenchName).contains(folded) || foldText(englishName).contains(folded))
        return true;
    if (code.toLower() == folded)
        return true;
    // The dialling code must match whole: "+33" finds "33", "3" does not.
    return !dialCode.isEmpty() && dialCode == QString(folded).remove(u'+');
}

std::optional<Country> countryByCode(const QString& code)
{
    for (const Country& country : countryTable())
        if (country.code == code)
            return country;
    return std::nullopt;
}

} // namespace sorel
