// The catalogue as far as this server keeps one: languages counted from its Bibles and songbooks; packages,
// speakers, categories, audio and online content items are empty lists until such content is added.
#include "server/api_server.h"

#include "core/json/json.h"
#include "server/responses.h"

namespace sorel::server {

void ApiServer::addCatalogueRoutes()
{
    routes_.add("GET", QStringLiteral("/api/catalog/languages/"), Access::open, [this](const RouteCall&) {
        Json list = Json::array();
        for (const auto& row : store_.db()
                                   .query(QStringLiteral("SELECT language_code, language, SUM(kind = 'bible'), SUM(kind = 'songbook') "
                                                         "FROM library_files GROUP BY language_code ORDER BY language_code"))
                                   .rows) {
            Json language = Json::object();
            language["code"] = json::utf8(cellText(row[0]));
            language["name"] = json::utf8(cellText(row[1]));
            language["bibles"] = cellInt(row[2]);
            language["songbooks"] = cellInt(row[3]);
            list.push_back(language);
        }
        return jsonResponse(200, list);
    });
    const auto emptyList = [](const RouteCall&) { return jsonResponse(200, Json::array()); };
    routes_.add("GET", QStringLiteral("/api/catalog/packages/"), Access::open, emptyList);
    routes_.add("GET", QStringLiteral("/api/catalog/speakers/"), Access::open, emptyList);
    routes_.add("GET", QStringLiteral("/api/catalog/categories/"), Access::open, emptyList);
    routes_.add("GET", QStringLiteral("/api/catalog/audio/{language}/"), Access::open, emptyList);
    routes_.add("GET", QStringLiteral("/api/content/items/"), Access::either, [](const RouteCall&) {
        Json page = Json::object();
        page["count"] = 0;
        page["results"] = Json::array();
        return jsonResponse(200, page);
    });
    routes_.add("GET", QStringLiteral("/api/releases/latest/"), Access::open,
                [](const RouteCall&) { return detailResponse(404, QStringLiteral("Aucune version publiée.")); });
    routes_.add("GET", QStringLiteral("/api/geo/countries/{country}/cities/"), Access::open, emptyList);
}

} // namespace sorel::server
