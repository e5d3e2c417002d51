/*
 * Answers multicast DNS queries for one HTTP service and its host name, and encodes and decodes
 * the datagrams this takes. start binds the shared socket, joins the group and sends the whole
 * record set; a one-shot timer sends it a second time. From then on each arriving datagram passes
 * through readDatagrams, which checks the sender's subnet, lets answer pick the matching records
 * and sends the encoded reply. Announcements, answers and the goodbye all draw on allRecords, so
 * they agree on names and data. socket_ is set only while the responder runs.
 */
#include "core/network/mdns_responder.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <QVariant>
#include <QtEndian>

namespace sorel {

namespace {

    const QHostAddress group(QStringLiteral("224.0.0.251"));
    constexpr quint16 mdnsPort = 5353;
    constexpr quint16 typeA = 1, typePtr = 12, typeTxt = 16, typeSrv = 33, typeAny = 255;
    constexpr quint32 announcedTtl = 120;

    QList<QByteArray> labelsOf(const char* dotted)
    {
        QList<QByteArray> labels;
        for (const QByteArray& label : QByteArray(dotted).split('.'))
            if (!label.isEmpty())
                labels << label;
        return labels;
    }

    void appendName(QByteArray& out, const QList<QByteArray>& labels)
    {
        for (const QByteArray& label : labels) {
            // A zero length byte ends a name, so writing an empty label would cut the name short
            // and leave the rest to be read as the record's type.
            if (label.isEmpty())
                continue;
            out += char(quint8(label.size()));
            out += label;
        }
        out += '\0';
    }

    void append16(QByteArray& out, quint16 value)
    {
        out += char(value >> 8);
        out += char(value & 0xff);
    }

    void append32(QByteArray& out, quint32 value)
    {
        append16(out, quint16(value >> 16));
        append16(out, quint16(value & 0xffff));
    }

    QByteArray nameData(const QList<QByteArray>& labels)
    {
        QByteArray data;
        appendName(data, labels);
        return data;
    }

    // The caller makes sure that at + 1 is inside the data. The casts to quint8 keep a byte of
    // 0x80 or more from being sign-extended where char is signed.
    quint16 read16(const QByteArray& bytes, int at)
    {
        return quint16((quint8(bytes[at]) << 8) | quint8(bytes[at + 1]));
    }

} // namespace

QString MdnsRecord::name() const
{
    QStringList parts;
    for (const QByteArray& label : labels)
        parts << QString::fromUtf8(label);
    return parts.join(u'.');
}

bool MdnsRecord::sameAs(const MdnsRecord& other) const
{
    return type == other.type && data == other.data && name().compare(other.name(), Qt::CaseInsensitive) == 0;
}

std::optional<std::pair<QString, int>> readMdnsName(const QByteArray& datagram, int offset)
{
    QStringList labels;
    int position = offset;
    // Set at the first compression pointer only: the name may continue anywhere in the datagram,
    // but the caller goes on right after that pointer's two bytes.
    std::optional<int> after;
    for (int step = 0; step < 128; ++step) {
        if (position < 0 || position >= datagram.size())
            return std::nullopt;
        const quint8 length = quint8(datagram[position]);
        if (length == 0) {
            return std::pair{labels.join(u'.'), after.value_or(position + 1)};
        }
        if ((length & 0xC0) == 0xC0) {
            if (position + 1 >= datagram.size())
                return std::nullopt;
            if (!after)
                after = position + 2;
            // The low 14 bits count from the start of the datagram: the bytes C0 0C lead to
            // position 12, where the first question's name begins.
            position = ((length & 0x3F) << 8) | quint8(datagram[position + 1]);
            continue;
        }
        if (position + 1 + length > datagram.size())
            return std::nullopt;
        labels << QString::fromUtf8(datagram.mid(position + 1, length));
        position += 1 + length;
    }
    return std::nullopt;
}

std::optional<QList<MdnsQuestion>> parseMdnsQuestions(const QByteArray& datagram)
{
    // Twelve bytes are the fixed header; the top bit of the flags marks a response. Dropping
    // responses also keeps our own looped-back announcements from being answered.
    if (datagram.size() < 12 || (read16(datagram, 2) & 0x8000))
        return std::nullopt;
    const int count = read16(datagram, 4);
    QList<MdnsQuestion> questions;
    int position = 12;
    for (int i = 0; i < count; ++i) {
        const auto name = readMdnsName(datagram, position);
        // Type and class take four bytes after the name, so this also covers the read16 below.
        if (!name || name->second + 4 > datagram.size())
            return std::nullopt;
        questions.push_back({name->first, read16(datagram, name->second)});
        position = name->second + 4; // the class is not examined
    }
    return questions;
}

QByteArray mdnsResponse(quint16 id, const QList<MdnsRecord>& records)
{
    QByteArray out;
    append16(out, id);
    append16(out, 0x8400);
    append16(out, 0);
    append16(out, quint16(records.size()));
    append16(out, 0);
    append16(out, 0);
    for (const MdnsRecord& record : records) {
        appendName(out, record.labels);
        append16(out, record.type);
        // The top bit of the class tells receivers to replace what they hold for this name and
        // type instead of adding to it.
        append16(out, record.cacheFlush ? 0x8001 : 0x0001);
        append32(out, record.ttl);
        append16(out, quint16(record.data.size()));
        out += record.data;
    }
    return out;
}

QByteArray mdnsInstanceLabel(const QString& name)
{
    QByteArray label;
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype width = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QByteArray character = name.mid(i, width).toUtf8();
        // A surrogate pair counts as one character here. At 62 bytes a two-byte character would
        // make 64, so the label ends there, even if a shorter one follows.
        if (label.size() + character.size() > 63)
            break;
        label += character;
        i += width;
    }
    return label;
}

MdnsResponder::MdnsResponder(QString hostLabel, const QString& instance, quint16 port, QList<LocalSubnet> addresses,
                             QObject* parent)
    : QObject(parent)
    , hostLabel_(hostLabel.toUtf8())
    , instanceLabel_(mdnsInstanceLabel(instance))
    , port_(port)
    , addresses_(std::move(addresses))
{
    second_.setSingleShot(true);
    connect(&second_, &QTimer::timeout, this, [this] { announce(announcedTtl); });
}

MdnsResponder::~MdnsResponder()
{
    stop();
}

QList<MdnsRecord> MdnsResponder::allRecords(quint32 ttl) const
{
    const QList<QByteArray> service = labelsOf("_http._tcp.local");
    const QList<QByteArray> instance = QList<QByteArray>{instanceLabel_} + service;
    const QList<QByteArray> host = QList<QByteArray>{hostLabel_, "local"};

    QByteArray srv;
    append16(srv, 0);
    append16(srv, 0);
    append16(srv, port_);
    appendName(srv, host);
    QByteArray txt;
    for (const QByteArray& entry : {QByteArray("path=/"), QByteArray("app=sorel")}) {
        // Each entry is preceded by its length: 6 for path=/, 9 for app=sorel.
        txt += char(quint8(entry.size()));
        txt += entry;
    }

    // The pointers carry no cache flush flag because other machines may offer the same service
    // names; the rest belong to this host alone.
    QList<MdnsRecord> records{
        {labelsOf("_services._dns-sd._udp.local"), typePtr, ttl, nameData(service), false},
        {service, typePtr, ttl, nameData(instance), false},
        {instance, typeSrv, ttl, srv, true},
        {instance, typeTxt, ttl, txt, true},
    };
    for (const LocalSubnet& address : addresses_) {
        QByteArray a;
        append32(a, address.first.toIPv4Address());
        records.push_back({host, typeA, ttl, a, true});
    }
    return records;
}

std::optional<QByteArray> MdnsResponder::answer(const QByteArray& datagram) const
{
    const auto questions = parseMdnsQuestions(datagram);
    if (!questions)
        return std::nullopt;
    const QList<MdnsRecord> records = allRecords(announcedTtl);
    QList<MdnsRecord> selected;
    // Two questions can match the same record, and the second pass below can meet records already
    // chosen; each is sent once.
    const auto add = [&selected](const MdnsRecord& record) {
        for (const MdnsRecord& kept : selected)
            if (kept.sameAs(record))
                return;
        selected.push_back(record);
    };
    for (const MdnsQuestion& question : *questions)
        for (const MdnsRecord& record : records)
            if (record.name().compare(question.name, Qt::CaseInsensitive) == 0
                && (question.type == typeAny || question.type == record.type))
                add(record);
    // Worked out before more records are added. Whoever asks for the service pointer needs port,
    // text and address next, so they go along: one pointer question with one announced address
    // yields four records.
    const bool serviceAsked = std::any_of(selected.begin(), selected.end(), [](const MdnsRecord& record) {
        return record.type == typePtr && record.name() == QLatin1String("_http._tcp.local");
    });
    if (serviceAsked)
        for (const MdnsRecord& record : records)
            if (record.type != typePtr)
                add(record);
    if (selected.isEmpty())
        return std::nullopt;
    return mdnsResponse(read16(datagram, 0), selected);
}

bool MdnsResponder::answers(const QHostAddress& sender) const
{
    const QHostAddress v4(sender.toIPv4Address());
    for (const LocalSubnet& address : addresses_)
        if (v4.isInSubnet(address.first, address.second))
            return true;
    return false;
}

bool MdnsResponder::start()
{
    auto socket = std::make_unique<QUdpSocket>();
    // Shared with the system's own responder, which holds 5353 with address reuse too.
    if (!socket->bind(QHostAddress::AnyIPv4, mdnsPort, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        return false;
    socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    socket->setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        const bool announced = std::any_of(entries.begin(), entries.end(), [this](const QNetworkAddressEntry& entry) {
            return std::any_of(addresses_.begin(), addresses_.end(),
                               [&entry](const LocalSubnet& address) { return address.first == entry.ip(); });
        });
        if (announced)
            socket->joinMulticastGroup(group, interface); // an interface that refuses is skipped
    }
    connect(socket.get(), &QUdpSocket::readyRead, this, &MdnsResponder::readDatagrams);
    socket_ = std::move(socket);
    const QByteArray first = mdnsResponse(0, allRecords(announcedTtl));
    // A failed first send drops the socket again, so a false result leaves nothing bound and stop
    // has nothing to withdraw.
    if (socket_->writeDatagram(first, group, mdnsPort) < 0) {
        socket_.reset();
        return false;
    }
    second_.start(1000);
    return true;
}

void MdnsResponder::stop()
{
    second_.stop();
    // Taken out of the member first: from here on announce and readDatagrams find no socket, and a
    // second stop, such as the destructor's, does nothing.
    std::unique_ptr<QUdpSocket> socket = std::move(socket_);
    if (!socket)
        return;
    socket->writeDatagram(mdnsResponse(0, allRecords(0)), group, mdnsPort);
    socket->close();
}

void MdnsResponder::announce(quint32 ttl)
{
    if (socket_)
        socket_->writeDatagram(mdnsResponse(0, allRecords(ttl)), group, mdnsPort);
}

void MdnsResponder::readDatagrams()
{
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram(9000);
        if (!answers(datagram.senderAddress()))
            continue;
        const std::optional<QByteArray> reply = answer(datagram.data());
        if (!reply)
            continue;
        // A query from another port comes from a simple resolver that does not listen to the
        // group, so the reply goes straight back to it; otherwise the whole group hears it.
        if (datagram.senderPort() != mdnsPort)
            socket_->writeDatagram(*reply, datagram.senderAddress(), quint16(datagram.senderPort()));
        else
            socket_->writeDatagram(*reply, group, mdnsPort);
    }
}

} // namespace sorel
