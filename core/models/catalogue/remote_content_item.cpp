#include "core/models/catalogue/remote_content_item.h"

#include <limits>

namespace sorel {

namespace {

constexpr std::int64_t contentIntMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t contentIntMax = std::numeric_limits<std::int64_t>::max();

QStringList contentTexts(const json::ObjectReader &r, const char *key) {
  QStringList out;
  for (const Json &item : r.array(key))
    out << (item.is_string() ? QString::fromStdString(item.get<std::string>())
                             : QString::fromUtf8(json::dump(item)));
  return out;
}

std::optional<qint64> contentOptionalInteger(const json::ObjectReader &r,
                                             const char *key) {
  if (!r.has(key))
    return std::nullopt;
  return r.integer(key, 0, contentIntMin, contentIntMax);
}

} // namespace

std::optional<ContentKind> parseContentKind(const QString &name) {
  return json::enumFromName<ContentKind>(name.toStdString());
}

QString contentKindName(ContentKind kind) {
  const std::string_view name = json::nameOf(kind);
  return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

RemoteContentItem RemoteContentItem::fromJson(const Json &object) {
  const json::ObjectReader r =
      json::readObject(object, QStringLiteral("contenu en ligne"));
  if (const Json *id = r.find("id"); !id || !id->is_string())
    r.fail("id", "un texte");
  RemoteContentItem item;
  item.id = r.text("id");
  item.kind = parseContentKind(r.text("kind")).value_or(ContentKind::image);
  item.title = r.text("title");
  item.description = r.text("description");
  item.language = r.text("language");
  item.tags = r.text("tags");
  item.color = r.text("color");
  item.colors = contentTexts(r, "colors");
  item.mime = r.text("mime");
  item.sha256 = r.text("sha256").toLower();
  item.version = r.integer("version", 1, contentIntMin, contentIntMax);
  item.sizeBytes = r.integer("size_bytes", 0, contentIntMin, contentIntMax);
  item.width = contentOptionalInteger(r, "width");
  item.height = contentOptionalInteger(r, "height");
  item.durationMs = contentOptionalInteger(r, "duration_ms");
  item.modelCount = r.integer("model_count", 0, contentIntMin, contentIntMax);
  item.modelNames = contentTexts(r, "model_names");
  item.folder = r.boolean("folder", false);
  item.meta = r.object("meta");
  item.downloadUrl = r.optionalText("download_url");
  item.thumbnailUrl = r.optionalText("thumbnail_url");
  return item;
}

} // namespace sorel
