// The prepared statements of one connection, kept for reuse: parsing and planning a statement costs more than
// running a small one, and bulk writes run the same few statements thousands of times.
//
// Used only on the connection's worker, like its handle. A statement is taken out while it runs and given back reset
// with its bindings cleared, so a statement in use is never handed out twice; the least recently used one goes
// when the cache is full. `clear` finalizes every kept statement: before the handle closes and when the database
// is emptied. A schema change needs nothing: SQLite prepares a kept statement again on its next step.
#pragma once

#include <QByteArray>

#include <vector>

struct sqlite3_stmt;

namespace sorel {

class StatementCache {
public:
    static constexpr int defaultCapacity = 32;

    explicit StatementCache(int capacity = defaultCapacity)
        : capacity_(capacity)
    {
    }
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The kept statement for this exact text, taken out of the cache, or null (the caller prepares it).
    sqlite3_stmt* take(const QByteArray& sql);
    // Resets `stmt`, clears its bindings and keeps it under `sql`; finalized instead when a statement of that text
    // is kept already.
    void giveBack(const QByteArray& sql, sqlite3_stmt* stmt);
    void clear();
    int size() const { return int(kept_.size()); }

private:
    struct Kept {
        QByteArray sql;
        sqlite3_stmt* stmt = nullptr;
    };
    int capacity_;
    // From the least to the most recently given back.
    std::vector<Kept> kept_;
};

} // namespace sorel
