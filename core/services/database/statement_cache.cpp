#include "core/services/database/statement_cache.h"

#include <sqlite3.h>

#include <algorithm>

namespace sorel {

StatementCache::~StatementCache()
{
    clear();
}

sqlite3_stmt* StatementCache::take(const QByteArray& sql)
{
    // From the most recent: a bulk write asks for the statements it gave back last.
    const auto found = std::find_if(kept_.rbegin(), kept_.rend(), [&](const Kept& k) { return k.sql == sql; });
    if (found == kept_.rend())
        return nullptr;
    sqlite3_stmt* stmt = found->stmt;
    kept_.erase(std::next(found).base());
    return stmt;
}

void StatementCache::giveBack(const QByteArray& sql, sqlite3_stmt* stmt)
{
    if (!stmt)
        return;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // A second statement of one text exists only while the first was out; one is enough to keep.
    if (std::any_of(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.sql == sql; })) {
        sqlite3_finalize(stmt);
        return;
    }
    if (int(kept_.size()) >= capacity_) {
        sqlite3_finalize(kept_.front().stmt);
        kept_.erase(kept_.begin());
    }
    kept_.push_back(Kept{sql, stmt});
}

void StatementCache::clear()
{
    for (const Kept& k : kept_)
        sqlite3_finalize(k.stmt);
    kept_.clear();
}

} // namespace sorel
