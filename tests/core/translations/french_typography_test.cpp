#include "core/app/english_texts.h"
#include "core/app/translations.h"
#include "core/models/french_typography.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

const QString nnbsp(kNarrowNoBreakSpace);
const QString nbsp(kNoBreakSpace);

// Shows the invisible spaces, so a failure reads.
std::string visible(QString text)
{
    text.replace(kNarrowNoBreakSpace, u"⍽"_s).replace(kNoBreakSpace, u"°"_s);
    return text.toStdString();
}

// Every placeholder of a text, each given the count `n`.
TrArgs countsFor(const QString& text, int n)
{
    static const QRegularExpression placeholder(u"\\{([A-Za-z_][A-Za-z0-9_]*)\\}"_s);
    TrArgs args;
    for (const auto& match : placeholder.globalMatch(text))
        args.append({match.captured(1), n});
    return args;
}

// Turns the shown interface's typography on for one test and back off after it.
class FrenchInterface : public ::testing::Test {
protected:
    void SetUp() override
    {
        setInterfaceLanguage(u"fr"_s);
        setFrenchTypography(true);
    }
    void TearDown() override
    {
        setFrenchTypography(false);
        setInterfaceLanguage(u"fr"_s);
    }
};

} // namespace

TEST(FrenchTypography, SpacesBeforePunctuationQuotesAndApostrophes)
{
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {u"Supprimer ce chant ?"_s, u"Supprimer ce chant"_s + nnbsp + u"?"_s},
        {u"Bienvenue !"_s, u"Bienvenue"_s + nnbsp + u"!"_s},
        {u"un ; deux"_s, u"un"_s + nnbsp + u"; deux"_s},
        {u"Erreur : {message}"_s, u"Erreur"_s + nbsp + u": {message}"_s},
        {u"« {nom} » copié."_s, u"«"_s + nnbsp + u"{nom}"_s + nnbsp + u"» copié."_s},
        {u"Effacer l'écran d'aujourd'hui"_s, u"Effacer l’écran d’aujourd’hui"_s},
        // Only spaces that are there are replaced: times, addresses and ratios stay as written.
        {u"10:30, https://exemple.org/?q=1, 16:9"_s, u"10:30, https://exemple.org/?q=1, 16:9"_s},
        // A quote that is not between letters is left (a shortcut, a quoted word).
        {u"Ctrl+' et 'mot'"_s, u"Ctrl+' et 'mot'"_s},
        {u"Exemple : "_s, u"Exemple"_s + nbsp + u": "_s},
        {u""_s, u""_s},
    };
    for (const auto& c : cases) {
        const QString out = withFrenchPunctuation(c.in);
        EXPECT_EQ(out, c.out) << visible(c.in) << " → " << visible(out);
        EXPECT_EQ(out.size(), c.in.size()) << "positions in the text stay valid";
    }
}

TEST(FrenchTypography, OneLetterWordsAreJoinedToTheNextWord)
{
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {u"Gloire à Dieu"_s, u"Gloire à"_s + nbsp + u"Dieu"_s},
        {u"ô Seigneur, il y a"_s, u"ô"_s + nbsp + u"Seigneur, il y"_s + nbsp + u"a"_s},
        {u"« À toi la gloire »"_s, u"« À"_s + nbsp + u"toi la gloire »"_s},
        // A decomposed accent is one letter still.
        {u"Gloire a\u0300 Dieu"_s, u"Gloire a\u0300"_s + nbsp + u"Dieu"_s},
        // At a line's end, before a break, or followed by punctuation, nothing is joined.
        {u"il y\nvient"_s, u"il y\nvient"_s},
        {u"y, dit-il"_s, u"y, dit-il"_s},
        {u"l’a vu et 1 fois"_s, u"l’a vu et 1 fois"_s},
    };
    for (const auto& c : cases) {
        const QString out = joinOneLetterWords(c.in);
        EXPECT_EQ(out, c.out) << visible(c.in) << " → " << visible(out);
        EXPECT_EQ(out.size(), c.in.size());
    }
}

TEST(FrenchTypography, ThousandsAreGroupedFromTenThousand)
{
    EXPECT_EQ(groupThousands(31102), u"31"_s + nnbsp + u"102"_s);
    EXPECT_EQ(groupThousands(1234567), u"1"_s + nnbsp + u"234"_s + nnbsp + u"567"_s);
    EXPECT_EQ(groupThousands(-25000), u"-25"_s + nnbsp + u"000"_s);
    EXPECT_EQ(groupThousands(2024), u"2024"_s);
    EXPECT_EQ(groupThousands(0), u"0"_s);
}

TEST(FrenchTypography, PluralsFollowTheNearestCountInEachLanguage)
{
    struct Case {
        QString text;
        PluralArgs args;
        QString language;
        QString out;
    };
    const Case cases[] = {
        {u"{n} Bible(s)"_s, {{u"n"_s, 2}}, u"fr"_s, u"{n} Bibles"_s},
        {u"{n} recueil(s)"_s, {{u"n"_s, 1}}, u"fr"_s, u"{n} recueil"_s},
        {u"{n} recueil(s)"_s, {{u"n"_s, 0}}, u"fr"_s, u"{n} recueil"_s},
        {u"{n} mise(s) à jour disponible(s)."_s, {{u"n"_s, u"3"_s}}, u"fr"_s, u"{n} mises à jour disponibles."_s},
        // Each marker takes the count before it; a name between them does not count.
        {u"{n} bibliothèque(s), {b} Bible(s), {s} recueil(s)"_s, {{u"n"_s, 1}, {u"b"_s, 4}, {u"s"_s, 0}}, u"fr"_s,
         u"{n} bibliothèque, {b} Bibles, {s} recueil"_s},
        {u"{nom} v{version} installé, {n} audio(s)"_s, {{u"nom"_s, u"Segond"_s}, {u"version"_s, 1}, {u"n"_s, 12}},
         u"fr"_s, u"{nom} v{version} installé, {n} audios"_s},
        {u"{n} library(ies), {b} Bible(s)"_s, {{u"n"_s, 1}, {u"b"_s, 1}}, u"en"_s, u"{n} library, {b} Bible"_s},
        {u"{n} library(ies), {b} Bible(s)"_s, {{u"n"_s, 2}, {u"b"_s, 0}}, u"en"_s, u"{n} libraries, {b} Bibles"_s},
        // Without a count before it, a marker stays; other languages are left to their own texts.
        {u"Fichier(s) de {nom}"_s, {{u"nom"_s, u"x"_s}}, u"fr"_s, u"Fichier(s) de {nom}"_s},
        {u"{n} Bible(s)"_s, {{u"n"_s, 2}}, u"pt"_s, u"{n} Bible(s)"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolvePlurals(c.text, c.args, c.language), c.out) << c.text.toStdString() << " " << c.language.toStdString();
}

TEST_F(FrenchInterface, TrTypesetsTheTextAndGroupsIntegerArguments)
{
    EXPECT_EQ(tr(u"{n} verset(s) dans {partie}"_s, {{u"n"_s, 31102}, {u"partie"_s, u"la Bible"_s}}),
        u"31"_s + nnbsp + u"102 versets dans la Bible"_s);
    // A count from a view arrives as a double; a text of digits (a port, a code) is not a quantity.
    EXPECT_EQ(tr(u"{n} fichier(s)"_s, {{u"n"_s, 12000.0}}), u"12"_s + nnbsp + u"000 fichiers"_s);
    EXPECT_EQ(tr(u"Si un pare-feu est actif, autorisez le port {port}"_s, {{u"port"_s, u"45123"_s}}),
        u"Si un pare-feu est actif, autorisez le port 45123"_s);
    // Texts given as values are data: they are shown as they are.
    EXPECT_EQ(tr(u"« {nom} » copié."_s, {{u"nom"_s, u"Namur - BE : l'église"_s}}),
        u"«"_s + nnbsp + u"Namur - BE : l'église"_s + nnbsp + u"» copié."_s);
    setFrenchTypography(false);
    EXPECT_EQ(tr(u"« {nom} » copié."_s, {{u"nom"_s, u"x"_s}}), u"« x » copié."_s);
    EXPECT_EQ(tr(u"{n} Bible(s)"_s, {{u"n"_s, 1}}), u"1 Bible"_s) << "plurals are resolved either way";
}

// Every text of the catalogue, shown in the French interface with counts of 1 and of 2: no ordinary space before
// ; : ! ? » or after «, no straight apostrophe between letters, and no "(s)" left after a count; in English, no
// "(s)" after a count either.
TEST_F(FrenchInterface, EveryCatalogueTextIsShownTypeset)
{
    static const QRegularExpression badSpace(u" [;:!?»]|« "_s);
    static const QRegularExpression straightApostrophe(u"\\p{L}'\\p{L}"_s);
    static const QRegularExpression markerAfterCount(u"\\{[A-Za-z_][A-Za-z0-9_]*\\}[^{]*\\p{L}\\((s|ies)\\)"_s);
    ASSERT_TRUE(badSpace.isValid() && straightApostrophe.isValid() && markerAfterCount.isValid());
    int plurals = 0;
    for (const auto& [frenchText, englishText] : kEnglishTexts) {
        const QString french = QString::fromUtf16(frenchText);
        const QString english = QString::fromUtf16(englishText);
        const bool counted = markerAfterCount.match(french).hasMatch();
        plurals += counted;
        for (const int n : {1, 2}) {
            setInterfaceLanguage(u"fr"_s);
            const QString shown = tr(french, countsFor(french, n));
            EXPECT_FALSE(badSpace.match(shown).hasMatch()) << visible(shown);
            EXPECT_FALSE(straightApostrophe.match(shown).hasMatch()) << visible(shown);
            if (counted) {
                EXPECT_FALSE(shown.contains(u"(s)"_s)) << visible(shown);
            }
            setInterfaceLanguage(u"en"_s);
            const QString shownEnglish = tr(french, countsFor(french, n));
            if (markerAfterCount.match(english).hasMatch()) {
                EXPECT_FALSE(shownEnglish.contains(u"(s)"_s) || shownEnglish.contains(u"(ies)"_s))
                    << shownEnglish.toStdString();
            }
        }
    }
    EXPECT_GE(plurals, 20) << "the catalogue's counted plurals were all met";
}
