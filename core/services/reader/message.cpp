#include "core/services/reader/message.h"

#include "core/models/markup/markup.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace sorel {

namespace {

constexpr std::array<std::pair<ParagraphStyle, const char16_t*>, 5> kStyleCodes = {{
    {ParagraphStyle::normal, u"normal"},
    {ParagraphStyle::heading, u"heading"},
    {ParagraphStyle::quote, u"quote"},
    {ParagraphStyle::note, u"note"},
    {ParagraphStyle::center, u"center"},
}};

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// An optional sign and decimal digits, nothing else.
std::optional<qint64> strictInteger(QStringView text)
{
    const QStringView digits = text.startsWith(u'-') || text.startsWith(u'+') ? text.mid(1) : text;
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isAsciiDigit))
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

ParagraphStyle paragraphStyleFromCode(const std::optional<QString>& code)
{
    if (code)
        for (const auto& [style, name] : kStyleCodes)
            if (*code == QStringView(name))
                return style;
    return ParagraphStyle::normal;
}

QString paragraphStyleCode(ParagraphStyle style)
{
    for (const auto& [entry, name] : kStyleCodes)
        if (entry == style)
            return QString::fromUtf16(name);
    return QStringLiteral("normal");
}

QString Location::label() const
{
    QStringList parts;
    for (const QString* part : {&venue, &city, &country})
        if (!part->isEmpty())
            parts << *part;
    return parts.join(QStringLiteral(", "));
}

int MessageSummary::year() const
{
    if (storedYear)
        return *storedYear;
    return yearFromDateCode(dateCode).value_or(0);
}

QString Sentence::plain() const
{
    return stripMarkup(text);
}

QString Paragraph::text() const
{
    QStringList texts;
    texts.reserve(sentences.size());
    for (const Sentence& sentence : sentences)
        texts << sentence.plain();
    return texts.join(u' ');
}

Message::Message(MessageSummary summary, QList<Paragraph> paragraphs)
    : summary_(std::move(summary))
    , paragraphs_(std::move(paragraphs))
{
    for (const Paragraph& paragraph : paragraphs_)
        sentences_.append(paragraph.sentences);
    index();
}

Message::Message(MessageSummary summary, const QList<Sentence>& sentences)
    : summary_(std::move(summary))
    , sentences_(sentences)
{
    for (const Sentence& sentence : sentences_) {
        if (paragraphs_.isEmpty() || paragraphs_.last().number != sentence.paragraph)
            paragraphs_.append(Paragraph{sentence.paragraph, {}, ParagraphStyle::normal});
        paragraphs_.last().sentences.append(sentence);
    }
    index();
}

void Message::index()
{
    for (qsizetype i = 0; i < sentences_.size(); ++i) {
        const Sentence& sentence = sentences_[i];
        if (!byId_.contains(sentence.id))
            byId_.insert(sentence.id, i);
        if (timeline_.isEmpty() || sentence.startMs >= timeline_.last().first)
            timeline_.append({sentence.startMs, i});
    }
}

const Sentence* Message::sentenceById(std::int64_t id) const
{
    const auto it = byId_.constFind(id);
    return it == byId_.cend() ? nullptr : &sentences_[*it];
}

const Paragraph* Message::paragraphByNumber(int number) const
{
    for (const Paragraph& paragraph : paragraphs_)
        if (paragraph.number == number)
            return &paragraph;
    return nullptr;
}

const Sentence* Message::sentenceAt(std::int64_t ms) const
{
    if (timeline_.isEmpty())
        return nullptr;
    const auto after = std::upper_bound(timeline_.cbegin(), timeline_.cend(), ms,
                                        [](std::int64_t position, const auto& start) { return position < start.first; });
    const auto at = after == timeline_.cbegin() ? after : after - 1;
    return &sentences_[at->second];
}

QString messageIdentifier(const QString& messageId)
{
    const qsizetype colon = messageId.indexOf(u':');
    return colon < 0 ? messageId : messageId.mid(colon + 1);
}

std::optional<int> yearFromDateCode(const QString& code)
{
    const auto digitsAt = [&code](qsizetype from, qsizetype count) {
        if (code.size() < from + count)
            return false;
        for (qsizetype i = from; i < from + count; ++i)
            if (!isAsciiDigit(code[i]))
                return false;
        return true;
    };
    if (digitsAt(0, 4) && !(code.size() > 4 && isAsciiDigit(code[4])))
        return code.left(4).toInt();
    if (digitsAt(0, 2) && code.size() > 2 && code[2] == u'-' && digitsAt(3, 4))
        return 1900 + code.left(2).toInt();
    return std::nullopt;
}

qint64 parseDuration(const std::optional<QString>& text)
{
    const QStringList parts = text.value_or(QString()).split(u':');
    if (parts.size() != 3)
        return 0;
    qint64 fields[3];
    for (int i = 0; i < 3; ++i) {
        const auto value = strictInteger(parts[i]);
        if (!value)
            return 0;
        fields[i] = *value;
    }
    return fields[0] * 3'600'000 + fields[1] * 60'000 + fields[2] * 1'000;
}

QString formatStoredDuration(qint64 ms)
{
    return twoDigits(ms / 3'600'000) + u':' + twoDigits((ms / 60'000) % 60) + u':' + twoDigits((ms / 1'000) % 60);
}

} // namespace sorel
