/*
 * Converts catalogue items and download records between JSON and values, derives an item's colours
 * and file extension, and answers questions about the catalogue's state.
 * RemoteContentItem::fromJson throws on a malformed item, while ContentDownloadRecord::fromJson
 * can also skip an entry by returning none. CatalogueState joins items and records by item id:
 * status looks the id up among the running downloads, then among the records, and compares digests
 * to tell a current copy from an outdated one.
 */
#include "core/models/catalogue/remote_content_item.h"

#include "core/models/media/media_item.h"

#include <QFileInfo>
#include <QUrl>

#include <cmath>
#include <limits>

namespace sorel {

namespace {

// The full 64-bit range, passed as limits when an item's numbers are read, so that no narrower
// range is imposed here.
constexpr std::int64_t contentIntMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t contentIntMax = std::numeric_limits<std::int64_t>::max();

// An entry that is not a string is kept as its JSON text instead of being refused: ["a", 12] gives
// "a" and "12".
QStringList contentTexts(const json::ObjectReader &r, const char *key) {
  QStringList out;
  for (const Json &item : r.array(key))
    out << (item.is_string() ? QString::fromStdString(item.get<std::string>())
                             : QString::fromUtf8(json::dump(item)));
  return out;
}

// Asks for presence first, so that an unknown width stays distinct from a width of 0.
std::optional<qint64> contentOptionalInteger(const json::ObjectReader &r,
                                             const char *key) {
  if (!r.has(key))
    return std::nullopt;
  return r.integer(key, 0, contentIntMin, contentIntMax);
}

// None becomes an explicit null, so the key is still written.
Json contentOptionalJson(const std::optional<qint64> &value) {
  return value ? Json(*value) : Json(nullptr);
}

Json contentOptionalJson(const std::optional<QString> &value) {
  return value ? json::value(*value) : Json(nullptr);
}

Json contentTextList(const QStringList &texts) {
  Json out = Json::array();
  for (const QString &text : texts)
    out.push_back(json::value(text));
  return out;
}

struct MimeExtension {
  const char *mime;
  const char *extension;
};

// Compared with the stored MIME type as plain text, case included; a type followed by parameters
// finds no row and falls to the defaults in extension.
constexpr MimeExtension contentMimeExtensions[] = {
    {"image/jpeg", "jpg"},        {"image/png", "png"},
    {"image/webp", "webp"},       {"image/gif", "gif"},
    {"image/bmp", "bmp"},         {"video/mp4", "mp4"},
    {"video/quicktime", "mov"},   {"video/webm", "webm"},
    {"video/x-matroska", "mkv"},  {"video/x-msvideo", "avi"},
    {"video/x-ms-wmv", "wmv"},    {"audio/mpeg", "mp3"},
    {"audio/mp4", "m4a"},         {"audio/aac", "aac"},
    {"audio/ogg", "ogg"},         {"audio/flac", "flac"},
    {"audio/wav", "wav"},         {"application/zip", "lstheme"},
    {"application/json", "json"},
};

} // namespace

std::optional<ContentKind> parseContentKind(const QString &name) {
  return json::enumFromName<ContentKind>(name.toStdString());
}

QString contentKindName(ContentKind kind) {
  // A string_view need not end in a zero character, so its length is passed along.
  const std::string_view name = json::nameOf(kind);
  return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

RemoteContentItem RemoteContentItem::fromJson(const Json &object) {
  const json::ObjectReader r =
      json::readObject(object, QStringLiteral("contenu en ligne"));
  // The id is what progress and downloaded are keyed by, so an item without a text id is refused
  // before anything else is read.
  if (const Json *id = r.find("id"); !id || !id->is_string())
    r.fail("id", "un texte");
  RemoteContentItem item;
  item.id = r.text("id");
  // An unknown kind is not kept: toJson writes such an item back as "image", and urlExtension
  // tests it against the image extensions.
  item.kind = parseContentKind(r.text("kind")).value_or(ContentKind::image);
  item.title = r.text("title");
  item.description = r.text("description");
  item.language = r.text("language");
  item.tags = r.text("tags");
  item.color = r.text("color");
  item.colors = contentTexts(r, "colors");
  item.mime = r.text("mime");
  // status compares digests as plain text, where "AB" and "ab" differ, so the case is settled
  // here.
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

namespace sorel {

Json RemoteContentItem::toJson() const {
  Json out = Json::object();
  out["id"] = json::value(id);
  out["kind"] = json::enumValue(kind);
  out["title"] = json::value(title);
  out["description"] = json::value(description);
  out["language"] = json::value(language);
  out["tags"] = json::value(tags);
  out["color"] = json::value(color);
  out["colors"] = contentTextList(colors);
  out["mime"] = json::value(mime);
  out["sha256"] = json::value(sha256);
  out["version"] = version;
  out["size_bytes"] = sizeBytes;
  out["width"] = contentOptionalJson(width);
  out["height"] = contentOptionalJson(height);
  out["duration_ms"] = contentOptionalJson(durationMs);
  out["model_count"] = modelCount;
  out["model_names"] = contentTextList(modelNames);
  out["folder"] = folder;
  // meta is a public field that may hold any JSON value; anything but an object is written as an
  // empty one.
  out["meta"] = meta.is_object() ? meta : Json::object();
  out["download_url"] = contentOptionalJson(downloadUrl);
  out["thumbnail_url"] = contentOptionalJson(thumbnailUrl);
  return out;
}

// Six digits are an opaque colour and eight carry the alpha in front: "#336699" gives 0xFF336699
// and "80336699" gives 0x80336699.
std::optional<json::Argb> RemoteContentItem::parseArgb(const QString &code) {
  QString digits = code.trimmed();
  if (digits.startsWith(u'#'))
    digits.remove(0, 1);
  if (digits.size() != 6 && digits.size() != 8)
    return std::nullopt;
  // Checked character by character because the length alone lets "0x12AB" or "+12345" through,
  // forms that a number conversion may accept.
  for (const QChar c : digits)
    if (!c.isDigit() && !(c >= u'a' && c <= u'f') && !(c >= u'A' && c <= u'F'))
      return std::nullopt;
  // isDigit also accepts digits of other scripts, so the conversion can still fail after the loop.
  bool ok = false;
  const quint32 value = digits.toUInt(&ok, 16);
  if (!ok)
    return std::nullopt;
  return digits.size() == 6 ? (0xFF000000u | value) : value;
}

std::optional<json::Argb> RemoteContentItem::argb() const {
  return parseArgb(color);
}

// Codes that do not read are left out and the rest close up. A gradient needs two stops: "#FF0000"
// beside an unreadable code leaves one, and the result is empty.
QList<json::Argb> RemoteContentItem::gradient() const {
  QList<json::Argb> stops;
  for (const QString &code : colors)
    if (const std::optional<json::Argb> stop = parseArgb(code))
      stops << *stop;
  if (stops.size() < 2)
    stops.clear();
  return stops;
}

// The MIME type decides before the kind does: the kind matters only when no row of the table
// matches.
QString RemoteContentItem::extension() const {
  for (const MimeExtension &row : contentMimeExtensions)
    if (mime == QLatin1String(row.mime))
      return QString::fromLatin1(row.extension);
  return kind == ContentKind::score ? QStringLiteral("musicxml")
                                    : QStringLiteral("bin");
}

std::optional<QString> RemoteContentItem::urlExtension() const {
  if (!downloadUrl)
    return std::nullopt;
  // Taking the path first drops any query, so "clips/a.MP4?x=1" gives "mp4". The result is lower
  // case for the comparison with the library's extensions.
  const QString suffix =
      QFileInfo(QUrl(*downloadUrl).path()).suffix().toLower();
  if (suffix.isEmpty())
    return std::nullopt;
  std::optional<MediaKind> media;
  switch (kind) {
  case ContentKind::image: media = MediaKind::image; break;
  case ContentKind::video: media = MediaKind::video; break;
  case ContentKind::audio: media = MediaKind::audio; break;
  // The other kinds have no media extensions, so media stays none and no extension is taken from
  // their address.
  default: break;
  }
  if (!media || !mediaExtensions(*media).contains(suffix))
    return std::nullopt;
  return suffix;
}

// Three outcomes: a record, none for an entry to skip, or an error. A value that is not an object,
// a missing or unknown kind, and a missing or non-text id give none; a kind that is not text is an
// error.
std::optional<ContentDownloadRecord>
ContentDownloadRecord::fromJson(const Json &value, const QDateTime &now) {
  if (!value.is_object())
    return std::nullopt;
  const json::ObjectReader r(value, QStringLiteral("téléchargement"));
  const Json *kindValue = r.find("kind");
  if (kindValue && !kindValue->is_string())
    r.fail("kind", "un texte");
  const Json *idValue = r.find("id");
  const std::optional<ContentKind> kind =
      kindValue ? parseContentKind(r.text("kind")) : std::nullopt;
  // The other members are checked first: a wrong type anywhere is an error
  // even in a record that would be skipped.
  ContentDownloadRecord record;
  record.sha256 = r.text("sha256");
  record.title = r.text("title");
  if (const Json *v = r.find("version")) {
    if (!v->is_number())
      r.fail("version", "un nombre");
    record.version = r.integer("version", 1, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
  }
  if (const Json *v = r.find("local")) {
    if (!v->is_array())
      r.fail("local", "une liste");
    record.local = contentTexts(r, "local");
  }
  // Read ahead of the test below for the same reason as the other members: its type is checked
  // even when the record is then skipped.
  const QString at = r.text("at");
  if (!kind || !idValue || !idValue->is_string())
    return std::nullopt;
  record.id = r.text("id");
  record.kind = *kind;
  // Text without a zone is taken as local time, which is how toJson writes it, so the moment
  // survives a save and reload as long as the time zone stays the same. An empty or unreadable
  // text gives an invalid date, replaced by now.
  record.at = QDateTime::fromString(at, Qt::ISODateWithMs);
  if (!record.at.isValid())
    record.at = now;
  return record;
}

Json ContentDownloadRecord::toJson() const {
  Json out = Json::object();
  out["id"] = json::value(id);
  out["kind"] = json::enumValue(kind);
  out["sha256"] = json::value(sha256);
  out["version"] = version;
  out["title"] = json::value(title);
  out["local"] = contentTextList(local);
  // A local date-time without zone designator, milliseconds included.
  out["at"] = json::value(
      at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
  return out;
}

// The lookup uses find because operator[] on a std::map would insert the kind and cannot be used
// on a const state. An empty result may mean a kind not held or one held with no items; hasItems
// tells them apart.
QList<RemoteContentItem> CatalogueState::itemsOf(ContentKind kind) const {
  const auto found = items.find(kind);
  return found == items.end() ? QList<RemoteContentItem>{} : found->second;
}

qint64 CatalogueState::countOf(ContentKind kind) const {
  const auto found = counts.find(kind);
  return found == counts.end() ? 0 : found->second;
}

QString CatalogueState::errorOf(ContentKind kind) const {
  const auto found = errors.find(kind);
  return found == errors.end() ? QString() : found->second;
}

// Compares the items held with the count recorded for the kind: 20 held of 45 gives true, 45 of 45
// false. Without a recorded count the total is 0, so the answer is false.
bool CatalogueState::hasMore(ContentKind kind) const {
  const auto found = items.find(kind);
  const qint64 held = found == items.end() ? 0 : found->second.size();
  return held < countOf(kind);
}

// The order of the tests matters: an item being fetched again still has its old record, and must
// show as downloading. The entry's presence in progress is what counts, since its value may be
// none.
ContentStatus CatalogueState::status(const RemoteContentItem &item) const {
  if (progress.contains(item.id))
    return ContentStatus::downloading;
  const auto record = downloaded.constFind(item.id);
  if (record == downloaded.cend())
    return ContentStatus::remote;
  // The digest decides, not the version: a changed file under the same version number shows as
  // outdated.
  return record->sha256 == item.sha256 ? ContentStatus::downloaded
                                       : ContentStatus::outdated;
}

} // namespace sorel
