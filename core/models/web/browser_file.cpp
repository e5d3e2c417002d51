/*
 * Converts the browser's state to JSON bytes and back. Saved tabs and favourites share one entry
 * form, WebFavorite. Reading fills the result step by step and turns a SorelError into its failure
 * text, so the order of the reads decides what survives a bad value.
 */
#include "core/models/web/browser_file.h"

#include "core/json/json.h"

#include <limits>

namespace sorel {

QByteArray BrowserFile::encode() const
{
    Json favoriteList = Json::array();
    for (const WebFavorite& favorite : favorites)
        favoriteList.push_back(favorite.toJson());
    Json tabList = Json::array();
    for (const WebFavorite& tab : tabs)
        tabList.push_back(tab.toJson());
    Json object = Json::object();
    object["options"] = options.toJson();
    object["favorites"] = std::move(favoriteList);
    object["tabs"] = std::move(tabList);
    object["active"] = active;
    return json::dumpIndented(object);
}

BrowserFileRead readBrowserFile(const QByteArray& bytes)
{
    BrowserFileRead read;
    BrowserFile& file = read.file;
    try {
        const Json value = json::parse(bytes);
        const json::ObjectReader reader = json::readObject(value, QStringLiteral("navigateur.json"));
        for (const Json& entry : reader.array("tabs"))
            if (std::optional<WebFavorite> tab = WebFavorite::fromJson(entry))
                file.tabs.append(std::move(*tab));
        const QString last = reader.text("last");
        // encode() writes no "last", so the older form disappears with the next save.
        if (file.tabs.isEmpty() && !last.isEmpty())
            file.tabs.append(WebFavorite{QString(), last});
        file.active = int(reader.integer("active", 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        const WebBrowserOptions options = WebBrowserOptions::fromJson(reader.object("options"));
        QList<WebFavorite> favorites;
        for (const Json& entry : reader.array("favorites"))
            if (std::optional<WebFavorite> favorite = WebFavorite::fromJson(entry))
                favorites.append(std::move(*favorite));
        // Options and favourites are assigned together, once both have been read: a failure in the
        // favourites then also leaves the options at their defaults.
        file.options = options;
        file.favorites = std::move(favorites);
    } catch (const SorelError& error) {
        read.failure = error.message();
    }
    return read;
}

} // namespace sorel
