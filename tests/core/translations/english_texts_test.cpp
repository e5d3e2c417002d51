/*
 * Checks the table of English texts against its French keys, then the lookup that uses it. The
 * table test goes through each pair and compares what a translation must keep: placeholders, line
 * breaks and the spaces at both ends. The other tests switch the interface to English and call tr
 * with and without arguments. The language is global to the process, so the fixture sets it before
 * each of those tests and puts French back afterwards.
 */
#include "core/app/english_texts.h"
#include "core/app/translations.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// Collects the names in braces, such as {n}, sorted so that a translation may place them in
// another order. Repeats are kept, so a placeholder used twice in French must also appear twice in
// English.
QStringList placeholdersOf(const QString& text)
{
    static const QRegularExpression placeholder(u"\\{[A-Za-z_][A-Za-z0-9_]*\\}"_s);
    QStringList names;
    for (const auto& match : placeholder.globalMatch(text))
        names.append(match.captured());
    names.sort();
    return names;
}

// Counts plain spaces only, not tabs or no-break spaces. The size test comes first, so empty text
// or text made only of spaces ends the loop without reading past the end.
qsizetype leadingSpaces(const QString& text)
{
    qsizetype n = 0;
    while (n < text.size() && text[n] == u' ')
        ++n;
    return n;
}

// The same count from the other end: "Exemple : " gives 1 and "Exemple :" gives 0.
qsizetype trailingSpaces(const QString& text)
{
    qsizetype n = 0;
    while (n < text.size() && text[text.size() - 1 - n] == u' ')
        ++n;
    return n;
}

// Restores French after each case, since `tr` reads a process-wide language.
class EnglishTr : public ::testing::Test {
protected:
    void SetUp() override { setInterfaceLanguage(u"en"_s); }
    void TearDown() override { setInterfaceLanguage(u"fr"_s); }
};

} // namespace

TEST(EnglishTexts, TableHoldsEveryKeyOnceWithFaithfulPlaceholdersAndEdges)
{
    QSet<QString> keys;
    for (const auto& [frenchText, englishText] : kEnglishTexts) {
        const QString french = QString::fromUtf16(frenchText);
        const QString english = QString::fromUtf16(englishText);
        EXPECT_FALSE(keys.contains(french)) << "duplicate key: " << french.toStdString();
        keys.insert(french);
        EXPECT_FALSE(english.trimmed().isEmpty()) << french.toStdString();
        EXPECT_EQ(placeholdersOf(english), placeholdersOf(french)) << french.toStdString();
        // Line breaks are counted, not located, so a translation may break at other words but must
        // keep the same number of lines.
        EXPECT_EQ(english.count(u'\n'), french.count(u'\n')) << french.toStdString();
        EXPECT_EQ(leadingSpaces(english), leadingSpaces(french)) << french.toStdString();
        EXPECT_EQ(trailingSpaces(english), trailingSpaces(french)) << french.toStdString();
    }
    // A set keeps one copy of each key, so a repeated key would make it smaller than the table.
    EXPECT_EQ(keys.size(), qsizetype(kEnglishTextCount));

    const auto& builtIn = builtInTranslations();
    // English is the only built-in language, and the two ASSERTs stop the test before it looks up
    // a missing entry.
    ASSERT_EQ(builtIn.size(), 1);
    ASSERT_TRUE(builtIn.contains(u"en"_s));
    // The size must match the table, so no pair is lost on the way into the lookup.
    EXPECT_EQ(builtIn.value(u"en"_s).size(), qsizetype(kEnglishTextCount));
}

TEST_F(EnglishTr, TranslatesKeysExactly)
{
    // The arguments fill the placeholders by name and can be numbers or text: with i = 2 and n =
    // 5, "{i} sur {n}" becomes "2 of 5". They are filled in for an unknown text too, which
    // otherwise stays French.
    struct Case {
        QString french;
        TrArgs args;
        QString expected;
    };
    const Case cases[] = {
        {u"Cantiques"_s, {}, u"Hymns"_s},
        {u"Agenda"_s, {}, u"Order of service"_s},
        {u"Partitions solfa"_s, {}, u"Sol-fa scores"_s},
        // A key met in several groups takes its later text.
        {u"Accélération"_s, {}, u"Easing"_s},
        {u"Glissement depuis le bas"_s, {}, u"Slide from the bottom"_s},
        {u"{i} sur {n}"_s, {{u"i"_s, 2}, {u"n"_s, 5}}, u"2 of 5"_s},
        {u"À propos de {app}"_s, {{u"app"_s, u"La Sorel"_s}}, u"About La Sorel"_s},
        {u"{nom} v{version} installée."_s, {{u"nom"_s, u"Segond"_s}, {u"version"_s, 3}}, u"Segond v3 installed."_s},
        // Fragments joined to other texts keep their spaces.
        {u"Exemple : "_s, {}, u"Example: "_s},
        {u" · {n} appareil(s) connecté(s)"_s, {{u"n"_s, 2}}, u" · 2 devices connected"_s},
        // The lookup is exact: without its trailing space the key is unknown and stays French.
        {u"Exemple :"_s, {}, u"Exemple :"_s},
        {u"Texte inconnu {nom}"_s, {{u"nom"_s, u"X"_s}}, u"Texte inconnu X"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tr(c.french, c.args), c.expected) << c.french.toStdString();
}

TEST_F(EnglishTr, KeepsLineBreaks)
{
    // The whole block is a single key, so its breaks, the blank line included, have to match
    // exactly to be found.
    EXPECT_EQ(tr(u"Strophe 1\nPremières paroles…\n\n(Entrée deux fois : nouvelle strophe)"_s),
        u"Verse 1\nFirst words…\n\n(Enter twice: new verse)"_s);
}

TEST_F(EnglishTr, FrenchStaysFrench)
{
    // Undoes the English set by the fixture, to show that the same key comes back unchanged in
    // French.
    setInterfaceLanguage(u"fr"_s);
    EXPECT_EQ(tr(u"Cantiques"_s), u"Cantiques"_s);
}
