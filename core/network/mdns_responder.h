// A minimal multicast DNS responder (RFC 6762, with DNS-SD records of RFC 6763) that announces the network host
// as an HTTP service with a host name of its own, "sorel.local": a fixed record set announced twice at start,
// withdrawn at stop, and answers to queries that name its records. Answers go only to senders inside the subnet
// of an announced address, so that a spoofed one-shot query cannot turn it into a reflector.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>

class QUdpSocket;

namespace sorel {

struct MdnsRecord {
    QList<QByteArray> labels; // the name, one UTF-8 label each
    quint16 type = 0;
    quint32 ttl = 0;
    QByteArray data;
    bool cacheFlush = false;

    QString name() const;
    // Equal names (ignoring letter case), types and data; the time to live and the flag do not count.
    bool sameAs(const MdnsRecord& other) const;
};

struct MdnsQuestion {
    QString name;
    quint16 type = 0;
};

// An IPv4 address of this machine and its subnet's prefix length.
using LocalSubnet = QPair<QHostAddress, int>;

// The name at `offset` (labels joined by dots) and the position after it; none when the data runs out.
// Follows compression pointers for at most 128 steps.
std::optional<std::pair<QString, int>> readMdnsName(const QByteArray& datagram, int offset);
// The questions of a query; none for a response, a datagram under 12 bytes or one that ends early.
std::optional<QList<MdnsQuestion>> parseMdnsQuestions(const QByteArray& datagram);
// A response message with `id` and every record in the answer section.
QByteArray mdnsResponse(quint16 id, const QList<MdnsRecord>& records);
// The instance label of a display name: its UTF-8 form cut to 63 bytes at a character boundary.
QByteArray mdnsInstanceLabel(const QString& name);

class MdnsResponder : public QObject {
    Q_OBJECT
public:
    // `hostLabel` is "sorel"; `instance` the remote control's name.
    MdnsResponder(QString hostLabel, const QString& instance, quint16 port, QList<LocalSubnet> addresses,
                  QObject* parent = nullptr);
    ~MdnsResponder() override;

    // Binds 0.0.0.0:5353 shared with other responders, joins the group on every interface with an announced
    // address and announces twice, 1 s apart. False when the socket cannot be bound or the first announcement
    // cannot be sent.
    bool start();
    // The goodbye (time to live 0), then the socket closes.
    void stop();

    QList<MdnsRecord> allRecords(quint32 ttl) const;
    // The answer to one datagram, or none (not a query, malformed, nothing of ours asked for).
    std::optional<QByteArray> answer(const QByteArray& datagram) const;
    // Whether an answer may go to this sender.
    bool answers(const QHostAddress& sender) const;

private:
    void readDatagrams();
    void announce(quint32 ttl);

    QByteArray hostLabel_;
    QByteArray instanceLabel_;
    quint16 port_;
    QList<LocalSubnet> addresses_;
    std::unique_ptr<QUdpSocket> socket_;
    QTimer second_;
};

} // namespace sorel
