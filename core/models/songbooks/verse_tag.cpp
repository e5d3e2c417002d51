/*
 * Maps song block kinds to and from their stored, displayed and play-order forms through one
 * constant table. The outgoing functions index the table by the kind's numeric value, while the
 * incoming ones search its rows or check the code range. An unreadable stored tag falls back to
 * `verse`, whereas an unreadable play-order token gives none. SequenceItem pairs a kind with a
 * number and builds its texts from the same rows.
 */
#include "core/models/songbooks/verse_tag.h"

#include "core/json/json.h"

#include <QHashFunctions>

#include <array>
#include <cmath>

namespace sorel {

namespace {

struct VerseTagRow {
    VerseTag tag;
    const char* name;
    const char* alias;
    const char* headerWord;
    char letter;
    const char* label;
};

// The order is the numeric code of each kind.
constexpr std::array<VerseTagRow, verseTagCount> kVerseTags{{
    {VerseTag::verse, "verse", nullptr, "Strophe", 'V', "S"},
    {VerseTag::chorus, "chorus", "Chorus", "Refrain", 'C', "R"},
    {VerseTag::preChorus, "preChorus", "PreChorus", "Pré-refrain", 'P', "PR"},
    {VerseTag::bridge, "bridge", "Bridge", "Pont", 'B', "P"},
    {VerseTag::tag, "tag", "Tag", "Étiquette", 'T', "É"},
    {VerseTag::intro, "intro", "Intro", "Intro", 'N', "I"},
    {VerseTag::outro, "outro", "Outro", "Sortie", 'E', "O"},
    {VerseTag::slide, "slide", "Slide", "Diapositive", 'S', "D"},
    {VerseTag::instrumental, "instrumental", "Instrumental", "Instrumental", 'I', "In"},
    {VerseTag::other, "other", "Other", "Autre", 'O', "A"},
}};

const VerseTagRow& verseTagRow(VerseTag tag)
{
    // Valid only while the rows stand in the order of the enum: moving a row or a kind in one
    // place alone would return another kind's texts.
    return kVerseTags[static_cast<size_t>(tag)];
}

VerseTag verseTagFromNumber(double value)
{
    const double whole = std::trunc(value);
    // The negated test also catches NaN, for which both comparisons are false. 3.7 is cut to 3 and
    // gives `bridge`; 10 gives `verse`.
    if (!(whole >= 0 && whole < verseTagCount))
        return VerseTag::verse;
    return static_cast<VerseTag>(static_cast<int>(whole));
}

} // namespace

int verseTagCode(VerseTag tag)
{
    return static_cast<int>(tag);
}

std::optional<QString> verseTagAlias(VerseTag tag)
{
    const char* alias = verseTagRow(tag).alias;
    return alias ? std::optional<QString>(QString::fromUtf8(alias)) : std::nullopt;
}

QString verseTagHeaderWord(VerseTag tag)
{
    return QString::fromUtf8(verseTagRow(tag).headerWord);
}

QString verseTagLetter(VerseTag tag)
{
    return QString(QLatin1Char(verseTagRow(tag).letter));
}

QString verseTagLabel(VerseTag tag)
{
    return QString::fromUtf8(verseTagRow(tag).label);
}

QString verseTagText(VerseTag tag)
{
    return QStringLiteral("VerseTag.") + QLatin1String(verseTagRow(tag).name);
}

VerseTag verseTagFromCode(const Json& value)
{
    if (value.is_number())
        return verseTagFromNumber(value.get<double>());
    if (!value.is_string())
        return VerseTag::verse;
    const QString text = QString::fromStdString(value.get_ref<const std::string&>());
    bool isNumber = false;
    // Numeric text is tried before the aliases, so "3" gives `bridge`; "3.7" is no whole number,
    // matches no alias and ends as `verse`.
    const qlonglong number = text.toLongLong(&isNumber);
    if (isNumber)
        return number >= 0 && number < verseTagCount ? static_cast<VerseTag>(number) : VerseTag::verse;
    for (const VerseTagRow& row : kVerseTags)
        if (row.alias && text.compare(QLatin1String(row.alias), Qt::CaseInsensitive) == 0)
            return row.tag;
    return VerseTag::verse;
}

std::optional<VerseTag> verseTagFromLetter(const QString& letter)
{
    if (letter.size() != 1)
        return std::nullopt;
    for (const VerseTagRow& row : kVerseTags)
        if (letter.at(0) == QLatin1Char(row.letter))
            return row.tag;
    return std::nullopt;
}

QString SequenceItem::token() const
{
    return number >= 1 ? verseTagLetter(tag) + QString::number(number) : verseTagLetter(tag);
}

// Meant for display, not for parse: `bridge` 2 gives "P2", which parse takes for `preChorus` 2.
QString SequenceItem::label() const
{
    return number >= 1 ? verseTagLabel(tag) + QString::number(number) : verseTagLabel(tag);
}

std::optional<SequenceItem> SequenceItem::parse(const QString& token)
{
    if (token.isEmpty() || token.at(0) < QLatin1Char('A') || token.at(0) > QLatin1Char('Z'))
        return std::nullopt;
    for (qsizetype i = 1; i < token.size(); ++i)
        if (token.at(i) < QLatin1Char('0') || token.at(i) > QLatin1Char('9'))
            return std::nullopt;
    const std::optional<VerseTag> tag = verseTagFromLetter(token.left(1));
    if (!tag)
        return std::nullopt;
    // An empty or oversized number makes toInt fail, and 0 then stands for no number: "C" and
    // "C99999999999" both give `chorus` without one, "V007" gives `verse` 7.
    bool fits = false;
    const int number = token.mid(1).toInt(&fits);
    return SequenceItem{*tag, fits ? number : 0};
}

size_t qHash(const SequenceItem& item, size_t seed)
{
    // Hashes the same two fields that equality compares, so equal items get equal hashes.
    return qHashMulti(seed, static_cast<int>(item.tag), item.number);
}

} // namespace sorel
