// The one access path to the profile's user database for what belongs to the user: highlights, notes and
// highlight categories with the outbox of changes waiting for cloud sync, the key/value table, reading positions,
// the reading and search histories and the account row.
//
// Every query runs on the database's worker with bound parameters; results arrive as futures, and a database
// failure fails the future. Each change of an annotation is written whole, with a fresh UTC time stamp, in one
// transaction together with its outbox entry; nothing is ever removed from the annotation tables (deletion sets
// "Supprime"). The repository keeps no cache.
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/annotations/annotation.h"
#include "core/models/api/api_records.h"
#include "core/services/database/sqlite_connection.h"

#include <QDateTime>
#include <QFuture>
#include <QMap>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sorel {

// Sentence id -> ARGB colour of its highlight.
using HighlightColors = QMap<std::int64_t, json::Argb>;

// The outbox is drained in pages of this many entries.
inline constexpr int outboxPageSize = 500;

class AnnotationRepository {
public:
    using Clock = std::function<QDateTime()>;

    // `clock` gives the time stamps of changes (the current time when empty); it is read on the calling thread.
    explicit AnnotationRepository(std::shared_ptr<SqliteConnection> user, Clock clock = {});

    // Reading annotations (live rows only).
    QFuture<std::vector<Category>> categories() const; // by sort order, then name
    QFuture<std::vector<Highlight>> highlightsFor(const QString& messageId) const;
    // The colour of every sentence of a live highlight of the message whose category is live; where two
    // highlights share a sentence, the later one wins.
    QFuture<HighlightColors> highlightColorsFor(const QString& messageId) const;
    QFuture<std::vector<Note>> notesFor(const QString& messageId) const;
    // Newest first; only that category's when a guid is given.
    QFuture<std::vector<Highlight>> allHighlights(std::optional<QString> categoryGuid = std::nullopt) const;
    QFuture<std::vector<Note>> allNotes() const; // newest first

    // Changing annotations. A new highlight first removes, whole, every live highlight of the message that shares
    // a sentence with it.
    QFuture<Highlight> addHighlight(const QString& messageId, std::vector<std::int64_t> sentenceIds,
                                    const QString& categoryGuid, const QString& text) const;
    QFuture<void> removeHighlightOn(const QString& messageId, std::vector<std::int64_t> sentenceIds) const;
    // A new note without a guid; under an existing guid the note is overwritten whole.
    QFuture<Note> saveNote(std::optional<QString> guid, const QString& messageId, std::optional<std::int64_t> sentenceId,
                           const QString& text) const;
    QFuture<void> deleteNote(const Note& note) const;
    QFuture<Category> saveCategory(json::Argb color, const QString& name, std::int64_t sortOrder,
                                   std::optional<QString> guid = std::nullopt) const;
    // Nothing for a guid that is not stored. The category's highlights keep it and lose their colour.
    QFuture<void> deleteCategory(const QString& guid) const;
    // The six standard categories, only when the table has never held any.
    QFuture<void> ensureDefaults() const;

    // Cloud sync: at most `outboxPageSize` entries, oldest first (a malformed row fails with JsonReadError);
    // removing sent entries; applying one entry of the server's journal when it is newer than the stored row
    // (true when written). An entry whose payload names another guid than the entry is refused.
    QFuture<std::vector<JournalEntry>> pendingEntries() const;
    QFuture<void> markSent(const QStringList& clientEntryIds) const;
    QFuture<bool> applyRemote(const JournalEntry& entry) const;
    // Pages of the journal in one transaction, in order, with the value `cursorKey` is set to: how many entries
    // changed local data. A malformed entry fails the whole group and writes none of it, cursor included.
    QFuture<int> applyRemotePage(const QList<JournalEntry>& entries, const QString& cursorKey,
                                 const QString& cursor) const;

    // Backups: {table name: [{column: value}]} of the three annotation tables, deleted rows included, without
    // their integer keys; importing matches rows by "GUID", writes only the known columns of each table (other
    // keys are ignored) and gives the number of rows written, all in one transaction without outbox entries.
    QFuture<Json> exportAll() const;
    QFuture<int> importAll(const Json& tables) const;

    // Key/value table.
    QFuture<std::optional<QString>> getValue(const QString& key) const;
    QFuture<void> setValue(const QString& key, const QString& value) const;
    // Every key that begins with "etat:", with its value.
    QFuture<QMap<QString, QString>> valuesWithPrefix() const;

    // This profile's device id, created on first use under "device_id".
    QFuture<QString> deviceId() const;
    // Replaces the account row (none: no row).
    QFuture<void> saveProfile(std::optional<UserAccount> account) const;

    // Reading positions and histories.
    QFuture<std::optional<std::int64_t>> positionFor(const QString& messageId) const;
    // Without an index a stored "indice" is left as it is.
    QFuture<void> savePosition(const QString& messageId, std::int64_t positionMs,
                               std::optional<std::int64_t> index = std::nullopt) const;
    // The sentence index of the reading position alone: a stored audio position stays as it is (0 for a new row).
    QFuture<void> saveReadingIndex(const QString& messageId, std::int64_t index) const;
    QFuture<void> recordReading(const QString& messageId) const;
    // At most 50, the most recently read first.
    QFuture<std::vector<std::pair<QString, QDateTime>>> readingHistory() const;
    QFuture<QStringList> searchHistory() const; // at most 15, newest first
    QFuture<void> addSearchHistory(const QString& text, std::int64_t resultCount) const;
    QFuture<void> clearSearchHistory() const;

    // Backups of the reading positions: rows of "IDMessage", "PositionAudio", "indice", "DateModif". Importing
    // applies a row only when it is newer than the stored one (an absent "indice" is 0), in one transaction, and
    // gives the number applied; an "IDMessage" or "DateModif" of another type than text is a JsonReadError.
    QFuture<Json> exportPositions() const;
    QFuture<int> importPositions(const Json& rows) const;

private:
    QString now() const;

    std::shared_ptr<SqliteConnection> user_;
    Clock clock_;
};

} // namespace sorel
