// An item of the server's online content catalogue ("/api/content/items/"), and
// its kind.
#pragma once

#include "core/json/json.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace sorel {

enum class ContentKind {
  image,
  video,
  audio,
  color,
  score,
  template_,
  announcement
};

constexpr std::array<std::pair<ContentKind, std::string_view>, 7>
enumNames(ContentKind) {
  return {{{ContentKind::image, "image"},
           {ContentKind::video, "video"},
           {ContentKind::audio, "audio"},
           {ContentKind::color, "color"},
           {ContentKind::score, "score"},
           {ContentKind::template_, "template"},
           {ContentKind::announcement, "announcement"}}};
}

// The kind whose name equals `name` exactly, or none.
std::optional<ContentKind> parseContentKind(const QString &name);
QString contentKindName(ContentKind kind);

struct RemoteContentItem {
  QString id;
  ContentKind kind = ContentKind::image;
  QString title;
  QString description;
  QString language;
  QString tags;
  QString color;
  QStringList colors;
  QString mime;
  QString sha256;
  qint64 version = 1;
  qint64 sizeBytes = 0;
  std::optional<qint64> width;
  std::optional<qint64> height;
  std::optional<qint64> durationMs;
  qint64 modelCount = 0;
  QStringList modelNames;
  bool folder = false;
  Json meta = Json::object();
  std::optional<QString> downloadUrl;
  std::optional<QString> thumbnailUrl;

  // "id" required; numbers of any form truncated to integers; an unknown kind
  // reads as `image`. A value of the wrong type is a JsonReadError.
  static RemoteContentItem fromJson(const Json &object);
  // All 21 keys, in the server's order, absent values as null.
  Json toJson() const;

  // The colour of `color`, or none.
  std::optional<json::Argb> argb() const;
  // The colours of `colors` that read, in order; empty when fewer than two.
  QList<json::Argb> gradient() const;
  // The installed copy's extension, by `mime`; "musicxml" for an unknown score
  // type, "bin" for any other.
  QString extension() const;
  // The extension of `download_url`'s path when it is one of the kind's
  // library extensions (a server that sends no usable MIME type), else none.
  std::optional<QString> urlExtension() const;

  // Trimmed, one leading "#" dropped, then exactly 6 (made opaque) or 8
  // hexadecimal digits; anything else ("0x…", "#FFF", signs) gives none.
  static std::optional<json::Argb> parseArgb(const QString &code);

  bool operator==(const RemoteContentItem &) const = default;
};

// How an item stands against what the profile downloaded of it.
enum class ContentStatus { remote, downloading, downloaded, outdated };

// What the installation of one catalogue item created.
struct ContentDownloadRecord {
  QString id;
  ContentKind kind = ContentKind::image;
  QString sha256;
  qint64 version = 1;
  QString title;
  QStringList local; // media paths, a score id, template ids in order
  QDateTime at;

  // None unless an object with a known "kind" and a text "id"; a present
  // member of the wrong type is a JsonReadError. `now` dates a record whose
  // "at" is absent or unreadable.
  static std::optional<ContentDownloadRecord>
  fromJson(const Json &value,
           const QDateTime &now = QDateTime::currentDateTime());
  Json toJson() const;
  bool operator==(const ContentDownloadRecord &) const = default;
};

// What the catalogue controller publishes.
struct CatalogueState {
  std::map<ContentKind, QList<RemoteContentItem>> items;
  std::map<ContentKind, qint64> counts;
  QSet<ContentKind> loading;
  std::map<ContentKind, QString> errors;
  // Present exactly while a download runs; none when the size is unknown.
  QHash<QString, std::optional<double>> progress;
  QHash<QString, ContentDownloadRecord> downloaded;

  // The items held for `kind`, empty when none.
  QList<RemoteContentItem> itemsOf(ContentKind kind) const;
  bool hasItems(ContentKind kind) const { return items.count(kind) > 0; }
  qint64 countOf(ContentKind kind) const;
  QString errorOf(ContentKind kind) const;
  bool isLoading(ContentKind kind) const { return loading.contains(kind); }
  bool hasMore(ContentKind kind) const;
  ContentStatus status(const RemoteContentItem &item) const;
};

inline size_t qHash(ContentKind kind, size_t seed = 0) {
  return ::qHash(int(kind), seed);
}

} // namespace sorel
