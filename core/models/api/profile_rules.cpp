/*
 * Validates form fields by returning an optional message, where no value means the text is
 * accepted. The field checks share one path: trim or collapse the text, answer with the
 * required-field message if nothing is left, then test lengths and a regular expression. Passwords
 * are the exception and are judged exactly as typed. The only state is constant messages and
 * expressions built on first use.
 */
#include "core/models/api/profile_rules.h"

#include "core/models/api/api_records.h"

#include <QRegularExpression>

#include <algorithm>

namespace sorel::ProfileRules {

namespace {

const QString requiredField = QStringLiteral("Ce champ est obligatoire.");
const QString charactersNotAllowed = QStringLiteral("Caractères non autorisés.");

// Names and places are matched with Unicode classes, so "Ngọc" and "Kinshasa–Gombe" are read as letters.
QRegularExpression unicode(const QString& pattern)
{
    // The option also widens \s and \d beyond ASCII, which the e-mail and password expressions
    // depend on.
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

} // namespace

QString clean(const QString& text)
{
    return text.simplified();
}

QString normalizePhone(const QString& text)
{
    // The sorel:: prefix selects the function of the outer namespace; without it this one would
    // call itself endlessly.
    return sorel::normalizePhone(text);
}

std::optional<QString> phone(const QString& text)
{
    if (text.trimmed().isEmpty())
        return requiredField;
    // ASCII digits only: the server keeps the number as typed digits.
    static const QRegularExpression international(QStringLiteral("^\\+[1-9][0-9]{6,14}$"));
    if (!international.match(normalizePhone(text)).hasMatch())
        return QStringLiteral("Numéro au format international, par exemple +243 812 345 678.");
    return std::nullopt;
}

std::optional<QString> email(const QString& text)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return requiredField;
    static const QRegularExpression shape = unicode(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]{2,}$"));
    if (value.size() > 254 || !shape.match(value).hasMatch())
        return QStringLiteral("Adresse e-mail invalide.");
    return std::nullopt;
}

std::optional<QString> personName(const QString& text)
{
    const QString value = clean(text);
    if (value.isEmpty())
        return requiredField;
    // Each separator must be followed by a letter, except one final point: "Jean-Paul K." matches,
    // "Jean--Paul" does not. Cleaning first keeps a double space from being refused.
    static const QRegularExpression shape = unicode(QStringLiteral("^\\p{L}+(?:[ '’.\\-]\\p{L}+)*\\.?$"));
    if (value.size() < 2 || value.size() > 80 || !shape.match(value).hasMatch())
        return QStringLiteral("Lettres, espaces, apostrophes et traits d'union seulement.");
    return std::nullopt;
}

std::optional<QString> placeName(const QString& text, int max)
{
    const QString value = clean(text);
    if (value.isEmpty())
        return requiredField;
    // Unlike in personName, digits, combining marks and runs of punctuation are accepted after the
    // first character.
    static const QRegularExpression shape =
        unicode(QStringLiteral("^[\\p{L}\\p{N}][\\p{L}\\p{N}\\p{M} '’.,\\-/()&°#]*$"));
    if (value.size() < 2 || value.size() > max || !shape.match(value).hasMatch())
        return charactersNotAllowed;
    return std::nullopt;
}

std::optional<QString> address(const QString& text)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return requiredField;
    // One letter anywhere is enough, so "12345" is refused although it has the five units.
    static const QRegularExpression letter = unicode(QStringLiteral("\\p{L}"));
    if (value.size() < 5 || !letter.match(value).hasMatch())
        return QStringLiteral("Adresse trop courte : rue, numéro, quartier, commune…");
    static const QRegularExpression forbidden(QStringLiteral("[<>{}\\[\\]\\\\`$]"));
    if (value.size() > 255 || forbidden.match(value).hasMatch())
        return charactersNotAllowed;
    return std::nullopt;
}

std::optional<QString> password(const QString& text)
{
    if (text.isEmpty())
        return requiredField;
    if (text.size() < 8)
        return QStringLiteral("8 caractères au moins.");
    // Digits of other scripts count too: "12345678" is refused, "1234567a" passes.
    static const QRegularExpression digitsOnly = unicode(QStringLiteral("^\\d+$"));
    if (digitsOnly.match(text).hasMatch())
        return QStringLiteral("Pas seulement des chiffres.");
    return std::nullopt;
}

int strength(const QString& text)
{
    if (text.isEmpty())
        return 0;
    bool lower = false, upper = false, digit = false, other = false;
    // Only ASCII letters and digits have their own kind; "é", a space or a symbol counts as other.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            lower = true;
        else if (u >= u'A' && u <= u'Z')
            upper = true;
        else if (u >= u'0' && u <= u'9')
            digit = true;
        else
            other = true;
    }
    const int classes = int(lower) + int(upper) + int(digit) + int(other);
    // Length and variety add up separately: "Abcdefg1!" has 9 units and four kinds, so 1 + 1 + 1 =
    // 3, while "abcdefgh" gets 1.
    int level = 0;
    if (text.size() >= 8)
        ++level;
    if (text.size() >= 12)
        ++level;
    if (classes >= 3)
        ++level;
    if (classes == 4)
        ++level;
    return std::clamp(level, 0, 4);
}

} // namespace sorel::ProfileRules
