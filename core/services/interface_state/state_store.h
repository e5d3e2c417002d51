// Small JSON states kept in the user database's key/value table under "etat:<key>", written 400 ms after the
// last change of a key. The states are read once, on the database's worker, when the store opens; from then on
// the store answers from memory, so the user-interface thread never waits on the disk. Several owners share one
// state: `merge` overlays only the given members against the latest copy (merges made before the states arrive
// are applied in order once they do), so two merges of one key never lose each other's members. Pending writes
// are flushed when the store is destroyed. The configuration export copies every state out (`exportAll`) and
// back in (`importAll`).
#pragma once

#include "core/app/delay_timer.h"
#include "core/json/json.h"
#include "core/services/database/sqlite_connection.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

class StateStore : public QObject {
    Q_OBJECT
public:
    // Makes the delay of one key; the default is the event loop's timer.
    using TimerFactory = std::function<std::unique_ptr<DelayTimer>()>;

    // `user` holds the table kv (key TEXT PRIMARY KEY, value TEXT NOT NULL).
    explicit StateStore(std::shared_ptr<SqliteConnection> user, int delayMs = 400, QObject* parent = nullptr,
                        TimerFactory timers = {});
    ~StateStore() override;

    bool isLoaded() const { return loaded_; }
    // Finishes once the stored states are in memory (at once when they are), or when the store goes first.
    QFuture<void> whenLoaded() const { return loadedFuture_; }
    // The latest copy of `key`; none when absent, not an object, or before the states are loaded.
    std::optional<Json> read(const QString& key) const;
    void write(const QString& key, Json object);
    // Overlays the members of `members` on the current object of `key`.
    void merge(const QString& key, const Json& members);
    // Writes every pending copy now; the future ends when the database has taken them (at once when none waits).
    QFuture<void> flush();

    // Every stored state by name (without "etat:"), after a flush; a row that is not JSON gives null.
    QCoro::Task<Json> exportAll();
    // Stores every member of `states` whose value is an object, in place of the row and of any pending copy of
    // that name; other members are skipped. Fails with the database's error.
    QCoro::Task<void> importAll(Json states);

Q_SIGNALS:
    void loaded();

private:
    void takeStored(const SqlResult& rows);
    QFuture<void> writeNow(const QString& key);
    DelayTimer& timerOf(const QString& key);

    std::shared_ptr<SqliteConnection> user_;
    int delayMs_;
    TimerFactory makeTimer_;
    bool loaded_ = false;
    std::shared_ptr<QPromise<void>> loadedPromise_;
    QFuture<void> loadedFuture_;
    QHash<QString, Json> current_;
    // A key is pending while its timer runs; timers are kept once made, since one may be the caller.
    std::map<QString, std::unique_ptr<DelayTimer>> timers_;
    std::vector<std::function<void()>> beforeLoad_;
};

// The profile's reading-state store: the one store of the "etat:" states.
using ReadingStateStore = StateStore;

// Reads for owners that remember their state only when they can.
struct SafeReadingState {
    // The state `key` of `store` once it has loaded; none without a store, without a row, or when reading fails.
    static QCoro::Task<std::optional<Json>> tryRead(StateStore* store, QString key);
};

} // namespace sorel
