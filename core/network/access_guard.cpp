/*
 * Checks access codes and keeps, for each address, the count of wrong ones and the time of the
 * last. `check` asks `blocked` first, and `blocked` drops a record whose block has run out, so the
 * next wrong code counts from one again.
 */
#include "core/network/access_guard.h"

#include <QElapsedTimer>

namespace sorel {

namespace {

    constexpr int blockAfter = 5;
    constexpr qint64 blockMs = 60'000;

} // namespace

AccessGuard::AccessGuard(QString code, std::function<qint64()> now)
    : code_(std::move(code))
    , now_(std::move(now))
{
    if (!now_) {
        // `std::function` needs a copyable callable; sharing the timer gives every copy the same
        // starting point.
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        now_ = [clock] { return clock->elapsed(); };
    }
}

bool AccessGuard::check(const QString& address, const QString& given)
{
    if (blocked(address))
        return false;
    if (sameCode(given, code_)) {
        failures_.remove(address);
        return true;
    }
    Failures& record = failures_[address];
    ++record.count;
    record.last = now_();
    return false;
}

bool AccessGuard::blocked(const QString& address)
{
    const auto found = failures_.find(address);
    if (found == failures_.end() || found->count < blockAfter)
        return false;
    if (now_() - found->last <= blockMs)
        return true;
    failures_.erase(found);
    return false;
}

bool sameCode(const QString& given, const QString& expected)
{
    const QByteArray a = given.toUtf8();
    const QByteArray b = expected.toUtf8();
    // The loop covers only the expected bytes, so the lengths are compared here: "12345" against
    // "1234" differs by 5 ^ 4 = 1 alone.
    unsigned difference = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < b.size(); ++i)
        difference |= unsigned(quint8(i < a.size() ? a[i] : 0) ^ quint8(b[i]));
    return difference == 0;
}

} // namespace sorel
