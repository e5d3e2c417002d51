// The mDNS responder's answers to the queries phones send, as bytes, and its reading of hostile datagrams.
#include "core/error.h"
#include "core/network/mdns_responder.h"
#include "tests/support/fuzz.h"

#include <gtest/gtest.h>

#include <vector>

namespace sorel::test {
namespace {

// Builds DNS messages byte by byte, passes them to a responder that holds two addresses, and
// checks the header words, records and raw bytes it gives back. The name and query helpers make
// the input, while at16 and recordsOf take an answer apart, the latter relying on the answer count
// in the header. The tests cover matching and refused questions, record data, label cutting, the
// subnet check and mutated input.
QByteArray name(std::initializer_list<const char*> labels)
{
    QByteArray out;
    for (const char* label : labels) {
        // The length goes into one byte with no check, so a label must stay within 63 bytes: the
        // top two bits mark a compression pointer. {"sorel", "local"} gives 05 sorel 05 local 00,
        // 13 bytes.
        out += char(qstrlen(label));
        out += label;
    }
    return out + '\0';
}

QByteArray query(quint16 id, const std::vector<std::pair<QByteArray, quint16>>& questions, quint16 flags = 0)
{
    QByteArray out;
    // DNS words are big-endian: 0x8400 is written as 84 00.
    const auto put16 = [&out](quint16 v) {
        out += char(v >> 8);
        out += char(v & 0xff);
    };
    put16(id);
    put16(flags);
    put16(quint16(questions.size()));
    // The answer, authority and additional counts stay zero, which completes the 12-byte header.
    put16(0);
    put16(0);
    put16(0);
    for (const auto& [n, type] : questions) {
        out += n;
        put16(type);
        put16(1);
    }
    return out;
}

quint16 at16(const QByteArray& bytes, int at)
{
    // Without the quint8 casts, a byte such as 0x84 could be sign-extended where char is signed
    // and spoil the word. The caller must make sure that at + 1 is inside the message.
    return quint16((quint8(bytes[at]) << 8) | quint8(bytes[at + 1]));
}

// The records of an answer: (name, type), in order, read back with the responder's own reader.
std::vector<std::pair<QString, quint16>> recordsOf(const QByteArray& message)
{
    std::vector<std::pair<QString, quint16>> records;
    int position = 12;
    for (int i = 0; i < at16(message, 6); ++i) {
        const auto read = readMdnsName(message, position);
        if (!read)
            return {};
        const quint16 type = at16(message, read->second);
        // After the name come type (2 bytes), class (2) and lifetime (4), so the data length sits
        // at +8 and the data itself starts at +10.
        const quint16 length = at16(message, read->second + 8);
        records.push_back({read->first, type});
        position = read->second + 10 + length;
    }
    return records;
}

MdnsResponder responder()
{
    return MdnsResponder(QStringLiteral("sorel"), QStringLiteral("Sorel"), 7070,
                         {{QHostAddress(QStringLiteral("192.168.1.20")), 24}, {QHostAddress(QStringLiteral("10.0.0.5")), 8}});
}

const QString instance = QStringLiteral("Sorel._http._tcp.local");

TEST(MdnsResponder, AnswersTheQueriesThatNameItsRecords)
{
    struct Case {
        const char* what;
        QByteArray datagram;
        std::vector<std::pair<QString, quint16>> records;
    };
    // Types are 12 PTR, 33 SRV, 16 TXT, 1 A and 255 any. The host's A record appears twice because
    // the responder has two addresses, not because a record is repeated.
    const std::vector<Case> cases{
        {"service browse", query(7, {{name({"_http", "_tcp", "local"}), 12}}),
         {{"_http._tcp.local", 12}, {instance, 33}, {instance, 16}, {"sorel.local", 1}, {"sorel.local", 1}}},
        {"host in capitals", query(8, {{name({"SOREL", "LOCAL"}), 1}}), {{"sorel.local", 1}, {"sorel.local", 1}}},
        {"service types", query(9, {{name({"_services", "_dns-sd", "_udp", "local"}), 12}}),
         {{"_services._dns-sd._udp.local", 12}}},
        {"any for the instance", query(10, {{name({"Sorel", "_http", "_tcp", "local"}), 255}}),
         {{instance, 33}, {instance, 16}}},
        {"two questions, one record once", query(11, {{name({"sorel", "local"}), 1}, {name({"sorel", "local"}), 255}}),
         {{"sorel.local", 1}, {"sorel.local", 1}}},
    };
    const MdnsResponder mdns = responder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QByteArray> answer = mdns.answer(c.datagram);
        ASSERT_TRUE(answer);
        EXPECT_EQ(at16(*answer, 0), at16(c.datagram, 0)); // the query's id
        // 0x8400 sets the response and authoritative bits, with error code zero.
        EXPECT_EQ(at16(*answer, 2), 0x8400);
        EXPECT_EQ(at16(*answer, 4), 0);
        EXPECT_EQ(at16(*answer, 6), c.records.size());
        EXPECT_EQ(recordsOf(*answer), c.records);
    }
}

TEST(MdnsResponder, GivesNoAnswerToWhatIsNotAQueryForItsRecords)
{
    const MdnsResponder mdns = responder();
    QByteArray selfPointer = query(1, {});
    // Byte 5 is the low half of the question count. The name then starts at offset 12, and C0 0C
    // points to offset 12 again.
    selfPointer[5] = 1; // one question whose name points at itself
    selfPointer += "\xC0\x0C";
    selfPointer += QByteArray("\x00\x01\x00\x01", 4);
    QByteArray outside = query(1, {});
    outside[5] = 1;
    // C0 FF points to offset 255, while the whole message has 18 bytes. The explicit length keeps
    // the zero bytes in the literal.
    outside += QByteArray("\xC0\xFF\x00\x01\x00\x01", 6);
    const std::vector<std::pair<const char*, QByteArray>> cases{
        {"response bit", query(1, {{name({"sorel", "local"}), 1}}, 0x8400)},
        {"short", QByteArray("\x00\x01\x00\x00\x00\x01", 6)},
        {"other name", query(1, {{name({"autre", "local"}), 1}})},
        {"other type", query(1, {{name({"sorel", "local"}), 28}})},
        {"truncated", query(1, {{name({"sorel", "local"}), 1}}).chopped(3)},
        {"pointer to itself", selfPointer},
        {"pointer outside", outside},
    };
    for (const auto& [what, datagram] : cases) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(mdns.answer(datagram));
    }
    EXPECT_FALSE(readMdnsName(selfPointer, 12));
}

TEST(MdnsResponder, WritesTheRecordSetAsTheWireExpects)
{
    const MdnsResponder mdns(QStringLiteral("sorel"), QStringLiteral("Eglise A"), 7070,
                             {{QHostAddress(QStringLiteral("192.168.1.20")), 24}});
    const QList<MdnsRecord> records = mdns.allRecords(120);
    ASSERT_EQ(records.size(), 5);
    // A name of letters and a space makes one label.
    EXPECT_EQ(records[1].data, QByteArray("\x08" "Eglise A" "\x05_http\x04_tcp\x05local\x00", 27));
    // Priority and weight are zero, then 1b 9e is port 7070, followed by the target name: 6 + 13 =
    // 19 bytes.
    EXPECT_EQ(records[2].data, QByteArray("\x00\x00\x00\x00\x1b\x9e\x05sorel\x05local\x00", 19));
    EXPECT_EQ(records[3].data, QByteArray("\x06path=/\x09" "app=sorel"));
    EXPECT_EQ(records[4].data, QByteArray("\xc0\xa8\x01\x14", 4));
    // The flush bit tells receivers to replace what they hold. It must stay off for a record that
    // several devices may share, and on for one that belongs to this host.
    EXPECT_FALSE(records[0].cacheFlush);
    EXPECT_TRUE(records[2].cacheFlush);

    const QByteArray goodbye = mdnsResponse(0, mdns.allRecords(0));
    EXPECT_EQ(at16(goodbye, 6), 5);
}

TEST(MdnsResponder, CutsALongNameToOneLabelOf63Bytes)
{
    EXPECT_EQ(mdnsInstanceLabel(QString(70, u'a')).size(), 63);
    // "é" is two bytes: the cut never splits it.
    const QByteArray cut = mdnsInstanceLabel(QString(62, u'a') + QStringLiteral("éé"));
    // 62 letters plus one "é" would take 64 bytes, one over the limit, so the whole character goes
    // and 62 remain.
    EXPECT_EQ(cut.size(), 62);
    EXPECT_EQ(mdnsInstanceLabel(QStringLiteral("A.B")), QByteArray("A.B"));
}

TEST(MdnsResponder, AnswersOnlySendersOfItsSubnets)
{
    const MdnsResponder mdns = responder();
    EXPECT_TRUE(mdns.answers(QHostAddress(QStringLiteral("192.168.1.77"))));
    EXPECT_TRUE(mdns.answers(QHostAddress(QStringLiteral("10.200.3.4"))));
    EXPECT_FALSE(mdns.answers(QHostAddress(QStringLiteral("192.168.2.77"))));
    EXPECT_FALSE(mdns.answers(QHostAddress(QStringLiteral("203.0.113.9"))));
}

TEST(MdnsResponder, SurvivesMutatedQueries)
{
    const MdnsResponder mdns = responder();
    // The second seed's last question names itself by a pointer to offset 12, the first question's
    // name, so mutations also start from a compressed message.
    const std::vector<QByteArray> seeds{
        query(7, {{name({"_http", "_tcp", "local"}), 12}}),
        query(8, {{name({"sorel", "local"}), 255}, {QByteArray("\xC0\x0C", 2), 1}}),
    };
    std::uint32_t seedValue = 66;
    for (const QByteArray& seed : seeds)
        fuzz<SorelError>(seed, [&mdns](const QByteArray& input) { mdns.answer(input); }, seedValue++);
}

} // namespace
} // namespace sorel::test
