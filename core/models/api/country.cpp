#include "core/models/api/country.h"

#include <QRegularExpression>

#include <array>

namespace sorel {

namespace {

QString countryFoldChar(QChar c)
{
    switch (c.unicode()) {
    case u'à': case u'á': case u'â': case u'ã': case u'ä': case u'å': return QStringLiteral("a");
    case u'æ': return QStringLiteral("ae");
    case u'ç': return QStringLiteral("c");
    case u'è': case u'é': case u'ê': case u'ë': return QStringLiteral("e");
    case u'ì': case u'í': case u'î': case u'ï': return QStringLiteral("i");
    case u'ñ': return QStringLiteral("n");
    case u'ò': case u'ó': case u'ô': case u'õ': case u'ö': case u'ø': return QStringLiteral("o");
    case u'œ': return QStringLiteral("oe");
    case u'ù': case u'ú': case u'û': case u'ü': return QStringLiteral("u");
    case u'ý': case u'ÿ': return QStringLiteral("y");
    case u'ß': return QStringLiteral("ss");
    case u'\u2019': return QStringLiteral("'");
    default: return QString(c);
    }
}

} // namespace

QString foldText(const QString& text)
{
    QString folded;
    for (const QChar c : text.trimmed().toLower())
        folded += countryFoldChar(c);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return folded.replace(blanks, QStringLiteral(" "));
}

QString Country::name(const QString& languageCode) const
{
    return languageCode == u"fr" ? frenchName : englishName;
}

QString Country::flag() const
{
    QString symbols;
    for (const QChar letter : code.toUpper())
        symbols += QString::fromUcs4(std::array<char32_t, 1>{char32_t(letter.unicode()) + 127'397}.data(), 1);
    return symbols;
}

bool Country::matches(const QString& query) const
{
    const QString folded = foldText(query);
    if (folded.isEmpty())
        return true;
    if (foldText(frenchName).contains(folded) || foldText(englishName).contains(folded))
        return true;
    if (code.toLower() == folded)
        return true;
    return !dialCode.isEmpty() && dialCode == QString(folded).remove(u'+');
}

} // namespace sorel
