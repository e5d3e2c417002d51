/*
 * Derives labels, keys, template field names and card ranges from agendas, makes modified copies
 * of them, and converts them to JSON and back. A change copies the record and replaces one member;
 * the original stays as it was. Writing goes down from the agenda to its items, their histories
 * and their origins. Reading takes the same path, and a JsonReadError thrown at any depth ends the
 * reading of the whole agenda. The writers leave out several members when they are empty or at
 * their default, and the readers fill the gap with that same value.
 */
#include "core/models/agendas/agenda.h"

#include "core/json/json.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorel {

AgendaKind parseAgendaKind(const QString& name)
{
    return json::enumFromName<AgendaKind>(name.toStdString()).value_or(AgendaKind::autre);
}

QString agendaKindName(AgendaKind kind)
{
    return QString::fromUtf8(json::nameOf(kind));
}

QString agendaKindLabel(AgendaKind kind)
{
    switch (kind) {
    case AgendaKind::versets:
        return QStringLiteral("Versets bibliques");
    case AgendaKind::citations:
        return QStringLiteral("Citations");
    case AgendaKind::chorale:
        return QStringLiteral("Chorale");
    case AgendaKind::ensemble:
        return QStringLiteral("Chant d'ensemble");
    // Leaves the switch for the last return, which also covers a value outside the enumeration.
    case AgendaKind::autre:
        break;
    }
    return QStringLiteral("Autre");
}

// withKind, withDefault and agendaFromJson all use this test to keep the default flag off the
// other kinds.
bool isCardKind(AgendaKind kind)
{
    return kind == AgendaKind::versets || kind == AgendaKind::citations;
}

QStringList agendaColumnTitles(AgendaKind kind)
{
    if (kind == AgendaKind::ensemble)
        return {QStringLiteral("N°"), QStringLiteral("Cantique"), QStringLiteral("Recueil"), QStringLiteral("Projeté")};
    if (kind == AgendaKind::autre)
        return {QStringLiteral("N°"), QStringLiteral("Élément"), QStringLiteral("Recueil"), QStringLiteral("Projeté")};
    return {};
}

VerseOrigin VerseOrigin::withVerses(QList<int> numbers) const
{
    VerseOrigin copy = *this;
    copy.verses = std::move(numbers);
    return copy;
}

CitationOrigin withParagraphs(const CitationOrigin& origin, QList<int> numbers)
{
    CitationOrigin copy = origin;
    copy.paragraphs = std::move(numbers);
    return copy;
}

// Every alternative of the variant must have a `details` member for the visitor to compile. The
// explicit return type keeps the result a reference into `origin` instead of a copy that would die
// with the call, so the result is valid only as long as `origin` is.
const OriginDetails& originDetails(const AgendaOrigin& origin)
{
    return std::visit([](const auto& o) -> const OriginDetails& { return o.details; }, origin);
}

// Origins that differ only in their verses or paragraphs share a key: verses 16 and 18 of chapter
// 3 in book 43 of a bible "b" both give "verset:b:43:3". Songs and scores give an empty key.
QString originGroupKey(const AgendaOrigin& origin)
{
    if (const auto* verse = std::get_if<VerseOrigin>(&origin))
        return QStringLiteral("verset:%1:%2:%3").arg(verse->bible).arg(verse->book).arg(verse->chapter);
    if (const auto* citation = std::get_if<CitationOrigin>(&origin))
        return QStringLiteral("citation:") + citation->messageId;
    return {};
}

namespace {

// Decimal digits appended without a temporary string: every item of every agenda is formatted again at a keystroke
// in the settings.
void appendDecimal(QString& text, int n)
{
    // The longest int, -2147483648, takes 11 characters, so 12 are enough. The digits are written
    // from the end backwards because the division yields the last one first.
    char16_t digits[12];
    int start = 12;
    // Negating as unsigned is defined for the lowest int too, whose positive value doesn't fit in
    // an int.
    unsigned value = n < 0 ? 0u - unsigned(n) : unsigned(n);
    // The body runs once before the test, so that 0 gives "0" and not an empty text.
    do {
        digits[--start] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value);
    if (n < 0)
        digits[--start] = u'-';
    text.append(QStringView(digits + start, 12 - start));
}

} // namespace

// Nothing is sorted or merged: {1, 2, 3, 7} gives "1-3; 7", {3, 1, 2} gives "3; 1-2", and a
// repeated number starts a new run, {4, 4} giving "4; 4". An empty list gives an empty text.
QString agendaNumberRuns(const QList<int>& numbers)
{
    QString runs;
    runs.reserve(numbers.size() * 5);
    for (qsizetype i = 0; i < numbers.size();) {
        // j ends on the last number of the run that starts at i; the next run starts just after
        // it.
        qsizetype j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        if (i > 0)
            runs += u"; ";
        appendDecimal(runs, numbers[i]);
        if (j > i) {
            runs += u'-';
            appendDecimal(runs, numbers[j]);
        }
        i = j + 1;
    }
    return runs;
}

// An invalid date has year, month and day 0 and gives "0000-00-00", which agendaFromJson can't
// parse and replaces with its `now`.
QString agendaDateKey(const QDate& date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// Lowers the case, replaces accented letters, turns each run of other characters into one
// underscore, then trims, shortens and guards the result. "Été 2024 !" becomes "ete 2024 !", then
// "ete_2024_", then "ete_2024". Different labels can give the same name.
QString agendaFieldName(const QString& label)
{
    // A letter may become two ("œ" gives "oe"), so the replacement is a text and not a character.
    // An accented letter absent from this table falls to the expression below and becomes an
    // underscore.
    static const std::pair<const char16_t*, const char*> accents[] = {
        {u"àâäá", "a"}, {u"ç", "c"},  {u"éèêë", "e"}, {u"îïí", "i"}, {u"ôöó", "o"},
        {u"ùûüú", "u"}, {u"ÿ", "y"},  {u"œ", "oe"},   {u"æ", "ae"},  {u"ñ", "n"},
    };
    QString plain;
    for (const QChar c : label.toLower()) {
        QString replaced(c);
        for (const auto& [letters, ascii] : accents)
            if (QStringView(letters).contains(c))
                replaced = QString::fromLatin1(ascii);
        plain += replaced;
    }
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    plain.replace(others, QStringLiteral("_"));
    auto trimUnderscores = [](QString& text) {
        while (text.startsWith(u'_'))
            text.remove(0, 1);
        while (text.endsWith(u'_'))
            text.chop(1);
    };
    trimUnderscores(plain);
    if (plain.size() > 24) {
        // The cut can fall just after an underscore, hence the second trim.
        plain.truncate(24);
        trimUnderscores(plain);
    }
    if (plain.isEmpty())
        return QStringLiteral("bloc");
    static const QStringList reserved = {QStringLiteral("texte"), QStringLiteral("titre"),  QStringLiteral("date"),   QStringLiteral("references"),
                                         QStringLiteral("suite"), QStringLiteral("carte"),  QStringLiteral("cartes"), QStringLiteral("element")};
    // Reserved words and names with a leading digit get a prefix: "Date" gives "bloc_date" and "2e
    // lecture" gives "bloc_2e_lecture". The prefix comes after the cut, so a name can be longer
    // than 24 characters.
    if (reserved.contains(plain) || plain.front().isDigit())
        return QStringLiteral("bloc_") + plain;
    return plain;
}

// Chapter and verse runs for a verse ("3:16-18"), paragraph runs for a citation ("§4-5"), the
// number for a song, the title for a score.
QString AgendaEntry::shortLabel() const
{
    if (const auto* verse = std::get_if<VerseOrigin>(&origin))
        return QStringLiteral("%1:%2").arg(verse->chapter).arg(agendaNumberRuns(verse->verses));
    if (const auto* citation = std::get_if<CitationOrigin>(&origin))
        return QStringLiteral("§") + agendaNumberRuns(citation->paragraphs);
    if (const auto* song = std::get_if<SongOrigin>(&origin))
        return QString::number(song->number);
    // std::get throws for any other alternative, so a new kind of origin needs its own branch
    // above.
    return std::get<ScoreOrigin>(origin).title;
}

// The group key followed by the label: verses 16 and 17 of chapter 3 give "verset:b:43:3:3:16-17",
// where the chapter appears in both halves. A song numbered 12 gives ":12".
QString AgendaEntry::key() const
{
    // Songs and scores have no group key; their keys start with ":" and never meet a verse's or a citation's.
    return originGroupKey(origin) + QLatin1Char(':') + shortLabel();
}

QString AgendaEntry::time() const
{
    return at.toString(QStringLiteral("HH:mm"));
}

AgendaItem AgendaItem::withText(QString value) const
{
    AgendaItem copy = *this;
    copy.text = std::move(value);
    return copy;
}

AgendaItem AgendaItem::withOrigin(std::optional<AgendaOrigin> value) const
{
    AgendaItem copy = *this;
    copy.origin = std::move(value);
    return copy;
}

AgendaItem AgendaItem::withEdited(bool value) const
{
    AgendaItem copy = *this;
    copy.edited = value;
    return copy;
}

AgendaItem AgendaItem::withHistory(QList<AgendaEntry> value) const
{
    AgendaItem copy = *this;
    copy.history = std::move(value);
    return copy;
}

Agenda Agenda::withTitle(QString value) const
{
    Agenda copy = *this;
    copy.title = std::move(value);
    return copy;
}

Agenda Agenda::withDate(QDateTime value) const
{
    Agenda copy = *this;
    copy.date = std::move(value);
    return copy;
}

// Moving to a kind without cards clears the default flag, and moving back doesn't restore it.
Agenda Agenda::withKind(AgendaKind value) const
{
    Agenda copy = *this;
    copy.kind = value;
    copy.isDefault = copy.isDefault && isCardKind(value);
    return copy;
}

// Asking for true on a kind without cards gives a copy with the flag off.
Agenda Agenda::withDefault(bool value) const
{
    Agenda copy = *this;
    copy.isDefault = value && isCardKind(kind);
    return copy;
}

Agenda Agenda::withItems(QList<AgendaItem> value) const
{
    Agenda copy = *this;
    copy.items = std::move(value);
    return copy;
}

Agenda Agenda::withBlocks(QList<AgendaBlock> value) const
{
    Agenda copy = *this;
    copy.blocks = std::move(value);
    return copy;
}

Agenda Agenda::withCardSizes(QList<int> value) const
{
    Agenda copy = *this;
    copy.cardSizes = std::move(value);
    return copy;
}

Agenda Agenda::withSuiteFormat(QString value) const
{
    Agenda copy = *this;
    copy.suiteFormat = std::move(value);
    return copy;
}

// Cuts the items into consecutive ranges that cover all of them once, in order. With 4 items and
// sizes {2, 0, 3} the cards are 0-2, 2-3 and 3-4, ends excluded. Without items there are no cards,
// whatever the sizes.
QList<AgendaCard> Agenda::cards() const
{
    const int n = int(items.size());
    QList<AgendaCard> result;
    int start = 0;
    for (const int size : cardSizes) {
        if (start >= n)
            break;
        // A size below 1 counts as 1, so that no card is empty and `start` moves on at each step;
        // the last card stops at the end of the items.
        const int end = std::min(n, start + std::max(size, 1));
        result.append({start, end});
        start = end;
    }
    // Items beyond the listed sizes share one last card: 5 items with sizes {2} give 0-2 and 2-5.
    // Without sizes, one card holds everything.
    if (start < n)
        result.append({start, n});
    return result;
}

QString Agenda::suiteOf(int n) const
{
    if (n < 1)
        return {};
    // replace() works in place, so it needs a copy of the format. Each "{n}" is replaced; a format
    // without it gives the same title for every card.
    QString title = suiteFormat;
    return title.replace(QStringLiteral("{n}"), QString::number(n)).trimmed();
}

// Blocks with a blank name are left out. When two names give the same field, as "Thème" and "theme
// !" both give "theme", the later block's text replaces the earlier one.
QMap<QString, QString> Agenda::blockFields() const
{
    QMap<QString, QString> fields;
    for (const AgendaBlock& block : blocks)
        if (!block.name.trimmed().isEmpty())
            fields.insert(agendaFieldName(block.name), block.text);
    return fields;
}

// The clock value has millisecond precision, so the microsecond count put in base 36 is a multiple
// of 1000.
QString makeAgendaId(const QDateTime& now)
{
    return QString::number(now.toMSecsSinceEpoch() * 1000, 36);
}

namespace agendajson {

namespace {

Json numbers(const QList<int>& list)
{
    Json array = Json::array();
    for (const int n : list)
        array.push_back(n);
    return array;
}

// A key that occurs twice keeps its first position and takes its last value, since the second
// assignment overwrites the member.
Json detailsJson(const OriginDetails& details)
{
    Json object = Json::object();
    for (const auto& [key, value] : details)
        object[json::utf8(key)] = json::utf8(value);
    return object;
}

// Refuses anything but a number, booleans included. Fractions are cut toward zero (3.9 gives 3,
// -3.9 gives -3) and values beyond int stop at its bounds: 3000000000 gives 2147483647.
int truncatedInt(const Json& value, const QString& what)
{
    if (!value.is_number())
        throw JsonReadError(QStringLiteral("%1 : un nombre est attendu").arg(what));
    const double d = value.get<double>();
    if (value.is_number_integer())
        return int(std::clamp<std::int64_t>(value.get<std::int64_t>(), std::numeric_limits<int>::min(),
                                            std::numeric_limits<int>::max()));
    if (!std::isfinite(d))
        return 0;
    // The clamp has to come before the cast: converting a double outside the range of int is
    // undefined.
    return int(std::clamp(std::trunc(d), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

// An absent number throws instead of becoming 0, which couldn't be told from a stored 0.
int requiredInt(const json::ObjectReader& reader, const char* key, const QString& what)
{
    const Json* v = reader.find(key);
    if (!v)
        throw JsonReadError(QStringLiteral("%1 : « %2 » manque").arg(what, QString::fromLatin1(key)));
    return truncatedInt(*v, what);
}

QString requiredText(const json::ObjectReader& reader, const char* key, const QString& what)
{
    if (!reader.find(key))
        throw JsonReadError(QStringLiteral("%1 : « %2 » manque").arg(what, QString::fromLatin1(key)));
    return reader.text(key);
}

// One element that isn't a number makes the whole list throw; it isn't skipped.
QList<int> intList(const json::ObjectReader& reader, const char* key, const QString& what)
{
    QList<int> list;
    for (const Json& n : reader.array(key))
        list.append(truncatedInt(n, what));
    return list;
}

OriginDetails readDetails(const json::ObjectReader& reader)
{
    OriginDetails details;
    for (const auto& [key, value] : reader.object("details").items()) {
        // A detail that isn't a string is kept as its compact JSON text, so 12 becomes "12", and
        // it will be written back as a string. The `replace` handler matters because dump() throws
        // on invalid UTF-8 by default.
        const QString text = value.is_string() ? json::text(value.get<std::string>())
                                               : json::text(value.dump(-1, ' ', false, Json::error_handler_t::replace));
        details.append({json::text(key), text});
    }
    return details;
}

const QString originWhat = QStringLiteral("origine d'un élément d'agenda");

} // namespace

// The "type" tag selects the branch in originFromJson, so tags and member names must stay the same
// in both functions. The JSON object keeps insertion order: the order of the assignments is the
// order in the stored text, with the details first when there are any.
Json toJson(const AgendaOrigin& origin)
{
    Json o = Json::object();
    if (!originDetails(origin).isEmpty())
        o["details"] = detailsJson(originDetails(origin));
    if (const auto* verse = std::get_if<VerseOrigin>(&origin)) {
        o["type"] = "verset";
        o["bible"] = json::utf8(verse->bible);
        o["version"] = json::utf8(verse->version);
        o["abbreviation"] = json::utf8(verse->abbreviation);
        o["book"] = verse->book;
        o["bookName"] = json::utf8(verse->bookName);
        o["chapter"] = verse->chapter;
        o["verses"] = numbers(verse->verses);
    } else if (const auto* citation = std::get_if<CitationOrigin>(&origin)) {
        o["type"] = "citation";
        o["messageId"] = json::utf8(citation->messageId);
        o["title"] = json::utf8(citation->title);
        o["date"] = json::utf8(citation->date);
        o["speaker"] = json::utf8(citation->speaker);
        o["place"] = json::utf8(citation->place);
        o["paragraphs"] = numbers(citation->paragraphs);
    } else if (const auto* song = std::get_if<SongOrigin>(&origin)) {
        o["type"] = "chant";
        o["songbook"] = json::utf8(song->songbook);
        o["songbookName"] = json::utf8(song->songbookName);
        o["number"] = song->number;
        o["title"] = json::utf8(song->title);
    } else {
        const auto& score = std::get<ScoreOrigin>(origin);
        o["type"] = "partition";
        o["scoreId"] = json::utf8(score.scoreId);
        o["title"] = json::utf8(score.title);
    }
    return o;
}

// The microseconds extend the fraction and must be padded to three digits: 120 ms and 45 µs give
// ".120045", where an unpadded 45 would be read back as 450 µs. No zone is written.
QString entryTimeText(const QDateTime& at, int microsecond)
{
    QString text = at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (microsecond != 0)
        text += QStringLiteral("%1").arg(microsecond, 3, 10, QLatin1Char('0'));
    return text;
}

Json toJson(const AgendaEntry& entry)
{
    Json o = Json::object();
    o["at"] = json::utf8(entryTimeText(entry.at, entry.microsecond));
    o["origin"] = toJson(entry.origin);
    return o;
}

// Origin, edited flag and history are written only when set; itemFromJson takes their absence as
// no origin, not edited and no history.
Json toJson(const AgendaItem& item)
{
    Json o = Json::object();
    o["text"] = json::utf8(item.text);
    if (item.origin)
        o["origin"] = toJson(*item.origin);
    if (item.edited)
        o["edited"] = true;
    if (!item.history.isEmpty()) {
        Json history = Json::array();
        for (const AgendaEntry& entry : item.history)
            history.push_back(toJson(entry));
        o["history"] = std::move(history);
    }
    return o;
}

Json toJson(const AgendaBlock& block)
{
    Json o = Json::object();
    o["name"] = json::utf8(block.name);
    o["text"] = json::utf8(block.text);
    return o;
}

Json toJson(const Agenda& agenda)
{
    Json o = Json::object();
    o["id"] = json::utf8(agenda.id);
    o["title"] = json::utf8(agenda.title);
    // Only the day is stored. The time of day is lost, and agendaFromJson reads the date back as
    // midnight.
    o["date"] = json::utf8(agendaDateKey(agenda.date.date()));
    o["kind"] = json::enumValue(agenda.kind);
    o["default"] = agenda.isDefault;
    Json items = Json::array();
    for (const AgendaItem& item : agenda.items)
        items.push_back(toJson(item));
    o["items"] = std::move(items);
    if (!agenda.blocks.isEmpty()) {
        Json blocks = Json::array();
        for (const AgendaBlock& block : agenda.blocks)
            blocks.push_back(toJson(block));
        o["blocks"] = std::move(blocks);
    }
    if (!agenda.cardSizes.isEmpty())
        o["cardSizes"] = numbers(agenda.cardSizes);
    // Left out when it equals the default, so changing defaultSuiteFormat also changes the titles
    // of agendas already stored without this member.
    if (agenda.suiteFormat != defaultSuiteFormat)
        o["suite"] = json::utf8(agenda.suiteFormat);
    return o;
}

// Two outcomes for an origin that can't be used: null or an unknown tag gives none, while a known
// tag without one of its required members throws and stops the reading of the whole agenda.
std::optional<AgendaOrigin> originFromJson(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    const json::ObjectReader r = json::readObject(value, originWhat);
    const Json* type = r.find("type");
    // A missing tag or one that isn't a string becomes an empty text, matches no branch and ends
    // as no origin.
    const std::string tag = type && type->is_string() ? type->get<std::string>() : std::string();
    if (tag == "verset") {
        VerseOrigin o;
        o.bible = requiredText(r, "bible", originWhat);
        o.version = r.text("version");
        o.abbreviation = r.text("abbreviation");
        o.book = requiredInt(r, "book", originWhat);
        o.bookName = r.text("bookName");
        o.chapter = requiredInt(r, "chapter", originWhat);
        o.verses = intList(r, "verses", originWhat);
        o.details = readDetails(r);
        return o;
    }
    if (tag == "citation") {
        CitationOrigin o;
        o.messageId = requiredText(r, "messageId", originWhat);
        o.title = r.text("title");
        o.date = r.text("date");
        o.speaker = r.text("speaker");
        o.place = r.text("place");
        o.paragraphs = intList(r, "paragraphs", originWhat);
        o.details = readDetails(r);
        return o;
    }
    if (tag == "chant") {
        SongOrigin o;
        o.songbook = requiredText(r, "songbook", originWhat);
        o.songbookName = r.text("songbookName");
        o.number = requiredInt(r, "number", originWhat);
        o.title = r.text("title");
        o.details = readDetails(r);
        return o;
    }
    if (tag == "partition") {
        ScoreOrigin o;
        o.scoreId = requiredText(r, "scoreId", originWhat);
        o.title = r.text("title");
        o.details = readDetails(r);
        return o;
    }
    return std::nullopt;
}

namespace {

// Gives the time to the millisecond and the remaining microseconds apart, as QDateTime can't hold
// them. The expression accepts what entryTimeText writes, with one to six fraction digits or none.
std::optional<std::pair<QDateTime, int>> parseEntryTime(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2})(?:\.(\d{1,6}))?$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (match.hasMatch()) {
        // Padding on the right gives each digit its decimal weight: "5" becomes "500000", so 500
        // ms and 0 µs; "120045" gives 120 ms and 45 µs.
        const QString fraction = match.captured(2).leftJustified(6, QLatin1Char('0'));
        QDateTime at = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        if (!at.isValid())
            return std::nullopt;
        at = at.addMSecs(fraction.left(3).toInt());
        return std::pair{at, fraction.mid(3).toInt()};
    }
    // Other ISO 8601 forms (with a zone, say) are read as their local time.
    const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    return std::pair{at.toLocalTime(), 0};
}

} // namespace

// An entry is dropped, without an error, when its origin is null or of an unknown type, or when
// its time is missing, not a string or unreadable. A known origin without a required member still
// throws.
std::optional<AgendaEntry> entryFromJson(const Json& value)
{
    const json::ObjectReader r = json::readObject(value, QStringLiteral("historique d'un élément d'agenda"));
    const Json* origin = r.find("origin");
    std::optional<AgendaOrigin> read = origin ? originFromJson(*origin) : std::nullopt;
    const Json* at = r.find("at");
    if (!read || !at || !at->is_string())
        return std::nullopt;
    const auto time = parseEntryTime(json::text(at->get<std::string>()));
    if (!time)
        return std::nullopt;
    return AgendaEntry{std::move(*read), time->first, time->second};
}

AgendaItem itemFromJson(const Json& value)
{
    const json::ObjectReader r = json::readObject(value, QStringLiteral("élément d'agenda"));
    AgendaItem item;
    item.text = r.text("text");
    if (const Json* origin = r.find("origin"))
        item.origin = originFromJson(*origin);
    item.edited = r.boolean("edited", false);
    // Dropped entries leave no gap, and the others keep their stored order.
    for (const Json& entry : r.array("history"))
        if (auto read = entryFromJson(entry))
            item.history.append(std::move(*read));
    return item;
}

Agenda agendaFromJson(const Json& value, const QDateTime& now)
{
    const QString what = QStringLiteral("agenda");
    const json::ObjectReader r = json::readObject(value, what);
    Agenda agenda;
    agenda.id = requiredText(r, "id", what);
    agenda.title = r.text("title");
    // Stands when no date can be read, with its time of day; a date that is read replaces it
    // below.
    agenda.date = now;
    if (const Json* date = r.find("date"); date && date->is_string()) {
        const QString text = json::text(date->get<std::string>());
        QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
        // When the full text isn't a valid ISO date and time, its first ten characters are tried
        // alone, so a readable day survives an unreadable time. An invalid day gives an invalid
        // start of day and falls through to `now`.
        if (!parsed.isValid())
            parsed = QDate::fromString(text.left(10), Qt::ISODate).startOfDay();
        // Takes the day as written, without converting from a zone in the text, and sets it at
        // local midnight.
        if (parsed.isValid())
            agenda.date = QDateTime(parsed.date(), QTime(0, 0));
    }
    agenda.kind = r.enumeration("kind", AgendaKind::autre);
    // Needs the kind read just before: a stored flag on a kind without cards is ignored, the same
    // rule as in withKind and withDefault.
    agenda.isDefault = r.boolean("default", false) && isCardKind(agenda.kind);
    for (const Json& item : r.array("items"))
        agenda.items.append(itemFromJson(item));
    for (const Json& block : r.array("blocks")) {
        const json::ObjectReader b = json::readObject(block, QStringLiteral("bloc d'agenda"));
        agenda.blocks.append({b.text("name"), b.text("text")});
    }
    // Sizes are kept as stored, even below 1 or beyond the number of items; cards() adjusts them
    // when it is called.
    agenda.cardSizes = intList(r, "cardSizes", what);
    agenda.suiteFormat = r.text("suite", defaultSuiteFormat);
    return agenda;
}

} // namespace agendajson
} // namespace sorel
