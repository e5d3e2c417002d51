// Small JSON states kept in the user database's key/value table under "etat:<key>", written 400 ms after the
// last change of a key. Several owners share one state: `merge` overlays only the given members, on the UI thread
// and against the pending copy, so two merges of one key can never lose each other's members. Pending writes are
// flushed when the store is destroyed.
#pragma once

#include "core/json/json.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QTimer;
struct sqlite3;

namespace sorel {

class StateStore : public QObject {
    Q_OBJECT
public:
    // `db` must hold the table kv (key TEXT PRIMARY KEY, value TEXT NOT NULL) and outlive the store.
    explicit StateStore(sqlite3* db, int delayMs = 400, QObject* parent = nullptr);
    ~StateStore() override;

    // The pending copy first, else the stored object; none when absent or not an object.
    std::optional<Json> read(const QString& key);
    void write(const QString& key, Json object);
    // Overlays the members of `members` on the current object of `key`.
    void merge(const QString& key, const Json& members);
    // Writes every pending copy now.
    void flush();

private:
    void writeNow(const QString& key);

    sqlite3* db_;
    int delayMs_;
    QHash<QString, Json> pending_;
    QHash<QString, QTimer*> timers_;
};

} // namespace sorel
