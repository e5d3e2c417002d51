// Counts failed attempts per key (an address, a login) over a sliding window; a key with too many failures is
// refused until its oldest failure leaves the window. Keys whose failures have all left the window are dropped as
// new ones come, so the table stays as large as the window's traffic, not the server's lifetime.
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
    qsizetype keys() const { return failures_.size(); }

private:
    int maxFailures_;
    qint64 windowSeconds_;
    void sweep(qint64 nowSeconds);

    mutable QHash<QString, QList<qint64>> failures_;
    qsizetype nextSweep_ = 1024;
};

} // namespace sorel::server
