// The side-car record of an installed songbook ("<code>.meta.json"): where it came from and whether it was edited
// here. Written with all seven keys in a fixed order, absent values as null.
#pragma once

#include "core/json/json_fwd.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace sorel {

struct SongbookMeta {
    QString code;
    QString name;
    QString category = QStringLiteral("cantiques");
    std::optional<int> serverVersion;
    // SHA-256 of the server copy, lower-case hexadecimal.
    std::optional<QString> serverSha256;
    bool localModified = false;
    std::optional<QDateTime> modifiedAt;

    // "code" is required; absent or null "name" gives the code, "category" "cantiques", "localModified" false.
    // Throws JsonReadError for a value of the wrong type or a "modifiedAt" that is not an ISO 8601 date-time.
    static SongbookMeta fromJson(const Json& value);
    Json toJson() const;
    // A copy saved locally at `time`: `localModified` true and `modifiedAt` that time.
    SongbookMeta copyWith(const QDateTime& time) const;

    bool operator==(const SongbookMeta&) const = default;
};

} // namespace sorel
