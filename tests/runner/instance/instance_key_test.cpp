/*
 * Checks the functions a start-up relies on without starting the program. The environment yields a
 * source text and that text yields a hash of sixteen hex digits, so a change in either step would
 * give another instance key for the same folder. Files for a running instance travel as a header
 * and a payload, which the tests build by hand to pin the byte layout and the refusals. The last
 * test covers where the start window is placed.
 */
#include "runner/instance_key.h"
#include "runner/single_instance.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace sorel::runner;

TEST(InstanceKey, HashesTheSourceTextAsUtf16)
{
    const struct {
        const char* source;
        const char* key;
    } cases[] = {
        {"default", "5e6ac746f2e375f4"},
        {"data|/srv/Église", "a9d3fb12685cab43"},
        {"appdata|/home/marie/.local/share", "91a9f5e36e708443"},
    };
    // Zero padding to 16 digits keeps the leading zeros of a 64-bit hash, so the text compares at
    // full width.
    for (const auto& c : cases)
        EXPECT_EQ(QStringLiteral("%1").arg(instanceHash(QString::fromUtf8(c.source)), 16, 16, QLatin1Char('0')),
                  QString::fromLatin1(c.key))
            << c.source;
}

TEST(InstanceKey, SourceTextFollowsTheEnvironment)
{
    // The environment belongs to the whole process, so the values are saved here and put back at
    // the end. The checks between are EXPECT, because a failing ASSERT would leave before the
    // restore.
    const QByteArray data = qgetenv("LASOREL_DATA"), xdg = qgetenv("XDG_DATA_HOME"), home = qgetenv("HOME");
    qputenv("LASOREL_DATA", "/srv/Sorel");
    EXPECT_EQ(instanceSourceText(), QStringLiteral("data|/srv/Sorel"));
    qunsetenv("LASOREL_DATA");
    qputenv("XDG_DATA_HOME", "/home/Marie/Données");
    // Letter case is kept: two folders that differ only by case are two data folders here.
    EXPECT_EQ(instanceSourceText(), QStringLiteral("appdata|/home/Marie/Données"));
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", "/home/marie");
    EXPECT_EQ(instanceSourceText(), QStringLiteral("appdata|/home/marie/.local/share"));
    qunsetenv("HOME");
    EXPECT_EQ(instanceSourceText(), QStringLiteral("default"));
    EXPECT_EQ(computeInstanceKey().size(), 16);
    qputenv("LASOREL_DATA", data);
    qputenv("XDG_DATA_HOME", xdg);
    qputenv("HOME", home);
    // qputenv with an empty value would leave the variable set but empty, so one that was absent
    // is removed again.
    if (data.isEmpty())
        qunsetenv("LASOREL_DATA");
    if (xdg.isEmpty())
        qunsetenv("XDG_DATA_HOME");
}

namespace {
QByteArray message(quint32 marker, const QByteArray& payload)
{
    // Eight header bytes, both numbers little-endian: the marker at 0, then the payload size at 4,
    // which excludes the header.
    QByteArray bytes(8, '\0');
    qToLittleEndian<quint32>(marker, bytes.data());
    qToLittleEndian<quint32>(static_cast<quint32>(payload.size()), bytes.data() + 4);
    return bytes + payload;
}
} // namespace

TEST(HandOverMessage, PayloadIsZeroTerminatedUtf8)
{
    const QByteArray payload = openFilesPayload({QStringLiteral("a"), QString(), QStringLiteral("b")});
    // The explicit length keeps the inner zeros. The empty name adds just its terminator, and
    // parsing drops it again below.
    EXPECT_EQ(payload, QByteArray("a\0\0b\0", 5));
    EXPECT_TRUE(openFilesPayload({}).isEmpty());

    // The old entry shows that parsing replaces the list instead of appending to it.
    QStringList arguments{QStringLiteral("stale")};
    ASSERT_TRUE(parseOpenFilesMessage(message(handOverMarker, payload), arguments));
    EXPECT_EQ(arguments, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    ASSERT_TRUE(parseOpenFilesMessage(message(handOverMarker, {}), arguments));
    EXPECT_TRUE(arguments.isEmpty());
    // The 15 bytes end with "fin" and no closing zero, and the last name is still accepted.
    ASSERT_TRUE(parseOpenFilesMessage(message(handOverMarker, QByteArray("/tmp/é.bas\0fin", 15)), arguments));
    EXPECT_EQ(arguments, (QStringList{QStringLiteral("/tmp/é.bas"), QStringLiteral("fin")}));
}

TEST(HandOverMessage, ForeignOrBrokenMessagesAreRefused)
{
    QStringList arguments;
    EXPECT_FALSE(parseOpenFilesMessage(message(0x12345678, QByteArray("a\0", 2)), arguments));
    // The header announces two payload bytes but one follows.
    EXPECT_FALSE(parseOpenFilesMessage(message(handOverMarker, QByteArray("a\0", 2)).chopped(1), arguments));
    EXPECT_FALSE(parseOpenFilesMessage(QByteArray("SORL"), arguments));
}

#include "runner/engine_window.h"

TEST(StartOrigin, CentresOnTheWorkAreaWithinItsBounds)
{
    // Each origin is the left or top edge plus half the space left by 560 x 380, rounded down:
    // (933 - 380) / 2 gives 276. An area smaller than the window gives its own edge, not a
    // negative offset.
    const struct {
        QRect workArea;
        QPoint origin;
    } cases[] = {
        {{0, 0, 1920, 1040}, {680, 330}},
        {{0, 0, 1706, 933}, {573, 276}},
        {{1920, 0, 1280, 1024}, {2280, 322}},
        {{0, 0, 500, 300}, {0, 0}},
        {{0, 0, 500, 1000}, {0, 310}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sorel::runner::startOrigin(c.workArea, {560, 380}), c.origin) << c.workArea.width();
}
