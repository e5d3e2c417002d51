#include "server/rate_limiter.h"

#include <algorithm>

namespace sorel::server {

RateLimiter::RateLimiter(int maxFailures, qint64 windowSeconds)
    : maxFailures_(maxFailures)
    , windowSeconds_(windowSeconds)
{
}

bool RateLimiter::allows(const QString& key, qint64 nowSeconds) const
{
    auto found = failures_.find(key);
    if (found == failures_.end())
        return true;
    QList<qint64>& times = found.value();
    while (!times.isEmpty() && times.first() <= nowSeconds - windowSeconds_)
        times.removeFirst();
    if (times.isEmpty()) {
        failures_.erase(found);
        return true;
    }
    return times.size() < maxFailures_;
}

void RateLimiter::fail(const QString& key, qint64 nowSeconds)
{
    failures_[key].append(nowSeconds);
    if (failures_.size() >= nextSweep_)
        sweep(nowSeconds);
}

void RateLimiter::sweep(qint64 nowSeconds)
{
    failures_.removeIf([&](const auto& entry) {
        return entry.value().isEmpty() || entry.value().last() <= nowSeconds - windowSeconds_;
    });
    // Sweeping again only once the table doubled keeps the cost per failure constant.
    nextSweep_ = std::max<qsizetype>(1024, 2 * failures_.size());
}

} // namespace sorel::server
