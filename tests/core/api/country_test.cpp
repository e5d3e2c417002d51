// The sign-up form's country table: its order, its search and the flags.
#include "core/models/api/country.h"
#include "core/models/search/fold_text.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

// Gives a country's position in the table, which the order checks compare. An unknown code throws,
// so a missing country fails the test instead of passing as some index.
qsizetype countryIndex(const QString& code)
{
    const QList<Country>& countries = countryTable();
    for (qsizetype i = 0; i < countries.size(); ++i)
        if (countries[i].code == code)
            return i;
    throw std::runtime_error("no such country");
}

const Country& countryByCode(const QString& code) { return countryTable()[countryIndex(code)]; }

TEST(CountryTable, everyCountryOnceSortedByFoldedFrenchName)
{
    const QList<Country>& countries = countryTable();
    // Stops the test on a short table, which the loop below could otherwise accept without
    // checking much.
    ASSERT_GT(countries.size(), 240);
    QSet<QString> codes;
    for (qsizetype i = 0; i < countries.size(); ++i) {
        const Country& country = countries[i];
        EXPECT_EQ(country.code.size(), 2) << country.code.toStdString();
        EXPECT_EQ(country.code, country.code.toUpper());
        EXPECT_FALSE(country.frenchName.isEmpty());
        EXPECT_FALSE(country.englishName.isEmpty());
        // Digits without the plus sign. The star also admits an empty code, for a territory that
        // has none.
        EXPECT_TRUE(QRegularExpression(u"^[0-9]*$"_s).match(country.dialCode).hasMatch()) << country.code.toStdString();
        codes.insert(country.code);
        // Each name is compared with the one before it, in folded form; names that fold to the
        // same text may follow each other.
        if (i > 0)
            EXPECT_LE(foldText(countries[i - 1].frenchName), foldText(country.frenchName)) << country.code.toStdString();
    }
    // The set drops repeated codes, so equal sizes mean that no code occurs twice.
    EXPECT_EQ(codes.size(), countries.size());
    EXPECT_EQ(countryByCode(u"FR"_s).dialCode, u"33"_s);
    EXPECT_EQ(countryByCode(u"CI"_s).dialCode, u"225"_s);
    EXPECT_EQ(countryByCode(u"DE"_s).name(u"fr"_s), u"Allemagne"_s);
    // A language other than French gets the English name, here for Swahili.
    EXPECT_EQ(countryByCode(u"DE"_s).name(u"sw"_s), u"Germany"_s);
    // Accented and plain initials sort together: Égypte among the E, not after Z.
    EXPECT_LT(countryIndex(u"DK"_s), countryIndex(u"EG"_s)) << "Danemark";
    EXPECT_LT(countryIndex(u"EG"_s), countryIndex(u"ES"_s)) << "Espagne";
}

TEST(CountryTable, searchFoldsAccentsApostrophesAndDiallingCodes)
{
    // Covers each folding step: outer blanks go, inner runs become one space, case and accents are
    // dropped, the typographic apostrophe becomes the plain one, and Œ and ß become two letters
    // each.
    EXPECT_EQ(foldText(u"  Côte   d\u2019Ivoire Œuvre Straße "_s), u"cote d'ivoire oeuvre strasse"_s);

    // Built by hand so that the rows below do not depend on the table's contents.
    const Country ivoire{u"CI"_s, u"Côte d\u2019Ivoire"_s, u"Ivory Coast"_s, u"225"_s};
    const Country none{u"AQ"_s, u"Antarctique"_s, u"Antarctica"_s, {}};
    struct Row {
        const Country* country;
        const char* query;
        bool matches;
    };
    // A dialling code matches only when whole: "225" and "+225" find it, "22" does not. A blank
    // query matches every country. A lone "+" must not match a country without a code, though
    // nothing remains once the sign is removed.
    const Row rows[] = {
        {&ivoire, "cote d'iv", true},  {&ivoire, "IVORY", true}, {&ivoire, "ci", true},  {&ivoire, "CI", true},
        {&ivoire, "+225", true},       {&ivoire, "225", true},   {&ivoire, "22", false}, {&ivoire, "  ", true},
        {&ivoire, "antarct", false},   {&none, "+", false},      {&none, "", true},      {&none, "aq", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.country->matches(QString::fromUtf8(row.query)), row.matches) << row.query;
}

TEST(CountryTable, flagIsTwoRegionalIndicators)
{
    // Regional indicators run from U+1F1E6 for A, so F, five further, is U+1F1EB and R, seventeen
    // further, is U+1F1F7. The 2 counts code points; the string holds four UTF-16 units.
    const QString expected = QString::fromUcs4(U"\U0001F1EB\U0001F1F7", 2);
    EXPECT_EQ((Country{u"FR"_s, {}, {}, {}}).flag(), expected);
    EXPECT_EQ((Country{u"fr"_s, {}, {}, {}}).flag(), expected);
}

} // namespace
} // namespace sorel
