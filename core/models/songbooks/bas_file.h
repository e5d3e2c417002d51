// The decoded content of a `.bas` document, as the server encodes and decodes
// it.
#pragma once

#include "core/json/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace sorel {

struct BasFile {
  QString kind;
  QString name;
  std::optional<QDateTime> exported;
  Json data;

  // "kind" and "name" texts (empty when absent, an error when of another
  // type), "data" any value (null when absent), "exported" an ISO 8601
  // date-time, left absent when missing or unreadable.
  static BasFile fromJson(const Json &object);
  // "kind", "name", then "exported" in UTC only when present, then "data".
  Json toJson() const;
};

} // namespace sorel
