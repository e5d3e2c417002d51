// The countries offered by the sign-up form, and the folding of texts its search uses.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace sorel {

struct Country {
    QString code; // ISO 3166-1 alpha-2, upper case
    QString frenchName;
    QString englishName;
    QString dialCode; // international dialling code, digits without "+"; empty when the country has none

    // The French name for "fr", the English name for every other language.
    QString name(const QString& languageCode) const;
    // The two regional indicator symbols that render as the country's flag.
    QString flag() const;
    // Whether the country answers a search text: by either folded name, by code, or by dialling code ("+" ignored).
    bool matches(const QString& query) const;
};

// Every country, sorted by folded French name.
const QList<Country>& countryTable();
// The first country of the table with exactly this code; none for an unknown or empty code.
std::optional<Country> countryByCode(const QString& code);

} // namespace sorel
