// Small JSON states kept in the user database's key/value table under "etat:<key>", written 400 ms after the
// last change of a key. The states are read once, on the database's worker, when the store opens; from then on
// the store answers from memory, so the user-interface thread never waits on the disk. Several owners share one
// state: `merge` overlays only the given members against the latest copy (merges made before the states arrive
// are applied in order once they do), so two merges of one key never lose each other's members. Pending writes
// are flushed when the store is destroyed.
#pragma once

#include "core/json/json.h"
#include "core/services/database/sqlite_connection.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace sorel {

class StateStore : public QObject {
    Q_OBJECT
public:
    // `user` holds the table kv (key TEXT PRIMARY KEY, value TEXT NOT NULL).
    explicit StateStore(std::shared_ptr<SqliteConnection> user, int delayMs = 400, QObject* parent = nullptr);
    ~StateStore() override;

    bool isLoaded() const { return loaded_; }
    // The latest copy of `key`; none when absent, not an object, or before the states are loaded.
    std::optional<Json> read(const QString& key) const;
    void write(const QString& key, Json object);
    // Overlays the members of `members` on the current object of `key`.
    void merge(const QString& key, const Json& members);
    // Writes every pending copy now; the future ends when the database has taken them (at once when none waits).
    QFuture<void> flush();

Q_SIGNALS:
    void loaded();

private:
    void takeStored(const SqlResult& rows);
    QFuture<void> writeNow(const QString& key);

    std::shared_ptr<SqliteConnection> user_;
    int delayMs_;
    bool loaded_ = false;
    QHash<QString, Json> current_;
    QHash<QString, QTimer*> timers_;
    std::vector<std::function<void()>> beforeLoad_;
};

} // namespace sorel
