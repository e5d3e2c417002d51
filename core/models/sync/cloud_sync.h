// The rules of cloud sync that need no server: the record of the last exchange kept in the user database, the
// hashes and keys items are compared by, media paths written relative to the media folder, the summary of a run,
// and the per-item decision tables of scores and files.
//
// Decisions compare three things: what the profile holds now, what the server's manifest says, and the record of
// the last exchange. An item the profile holds but never exchanged is sent, never removed; an item whose local copy
// cannot be read is left alone on both sides.
#pragma once

#include "core/json/json_fwd.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace sorel {

// One section's mark: the server's version after the last exchange and the canonical hash of its data then.
struct SectionMark {
    std::optional<qint64> version;
    std::optional<QString> sha;
    bool operator==(const SectionMark&) const = default;
};

// One score's, file's or own copy's mark: the hashes of the local and the server's copy at the last exchange.
struct HashMark {
    std::optional<QString> local;
    std::optional<QString> remote;
    bool operator==(const HashMark&) const = default;
};

// The profile's memory of the last exchange, kept under "sauvegarde_compte".
struct SyncRecord {
    QMap<QString, SectionMark> sections;
    QMap<QString, HashMark> scores;
    QMap<QString, HashMark> files;
    QMap<QString, HashMark> mine;

    static inline const QString storageKey = QStringLiteral("sauvegarde_compte");

    bool isEmpty() const { return sections.isEmpty() && scores.isEmpty() && files.isEmpty() && mine.isEmpty(); }
    // Lenient: absent or unreadable text, or a part that is not an object, gives empty maps; an entry that is not
    // an object is dropped, a field of another type than expected is absent.
    static SyncRecord read(const std::optional<QString>& text);
    QString toText() const;
    bool operator==(const SyncRecord&) const = default;
};

// Lower-case hexadecimal SHA-256 of `bytes`.
QString bytesSha(const QByteArray& bytes);
// The hash of the JSON text of `value` with every object's keys in ascending UTF-16 code-unit order (lists keep
// theirs), so the order keys were written in never counts as a change.
QString canonicalSha(const Json& value);
// The JSON text `canonicalSha` hashes.
QByteArray canonicalText(const Json& value);

// The server's key of a score: the name-based UUID (version 5, URL namespace) of "lasorel-solfa:" + id.
QString scoreKey(const QString& scoreId);
// True when `key` is a score key as `scoreKey` writes them (lower-case, braces-free).
bool isScoreKey(const QString& key);
// Codes of Bibles and songbooks that take part: "^[a-z0-9][a-z0-9-]{0,59}$".
bool isSyncCode(const QString& code);
// "bible/<code>" or "songbook/<code>" split in two, or none when the key is anything else.
std::optional<std::pair<QString, QString>> splitFileKey(const QString& key);

// Every text value inside `root` (a folder) becomes "@medias/" + its path relative to the root, at any depth;
// keys never change; no root: unchanged.
Json tokenizeMedia(const Json& data, const std::optional<QString>& root);
// Every "@medias/<rest>" text becomes the path of <rest> under `root` when <rest> is a safe relative path (no
// empty, "." or ".." segment, no backslash); others are left as they are. No root: unchanged.
Json detokenizeMedia(const Json& data, const std::optional<QString>& root);

struct SyncCounts {
    int sent = 0;
    int received = 0;
    QStringList refused;
};
// "1 élément envoyé, 0 reçu.", "Tout est à jour.", then the refusals when there are any.
QString syncSummary(const SyncCounts& counts);

// What the server's manifest says of an item.
enum class ServerCopy { absent, deleted, present };
// What the profile holds of it; `unreadable` is a local copy that exists but cannot be read.
enum class LocalState { absent, present, unreadable };

enum class SyncAction {
    nothing,
    forget,       // drop the record's entry
    fetch,        // download the server's copy over the local one
    send,         // upload the local copy
    deleteRemote, // delete the server's copy (removed here since the last exchange)
    removeLocal,  // delete the local copy (deleted on the server, unchanged here)
    recordSame,   // both copies are the same: record their hash
};

struct ItemSituation {
    LocalState local = LocalState::absent;
    ServerCopy remote = ServerCopy::absent;
    std::optional<HashMark> record;
    QString localHash;                       // when local is present
    QString remoteHash;                      // when remote is present
    std::optional<QDateTime> remoteClientTime; // the manifest's client time
    QDateTime localUpdated;
    bool restore = false;
};

SyncAction scoreAction(const ItemSituation& item);
SyncAction fileAction(const ItemSituation& item);

} // namespace sorel
