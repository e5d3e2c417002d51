// Admission and deadlines for the connections of our own HTTP servers (the API server and the phone remote host),
// so that idle or trickling clients cannot starve the others.
//
// A connection is admitted while its peer holds fewer than `perPeer` and the server fewer than `total`; a
// request head must be complete within `headMs` of its first byte, and a body within a time that grows with its
// announced length (never under `bodyMinMs`), whatever the client trickles meanwhile. Between requests a
// connection may stay silent for `idleMs`. Body bytes buffered by all connections together are bounded. A proxy
// in front (`proxies`) carries many clients: only the total bounds it.
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

namespace sorel {

struct ConnectionLimits {
    int perPeer = 16;
    int total = 256;
    int headMs = 10'000;
    int bodyMinMs = 30'000;
    qint64 bodyBytesPerSecond = 64 * 1024;
    int idleMs = 30'000;
    qint64 bufferedBodyBytes = 256LL * 1024 * 1024;
    QList<QHostAddress> proxies;
};

class ConnectionGate {
public:
    explicit ConnectionGate(ConnectionLimits limits = {});

    const ConnectionLimits& limits() const { return limits_; }

    // Counts a new connection of `peer`; false, counting nothing, when a cap is reached.
    bool admit(const QHostAddress& peer);
    // Forgets a connection `admit` counted.
    void release(const QHostAddress& peer);
    int open() const { return open_; }

    // Reserves room for a body of `bytes` among every connection's buffers; false when there is none.
    bool reserveBody(qint64 bytes);
    void releaseBody(qint64 bytes);

    // How long a body of `bytes` may take to arrive.
    int bodyDeadlineMs(qint64 bytes) const;

private:
    ConnectionLimits limits_;
    QHash<QString, int> perPeer_;
    int open_ = 0;
    qint64 buffered_ = 0;
};

// One connection's clock: silent between requests for at most the idle time, then a head deadline from its first
// byte and a body deadline once the head is read. Unlike an idle timer, bytes arriving never push a deadline back.
// `expired` fires once a limit passes; the owner closes the connection.
class ConnectionClock : public QObject {
    Q_OBJECT
public:
    ConnectionClock(const ConnectionGate& gate, QObject* parent);

    // Waiting for a request: the idle limit runs.
    void idle();
    // The first bytes of a head arrived: starts the head deadline, unless one already runs.
    void headStarted();
    // The head is read: the body of `bytes` gets its own deadline.
    void bodyStarted(qint64 bytes);
    // The request is read and its answer is being made: no limit runs until `idle`, the server's own work
    // bounding the wait.
    void answering();
    bool inRequest() const { return inRequest_; }

Q_SIGNALS:
    void expired();

private:
    const ConnectionGate& gate_;
    QTimer timer_;
    bool inRequest_ = false;
};

} // namespace sorel
