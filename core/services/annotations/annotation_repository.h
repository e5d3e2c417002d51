// Reads the annotations of the user database (which sentences of a message are highlighted, in which colour) and
// its key/value table.
//
// Every query runs on the database's worker with bound parameters; results arrive as futures.
#pragma once

#include "core/json/json.h"
#include "core/services/database/sqlite_connection.h"

#include <QFuture>
#include <QMap>

#include <cstdint>
#include <memory>
#include <optional>

namespace sorel {

// Sentence id -> ARGB colour of its highlight.
using HighlightColors = QMap<std::int64_t, json::Argb>;

class AnnotationRepository {
public:
    explicit AnnotationRepository(std::shared_ptr<SqliteConnection> user);

    // The colour of every sentence of a live highlight of the message whose category is live; where two
    // highlights share a sentence, the later one wins. A database failure fails the future.
    QFuture<HighlightColors> highlightColorsFor(const QString& messageId) const;

    // The value stored under `key` in the table kv, none when no row has it. A database failure fails the future.
    QFuture<std::optional<QString>> getValue(const QString& key) const;
    // Inserts or replaces the row of `key`; finished when written. A database failure fails the future.
    QFuture<void> setValue(const QString& key, const QString& value) const;

private:
    std::shared_ptr<SqliteConnection> user_;
};

} // namespace sorel
