// A named, ordered list of audio files of the media library, and its JSON form in "listes.json".
//
// Paths inside the media root are stored relative to it, so the lists follow the library when the profile
// folder moves; any other path is stored as it is.
#pragma once

#include "core/json/json_fwd.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace sorel {

struct MediaPlaylist {
    // A random UUID (36 characters), given at creation and never changed.
    QString id;
    QString name;
    // Absolute paths in play order; a path may name a file the library no longer holds.
    QStringList paths;

    MediaPlaylist withName(QString value) const;
    MediaPlaylist withPaths(QStringList value) const;
    bool operator==(const MediaPlaylist&) const = default;

    // {"id", "name", "paths"}; with a `root`, the paths inside it are written relative to it.
    Json toJson(const std::optional<QString>& root = std::nullopt) const;
    // None unless "id" and "name" are texts; keeps the non-empty texts of "paths", joining relative ones to
    // `root` and normalising them.
    static std::optional<MediaPlaylist> fromJson(const Json& value, const QString& root);
};

// The path relative to `root` (with "/" between its components) when it lies inside it, by whole components:
// /p/medias/x is inside /p/medias, /p/medias2/x is not, and neither is /p/medias itself.
std::optional<QString> pathInside(const QString& path, const QString& root);

} // namespace sorel
