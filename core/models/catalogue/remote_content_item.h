// An item of the server's online content catalogue ("/api/content/items/"), and
// its kind.
#pragma once

#include "core/json/json.h"

#include <QString>
#include <QStringList>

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
  // reads as `image`.
  static RemoteContentItem fromJson(const Json &object);
};

} // namespace sorel
