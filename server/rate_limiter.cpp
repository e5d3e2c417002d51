/*
 * Keeps each failure as a row with its own expiry: `fail` adds one, `allows` counts the live ones
 * without recording anything, and `clear` forgets a key.
 */
#include "server/rate_limiter.h"

#include "server/server_store.h"

namespace sorel::server {

RateLimiter::RateLimiter(StoreDb& db, QString kind, int maxFailures, qint64 windowSeconds)
    : db_(db)
    , kind_(std::move(kind))
    , maxFailures_(maxFailures)
    , windowSeconds_(windowSeconds)
{
}

bool RateLimiter::allows(const QString& key, qint64 nowSeconds) const
{
    // With a window of 60, a failure at 100 expires at 160: it counts at 159 and no longer at 160.
    // With a maximum of 5, the fifth live failure closes the key.
    const SqlResult counted = db_.query(
        QStringLiteral("SELECT COUNT(*) FROM rate_failures WHERE kind = ? AND subject = ? AND expires_at > ?"),
        {kind_, key, nowSeconds});
    return cellInt(counted.rows.at(0).at(0)) < maxFailures_;
}

void RateLimiter::fail(const QString& key, qint64 nowSeconds)
{
    // Sweeps the expired rows of every key of this kind, not just this one.
    db_.exec(QStringLiteral("DELETE FROM rate_failures WHERE kind = ? AND expires_at <= ?"), {kind_, nowSeconds});
    db_.exec(QStringLiteral("INSERT INTO rate_failures (kind, subject, expires_at) VALUES (?, ?, ?)"),
             {kind_, key, nowSeconds + windowSeconds_});
}

void RateLimiter::clear(const QString& key)
{
    db_.exec(QStringLiteral("DELETE FROM rate_failures WHERE kind = ? AND subject = ?"), {kind_, key});
}

qint64 RateLimiter::keys() const
{
    return cellInt(db_.query(QStringLiteral("SELECT COUNT(DISTINCT subject) FROM rate_failures WHERE kind = ?"), {kind_})
                       .rows.at(0)
                       .at(0));
}

} // namespace sorel::server
