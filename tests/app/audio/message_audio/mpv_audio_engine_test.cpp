/*
 * Runs the audio engine on real libmpv players with a null output, over generated WAV files, an
 * Ogg served over HTTP and sources that must be refused. Heard records the engine's signals and
 * their thread, and playsToTheEnd() takes a source through load, play, the end of the sound and
 * dispose, checking the record on the way. Each engine call is awaited before the next, since play
 * and seek count on a finished load. Times from the engine are in microseconds, expected ones in
 * milliseconds.
 */
#include "app/services/media/mpv_audio_engine.h"

#include "tests/support/api_test_server.h"
#include "tests/support/test_support.h"

#include <QDataStream>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;
using namespace std::chrono_literals;

namespace {

// Encodes a sine of `seconds` to Vorbis. Empty on success; otherwise what ffmpeg wrote to its
// error stream, which "-v error" limits to real errors.
QString makeOgg(const QString& path, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                            QStringLiteral("sine=frequency=330:duration=%1").arg(seconds), "-c:a",
                                            "libvorbis", path});
    if (!ffmpeg.waitForFinished(120'000) || ffmpeg.exitCode() != 0)
        return QString::fromUtf8(ffmpeg.readAllStandardError());
    return QString();
}

// Everything the engine told, with whether it came on the user-interface thread.
struct Heard {
    // The connections name no context object, so each lambda runs directly in the thread that
    // emits. With one, Qt would queue the calls to its thread and `offThread` would stay at 0
    // whatever the engine did. The lambdas keep `this`, so a Heard must not be copied or moved.
    explicit Heard(AudioEngine& engine)
    {
        const auto onUiThread = [this] {
            if (QThread::currentThread() != qApp->thread())
                ++offThread;
        };
        QObject::connect(&engine, &AudioEngine::durationReported, [this, onUiThread](qint64 us) { onUiThread(); duration = us; });
        QObject::connect(&engine, &AudioEngine::positionReported, [this, onUiThread](qint64 us) { onUiThread(); position = us; ++positions; });
        QObject::connect(&engine, &AudioEngine::playingChanged, [this, onUiThread](bool on) { onUiThread(); playing << on; });
        // Only a change to true counts as an end; a false is checked for its thread alone.
        QObject::connect(&engine, &AudioEngine::completedChanged, [this, onUiThread](bool on) { onUiThread(); if (on) ++completed; });
    }
    qint64 duration = 0;
    // Below any real position, so that a report of 0 can be told from no report.
    qint64 position = -1;
    int positions = 0;
    QList<bool> playing;
    int completed = 0;
    int offThread = 0;
};

class MpvAudioEngineTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        data_ = new QTemporaryDir;
        // Set before the suite's first engine is made, so that data goes to a temporary folder.
        qputenv("LASOREL_DATA", data_->path().toUtf8());
    }
    static void TearDownTestSuite()
    {
        delete data_;
        data_ = nullptr;
    }
    std::unique_ptr<MpvAudioEngine> makeEngine(std::chrono::milliseconds wait = MpvAudioEngine::durationWait)
    {
        // The null output keeps time without a sound device, so positions advance as in real
        // playing. The result is null when no player can be made, which callers check first.
        std::shared_ptr<MpvPlayer> player = makeMpvPlayer(MpvPlayerKind::audio, {{"ao", "null"}});
        if (!player)
            return nullptr;
        return std::make_unique<MpvAudioEngine>(std::move(player), wait);
    }
    // Loads `source`, plays it to its end and checks every event on the way.
    void playsToTheEnd(const QString& source, qint64 expectedMs)
    {
        auto engine = makeEngine();
        ASSERT_TRUE(engine);
        Heard heard(*engine);
        test::await(engine->load(0ms, source));
        EXPECT_GT(heard.duration, 0) << "known once loaded";
        EXPECT_TRUE(heard.playing.isEmpty()) << "loaded paused";
        test::await(engine->play());
        // Waits for both the end and the last "playing" being false, so the two signals may come
        // in either order.
        ASSERT_TRUE(test::processEventsUntil([&] { return heard.completed > 0 && !heard.playing.isEmpty() && !heard.playing.last(); }));
        // A stream's first duration may be an estimate from its first pages: the last one told is exact.
        EXPECT_NEAR(double(heard.duration) / 1000, double(expectedMs), 60.0);
        EXPECT_EQ(heard.playing.value(0), true);
        EXPECT_GT(heard.positions, 2);
        EXPECT_NEAR(double(heard.position) / 1000, double(expectedMs), 150.0);
        EXPECT_EQ(heard.offThread, 0);
        // Counted before dispose, so a report made during it would fail the check as well as one
        // from the seek. That seek must still finish, though it has nothing left to move.
        const int before = heard.positions;
        test::await(engine->dispose());
        test::await(engine->seek(100ms));
        QCoreApplication::processEvents();
        EXPECT_EQ(heard.positions, before) << "nothing follows dispose";
    }
    QTemporaryDir dir_;
    static QTemporaryDir* data_;
};

QTemporaryDir* MpvAudioEngineTest::data_ = nullptr;

} // namespace

TEST(MpvAudioEngineAddressTest, OpensAddressesAsTheyStandAndPathsAsFileUris)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("https://exemple.org/a b.mp3?x=1"), QStringLiteral("https://exemple.org/a b.mp3?x=1")},
        {QStringLiteral("http://127.0.0.1:8/a.mp3"), QStringLiteral("http://127.0.0.1:8/a.mp3")},
        {QStringLiteral("/tmp/É té/a#1%.mp3"), QStringLiteral("file:///tmp/%C3%89%20t%C3%A9/a%231%25.mp3")},
        {QStringLiteral("/tmp/x://y.mp3"), QStringLiteral("file:///tmp/x:/y.mp3")},
        {QStringLiteral("ftp://exemple.org/a.mp3"), QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("ftp:/exemple.org/a.mp3"))).toString(QUrl::FullyEncoded)},
    };
    for (const auto& [source, address] : cases)
        EXPECT_EQ(MpvAudioEngine::addressFor(source), address) << source.toStdString();
}

TEST_F(MpvAudioEngineTest, PlaysAWavFileWithAnAwkwardName)
{
    // Unescaped in a file URI, "#" would start a fragment and "%" an escape, and the file would
    // not be found.
    const QString path = QDir(dir_.path()).filePath(QStringLiteral("Écoute 1 #%.wav"));
    test::writeFile(path, test::toneWav(440, 1.2));
    playsToTheEnd(path, 1200);
}

TEST_F(MpvAudioEngineTest, PlaysAnOggFromTheLocalServer)
{
    const QString ogg = QDir(dir_.path()).filePath(QStringLiteral("a.ogg"));
    ASSERT_EQ(makeOgg(ogg, 2), QString());
    test::ApiTestServer server;
    const QByteArray bytes = test::readFile(ogg);
    // The handler holds its own copy of the bytes, and the route is in place before the engine
    // asks for it.
    server.route("GET", QStringLiteral("/files/audio/fr/a.ogg/"), [bytes](const test::LoggedRequest&) {
        return test::ScriptedResponse{200, {{"Content-Type", "audio/ogg"}}, bytes, 0, false, false, false};
    });
    playsToTheEnd(server.origin() + QStringLiteral("/files/audio/fr/a.ogg/"), 2000);
}

TEST_F(MpvAudioEngineTest, RefusesNoSourceAndWhatCannotBeOpened)
{
    auto engine = makeEngine();
    ASSERT_TRUE(engine);
    // Caught by hand because the message is checked too, which EXPECT_THROW cannot do.
    try {
        test::await(engine->load(0ms, std::nullopt));
        ADD_FAILURE() << "a load without source succeeded";
    } catch (const SorelError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Aucun fichier audio"));
    }
    // A file that exists but holds no sound, then one that does not exist. The same engine serves
    // all three loads, so a refusal must leave it able to answer the next.
    const QString broken = QDir(dir_.path()).filePath(QStringLiteral("cassé.mp3"));
    test::writeFile(broken, QByteArray(4000, 'z'));
    EXPECT_THROW(test::await(engine->load(0ms, broken)), SorelError);
    EXPECT_THROW(test::await(engine->load(0ms, QDir(dir_.path()).filePath(QStringLiteral("absent.wav")))), SorelError);
}

// While it plays, the position is read from the output between the player's own reports: a seek while playing is
// never undone by a reading asked for before it, and the position does not go back while it plays on.
TEST_F(MpvAudioEngineTest, PositionFollowsTheOutputAndASeekStands)
{
    const QString path = QDir(dir_.path()).filePath(QStringLiteral("long.wav"));
    test::writeFile(path, test::toneWav(440, 4.0));
    auto engine = makeEngine();
    ASSERT_TRUE(engine);
    QList<qint64> positions;
    QObject::connect(engine.get(), &AudioEngine::positionReported, [&](qint64 us) { positions << us; });
    test::await(engine->load(0ms, path));
    test::await(engine->play());
    // Past 1.5 s before seeking to 0.2 s: a stale reading would be above 1.5 s, clearly over the
    // 1.4 s limit below, while the 4 s tone is still far from its end.
    ASSERT_TRUE(test::processEventsUntil([&] { return !positions.isEmpty() && positions.last() > 1'500'000; }));
    test::await(engine->seek(200ms));
    // Taken once the seek is done, so the loop looks only at reports that follow it.
    const qsizetype afterSeek = positions.size();
    ASSERT_TRUE(test::processEventsUntil([&] { return positions.size() > afterSeek + 10; }));
    for (qsizetype i = afterSeek; i < positions.size(); ++i) {
        EXPECT_LT(positions[i], 1'400'000) << "a reading from before the seek came after it";
        // The output's own estimate may wander by a millisecond or two.
        if (i > afterSeek) {
            EXPECT_GE(positions[i], positions[i - 1] - 10'000) << "the position went back while playing";
        }
    }
    // `positions` is destroyed before the engine, so the reports that write to it have to end
    // here.
    test::await(engine->dispose());
}
