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

  // "kind" and "name" required texts, "exported" an ISO 8601 date-time or
  // absent, "data" any value.
  static BasFile fromJson(const Json &object);
  // "kind", "name", then "exported" in UTC only when present, then "data".
  Json toJson() const;
};

} // namespace sorel
