// Counts failed attempts per key (an address, a login) over a sliding window; a key with too many failures is
// refused until its oldest failure leaves the window.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace sorel::server {

class RateLimiter {
public:
    RateLimiter(int maxFailures, qint64 windowSeconds);
    bool allows(const QString& key, qint64 nowSeconds) const;
    void fail(const QString& key, qint64 nowSeconds);
    void clear(const QString& key) { failures_.remove(key); }

private:
    int maxFailures_;
    qint64 windowSeconds_;
    mutable QHash<QString, QList<qint64>> failures_;
};

} // namespace sorel::server
