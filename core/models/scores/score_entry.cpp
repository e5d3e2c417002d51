/*
 * Writes a score entry to JSON, reads it back and describes it in one line. Reading insists on an
 * id and a document, fills in absent dates, version and trash flag with defaults, and rejects
 * dates and versions of the wrong type. Errors name the key and the type that was expected.
 */
#include "core/models/scores/score_entry.h"

#include "core/app/translations.h"
#include "core/json/json.h"
#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_doc.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorel {

namespace {

ScoreTime dateIn(const json::ObjectReader& reader, const char* key)
{
    // A failed check throws, so the code after it can take the value as a string. An absent date
    // is the present moment, read anew for each key.
    const Json* value = reader.find(key);
    if (!value || value->is_null())
        return ScoreTime::now();
    if (!value->is_string())
        reader.fail(key, "un texte");
    return ScoreTime::parse(json::text(value->get<std::string>())).value_or(ScoreTime::now());
}

// "{n} système" for 0 and 1, "{n} systèmes" from 2 on, in the interface language.
QString counted(int count, const QString& one, const QString& several)
{
    return sorel::tr(count >= 2 ? several : one, {{QStringLiteral("n"), QString::number(count)}});
}

} // namespace

Json ScoreEntry::toJson() const
{
    // An entry without a document is written with an empty object, because fromJson() refuses
    // anything else under "doc".
    return Json{{"format", "LaSorel.solfa/1"},
                {"id", json::utf8(id)},
                {"created", json::utf8(created.toText())},
                {"updated", json::utf8(updated.toText())},
                {"version", version},
                {"trashed", trashed},
                {"doc", doc ? doc->toJson() : Json::object()}};
}

ScoreEntry ScoreEntry::fromJson(const Json& object)
{
    const json::ObjectReader reader = json::readObject(object, QStringLiteral("partition"));
    ScoreEntry entry;
    const Json* id = reader.find("id");
    if (!id || !id->is_string())
        reader.fail("id", "un texte");
    entry.id = json::text(id->get<std::string>());
    const Json* doc = reader.find("doc");
    if (!doc || !doc->is_object())
        reader.fail("doc", "un objet");
    entry.doc = SolfaDoc::fromJson(*doc);
    entry.created = dateIn(reader, "created");
    entry.updated = dateIn(reader, "updated");
    if (const Json* version = reader.find("version"); version && !version->is_null()) {
        if (!version->is_number())
            reader.fail("version", "un nombre");
        // The value is limited before the cast, since converting a double outside the range of int
        // is undefined. So 2.5 gives 3, 1e12 gives 2147483647, and a value that is not finite
        // gives 1.
        const double rounded = std::round(version->get<double>());
        constexpr double most = std::numeric_limits<int>::max();
        entry.version = int(std::clamp(std::isfinite(rounded) ? rounded : 1.0, -most, most));
    }
    const Json* trashed = reader.find("trashed");
    // The type is tested first because get<bool>() throws on other types; the text "true" or the
    // number 1 therefore reads as not trashed.
    entry.trashed = trashed && trashed->is_boolean() && trashed->get<bool>();
    return entry;
}

QString ScoreEntry::summary() const
{
    QStringList parts;
    // Without a document only the version can be told, as in "v3".
    if (!doc)
        return QStringLiteral("v%1").arg(version);
    if (const QString author = doc->author.trimmed(); !author.isEmpty())
        parts.append(author);
    parts.append(sorel::tr(QStringLiteral("Do = {ton}"),
                           {{QStringLiteral("ton"), transposedKey(doc->key, doc->transpose)}}));
    parts.append(doc->time);
    parts.append(sorel::tr(QStringLiteral("{n} voix"), {{QStringLiteral("n"), QString::number(doc->voiceCount())}}));
    parts.append(counted(int(doc->systems.size()), QStringLiteral("{n} système"), QStringLiteral("{n} systèmes")));
    parts.append(counted(doc->measureCount(), QStringLiteral("{n} mesure"), QStringLiteral("{n} mesures")));
    parts.append(QStringLiteral("v%1").arg(version));
    return parts.join(QStringLiteral(" · "));
}

} // namespace sorel
