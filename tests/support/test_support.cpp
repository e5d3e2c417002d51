/*
 * Reads and writes whole files, runs SQL scripts, builds WAV sines in memory and pumps Qt events
 * until a condition holds. The helpers that write to disk report failures through gtest, while
 * readFile and processEventsUntil leave the outcome to their caller.
 */
#include "tests/support/test_support.h"
#include "tests/support/tone_wav.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace sorel::test {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray toneWav(double hertz, double seconds)
{
    return toneWav(hertz, seconds, 22050, 1);
}

QByteArray toneWav(double hertz, double seconds, int sampleRate, int channels)
{
    // Counts frames, not bytes, and cuts off a fraction: 0.5 s at 22,050 Hz gives 11,025 frames,
    // so 22,050 bytes in mono.
    const int count = int(seconds * sampleRate);
    QByteArray data(count * channels * 2, '\0');
    auto* samples = reinterpret_cast<qint16*>(data.data());
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c)
            samples[i * channels + c] =
                qToLittleEndian(qint16(std::lround(toneAmplitude * 32768 * std::sin(2 * M_PI * hertz * i / sampleRate))));
    QByteArray wav;
    auto put32 = [&](quint32 v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](quint16 v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char*>(&v), 2); };
    wav.append("RIFF");
    // The RIFF size leaves out its own tag and size field: 4 bytes of WAVE, 24 of the fmt chunk
    // and 8 of the data header make 36.
    put32(quint32(36 + data.size()));
    wav.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(quint16(channels));
    put32(quint32(sampleRate));
    put32(quint32(sampleRate * channels * 2));
    put16(quint16(channels * 2));
    put16(16);
    wav.append("data");
    put32(quint32(data.size()));
    return wav + data;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

void createSqliteFile(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* message = nullptr;
    // EXPECT, unlike ASSERT, goes on after a failure, so the message is still freed and the
    // database closed.
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

bool processEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is asked before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace sorel::test
