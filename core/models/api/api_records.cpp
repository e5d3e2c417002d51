/*
 * Turns the server's JSON answers into plain records, and turns the profile, journal entries and
 * score metadata back into what is sent. A `fromJson` wraps its object in a reader that names the
 * record in error messages, checks the members and copies them out; nested records are built by
 * their own `fromJson`, so a failure inside one ends the read of the outer record too.
 * Identifiers, references and manifest metadata go through more tolerant helpers that accept
 * several JSON types or fall back to an empty value. The functions share no mutable state and can
 * be called in any order.
 */
#include "core/models/api/api_records.h"

#include <algorithm>
#include <array>
#include <limits>

namespace sorel {

namespace {

// The full 64-bit range, given as limits to the reader's `integer` where a field has no narrower
// range of its own.
constexpr std::int64_t recordIntMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t recordIntMax = std::numeric_limits<std::int64_t>::max();

// Required members of a server answer: present, not null, of their JSON type.
class RecordAnswerReader : public json::ObjectReader {
public:
    RecordAnswerReader(const Json& object, const char* what)
        : ObjectReader(object, QString::fromLatin1(what))
    {
    }
    // The type test is passed as a pointer to a `Json` member function, so one check serves texts,
    // integers and objects alike. `expected` is the French wording for the error message.
    const Json& required(const char* key, bool (Json::*isType)() const noexcept, const char* expected) const
    {
        const Json* v = find(key);
        // The pointer test must come first, because the type test dereferences `v`. The return
        // below also dereferences it, so this relies on `fail` throwing and not coming back.
        if (!v || !((*v).*isType)())
            fail(key, expected);
        return *v;
    }
    QString requiredText(const char* key) const
    {
        return QString::fromStdString(required(key, &Json::is_string, "un texte").get<std::string>());
    }
    std::int64_t requiredInteger(const char* key) const
    {
        // The test looks at how the number is written: 3 passes, but 3.0 is a floating-point value
        // for the JSON library and fails.
        return required(key, &Json::is_number_integer, "un entier").get<std::int64_t>();
    }
    // The fallback stands in for a missing value, not for a wrong one: with a fallback of 0, a
    // member holding "12" as text still fails the read.
    std::int64_t optionalInteger(const char* key, std::int64_t fallback) const
    {
        const Json* v = find(key);
        if (!v)
            return fallback;
        if (!v->is_number_integer())
            fail(key, "un entier");
        return v->get<std::int64_t>();
    }
    // Fails in two steps under the same key: first when the member is not a text, then when the
    // text is not a date. The time keeps the offset it was written with; conversion to UTC happens
    // on writing, in `utcIsoText`.
    QDateTime requiredTime(const char* key) const
    {
        const QDateTime time = QDateTime::fromString(requiredText(key), Qt::ISODateWithMs);
        if (!time.isValid())
            fail(key, "une date ISO 8601");
        return time;
    }
    QStringList textList(const char* key) const
    {
        QStringList out;
        // An item that is not a text does not fail the list; it is kept as its compact JSON, so
        // ["a", 12, null] gives "a", "12" and "null".
        for (const Json& item : array(key))
            out << (item.is_string() ? QString::fromStdString(item.get<std::string>())
                                     : QString::fromUtf8(json::dump(item)));
        return out;
    }
};

// Reads a value whose JSON type may vary, such as an identifier: 42 and "42" both give "42", so
// they make the same map key. A null pointer or a JSON null gives an empty text, which lets
// callers pass the result of `find` directly.
QString recordAnyText(const Json* value)
{
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>());
    return QString::fromUtf8(json::dump(*value));
}

// Trimming comes before the cut, so leading blanks do not use up the allowed length. The cut can
// still leave a blank at the end: "ab cd" cut to 3 is "ab ".
QString recordCutTrimmed(const QString& text, int length) { return text.trimmed().left(length); }

} // namespace

// Converting to UTC first is what gives the "Z" suffix: 10:30 at +01:00 becomes "09:30:00.000Z".
// An invalid date-time gives an empty text.
QString utcIsoText(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

RemoteLanguage RemoteLanguage::fromJson(const Json& object)
{
    const RecordAnswerReader r(object, "langue");
    RemoteLanguage l;
    l.code = r.requiredText("code");
    // A language without a name shows its code, which is why the code must be read first.
    l.name = r.text("name", l.code);
    l.icon = r.text("icon");
    l.interface = r.boolean("interface", false);
    l.interfaceUpdatedAt = r.optionalText("interface_updated_at");
    l.packages = int(r.optionalInteger("packages", 0));
    l.bibles = int(r.optionalInteger("bibles", 0));
    l.songbooks = int(r.optionalInteger("songbooks", 0));
    return l;
}

RemotePackage RemotePackage::fromJson(const Json& object)
{
    const RecordAnswerReader r(object, "paquet");
    RemotePackage p;
    p.id = r.requiredInteger("id");
    // These defaults also shape `key()`: a package in "fr" without a category gets the key
    // "sermons/fr".
    p.category = r.text("category", QStringLiteral("sermons"));
    p.categoryName = r.text("category_name", QStringLiteral("Autres"));
    p.language = r.requiredText("language");
    p.languageName = r.requiredText("language_name");
    p.version = r.requiredInteger("version");
    p.sizeBytes = r.requiredInteger("size_bytes");
    p.sha256 = r.requiredText("sha256").toLower();
    p.downloadUrl = r.requiredText("download_url");
    p.audioCount = int(r.optionalInteger("audio_count", 0));
    p.audioUrl = r.optionalText("audio_url");
    p.audioUpdatedAt = r.optionalText("audio_updated_at");
    p.messageCount = int(r.optionalInteger("message_count", 0));
    return p;
}

RemoteUserCopy RemoteUserCopy::fromJson(const Json& object)
{
    const RecordAnswerReader r(object, "copie personnelle");
    // Braces evaluate their members from left to right, so when several are wrong the first in
    // this order is the one reported. The order must also follow the fields of the struct.
    return {r.requiredText("sha256").toLower(), r.requiredTime("updated_at"), r.requiredText("download_url")};
}

RemoteLibraryFile RemoteLibraryFile::fromJson(const Json& object)
{
    const RecordAnswerReader r(object, "fichier de bibliothèque");
    RemoteLibraryFile f;
    f.code = r.requiredText("code");
    f.category = r.text("category");
    f.name = r.requiredText("name");
    f.language = r.text("language");
    f.languageCode = r.text("language_code");
    f.version = r.requiredInteger("version");
    f.sha256 = r.requiredText("sha256").toLower();
    f.sizeBytes = r.requiredInteger("size_bytes");
    // The verse count wins when both counts are there; a file with neither has a count of 0.
    f.count = r.has("verse_count") ? r.optionalInteger("verse_count", 0) : r.optionalInteger("song_count", 0);
    f.downloadUrl = r.requiredText("download_url");
    // Having no personal copy is normal and leaves `myCopy` empty, but a copy that is present must
    // be complete, otherwise the whole library file fails to read.
    if (r.has("my_copy"))
        f.myCopy = RemoteUserCopy::fromJson(r.object("my_copy"));
    return f;
}

// The type is compared exactly, including case and parameters: "audio/mpeg" gives ".mp3", while
// "Audio/MPEG" or "audio/mpeg; x=1" gives ".audio".
QString RemoteAudio::extension() const
{
    static const std::array<std::pair<const char16_t*, const char16_t*>, 6> kExtensions = {{
        {u"audio/mpeg", u".mp3"},
        {u"audio/ogg", u".ogg"},
        {u"audio/mp4", u".m4a"},
        {u"audio/aac", u".aac"},
        {u"audio/flac", u".flac"},
        {u"audio/wav", u".wav"},
    }};
    for (const auto& [type, extension] : kExtensions)
        if (contentType == QStringView(type))
            return QString::fromUtf16(extension);
    return QStringLiteral(".audio");
}

RemoteAudioItem RemoteAudioItem::fromJson(const Json& object)
{
    const RecordAnswerReader r(object, "audio");
    // The JSON is flat, but the record is nested: the inner braces build the `RemoteAudio` from
    // members that sit beside "message_id". The digest is put in lower case because `RemoteAudio`
    // equality compares it character by character.
    return {r.requiredText("message_id"),
            {r.requiredText("url"), r.requiredText("sha256").toLower(), r.requiredInteger("size_bytes"),
             r.requiredText("content_type")}};
}

// Compares the text with what `wireText` writes for each listed value, so reading and writing
// share one spelling. An absent text equals none of them and gives none, as does an unknown one. A
// new value must be added both to this list and to `wireText`.
std::optional<AccountUsage> parseAccountUsage(const std::optional<QString>& wire)
{
    for (AccountUsage u : {AccountUsage::personal, AccountUsage::church})
        if (wire == wireText(u))
            return u;
    return std::nullopt;
}

// Works like `parseAccountUsage`, with the same duty to extend the list and `wireText` together.
std::optional<Gender> parseGender(const std::optional<QString>& wire)
{
    for (Gender g : {Gender::male, Gender::female})
        if (wire == wireText(g))
            return g;
    return std::nullopt;
}

// Every value other than `church` is written as "personal", so a new enumerator needs its own case
// here.
QString wireText(AccountUsage usage)
{
    return usage == AccountUsage::church ? QStringLiteral("church") : QStringLiteral("personal");
}
QString wireText(Gender gender) { return gender == Gender::female ? QStringLiteral("female") : QStringLiteral("male"); }
QString labelOf(AccountUsage usage)
{
    return usage == AccountUsage::church ? QStringLiteral("Église") : QStringLiteral("Personnel");
}
QString labelOf(Gender gender) { return gender == Gender::female ? QStringLiteral("Femme") : QStringLiteral("Homme"); }

// Separators go first, so that a prefix split by them is still recognised: "0-0 33 6.12" becomes
// "0033612", then "+33612". A leading "+" is kept, and normalising a second time changes nothing.
QString normalizePhone(const QString& phone)
{
    QString out;
    for (QChar c : phone)
        if (!c.isSpace() && c != u'.' && c != u'-' && c != u'(' && c != u')')
            out += c;
    if (out.startsWith(QLatin1String("00")))
        out.replace(0, 2, QStringLiteral("+"));
    return out;
}

// Has no required key, so an account whose profile is still blank can be read. An unknown usage or
// gender becomes none and does not fail the read.
AccountProfile AccountProfile::fromJson(const Json& object)
{
    const RecordAnswerReader r(object, "profil");
    AccountProfile p;
    p.usage = parseAccountUsage(r.optionalText("usage"));
    p.firstName = r.text("first_name");
    p.lastName = r.text("last_name");
    p.churchName = r.text("church_name");
    p.phone = r.text("phone");
    p.address = r.text("address");
    p.country = r.text("country");
    // The test keeps "no city chosen" as none; reading with the fallback alone would store city 0,
    // which `toJson` would then send as a real choice.
    if (r.has("city_geoname_id"))
        p.cityId = r.optionalInteger("city_geoname_id", 0);
    p.city = r.text("city");
    p.locality = r.text("locality");
    p.gender = parseGender(r.optionalText("gender"));
    if (const auto birth = r.optionalText("birth_date")) {
        // The first ten characters are the date part, so "1980-05-17T00:00:00Z" reads as 17 May
        // 1980. A text that is not a date leaves the birth date unset.
        const QDate date = QDate::fromString(birth->left(10), Qt::ISODate);
        if (date.isValid())
            p.birthDate = date;
    }
    p.birthPlace = r.text("birth_place");
    return p;
}

Json AccountProfile::toJson() const
{
    // An unset usage compares unequal to `church`, so the first and last names are still sent in
    // that case. A church account sends both as empty, whatever the fields hold.
    const bool church = usage == AccountUsage::church;
    Json j = Json::object();
    j["usage"] = json::utf8(usage ? wireText(*usage) : QString());
    j["first_name"] = json::utf8(church ? QString() : firstName.trimmed());
    j["last_name"] = json::utf8(church ? QString() : lastName.trimmed());
    j["church_name"] = json::utf8(churchName.trimmed());
    j["phone"] = json::utf8(normalizePhone(phone));
    j["address"] = json::utf8(address.trimmed());
    j["country"] = json::utf8(country);
    // A listed city and a free locality exclude each other. With an id, the id and city name are
    // sent and the locality is blank; without one, the id is null, the city name is blank and the
    // typed locality is sent.
    j["city_geoname_id"] = cityId ? Json(*cityId) : Json(nullptr);
    j["city"] = json::utf8(cityId ? city : QString());
    j["locality"] = json::utf8(cityId ? QString() : locality.trimmed());
    j["gender"] = json::utf8(gender ? wireText(*gender) : QString());
    // Built from numbers padded with zeros, so 7 May 1980 gives "1980-05-07", a form that
    // `fromJson` reads back.
    j["birth_date"] = birthDate ? Json(QStringLiteral("%1-%2-%3")
                                           .arg(birthDate->year(), 4, 10, QLatin1Char('0'))
                                           .arg(birthDate->month(), 2, 10, QLatin1Char('0'))
                                           .arg(birthDate->day(), 2, 10, QLatin1Char('0'))
                                           .toStdString())
                                : Json(nullptr);
    j["birth_place"] = json::utf8(birthPlace.trimmed());
    return j;
}

UserAccount UserAccount::fromJson(const Json& object)
{
    const RecordAnswerReader r(object, "compte");
    UserAccount a;
    a.id = r.optionalInteger("id", 0);
    a.email = r.requiredText("email");
    a.displayName = r.text("display_name");
    a.username = r.text("username");
    a.google = r.boolean("google", false);
    // The profile's members sit at the same level as the account's own, so the same object is read
    // twice.
    a.profile = AccountProfile::fromJson(object);
    // An answer that does not mention completeness counts as complete.
    a.profileComplete = r.boolean("profile_complete", true);
    a.missingFields = r.textList("missing_fields");
    a.roles = r.textList("roles");
    return a;
}

CityOption CityOption::fromJson(const Json& object)
{
    const RecordAnswerReader r(object, "ville");
    return {r.requiredInteger("id"), r.requiredText("name"), r.text("region")};
}

FeedbackReceipt FeedbackReceipt::fromJson(const Json& object)
{
    const RecordAnswerReader r(object, "accusé de réception");
    // Prefers "reference" and falls back to "id", which may be a number: 57 gives "57". With
    // neither, the reference is an empty text and the read still succeeds.
    const Json* reference = r.find("reference");
    return {recordAnyText(reference ? reference : r.find("id"))};
}

RemoteSpeaker RemoteSpeaker::fromJson(const Json& object)
{
    const RecordAnswerReader r(object, "orateur");
    RemoteSpeaker s{r.requiredText("name"), r.optionalText("image_url"), {}};
    for (const Json& category : r.array("categories")) {
        // Stricter than `textList`: a category that is not a text fails the speaker, where
        // `textList` would keep its JSON form.
        if (!category.is_string())
            r.fail("categories", "une liste de textes");
        s.categories << QString::fromStdString(category.get<std::string>());
    }
    return s;
}

namespace {

// The tolerant counterpart of `requiredTime`: a missing, mistyped or unreadable time gives none,
// so one odd time stamp in an entry does not fail the whole manifest.
std::optional<QDateTime> recordLooseTime(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(QString::fromStdString(value->get<std::string>()), Qt::ISODateWithMs);
    return time.isValid() ? std::optional(time) : std::nullopt;
}

// One entry of a manifest list; `nameKey` is the member that names it (none for songbooks).
CloudFileInfo recordManifestFile(const Json& entry, const char* nameKey, bool withMeta)
{
    const RecordAnswerReader r(entry, "élément du manifeste");
    CloudFileInfo info;
    info.sha256 = r.text("sha256").toLower();
    if (nameKey)
        info.name = r.text(nameKey);
    const Json* deleted = r.find("deleted");
    // A JSON true alone marks a deletion; 1 or "true" leaves the entry as not deleted, without an
    // error.
    info.deleted = deleted && deleted->is_boolean() && deleted->get<bool>();
    info.clientUpdatedAt = recordLooseTime(r.find("client_updated_at"));
    if (withMeta)
        info.meta = ScoreServerMeta::fromManifest(entry);
    return info;
}

} // namespace

CloudManifest CloudManifest::fromJson(const Json& object)
{
    const RecordAnswerReader r(object, "manifeste");
    CloudManifest m;
    const Json& sections = r.object("sections");
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        const RecordAnswerReader section(it.value(), "section du manifeste");
        // The time is checked and then dropped: a section without a valid one fails the manifest,
        // although the record keeps just the version.
        section.requiredTime("client_updated_at");
        m.sections.insert(QString::fromStdString(it.key()), {section.requiredInteger("version")});
    }
    // Ids pass through `recordAnyText`, so a score can be looked up by text whether the server
    // wrote 12 or "12". When two entries share an id, the later one replaces the earlier.
    for (const Json& entry : r.array("scores"))
        m.scores.insert(recordAnyText(json::readObject(entry, QStringLiteral("partition")).find("id")),
                        recordManifestFile(entry, "title", true));
    for (const Json& entry : r.array("files")) {
        const json::ObjectReader file = json::readObject(entry, QStringLiteral("fichier"));
        // Builds the "<kind>/<code>" key, so the same code under two kinds stays two entries.
        m.files.insert(recordAnyText(file.find("kind")) + u'/' + recordAnyText(file.find("code")),
                       recordManifestFile(entry, "name", false));
    }
    for (const Json& entry : r.array("songbooks"))
        m.songbooks.insert(recordAnyText(json::readObject(entry, QStringLiteral("recueil")).find("code")),
                           recordManifestFile(entry, nullptr, false));
    return m;
}

CloudSection CloudSection::fromJson(const Json& object)
{
    const RecordAnswerReader r(object, "section");
    // The name must be a text for the section to be accepted, but it is not kept.
    r.requiredText("name");
    // `contains` has to come before the subscript, since subscripting a constant JSON object with
    // a missing key is undefined. An absent or null device name passes; any other value that is
    // not a text fails.
    if (const Json* device = object.is_object() && object.contains("device_name") ? &object["device_name"] : nullptr;
        device && !device->is_null() && !device->is_string())
        r.fail("device_name", "un texte");
    return {r.requiredInteger("version"), r.required("data", &Json::is_object, "un objet")};
}

bool ScoreServerMeta::isEmpty() const
{
    return number.isEmpty() && language.isEmpty() && hymnType.isEmpty() && songbook.isEmpty() && songGuid.isEmpty()
           && themes.isEmpty();
}

// Does not fail on odd members: whatever cannot be used is left empty, so metadata cannot make a
// manifest unreadable.
ScoreServerMeta ScoreServerMeta::fromManifest(const Json& entry)
{
    auto textOf = [&](const char* key) -> QString {
        const auto found = entry.find(key);
        if (found == entry.end())
            return {};
        if (found->is_string())
            return QString::fromStdString(found->get<std::string>()).trimmed();
        // A number is taken as its JSON text, so 12 gives "12"; booleans, nulls, lists and objects
        // give an empty text.
        if (found->is_number())
            return QString::fromUtf8(json::dump(*found));
        return {};
    };
    ScoreServerMeta m{textOf("number"), textOf("language"), textOf("hymn_type"), textOf("songbook"),
                      textOf("song_guid"), {}};
    Json themes;
    if (const auto found = entry.find("themes"); found != entry.end()) {
        themes = *found;
        if (themes.is_string()) {
            const QString text = QString::fromStdString(themes.get<std::string>()).trimmed();
            try {
                // Themes may come as a list or as a text that holds one. A text that does not
                // start with "[" becomes null, as does one that fails to parse, and null is not a
                // list, so the loop below adds nothing. `text` is a separate copy, so `themes` can
                // be overwritten here.
                themes = text.startsWith(u'[') ? json::parse(text.toUtf8()) : Json();
            } catch (const JsonReadError&) {
                themes = Json();
            }
        }
    }
    // Keeps the non-blank texts, trimmed: ["Grace", 3, " "] gives just "Grace".
    if (themes.is_array())
        for (const Json& item : themes)
            if (item.is_string())
                if (const QString t = QString::fromStdString(item.get<std::string>()).trimmed(); !t.isEmpty())
                    m.themes << t;
    return m;
}

QList<QPair<QString, QString>> ScoreServerMeta::formFields() const
{
    Json themeList = Json::array();
    for (const QString& t : themes)
        if (!t.trimmed().isEmpty())
            themeList.push_back(json::utf8(t.trimmed()));
    // The songbook and the song's guid make sense as a pair, so when either is blank both are sent
    // empty.
    const bool linked = !songbook.trimmed().isEmpty() && !songGuid.trimmed().isEmpty();
    // All six fields are returned even when empty. Themes travel as one JSON text, "[]" when there
    // are none, and are not cut to a length.
    return {{QStringLiteral("number"), recordCutTrimmed(number, 20)},
            {QStringLiteral("language"), recordCutTrimmed(language, 40)},
            {QStringLiteral("themes"), QString::fromUtf8(json::dump(themeList))},
            {QStringLiteral("hymn_type"), recordCutTrimmed(hymnType, 60)},
            {QStringLiteral("songbook"), linked ? recordCutTrimmed(songbook, 60) : QString()},
            {QStringLiteral("song_guid"), linked ? recordCutTrimmed(songGuid, 64) : QString()}};
}

JournalEntry JournalEntry::fromJson(const Json& object)
{
    const RecordAnswerReader r(object, "entrée du journal");
    // A sequence number may be absent, but one that is present must be an integer; its value is
    // not kept, and `toJson` does not write it.
    if (const Json* seq = r.find("seq"); seq && !seq->is_number_integer())
        r.fail("seq", "un entier");
    return {r.requiredText("client_entry_id"), r.requiredText("entity"), r.requiredText("guid"),
            r.required("payload", &Json::is_object, "un objet"), r.requiredTime("client_updated_at")};
}

Json JournalEntry::toJson() const
{
    Json j = Json::object();
    j["client_entry_id"] = json::utf8(clientEntryId);
    j["entity"] = json::utf8(entity);
    j["guid"] = json::utf8(guid);
    j["payload"] = payload;
    // Written in UTC whatever offset the entry was read with, so the instant stays the same while
    // the text may differ.
    j["client_updated_at"] = json::utf8(utcIsoText(clientUpdatedAt));
    return j;
}

ReleaseHighlight ReleaseHighlight::fromJson(const Json& object)
{
    const RecordAnswerReader r(object, "nouveauté");
    ReleaseHighlight h{recordAnyText(r.find("title")), recordAnyText(r.find("text")), std::nullopt, 0};
    if (const Json* image = r.find("image")) {
        if (!image->is_string())
            r.fail("image", "un texte");
        // A blank image text counts as no image; any other is kept as received, without trimming.
        if (const QString text = QString::fromStdString(image->get<std::string>()); !text.trimmed().isEmpty())
            h.image = text;
    }
    h.order = r.integer("order", 0, recordIntMin, recordIntMax);
    return h;
}

ReleaseNote ReleaseNote::fromJson(const Json& object)
{
    const RecordAnswerReader r(object, "note de version");
    ReleaseNote n{recordAnyText(r.find("version")), recordAnyText(r.find("title")), recordAnyText(r.find("summary")), {}, {}, {}, {}};
    // Called for the reader's checks alone; the list itself is dropped, as are the changes
    // examined next.
    r.textList("platforms");
    for (const Json& change : r.array("changes"))
        if (!change.is_object())
            r.fail("changes", "une liste d'objets");
    for (const Json& highlight : r.array("highlights")) {
        if (!highlight.is_object())
            r.fail("highlights", "une liste d'objets");
        n.highlights << ReleaseHighlight::fromJson(highlight);
    }
    // The sort is stable, so highlights of equal order keep the server's sequence. One without an
    // order has 0: orders 2, none, 1 are shown as none, 1, 2.
    std::stable_sort(n.highlights.begin(), n.highlights.end(),
                     [](const ReleaseHighlight& a, const ReleaseHighlight& b) { return a.order < b.order; });
    n.downloadUrl = r.optionalText("download_url");
    if (const auto sha = r.optionalText("download_sha256"))
        n.downloadSha256 = sha->toLower();
    // The size stays none when the server gives none, which keeps an unknown size distinct from 0.
    if (r.has("download_size"))
        n.downloadSize = r.integer("download_size", 0, recordIntMin, recordIntMax);
    return n;
}

} // namespace sorel
