/*
 * Pure functions turn stored message data into what the reader shows, and a saved place into JSON
 * and back. Dates pass through one tolerant parser before the header and recall lines are
 * assembled. Paragraphs are flattened once, in the text map's constructor, into row strings with
 * contiguous sentence spans; later lookups only read those rows and two hashes. Sentence looks,
 * scroll targets and the top paragraph are computed from their arguments alone, so the caller must
 * pass fresh marks and geometry each time.
 */
#include "core/controllers/reader/reader_page.h"

#include "core/json/json.h"
#include "core/models/markup/markup.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace sorel {

namespace {

// Tries the stored form with milliseconds, then without, then as a bare date taken at midnight.
// Text that fits none of them gives no value rather than an error, which lets callers fall back to
// another date.
std::optional<QDateTime> parsedDateTime(const QString& text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // "1961-03-12 19:30:00" as stored, or ISO 8601 with "T" and an optional zone.
    if (trimmed.size() > 10 && trimmed.at(10) == u' ')
        trimmed[10] = u'T';
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!parsed.isValid()) {
        const QDate date = QDate::fromString(trimmed, Qt::ISODate);
        if (!date.isValid())
            return std::nullopt;
        parsed = QDateTime(date, QTime(0, 0));
    }
    // The calendar day can change here: "1961-03-12T23:30:00Z" becomes 13 March, 00:30, in a zone
    // one hour ahead of UTC.
    if (parsed.timeSpec() != Qt::LocalTime)
        parsed = parsed.toLocalTime();
    return parsed;
}

QString joinedNonEmpty(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty())
            kept << part;
    return kept.join(QStringLiteral(", "));
}

} // namespace

// Formats with a fixed French locale, so the month names do not follow the system language. With
// `withTime`, "1961-03-12 19:30:00" gives "12 mars 1961 à 19:30".
QString readerLongDate(const std::optional<QString>& text, bool withTime)
{
    if (!text)
        return {};
    const std::optional<QDateTime> when = parsedDateTime(*text);
    if (!when)
        return {};
    const QLocale french(QLocale::French, QLocale::France);
    QString out = french.toString(when->date(), QStringLiteral("d MMMM yyyy"));
    const QTime time = when->time();
    // The length test uses the original text, since a bare date also parses to a time. Midnight
    // counts as no time known, so "1961-03-12 00:00:00" shows the day alone.
    if (withTime && text->trimmed().size() >= 11 && (time.hour() != 0 || time.minute() != 0))
        out += QStringLiteral(" à ") + time.toString(QStringLiteral("HH:mm"));
    return out;
}

ReaderHeader readerHeader(const MessageSummary& summary)
{
    const bool sermon = summary.kind == MessageKind::sermon;
    ReaderHeader header;
    header.title = summary.title.toUpper();
    header.originalTitle = summary.originalTitle;
    header.person = summary.person;
    // Three steps down: the first date, the date code read as a date, then the date code as it is
    // stored, so a code that does not parse is still shown.
    QString date = readerLongDate(summary.firstDate, sermon);
    if (date.isEmpty())
        date = readerLongDate(summary.dateCode);
    if (date.isEmpty())
        date = summary.dateCode;
    QString when;
    if (sermon) {
        if (!date.isEmpty())
            when = QStringLiteral("Le ") + date;
    } else if (!summary.edition.trimmed().isEmpty()) {
        // For anything but a sermon the edition takes the place of the date, which is then left
        // out of the line.
        when = summary.edition.trimmed();
    } else if (!date.isEmpty()) {
        when = QStringLiteral("Édité le ") + date;
    }
    // The inner join builds the place first; as empty parts are dropped at both levels, a missing
    // city, country or date leaves no stray comma.
    header.details = joinedNonEmpty({when, joinedNonEmpty({summary.location.city, summary.location.country})});
    const QString second = readerLongDate(summary.secondDate, sermon);
    if (!second.isEmpty())
        header.secondDate = (sermon ? QStringLiteral("(Diffusé le ") : QStringLiteral("(Imprimé le ")) + second + u')';
    return header;
}

QString readerRecallDetails(const MessageSummary& summary)
{
    // The choice rests on whether a first date exists, not on whether it parses: one that does not
    // parse leaves the person alone, without trying the date code.
    const QString date = summary.firstDate ? readerLongDate(summary.firstDate) : readerLongDate(summary.dateCode);
    return joinedNonEmpty({summary.person, date});
}

// Sentences of 9 and 19 plain characters weigh 10 and 20, so the second starts at 10 / 30, a third
// of the way down. For an id that is absent `before` grows along with `total`, which gives 1.
double sentenceFraction(const Paragraph& paragraph, std::int64_t sentenceId)
{
    qsizetype total = 0;
    qsizetype before = 0;
    bool found = false;
    for (const Sentence& sentence : paragraph.sentences) {
        const qsizetype weight = stripMarkup(sentence.text).size() + 1;
        if (sentence.id == sentenceId)
            found = true;
        if (!found)
            before += weight;
        total += weight;
    }
    return total == 0 ? 0.0 : double(before) / double(total);
}

std::optional<double> followSentenceTarget(double rowTop, double rowHeight, double fraction, double viewportHeight,
                                           double offset, double minExtent, double maxExtent, bool userScrolling)
{
    if (userScrolling)
        return std::nullopt;
    // A row at 1000, 200 high, with fraction 0.5 in a viewport of 600 gives 1000 + 100 − 180 =
    // 920. The inner max keeps the bounds in order, which std::clamp requires, when the maximum
    // extent is below the minimum.
    const double target =
        std::clamp(rowTop + fraction * rowHeight - 0.3 * viewportHeight, minExtent, std::max(minExtent, maxExtent));
    // Compared after clamping, so a list already at its end is not asked to move again for a
    // sentence it cannot bring higher.
    if (std::abs(target - offset) < 12.0)
        return std::nullopt;
    return target;
}

// Builds text and offsets together, so each offset is the length of the row text at that moment.
// Paragraph 3 holding "Bonjour." becomes "3  Bonjour. " with prefix 3 and the span [3, 12).
ReaderTextMap::ReaderTextMap(const Message& message, bool paragraphNumbers)
{
    for (const Paragraph& paragraph : message.paragraphs()) {
        ReaderRowText row;
        row.number = paragraph.number;
        row.style = paragraph.style;
        if (paragraphNumbers && paragraph.style != ParagraphStyle::heading)
            row.text = QString::number(paragraph.number) + QStringLiteral("  ");
        row.prefix = int(row.text.size());
        for (const Sentence& sentence : paragraph.sentences) {
            const int start = int(row.text.size());
            for (const MarkupRun& run : parseMarkup(sentence.text)) {
                const int from = int(row.text.size());
                row.text += run.text;
                const bool styled = run.bold || run.italic || run.underline || run.strike || run.color ||
                                    run.size != 1.0 || run.superscript || run.subscript;
                // Plain runs and runs without text get no span; their text, if any, is already in
                // the row.
                if (styled && row.text.size() > from)
                    row.markup.append({from, int(row.text.size()), run});
            }
            // The blank is added before the span is closed, so spans touch and no offset falls
            // between two sentences.
            row.text += u' ';
            row.sentences.append({sentence.id, start, int(row.text.size())});
            rowBySentence_.insert(sentence.id, int(rows_.size()));
        }
        // The first row wins when a paragraph number occurs twice, whereas a repeated sentence id
        // points to its last row. Both store the index the row will have once appended below.
        if (!rowByNumber_.contains(paragraph.number))
            rowByNumber_.insert(paragraph.number, int(rows_.size()));
        rows_.append(row);
    }
}

std::optional<std::int64_t> ReaderTextMap::sentenceAt(int row, int offset) const
{
    if (row < 0 || row >= rows_.size())
        return std::nullopt;
    for (const ReaderSentenceSpan& span : rows_[row].sentences)
        if (offset >= span.start && offset < span.end)
            return span.id;
    // The very end of the row is its last sentence's.
    const auto& sentences = rows_[row].sentences;
    // An offset at or past the end of the text still finds a sentence; one inside the number
    // matches no span and gives none.
    if (!sentences.isEmpty() && offset >= sentences.last().end)
        return sentences.last().id;
    return std::nullopt;
}

int ReaderTextMap::rowOfSentence(std::int64_t id) const { return rowBySentence_.value(id, -1); }

int ReaderTextMap::rowOfParagraph(int number) const { return rowByNumber_.value(number, -1); }

// The background rules run from weakest to strongest, each overwriting the one before, so their
// order matters. `highlight` keeps its colour even when a later rule replaces the background.
SentenceLook sentenceLook(std::int64_t id, const ReaderMarks& marks)
{
    SentenceLook look;
    if (const auto colour = marks.colors.constFind(id); colour != marks.colors.constEnd()) {
        look.background = SentenceLook::Background::highlight;
        look.highlight = *colour;
    }
    if (marks.projected.contains(id))
        look.background = SentenceLook::Background::projected;
    const bool current = marks.current == id;
    if (current && !marks.following)
        look.background = SentenceLook::Background::current;
    // While following, the current sentence stands out by not being dimmed instead of by a
    // background. With no current sentence, all of them are dimmed.
    look.dimmed = marks.following && !current;
    const auto in = [id](const std::vector<std::int64_t>& ids) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    if (in(marks.selection))
        look.underline = SentenceLook::Underline::selected;
    else if (in(marks.noted))
        look.underline = SentenceLook::Underline::note;
    return look;
}

Json ReaderPosition::toJson() const
{
    Json object = Json::object();
    object["offset"] = offset;
    if (top) {
        object["top"] = *top;
        object["topDelta"] = topDelta;
    }
    if (paragraph)
        object["paragraph"] = *paragraph;
    // A chunk is written only beside its paragraph, as `topDelta` is only beside `top`.
    if (paragraph && chunk)
        object["chunk"] = *chunk;
    Json ids = Json::array();
    // Sorted in a copy, so the same selection clicked in another order is saved identically and
    // the position itself stays unchanged.
    std::vector<std::int64_t> sorted = selection;
    std::sort(sorted.begin(), sorted.end());
    for (const std::int64_t id : sorted)
        ids.push_back(id);
    object["selection"] = ids;
    return object;
}

ReaderPosition ReaderPosition::fromJson(const Json& object)
{
    ReaderPosition position;
    if (!object.is_object())
        throw JsonReadError(QStringLiteral("L'état de lecture n'est pas un objet"));
    // A missing key and a null both read as no value; only a value of another type throws.
    const auto number = [&](const char* key) -> std::optional<double> {
        const auto found = object.find(key);
        if (found == object.end() || found->is_null())
            return std::nullopt;
        if (!found->is_number())
            throw JsonReadError(QStringLiteral("« %1 » n'est pas un nombre").arg(QLatin1String(key)));
        return found->get<double>();
    };
    if (const auto found = object.find("selection"); found != object.end()) {
        if (!found->is_array())
            throw JsonReadError(QStringLiteral("« selection » n'est pas une liste"));
        for (const Json& entry : *found) {
            if (!entry.is_number())
                throw JsonReadError(QStringLiteral("« selection » contient une valeur qui n'est pas un nombre"));
            // Read through double, so an id written as 12.0 is accepted as 12.
            position.selection.push_back(std::int64_t(entry.get<double>()));
        }
    }
    // `topDelta` is looked at only when `top` is there; without it, even a wrong type goes
    // unnoticed.
    if (const auto top = number("top")) {
        position.top = int(*top);
        position.topDelta = number("topDelta").value_or(0);
    }
    position.offset = number("offset").value_or(0);
    if (const auto paragraph = number("paragraph"))
        position.paragraph = int(*paragraph);
    if (const auto chunk = number("chunk"))
        position.chunk = int(*chunk);
    return position;
}

QString readerStateKey(const QString& messageId) { return QStringLiteral("lecture:") + messageId; }

std::optional<std::pair<int, double>> readerTopParagraph(const QList<ReaderRowBox>& rows, double offset)
{
    std::optional<std::pair<int, double>> best;
    for (const ReaderRowBox& row : rows) {
        // The pixel of tolerance lets a row just below the edge win: at offset 99.5, rows [0, 100)
        // and [100, 150) reach 99.5 and −0.5 above it, so the second is chosen. The returned
        // distance can thus be as low as −1.
        if (row.top > offset + 1 || row.top + row.height <= offset)
            continue;
        const double above = offset - row.top;
        if (!best || above < best->second)
            best = std::pair{row.paragraph, above};
    }
    return best;
}

} // namespace sorel
