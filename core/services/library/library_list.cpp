/*
 * Works out what the library page lists and how it words it, from message summaries and the
 * category tree, without keeping any state. `filterValue` gives a message's value for one filter;
 * `filterValues` builds the choices to offer and `passes` tests a message against the chosen ones,
 * so a choice and its test agree because both use the same labels. Search works the same way: the
 * typed words and the message's text go through the same folding before they are compared. The
 * remaining functions pick tabs and categories, order messages and speakers, and write dates and
 * lengths for display.
 */
#include "core/services/library/library_list.h"

#include "core/app/translations.h"
#include "core/models/songbooks/normalize_for_search.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <map>

namespace sorel {

namespace {

// Looked up lower-cased, accents kept: "états-unis" and "etats-unis" are two rows.
const QHash<QString, QString>& countryCodes()
{
    static const QHash<QString, QString> codes = {
        {QStringLiteral("allemagne"), QStringLiteral("DE")},     {QStringLiteral("suisse"), QStringLiteral("CH")},
        {QStringLiteral("france"), QStringLiteral("FR")},        {QStringLiteral("belgique"), QStringLiteral("BE")},
        {QStringLiteral("usa"), QStringLiteral("US")},           {QStringLiteral("états-unis"), QStringLiteral("US")},
        {QStringLiteral("etats-unis"), QStringLiteral("US")},    {QStringLiteral("canada"), QStringLiteral("CA")},
        {QStringLiteral("rd congo"), QStringLiteral("CD")},      {QStringLiteral("rdc"), QStringLiteral("CD")},
        {QStringLiteral("congo"), QStringLiteral("CG")},         {QStringLiteral("cameroun"), QStringLiteral("CM")},
        {QStringLiteral("côte d'ivoire"), QStringLiteral("CI")}, {QStringLiteral("bénin"), QStringLiteral("BJ")},
        {QStringLiteral("ghana"), QStringLiteral("GH")},         {QStringLiteral("togo"), QStringLiteral("TG")},
        {QStringLiteral("burundi"), QStringLiteral("BI")},       {QStringLiteral("rwanda"), QStringLiteral("RW")},
        {QStringLiteral("angola"), QStringLiteral("AO")},        {QStringLiteral("gabon"), QStringLiteral("GA")},
        {QStringLiteral("sénégal"), QStringLiteral("SN")},       {QStringLiteral("italie"), QStringLiteral("IT")},
        {QStringLiteral("espagne"), QStringLiteral("ES")},       {QStringLiteral("pays-bas"), QStringLiteral("NL")},
        {QStringLiteral("autriche"), QStringLiteral("AT")},      {QStringLiteral("royaume-uni"), QStringLiteral("GB")},
        {QStringLiteral("afrique du sud"), QStringLiteral("ZA")}, {QStringLiteral("kenya"), QStringLiteral("KE")},
        {QStringLiteral("nigeria"), QStringLiteral("NG")},
    };
    return codes;
}

QString sortKey(const MessageSummary& message, LibrarySort sort)
{
    switch (sort) {
    case LibrarySort::date:
        // The date is compared as text, with `dateCode` standing in when there is no first date.
        return message.firstDate ? *message.firstDate : message.dateCode;
    case LibrarySort::place:
        // The title after the city orders the messages of one city. Without a city the key begins
        // with the space, which sorts before letters, so those messages come first.
        return (message.location.city + u' ' + message.title).toLower();
    case LibrarySort::title:
        break;
    }
    return message.title.toLower();
}

// The distinct values, ordered by their folded forms (then by the values themselves, so the order is one).
QStringList byFoldedText(QSet<QString> values)
{
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(std::size_t(values.size()));
    for (const QString& value : values)
        keyed.emplace_back(normalizeForSearch(value), value);
    // A set has no order of its own to rely on. Pairs compare the folded form first and the value
    // second, so two values that fold alike still have a fixed order.
    std::sort(keyed.begin(), keyed.end());
    QStringList out;
    for (auto& [folded, value] : keyed)
        out << value;
    return out;
}

} // namespace

QString placeLabel(const Location& location)
{
    const QString country = location.country.trimmed();
    // A country missing from the table is shown as it was written. "Zurich" with "Suisse" gives
    // "Zurich - CH"; without a city only "CH" is left.
    const QString code = countryCodes().value(country.toLower(), country);
    QStringList parts;
    if (!location.city.isEmpty())
        parts << location.city;
    if (!code.isEmpty())
        parts << code;
    return parts.join(QStringLiteral(" - "));
}

QString durationLabel(qint64 ms)
{
    // Rounds to the nearest minute, halves away from zero: 90000 ms gives 120000 / 60000 = 2, and
    // -90000 ms gives -2. Integer division cuts towards zero, hence the separate branch for
    // negative lengths.
    const qint64 minutes = ms >= 0 ? (ms + 30000) / 60000 : -((-ms + 30000) / 60000);
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    // The minutes are padded to two digits: 65 minutes read "1 h 05". The hour is taken from the
    // rounded minutes, so 3570000 ms becomes 60 minutes and reads "1 h 00".
    return QStringLiteral("%1 h %2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

std::optional<QString> titleInitial(const QString& title)
{
    const QString folded = normalizeForSearch(title.trimmed());
    if (folded.isEmpty())
        return std::nullopt;
    const char16_t first = folded.front().unicode();
    // Only a letter from a to z after folding counts; a title that begins with a digit or a
    // quotation mark that folding keeps has no initial and matches no letter.
    if (first < u'a' || first > u'z')
        return std::nullopt;
    return QString(QChar(char16_t(first - u'a' + u'A')));
}

std::optional<QString> filterValue(const MessageSummary& message, LibraryFilter filter)
{
    // None means that the message has nothing to offer for this filter: it adds no choice in
    // `filterValues` and fails `passes` as soon as the filter is set.
    switch (filter) {
    case LibraryFilter::year:
        if (const int year = message.year(); year > 0)
            return QString::number(year);
        return std::nullopt;
    case LibraryFilter::title:
        return titleInitial(message.title);
    case LibraryFilter::duration:
        if (message.durationMs > 0)
            return durationLabel(message.durationMs);
        return std::nullopt;
    case LibraryFilter::series:
        if (message.seriesName && !message.seriesName->trimmed().isEmpty())
            return message.seriesName->trimmed();
        return std::nullopt;
    case LibraryFilter::place:
        if (QString label = placeLabel(message.location); !label.isEmpty())
            return label;
        return std::nullopt;
    }
    return std::nullopt;
}

QStringList filterValues(const QList<MessageSummary>& messages, LibraryFilter filter)
{
    QStringList out;
    switch (filter) {
    case LibraryFilter::title:
        // The whole alphabet is offered whatever the messages are, unlike the other filters, whose
        // choices come from the messages.
        for (char16_t letter = u'A'; letter <= u'Z'; ++letter)
            out << QString(QChar(letter));
        return out;
    case LibraryFilter::duration: {
        // A label's length is that of the first message that gave it.
        std::vector<std::pair<qint64, QString>> labels;
        QSet<QString> seen;
        for (const MessageSummary& message : messages) {
            if (message.durationMs <= 0)
                continue;
            QString label = durationLabel(message.durationMs);
            if (!seen.contains(label)) {
                seen.insert(label);
                labels.emplace_back(message.durationMs, std::move(label));
            }
        }
        // Sorted by length and not by label, since as text "10 min" would come before "2 min". Any
        // message with a given label can stand for it, because different labels cover separate
        // ranges of lengths.
        std::stable_sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [ms, label] : labels)
            out << label;
        return out;
    }
    case LibraryFilter::year: {
        QSet<QString> years;
        for (const MessageSummary& message : messages)
            if (auto year = filterValue(message, filter))
                years.insert(*year);
        out = QStringList(years.begin(), years.end());
        // Latest year first. The years are compared as text, which agrees with their numeric order
        // as long as they have the same number of digits.
        std::sort(out.begin(), out.end(), std::greater<>());
        return out;
    }
    case LibraryFilter::series:
    case LibraryFilter::place: {
        QSet<QString> values;
        for (const MessageSummary& message : messages)
            if (auto value = filterValue(message, filter))
                values.insert(*value);
        return byFoldedText(std::move(values));
    }
    }
    return out;
}

QList<MessageSummary> sortMessages(const QList<MessageSummary>& messages, LibrarySort sort)
{
    // Each key is made once, not at every comparison, and is sorted beside the message's index so
    // that the summaries themselves are not moved. Messages with equal keys keep the order they
    // came in.
    std::vector<std::pair<QString, qsizetype>> keyed;
    keyed.reserve(std::size_t(messages.size()));
    for (qsizetype i = 0; i < messages.size(); ++i)
        keyed.emplace_back(sortKey(messages[i], sort), i);
    // QString's operator< compares UTF-16 code units.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<MessageSummary> out;
    out.reserve(messages.size());
    for (const auto& [key, index] : keyed)
        out << messages[index];
    return out;
}

QList<Speaker> orderedSpeakers(QList<Speaker> speakers)
{
    // Puts the speaker named `Speaker::others()` last; the rest keep their order.
    std::stable_partition(speakers.begin(), speakers.end(),
                          [](const Speaker& speaker) { return speaker.name != Speaker::others(); });
    return speakers;
}

std::vector<ContentCategory> speakerTabs(const CategoryTree& tree, const Speaker* speaker)
{
    std::vector<ContentCategory> collected;
    QSet<QString> visited; // parent links that loop in broken data end here
    // Walks the tree depth first, so a category comes before those below it. Children are visited
    // even when their parent is of a kind that gets no tab, so a sermon category beneath it is
    // still found.
    std::function<void(const ContentCategory&)> visit = [&](const ContentCategory& category) {
        if (visited.contains(category.code))
            return;
        visited.insert(category.code);
        if (category.kind == CategoryKind::sermons || category.kind == CategoryKind::ouvrages)
            collected.push_back(category);
        for (const ContentCategory& child : tree.childrenOf(category.code))
            visit(child);
    };
    for (const ContentCategory& root : tree.roots())
        visit(root);
    if (!speaker)
        return collected;
    std::vector<ContentCategory> kept;
    for (const ContentCategory& category : collected)
        if (speaker->categories.contains(category.code))
            kept.push_back(category);
    // A speaker whose categories match none of the tabs gets all of them rather than an empty row.
    return kept.empty() ? collected : kept;
}

QStringList listedCategoryCodes(const CategoryTree& tree, const QString& chosen,
                                const std::vector<ContentCategory>& tabs)
{
    QSet<QString> tabCodes;
    for (const ContentCategory& tab : tabs)
        tabCodes.insert(tab.code);
    QStringList codes;
    // Drops the categories that have a tab of their own, as their messages are listed there. If A
    // is chosen and has B, a tab, and C, which is none, below it, the result is A and C. The
    // chosen code stays although it is usually a tab itself.
    for (const QString& code : tree.subtree(chosen))
        if (code == chosen || !tabCodes.contains(code))
            codes << code;
    return codes;
}

QList<LibraryFilter> offeredFilters(const ContentCategory* category)
{
    QList<LibraryFilter> offered;
    // Without a category every filter is offered. The order is that of `allLibraryFilters`, not
    // that of the category's own list.
    for (const LibraryFilter filter : allLibraryFilters)
        if (!category || category->filters.contains(libraryFilterName(filter)))
            offered << filter;
    return offered;
}

QStringList searchWords(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Blank text gives no words, and `passes` then lets every message through as far as the search
    // goes.
    return normalizeForSearch(text.trimmed()).split(blanks, Qt::SkipEmptyParts);
}

QString messageSearchText(const MessageSummary& message)
{
    // The spaces keep the parts apart: a search word holds no blank, so it cannot match across the
    // end of the title and the start of the series.
    return normalizeForSearch(message.title + u' ' + message.seriesName.value_or(QString()) + u' '
                              + placeLabel(message.location));
}

bool passes(const MessageSummary& message, const QString& searchText, const std::map<LibraryFilter, QString>& filters,
            const QStringList& words)
{
    for (const auto& [filter, value] : filters)
        if (filterValue(message, filter) != value)
            return false;
    for (const QString& word : words)
        if (!searchText.contains(word))
            return false;
    return true;
}

bool isInLanguage(const QString& messageId, const QString& code)
{
    const qsizetype colon = messageId.indexOf(u':');
    // Without a colon, or with nothing before it, the id names no language and is accepted for all
    // of them. "fr:12" is compared by its "fr".
    if (colon < 1)
        return true;
    return AppLanguages::matches(messageId.left(colon), code);
}

std::optional<QString> lastReadIn(const QStringList& history, const QHash<QString, MessageSummary>& summaries,
                                  const std::optional<QSet<QString>>& categories, const QString& language)
{
    // The first id that qualifies is returned, so the order of `history` decides. Ids without a
    // summary are passed over.
    for (const QString& id : history) {
        const auto summary = summaries.constFind(id);
        if (summary == summaries.cend())
            continue;
        const QString code = AppLanguages::codeOf(summary->language);
        // A summary whose language gives no code is accepted in any language.
        if (!code.isEmpty() && code != language)
            continue;
        // No set means no restriction, whereas an empty set refuses every message.
        if (categories && !categories->contains(summary->category))
            continue;
        return id;
    }
    return std::nullopt;
}

std::optional<QString> shortDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QDate date;
    // A plain date such as 1965-12-04 has exactly 10 characters; anything longer must be a date
    // with a time.
    if (trimmed.size() > 10) {
        QDateTime moment = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
        if (!moment.isValid())
            moment = QDateTime::fromString(trimmed, Qt::ISODate);
        if (!moment.isValid())
            return std::nullopt;
        // The day shown is the local one: 2024-03-01T23:30:00Z reads 02.03.24 where the clock is
        // one hour ahead of UTC.
        date = moment.toLocalTime().date();
    } else {
        date = QDate::fromString(trimmed, Qt::ISODate);
    }
    if (!date.isValid())
        return std::nullopt;
    return date.toString(QStringLiteral("dd.MM.yy"));
}

QString dateLabel(const MessageSummary& message)
{
    const QString category = message.category.toLower();
    // The category is tested before the kind, so a book in a category with "lettre" in its name is
    // labelled as a letter.
    if (category.contains(u"lettre"))
        return tr(QStringLiteral("Datée du"));
    if (category.contains(u"emission") || category.contains(u"émission"))
        return tr(QStringLiteral("Diffusée le"));
    return message.kind == MessageKind::book ? tr(QStringLiteral("Édité le")) : tr(QStringLiteral("Prêché le"));
}

QString messageDetails(const MessageSummary& message)
{
    std::optional<QString> date = message.firstDate ? shortDate(*message.firstDate) : std::nullopt;
    // Three steps: a readable first date, else a readable `dateCode`, else `dateCode` just as it
    // stands. With "1965-12-04" and 5400000 ms, a message that is no book and has no special
    // category reads "Prêché le 04.12.65, 1 h 30" in French.
    if (!date)
        date = shortDate(message.dateCode);
    if (!date && !message.dateCode.isEmpty())
        date = message.dateCode;
    QStringList parts;
    if (date)
        parts << dateLabel(message) + u' ' + *date;
    if (message.durationMs > 0)
        parts << durationLabel(message.durationMs);
    return parts.join(QStringLiteral(", "));
}

LibraryListCase libraryListCase(bool hasCategory, bool installed, bool anyMessage, bool anyShown)
{
    // The order of the tests matters: each answer assumes that the earlier conditions hold, so a
    // package that is not installed is reported as such and not as an empty category.
    if (!hasCategory)
        return LibraryListCase::noCategory;
    if (!installed)
        return LibraryListCase::notInstalled;
    if (!anyMessage)
        return LibraryListCase::nothingHere;
    if (!anyShown)
        return LibraryListCase::noResult;
    return LibraryListCase::rows;
}

} // namespace sorel
