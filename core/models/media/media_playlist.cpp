/*
 * Copies playlists with one field changed and converts them to and from JSON. toJson shortens
 * paths through pathInside and fromJson joins them to a root again, so a list written under one
 * root and read with another points into the new one. The with… methods leave the original
 * untouched and keep its id.
 */
#include "core/models/media/media_playlist.h"

#include "core/json/json.h"

#include <QDir>

namespace sorel {

MediaPlaylist MediaPlaylist::withName(QString value) const
{
    MediaPlaylist copy = *this;
    copy.name = std::move(value);
    return copy;
}

MediaPlaylist MediaPlaylist::withPaths(QStringList value) const
{
    MediaPlaylist copy = *this;
    copy.paths = std::move(value);
    return copy;
}

std::optional<QString> pathInside(const QString& path, const QString& root)
{
    // Both must be absolute, as a relative path could only be placed by guessing a working folder.
    if (!QDir::isAbsolutePath(path) || !QDir::isAbsolutePath(root))
        return std::nullopt;
    const QString cleanRoot = QDir::cleanPath(root);
    const QString cleanPath = QDir::cleanPath(path);
    // The closing "/" makes the match stop at whole components. The root "/" already ends with
    // one, and a second would match nothing.
    const QString prefix = cleanRoot.endsWith(u'/') ? cleanRoot : cleanRoot + u'/';
    // With the root "/", the path "/" does start with the prefix; the size test is what rejects
    // it. The comparison is case-sensitive.
    if (cleanPath.size() <= prefix.size() || !cleanPath.startsWith(prefix))
        return std::nullopt;
    return cleanPath.mid(prefix.size());
}

Json MediaPlaylist::toJson(const std::optional<QString>& root) const
{
    Json stored = Json::array();
    for (const QString& path : paths) {
        const std::optional<QString> relative = root ? pathInside(path, *root) : std::nullopt;
        // A path outside the root, or any path when no root is given, is written unchanged.
        stored.push_back(json::value(relative.value_or(path)));
    }
    Json object = Json::object();
    object["id"] = json::value(id);
    object["name"] = json::value(name);
    object["paths"] = std::move(stored);
    return object;
}

std::optional<MediaPlaylist> MediaPlaylist::fromJson(const Json& value, const QString& root)
{
    if (!value.is_object())
        return std::nullopt;
    const auto id = value.find("id");
    const auto name = value.find("name");
    if (id == value.end() || name == value.end() || !id->is_string() || !name->is_string())
        return std::nullopt;
    MediaPlaylist playlist{json::text(id->get<std::string>()), json::text(name->get<std::string>()), {}};
    const auto paths = value.find("paths");
    // A missing or malformed list still gives a playlist, with its id and name and no paths.
    if (paths == value.end() || !paths->is_array())
        return playlist;
    for (const Json& entry : *paths) {
        if (!entry.is_string())
            continue;
        const QString path = json::text(entry.get<std::string>());
        if (path.isEmpty())
            continue;
        // With the root /p/medias, "a/../b.mp3" becomes /p/medias/b.mp3; an absolute entry is kept
        // exactly as written.
        playlist.paths.append(QDir::isAbsolutePath(path) ? path : QDir::cleanPath(QDir(root).filePath(path)));
    }
    return playlist;
}

} // namespace sorel
