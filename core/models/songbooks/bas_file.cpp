#include "core/models/songbooks/bas_file.h"

#include "core/models/api/api_records.h"

namespace sorel {

BasFile BasFile::fromJson(const Json &object) {
  const json::ObjectReader r =
      json::readObject(object, QStringLiteral("document .bas"));
  for (const char *key : {"kind", "name"})
    if (const Json *v = r.find(key); !v || !v->is_string())
      r.fail(key, "un texte");
  BasFile file{r.text("kind"), r.text("name"), std::nullopt,
               r.find("data") ? *r.find("data") : Json()};
  if (const auto exported = r.optionalText("exported")) {
    const QDateTime time = QDateTime::fromString(*exported, Qt::ISODateWithMs);
    if (!time.isValid())
      r.fail("exported", "une date ISO 8601");
    file.exported = time;
  }
  return file;
}

Json BasFile::toJson() const {
  Json j = Json::object();
  j["kind"] = json::utf8(kind);
  j["name"] = json::utf8(name);
  if (exported)
    j["exported"] = json::utf8(utcIsoText(*exported));
  j["data"] = data;
  return j;
}

} // namespace sorel
