// Counts failed attempts per key (an address, a login) over a sliding window; a key with too many failures is
// refused until its oldest failure leaves the window. The failures are rows of the store, so every instance of
// one database counts the same ones; each failure leaves with its window's end, swept as new ones of its kind come,
// so the table stays as large as the window's traffic, not the server's lifetime.
#pragma once

#include <QString>

namespace sorel::server {

class StoreDb;

class RateLimiter {
public:
    // `kind` names the counter among the store's others ("login", "registration:peer"…).
    RateLimiter(StoreDb& db, QString kind, int maxFailures, qint64 windowSeconds);
    bool allows(const QString& key, qint64 nowSeconds) const;
    void fail(const QString& key, qint64 nowSeconds);
    void clear(const QString& key);
    // The keys with failures still counted.
    qint64 keys() const;

private:
    StoreDb& db_;
    QString kind_;
    int maxFailures_;
    qint64 windowSeconds_;
};

} // namespace sorel::server
