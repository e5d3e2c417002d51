/*
 * Replaces spaces and apostrophes for display, groups digits, and settles plural markers from
 * placeholder values. The functions share no state and work on copies or build a new text.
 * resolvePlurals looks up each placeholder and reads it with countOf, but copies the placeholder
 * through unchanged, so it has to run while the "{name}" parts are still in the text, before their
 * values are filled in.
 */
#include "core/models/french_typography.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

namespace sorel {

namespace {

bool isOpening(QChar c)
{
    return c == u'«' || c == u'"' || c == u'“' || c == u'‘' || c == u'(' || c == u'[' || c == u'\'' || c == u'’'
        || c == u'—' || c == u'–';
}

// Whether text[from, to) is one letter (with its combining marks) behind opening quotes or brackets.
bool isOneLetterWord(const QString& text, qsizetype from, qsizetype to)
{
    while (from < to && isOpening(text[from]))
        ++from;
    if (from >= to || !text[from].isLetter())
        return false;
    ++from;
    // A decomposed "à" is a letter followed by a combining mark and still counts as one letter.
    while (from < to && text[from].isMark())
        ++from;
    return from == to;
}

} // namespace

QString withFrenchPunctuation(QString text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u' ') {
            // Past the end, next is a null character that matches no punctuation, so a final space
            // can still be caught by the « test.
            const QChar next = i + 1 < n ? text[i + 1] : QChar();
            if (next == u';' || next == u'!' || next == u'?' || next == u'»')
                text[i] = kNarrowNoBreakSpace;
            else if (next == u':')
                text[i] = kNoBreakSpace;
            else if (i > 0 && text[i - 1] == u'«')
                text[i] = kNarrowNoBreakSpace;
        } else if (c == u'\'' && i > 0 && i + 1 < n && text[i - 1].isLetter() && text[i + 1].isLetter()) {
            text[i] = QChar(0x2019);
        }
    }
    return text;
}

QString joinOneLetterWords(QString text)
{
    qsizetype wordStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isSpace())
            continue;
        // In "il y a là" the spaces after "y" and "a" are both replaced. A space followed by
        // another space, or ending the text, is left alone.
        if (text[i] == u' ' && i + 1 < text.size() && !text[i + 1].isSpace() && isOneLetterWord(text, wordStart, i))
            text[i] = kNoBreakSpace;
        wordStart = i + 1;
    }
    return text;
}

QString groupThousands(qint64 value)
{
    // Negating as unsigned gives the right magnitude even for the smallest qint64, whose positive
    // counterpart does not fit the signed type.
    QString digits = QString::number(value < 0 ? -static_cast<quint64>(value) : static_cast<quint64>(value));
    if (digits.size() > 4)
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, kNarrowNoBreakSpace);
    return value < 0 ? u'-' + digits : digits;
}

std::optional<qint64> countOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Below 9e15 a double holds whole numbers exactly and the cast stays in range; 2.0 counts
        // as 2, while 2.5 is no count.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9e15)
            return static_cast<qint64>(d);
        return std::nullopt;
    }
    case QMetaType::QString: {
        // Fifteen digits always fit a qint64, so the conversion cannot overflow.
        static const QRegularExpression digits(QStringLiteral("^-?[0-9]{1,15}$"));
        const QString text = value.toString();
        if (digits.match(text).hasMatch())
            return text.toLongLong();
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QString resolvePlurals(const QString& text, const PluralArgs& args, const QString& language)
{
    const bool french = language == u"fr";
    if ((!french && language != u"en") || !text.contains(u'('))
        return text;
    // -1 is singular in French but plural in English.
    auto singular = [french](qint64 n) { return french ? (n == 0 || n == 1 || n == -1) : n == 1; };
    auto argument = [&args](QStringView name) -> std::optional<qint64> {
        for (const auto& [key, value] : args)
            if (key == name)
                return countOf(value);
        return std::nullopt;
    };

    QString out;
    out.reserve(text.size());
    std::optional<qint64> count;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'{') {
            const qsizetype close = text.indexOf(u'}', i + 1);
            if (close > i) {
                if (const auto n = argument(QStringView(text).mid(i + 1, close - i - 1)))
                    count = n;
                out += QStringView(text).mid(i, close - i + 1);
                // Jumping to the brace keeps parentheses inside a placeholder from being read as
                // markers.
                i = close;
                continue;
            }
        }
        const bool afterLetter = !out.isEmpty() && out.back().isLetter();
        if (c == u'(' && afterLetter && count) {
            const QStringView rest = QStringView(text).mid(i);
            if (rest.startsWith(u"(s)")) {
                if (!singular(*count))
                    out += u's';
                i += 2;
                continue;
            }
            // With a count of 2, "entry(ies)" loses its "y" and becomes "entries"; with 1 it stays
            // "entry".
            if (!french && out.back() == u'y' && rest.startsWith(u"(ies)")) {
                if (!singular(*count)) {
                    out.chop(1);
                    out += u"ies";
                }
                i += 4;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace sorel
