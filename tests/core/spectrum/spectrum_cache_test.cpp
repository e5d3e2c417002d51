/*
 * Exercises an asynchronous cache of spectrum files by counting its disk reads and listing the
 * paths it holds. Each test writes small files to its own temporary directory, requests them
 * through load() and runs the event loop until the future is done. Together they show that
 * requests for one path share a read, failures are forgotten, and the least recently used entry is
 * evicted.
 */
#include "core/services/spectrum/spectrum_cache.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sorel {
namespace {

QByteArray oneFrameFile(char level)
{
    Spectrum s;
    s.fps = 30;
    s.bins = 64;
    // 64 levels at 64 bins make exactly one frame.
    s.bytes = QByteArray(64, level);
    return s.toBytes();
}

std::optional<Spectrum> waitFor(QFuture<std::optional<Spectrum>> future)
{
    // Events must be processed while waiting; blocking on the result at once would hold up
    // anything delivered through this thread's event loop.
    EXPECT_TRUE(test::processEventsUntil([&] { return future.isFinished(); }));
    return future.result();
}

class SpectrumCacheTest : public ::testing::Test {
protected:
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(dir.path()).filePath(name);
        test::writeFile(path, bytes);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(SpectrumCacheTest, SimultaneousAndLaterRequestsShareOneRead)
{
    SpectrumCache cache;
    const QString path = file(QStringLiteral("a.spec"), oneFrameFile(char(200)));
    auto first = cache.load(path);
    // Requested before any event is processed, so it has to join the first load.
    auto second = cache.load(path);
    const auto spectrum = waitFor(first);
    ASSERT_TRUE(spectrum);
    EXPECT_EQ(uchar(spectrum->bytes[5]), 200);
    EXPECT_TRUE(waitFor(second));
    // Gone from the disk, still served from memory.
    QFile::remove(path);
    EXPECT_TRUE(waitFor(cache.load(path)));
    EXPECT_EQ(cache.reads(), 1);
}

TEST_F(SpectrumCacheTest, FailuresAreNotKept)
{
    SpectrumCache cache;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("pas-encore.spec"));
    // The empty entry stands for a file not yet written; the second round writes a malformed one.
    for (const QByteArray& content : {QByteArray(), QByteArray("SSP1 tronqué")}) {
        if (!content.isEmpty())
            file(QStringLiteral("pas-encore.spec"), content);
        EXPECT_FALSE(waitFor(cache.load(path)));
        // The failed entry may leave only after the future finishes, so its removal is awaited.
        EXPECT_TRUE(test::processEventsUntil([&] { return cache.paths().isEmpty(); }));
    }
    // Once the analysis has written it, the file is read again and kept.
    file(QStringLiteral("pas-encore.spec"), oneFrameFile(char(1)));
    EXPECT_TRUE(waitFor(cache.load(path)));
    // One read each for the absent, the malformed and the valid file.
    EXPECT_EQ(cache.reads(), 3);
    EXPECT_EQ(cache.paths(), QStringList{path});
}

TEST_F(SpectrumCacheTest, LeastRecentlyUsedGoFirstBeyondTheCapacity)
{
    SpectrumCache cache(2);
    const QString a = file(QStringLiteral("a.spec"), oneFrameFile(1));
    const QString b = file(QStringLiteral("b.spec"), oneFrameFile(2));
    const QString c = file(QStringLiteral("c.spec"), oneFrameFile(3));
    // The repeated a is served from memory and becomes newer than b, so c pushes b out. paths()
    // lists the most recent first.
    for (const QString& path : {a, b, a, c})
        waitFor(cache.load(path));
    EXPECT_EQ(cache.paths(), QStringList({c, a}));
    EXPECT_EQ(cache.reads(), 3);
    // Loading b again costs a fourth read and evicts a, now the oldest.
    waitFor(cache.load(b));
    EXPECT_EQ(cache.reads(), 4);
    EXPECT_EQ(cache.paths(), QStringList({b, c}));
}

} // namespace
} // namespace sorel
