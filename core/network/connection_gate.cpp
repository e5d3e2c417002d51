/*
 * Holds connections and buffered request bodies within the configured limits, and times each
 * connection with a single timer that every new phase restarts. Each successful `admit` needs one
 * `release` for the same peer, and each reserved body a `releaseBody` of the same size, or the
 * room stays taken.
 */
#include "core/network/connection_gate.h"

#include <algorithm>
#include <limits>

namespace sorel {

namespace {

    // An IPv4 peer reached over an IPv6 socket is the same peer.
    QString peerKey(const QHostAddress& peer)
    {
        bool mapped = false;
        const quint32 v4 = peer.toIPv4Address(&mapped);
        return mapped ? QHostAddress(v4).toString() : peer.toString();
    }

} // namespace

ConnectionGate::ConnectionGate(ConnectionLimits limits)
    : limits_(limits)
{
}

bool ConnectionGate::admit(const QHostAddress& peer)
{
    const QString key = peerKey(peer);
    int& count = perPeer_[key];
    const bool proxy = std::any_of(limits_.proxies.begin(), limits_.proxies.end(),
                                   [&](const QHostAddress& address) { return address.isEqual(peer); });
    // A listed proxy may exceed the limit per peer, but not the total.
    if (open_ >= limits_.total || (count >= limits_.perPeer && !proxy)) {
        // The lookup above created the entry, so a refused peer with nothing open is taken out
        // again.
        if (count == 0)
            perPeer_.remove(key);
        return false;
    }
    ++count;
    ++open_;
    return true;
}

void ConnectionGate::release(const QHostAddress& peer)
{
    auto found = perPeer_.find(peerKey(peer));
    if (found == perPeer_.end())
        return;
    if (--found.value() <= 0)
        perPeer_.erase(found);
    open_ = std::max(0, open_ - 1);
}

bool ConnectionGate::reserveBody(qint64 bytes)
{
    // Subtracting from the limit avoids the overflow that adding a huge size to `buffered_` could
    // cause.
    if (bytes > limits_.bufferedBodyBytes - buffered_)
        return false;
    buffered_ += bytes;
    return true;
}

void ConnectionGate::releaseBody(qint64 bytes)
{
    buffered_ = std::max<qint64>(0, buffered_ - bytes);
}

int ConnectionGate::bodyDeadlineMs(qint64 bytes) const
{
    // At 1,000 bytes per second, 5,000 bytes get 5,000 ms, or `bodyMinMs` if that is longer.
    // Clamping as a double comes before the cast, so a huge size cannot overflow the int.
    const double proportional = 1000.0 * double(bytes) / double(std::max<qint64>(1, limits_.bodyBytesPerSecond));
    return int(std::clamp(proportional, double(limits_.bodyMinMs), double(std::numeric_limits<int>::max())));
}

ConnectionClock::ConnectionClock(const ConnectionGate& gate, QObject* parent)
    : QObject(parent)
    , gate_(gate)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ConnectionClock::expired);
    idle();
}

void ConnectionClock::idle()
{
    inRequest_ = false;
    timer_.start(gate_.limits().idleMs);
}

void ConnectionClock::headStarted()
{
    // Further calls during a request leave the timer alone, so a head arriving in pieces cannot
    // extend its deadline.
    if (inRequest_)
        return;
    inRequest_ = true;
    timer_.start(gate_.limits().headMs);
}

void ConnectionClock::bodyStarted(qint64 bytes)
{
    inRequest_ = true;
    timer_.start(gate_.bodyDeadlineMs(bytes));
}

void ConnectionClock::answering()
{
    inRequest_ = true;
    // No deadline runs while answering; `idle` starts the timer again.
    timer_.stop();
}

} // namespace sorel
