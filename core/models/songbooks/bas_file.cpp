#include "core/models/songbooks/bas_file.h"

#include "core/models/api/api_records.h"

namespace sorel {

BasFile BasFile::fromJson(const Json &object) {
  const json::ObjectReader r =
      json::readObject(object, QStringLiteral("document .bas"));
  BasFile file{r.text("kind"), r.text("name"), std::nullopt,
               r.find("data") ? *r.find("data") : Json()};
  // A date the server writes in another ISO form, or none at all, only
  // leaves the document undated.
  if (const Json *exported = r.find("exported"); exported && exported->is_string()) {
    const QString text = QString::fromStdString(exported->get<std::string>());
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
      time = QDateTime::fromString(text, Qt::ISODate);
    if (time.isValid())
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
