// The profile's field rules and the password's, each over a table of values a user types.
#include "core/models/api/profile_rules.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

using Rule = std::optional<QString> (*)(const QString&);

// One row of the table: a rule, what the user typed and the exact answer expected.
struct RuleCase {
    const char* what;
    // A plain function pointer that takes the text alone. A function with a second parameter does
    // not fit it, even when that parameter has a default.
    Rule rule;
    QString value;
    std::optional<QString> message; // none: accepted
};

const QString required = u"Ce champ est obligatoire."_s;
const QString notInternational = u"Numéro au format international, par exemple +243 812 345 678."_s;
const QString badName = u"Lettres, espaces, apostrophes et traits d'union seulement."_s;
const QString notAllowed = u"Caractères non autorisés."_s;
const QString badEmail = u"Adresse e-mail invalide."_s;
const QString shortAddress = u"Adresse trop courte : rue, numéro, quartier, commune…"_s;

// Wraps placeName because a function pointer does not carry default arguments. It uses the default
// length limit, which refuses 151 characters.
std::optional<QString> church(const QString& text) { return ProfileRules::placeName(text); }
// Same rule with the limit raised to 200, so a text too long for a church can still be a locality.
std::optional<QString> locality(const QString& text) { return ProfileRules::placeName(text, 200); }

// Each rule returns nothing for an accepted value and otherwise the message to show. A field of
// blanks only is reported as missing, not as badly formed, so that check has to come before the
// others.
TEST(ProfileRules, eachFieldAcceptsWhatUsersTypeAndNamesWhatIsWrong)
{
    // "@example.org" has 12 characters, so 242 letters make an address of 254, the longest
    // accepted; the row with one more "a" reaches 255.
    const QString longLocal = QString(242, u'a');
    // Rows sit in pairs around a limit where there is one. Phones are judged after normalizing:
    // "00243-812-345-678" becomes +243812345678 and passes, while 6 or 16 digits, a missing plus
    // or a zero right after it are refused. "Rue " loses its blank and is too short; "12 Av"
    // passes with five characters, but "12345" has no letter. An address of 4 + 252 = 256
    // characters gets the message for characters not allowed, not the one for a short address.
    const RuleCase cases[] = {
        {"phone empty", ProfileRules::phone, u"  "_s, required},
        {"phone with hyphens after 00", ProfileRules::phone, u"00243-812-345-678"_s, std::nullopt},
        {"phone with spaces, points, brackets", ProfileRules::phone, u"+243 (81) 234.5678"_s, std::nullopt},
        {"phone starting +0", ProfileRules::phone, u"+0812345678"_s, notInternational},
        {"phone of 16 digits", ProfileRules::phone, u"+1234567890123456"_s, notInternational},
        {"phone of 15 digits", ProfileRules::phone, u"+123456789012345"_s, std::nullopt},
        {"phone of 6 digits", ProfileRules::phone, u"+243812"_s, notInternational},
        {"phone without +", ProfileRules::phone, u"0812345678"_s, notInternational},
        {"first name of one letter", ProfileRules::personName, u"A"_s, badName},
        {"name with a digit", ProfileRules::personName, u"Ana2"_s, badName},
        {"hyphenated first name", ProfileRules::personName, u"Jean-Pierre"_s, std::nullopt},
        {"surname with an apostrophe", ProfileRules::personName, u"N'Sele"_s, std::nullopt},
        {"surname with a typographic apostrophe", ProfileRules::personName, u"d’Almeida"_s, std::nullopt},
        {"accented and non-Latin letters", ProfileRules::personName, u"Ngọc Ёлка"_s, std::nullopt},
        {"runs of spaces are cleaned", ProfileRules::personName, u"  Marie   Claire "_s, std::nullopt},
        {"name ending in a point", ProfileRules::personName, u"Jr."_s, std::nullopt},
        {"two joiners in a row", ProfileRules::personName, u"Ana--Maria"_s, badName},
        {"name of blanks", ProfileRules::personName, u"   "_s, required},
        {"church of one character", church, u"É"_s, notAllowed},
        {"church with digits and signs", church, u"Église n°3 (Gombe) & Cie"_s, std::nullopt},
        {"church starting with a sign", church, u"-Église"_s, notAllowed},
        {"church of 151 characters", church, QString(151, u'a'), notAllowed},
        {"locality of 200 characters", locality, QString(200, u'a'), std::nullopt},
        {"address of five with a letter", ProfileRules::address, u"12 Av"_s, std::nullopt},
        {"address of five digits", ProfileRules::address, u"12345"_s, shortAddress},
        {"address of four letters", ProfileRules::address, u"Rue "_s, shortAddress},
        {"address with a dollar", ProfileRules::address, u"12 avenue $ Lemera"_s, notAllowed},
        {"address with a bracket", ProfileRules::address, u"12 avenue <b>"_s, notAllowed},
        {"address of 256 characters", ProfileRules::address, u"Rue "_s + QString(252, u'a'), notAllowed},
        {"address empty", ProfileRules::address, u""_s, required},
        {"e-mail", ProfileRules::email, u" ana@example.org "_s, std::nullopt},
        {"e-mail with a one-letter top domain", ProfileRules::email, u"ana@example.o"_s, badEmail},
        {"e-mail without @", ProfileRules::email, u"ana.example.org"_s, badEmail},
        {"e-mail of 254 characters", ProfileRules::email, longLocal + u"@example.org"_s, std::nullopt},
        {"e-mail of 255 characters", ProfileRules::email, longLocal + u"a@example.org"_s, badEmail},
        {"e-mail empty", ProfileRules::email, u""_s, required},
        {"password empty", ProfileRules::password, u""_s, required},
        {"password of seven", ProfileRules::password, u"abcdefg"_s, u"8 caractères au moins."_s},
        {"password of eight digits", ProfileRules::password, u"12345678"_s, u"Pas seulement des chiffres."_s},
        {"password of eight letters", ProfileRules::password, u"abcdefgh"_s, std::nullopt},
    };
    // Comparing the optionals checks both ways: a refusal where none is expected fails, and so
    // does an acceptance where a message is.
    for (const RuleCase& c : cases)
        EXPECT_EQ(c.rule(c.value), c.message) << c.what;
}

TEST(ProfileRules, lengthsCountUtf16UnitsOfTheCleanedText)
{
    // A letter outside the basic plane is two units: 40 of them are 80 units, 41 too many.
    const QString gothic = QString::fromUcs4(U"\U00010330");
    // The letter itself is accepted here, so the refusal of 41 below can only come from the
    // length, 82 units against 80.
    EXPECT_EQ(ProfileRules::personName(gothic.repeated(40)), std::nullopt);
    EXPECT_EQ(ProfileRules::personName(gothic.repeated(41)), badName);
    // Cleaning comes first: the blanks around do not count.
    EXPECT_EQ(ProfileRules::personName(u"   "_s + QString(80, u'a') + u"   "_s), std::nullopt);
}

TEST(ProfileRules, normalizedPhoneAndPasswordStrength)
{
    // A leading 00 becomes the plus sign and the hyphens go.
    EXPECT_EQ(ProfileRules::normalizePhone(u"00243-812-345-678"_s), u"+243812345678"_s);
    // A single leading zero is kept and no plus is added. Normalizing only cleans the text; it is
    // the phone rule that refuses a number without a plus.
    EXPECT_EQ(ProfileRules::normalizePhone(u"(0) 81.234 56"_s), u"08123456"_s);

    // In these rows length and variety add up. Eight characters give 1 and twelve give 2; three
    // classes add 1 and four add 2. So "abcDEF123xyz" is 2 + 1 = 3, and "aB1!" gets its 2 from
    // variety alone.
    const struct {
        QString password;
        int level;
    } levels[] = {
        {u""_s, 0},
        {u"abcdefg"_s, 0},         // seven letters: too short
        {u"abcdefgh"_s, 1},        // eight lower-case letters
        {u"abcdefghijkl"_s, 2},    // twelve, one class
        {u"abcDEF123xyz"_s, 3},    // twelve, three classes
        {u"abcDEF123xy!"_s, 4},    // twelve, all four classes
        {u"aB1!"_s, 2},            // all four classes, too short for length points
    };
    for (const auto& c : levels)
        EXPECT_EQ(ProfileRules::strength(c.password), c.level) << c.password.toStdString();
}

} // namespace
} // namespace sorel
