// Many connections from one address to a server on the loopback address, as a client that opens them and never
// finishes a request would hold them. Opened in batches, so that the listening queue never overflows and every
// connection is either held or refused once `open` returns.
#pragma once

#include "tests/support/test_support.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <vector>

namespace sorel::test {

class ConnectionFlood {
public:
    // Opens `count` connections from `from` (any 127.x.y.z address) to `port`, each sending `firstBytes` once
    // connected; false when a batch did not settle.
    bool open(const QHostAddress& from, quint16 port, int count, const QByteArray& firstBytes = {})
    {
        for (int opened = 0; opened < count;) {
            const int batch = std::min(20, count - opened);
            std::vector<QTcpSocket*> fresh;
            for (int i = 0; i < batch; ++i, ++opened) {
                auto socket = std::make_unique<QTcpSocket>();
                if (!socket->bind(from, 0))
                    return false;
                QObject::connect(socket.get(), &QTcpSocket::connected, socket.get(),
                                 [s = socket.get(), firstBytes] { s->write(firstBytes); });
                socket->connectToHost(QHostAddress::LocalHost, port);
                fresh.push_back(socket.get());
                sockets_.push_back(std::move(socket));
            }
            const bool settled = processEventsUntil([&] {
                return std::none_of(fresh.begin(), fresh.end(), [](QTcpSocket* s) {
                    return s->state() == QAbstractSocket::HostLookupState || s->state() == QAbstractSocket::ConnectingState;
                });
            });
            if (!settled)
                return false;
        }
        return true;
    }

    // How many are still open.
    int held() const
    {
        return int(std::count_if(sockets_.begin(), sockets_.end(),
                                 [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; }));
    }

private:
    std::vector<std::unique_ptr<QTcpSocket>> sockets_;
};

} // namespace sorel::test
