/*
 * Reads and writes the side-car record and marks a copy as edited. fromJson takes every field
 * through one reader, with the date left to a helper, and toJson puts the fields back under the
 * same keys. Neither touches a file: both work on a Json value.
 */
#include "core/models/songbooks/songbook_meta.h"

#include "core/json/json.h"

#include <climits>

namespace sorel {

namespace {

std::optional<QDateTime> songbookMetaDate(const json::ObjectReader& reader)
{
    const std::optional<QString> text = reader.optionalText("modifiedAt");
    if (!text)
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        throw JsonReadError(QStringLiteral("Fiche de recueil : date « %1 » illisible").arg(*text));
    return parsed;
}

} // namespace

SongbookMeta SongbookMeta::fromJson(const Json& value)
{
    const json::ObjectReader reader = json::readObject(value, QStringLiteral("Fiche de recueil"));
    const std::optional<QString> code = reader.optionalText("code");
    // `fail` has to leave the function by an exception, since the next step dereferences `code`.
    if (!code)
        reader.fail("code", "un texte");
    SongbookMeta meta;
    meta.code = *code;
    // `code` has to be set first because it serves as the default name.
    meta.name = reader.text("name", meta.code);
    meta.category = reader.text("category", meta.category);
    if (reader.has("serverVersion"))
        meta.serverVersion = static_cast<int>(reader.integer("serverVersion", 0, INT_MIN, INT_MAX));
    meta.serverSha256 = reader.optionalText("serverSha256");
    meta.localModified = reader.boolean("localModified", false);
    meta.modifiedAt = songbookMetaDate(reader);
    return meta;
}

Json SongbookMeta::toJson() const
{
    Json object = Json::object();
    object["code"] = code.toStdString();
    object["name"] = name.toStdString();
    object["category"] = category.toStdString();
    object["serverVersion"] = serverVersion ? Json(*serverVersion) : Json();
    object["serverSha256"] = serverSha256 ? Json(serverSha256->toStdString()) : Json();
    object["localModified"] = localModified;
    // Written as local time without a zone mark, so fromJson reads it back as local time: 10:00
    // UTC on a machine at UTC+2 becomes "12:00:00.000".
    object["modifiedAt"] =
        modifiedAt ? Json(modifiedAt->toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString())
                   : Json();
    return object;
}

SongbookMeta SongbookMeta::copyWith(const QDateTime& time) const
{
    SongbookMeta copy = *this;
    copy.localModified = true;
    copy.modifiedAt = time;
    return copy;
}

} // namespace sorel
