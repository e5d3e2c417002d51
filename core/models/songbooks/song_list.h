// Song lists: named, ordered lists of songs of the user's songbooks, belonging to the account. They travel only
// through cloud sync; this is their value form and their JSON form ({"id", "name", "updatedAt", "items"}).
#pragma once

#include "core/json/json_fwd.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace sorel {

struct SongListItem {
    // The file code of the songbook that holds the song.
    QString songbook;
    // The song's Guid.
    QString guid;
    QString title;
    std::optional<std::int64_t> number;
    QString bookName;

    // Strings empty when absent, "number" any JSON number truncated; a member of the wrong type throws
    // JsonReadError.
    static SongListItem fromJson(const Json& value);
    // "number" only when present.
    Json toJson() const;

    bool operator==(const SongListItem&) const = default;
};

struct SongList {
    QString id;
    QString name;
    std::vector<SongListItem> items;
    // As read: a date with a zone designator keeps it; an absent or unreadable one is the epoch as local time.
    QDateTime updatedAt;

    // Items that are not objects are skipped; a member of the wrong type throws JsonReadError.
    static SongList fromJson(const Json& value);
    Json toJson() const;

    // The first set, a later list of a known id replacing the earlier one in its place; then the second set,
    // a new id added at the end, a known one replacing the list there only when that one is strictly older.
    // Lists win or lose whole.
    static std::vector<SongList> merge(const std::vector<SongList>& first, const std::vector<SongList>& second);

    bool operator==(const SongList&) const = default;
};

} // namespace sorel
