/*
 * Converts highlights, notes and categories to JSON and back, and times to and from ISO 8601 text
 * in milliseconds or microseconds. Each fromJson checks that it has an object and then reads every
 * member through the helpers at the top. The first member that is absent or has an unsuitable type
 * or value raises JsonReadError with the record kind and key, so no half-read record is returned.
 * The keys written by toJson and read by fromJson have to stay the same.
 */
#include "core/models/annotations/annotation.h"

#include "core/json/json.h"

#include <QRegularExpression>

namespace sorel {

namespace {

// Never returns, so callers may use the found member right after their check. A wrong guid in a
// note gives "note : « guid » doit être un texte".
[[noreturn]] void missing(const char* what, const char* key, const char* expected)
{
    throw JsonReadError(QStringLiteral("%1 : « %2 » doit être %3").arg(QString::fromUtf8(what), QString::fromLatin1(key),
                                                                       QString::fromUtf8(expected)));
}

const Json& objectOf(const Json& value, const char* what)
{
    if (!value.is_object())
        throw JsonReadError(QStringLiteral("%1 : un objet JSON est attendu").arg(QString::fromUtf8(what)));
    return value;
}

QString memberText(const Json& object, const char* key, const char* what)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        missing(what, key, "un texte");
    return json::text(found->get<std::string>());
}

QDateTime memberTime(const Json& object, const char* key, const char* what)
{
    const QDateTime time = parseAnnotationTime(memberText(object, key, what));
    if (!time.isValid())
        missing(what, key, "une date ISO 8601");
    return time;
}

std::int64_t memberInteger(const Json& object, const char* key, const char* what)
{
    const auto found = object.find(key);
    // A number written with a fraction, even 3.0, is not an integer here and fails.
    if (found == object.end() || !found->is_number_integer())
        missing(what, key, "un entier");
    return found->get<std::int64_t>();
}

// Absent or null: the fallback; another type than the expected one fails.
std::optional<std::int64_t> optionalMemberInteger(const Json& object, const char* key, const char* what)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_number_integer())
        missing(what, key, "un entier");
    return found->get<std::int64_t>();
}

// A record without the flag, or with null, counts as not deleted.
bool deletedFlag(const Json& object, const char* what)
{
    const auto found = object.find("deleted");
    if (found == object.end() || found->is_null())
        return false;
    if (!found->is_boolean())
        missing(what, "deleted", "un booléen");
    return found->get<bool>();
}

std::vector<std::int64_t> integerList(const Json& list, const char* what)
{
    if (!list.is_array())
        missing(what, "sentenceIds", "une liste d'entiers");
    std::vector<std::int64_t> ids;
    ids.reserve(list.size());
    // One unsuitable element fails the whole list, so no id is dropped silently.
    for (const Json& id : list) {
        if (!id.is_number_integer())
            missing(what, "sentenceIds", "une liste d'entiers");
        ids.push_back(id.get<std::int64_t>());
    }
    return ids;
}

} // namespace

// Converted to UTC first, so the text ends in "Z" whatever zone the time was in.
QString annotationTimeText(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

QDateTime parseAnnotationTime(const QString& text) { return QDateTime::fromString(text, Qt::ISODateWithMs); }

std::optional<std::int64_t> annotationMicroseconds(const QString& text)
{
    // The fraction is read apart: the date-time parser keeps only its first three digits.
    static const QRegularExpression stamp(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(?::\\d{2})?)(?:[.,](\\d+))?(Z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    const QRegularExpressionMatch match = stamp.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // Date and offset are joined again without the fraction. Text without an offset is read as
    // local time.
    const QDateTime whole = QDateTime::fromString(match.captured(1) + match.captured(3), Qt::ISODate);
    if (!whole.isValid())
        return std::nullopt;
    // Cut or padded to six digits, not rounded: ".5" gives 500000 and ".1234567" gives 123456.
    const std::int64_t fraction = match.captured(2).left(6).leftJustified(6, u'0').toLongLong();
    return whole.toMSecsSinceEpoch() * 1000 + fraction;
}

QString annotationTimeText(std::int64_t microseconds)
{
    // The remainder is kept from 0 to 999 even before 1970: -1 gives 999, so the millisecond part
    // is (-1 - 999) / 1000 = -1 and the text ends in "59.999999Z".
    const std::int64_t below = ((microseconds % 1000) + 1000) % 1000;
    const QString text = QDateTime::fromMSecsSinceEpoch((microseconds - below) / 1000, Qt::UTC).toString(Qt::ISODateWithMs);
    if (below == 0)
        return text;
    // Takes off the "Z", appends the three microsecond digits and puts it back: 1234567 has 567
    // below the millisecond and ends in "01.234567Z".
    return text.left(text.size() - 1) + QString::number(below).rightJustified(3, u'0') + u'Z';
}

QString sentenceIdsText(const std::vector<std::int64_t>& ids)
{
    Json list = Json::array();
    for (std::int64_t id : ids)
        list.push_back(id);
    return QString::fromUtf8(json::dump(list));
}

// The inverse of sentenceIdsText; an empty array gives no ids, and a value that is not a list of
// integers fails as in a highlight.
std::vector<std::int64_t> sentenceIdsFromText(const QString& text)
{
    return integerList(json::parse(text.toUtf8()), "surlignage");
}

Json Highlight::toJson() const
{
    Json j = Json::object();
    j["guid"] = json::utf8(guid);
    j["messageId"] = json::utf8(messageId);
    Json ids = Json::array();
    for (std::int64_t id : sentenceIds)
        ids.push_back(id);
    j["sentenceIds"] = std::move(ids);
    j["categoryGuid"] = json::utf8(categoryGuid);
    j["updatedAt"] = json::utf8(annotationTimeText(updatedAt));
    j["deleted"] = deleted;
    return j;
}

Highlight Highlight::fromJson(const Json& value)
{
    const char* what = "surlignage";
    const Json& o = objectOf(value, what);
    const auto ids = o.find("sentenceIds");
    // Has to come before *ids is read below; an absent list gets the same message as one of the
    // wrong type.
    if (ids == o.end())
        missing(what, "sentenceIds", "une liste d'entiers");
    // The values are matched by position, so their order must follow the members of Highlight.
    // Note and Category are built the same way.
    return {memberText(o, "guid", what), memberText(o, "messageId", what), integerList(*ids, what),
            memberText(o, "categoryGuid", what), memberTime(o, "updatedAt", what), deletedFlag(o, what)};
}

Json Note::toJson() const
{
    Json j = Json::object();
    j["guid"] = json::utf8(guid);
    j["messageId"] = json::utf8(messageId);
    // A note without a sentence writes null instead of leaving the key out; fromJson accepts both.
    j["sentenceId"] = sentenceId ? Json(*sentenceId) : Json(nullptr);
    j["text"] = json::utf8(text);
    j["updatedAt"] = json::utf8(annotationTimeText(updatedAt));
    j["deleted"] = deleted;
    return j;
}

Note Note::fromJson(const Json& value)
{
    const char* what = "note";
    const Json& o = objectOf(value, what);
    return {memberText(o, "guid", what),     memberText(o, "messageId", what),
            optionalMemberInteger(o, "sentenceId", what), memberText(o, "text", what),
            memberTime(o, "updatedAt", what), deletedFlag(o, what)};
}

Json Category::toJson() const
{
    Json j = Json::object();
    j["guid"] = json::utf8(guid);
    j["name"] = json::utf8(name);
    j["color"] = color;
    j["sortOrder"] = sortOrder;
    j["updatedAt"] = json::utf8(annotationTimeText(updatedAt));
    j["deleted"] = deleted;
    return j;
}

Category Category::fromJson(const Json& value)
{
    const char* what = "catégorie";
    const Json& o = objectOf(value, what);
    // The colour is required, while an absent or null sortOrder becomes 0; a sortOrder of another
    // type still fails.
    return {memberText(o, "guid", what),
            memberText(o, "name", what),
            json::Argb(memberInteger(o, "color", what)),
            optionalMemberInteger(o, "sortOrder", what).value_or(0),
            memberTime(o, "updatedAt", what),
            deletedFlag(o, what)};
}

} // namespace sorel
