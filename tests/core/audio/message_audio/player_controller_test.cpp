/*
 * Tests the player controller with a scripted engine in place of real sound, a temporary user
 * database and a clock the test sets by hand. Opening a message makes the controller choose a
 * source, ask the factory for an engine, load it and resume at the stored position. The engine's
 * calls go into a shared record that the tests compare, while the tests emit the engine's signals
 * themselves to play the part of the sound system. Positions travel in microseconds through the
 * signals, but are stored, and written in the record, in milliseconds.
 */
#include "core/controllers/audio/player_controller.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/audio/audio_cache.h"
#include "core/services/audio/audio_engine.h"
#include "core/services/database/app_databases.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/settings/settings_service.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QPromise>
#include <QTemporaryDir>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

using namespace sorel;
using namespace std::chrono_literals;
using std::chrono::microseconds;

namespace {

// Has the form of a digest so that the cache can name a file by it. The source test writes three
// bytes under that name and expects the player to load them, so choosing a source does not hash
// the file.
const QString digest = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");

// An engine with sound as the controller sees it: it writes down what it was asked, refuses the sources it is
// told to, and counts any use after its release. Its load can be held open until the test lets it go.
class ScriptedEngine : public AudioEngine {
public:
    // Lives outside the engines so that the record runs on across several of them: the controller
    // may make a new engine for each message it opens.
    struct Shared {
        QStringList calls;
        QSet<QString> failing;
        bool holdLoads = false;
        // Gates stay in this list after they are opened, so its size counts the held loads begun
        // so far.
        std::vector<std::shared_ptr<QPromise<void>>> held;
        int usesAfterRelease = 0;
        // Every engine made, kept so that a released one can still be asked whether it was disposed.
        std::vector<std::shared_ptr<ScriptedEngine>> made;
    };
    explicit ScriptedEngine(Shared* shared)
        : shared_(shared)
    {
    }
    bool isSimulated() const override { return false; }
    bool disposed() const { return disposed_; }

    // The call is noted before the gate and before the refusal, so a load that is held or fails
    // still appears in the record.
    QCoro::Task<void> load(std::chrono::milliseconds, std::optional<QString> source) override
    {
        note(QStringLiteral("load ") + source.value_or(QStringLiteral("-")));
        if (shared_->holdLoads) {
            auto gate = std::make_shared<QPromise<void>>();
            // A promise has to be started before it is finished for its future to go through the
            // normal states; the test calls finish() on it later.
            gate->start();
            shared_->held.push_back(gate);
            const QFuture<void> opened = gate->future();
            // The coroutine stays suspended here until the test finishes the gate, which leaves
            // time to open another message in between.
            co_await opened;
        }
        if (source && shared_->failing.contains(*source))
            throw SorelError(QStringLiteral("ouverture impossible"));
    }
    QCoro::Task<void> play() override
    {
        note(QStringLiteral("play"));
        co_return;
    }
    QCoro::Task<void> pause() override
    {
        note(QStringLiteral("pause"));
        co_return;
    }
    QCoro::Task<void> seek(microseconds position) override
    {
        // The position is cut to whole milliseconds: 95'000'000 microseconds is written as "seek
        // 95000".
        note(QStringLiteral("seek %1").arg(position.count() / 1000));
        co_return;
    }
    QCoro::Task<void> setRate(double rate) override
    {
        note(QStringLiteral("rate %1").arg(rate));
        co_return;
    }
    // The release is not written into the calls, so the expected lists need no entry for it; tests
    // ask disposed() instead.
    QCoro::Task<void> dispose() override
    {
        disposed_ = true;
        co_return;
    }

private:
    void note(const QString& call)
    {
        // The call is still recorded after the release, but it is counted as well, so one check
        // for 0 covers loads, plays, pauses, seeks and rates.
        if (disposed_)
            ++shared_->usesAfterRelease;
        shared_->calls << call;
    }
    Shared* shared_;
    bool disposed_ = false;
};

// The address is only handed to the scripted engine as text, so nothing has to listen there.
RemoteAudio serverAudio()
{
    return RemoteAudio{QStringLiteral("http://127.0.0.1:9/files/audio/fr/a.mp3/"), digest, 1000, QStringLiteral("audio/mpeg")};
}

// Sentence ids follow the order of the starts, from 100: with starts {0, 9'000, 9'500, 10'000} the
// sentence at 9'500 has id 102. Starts are in milliseconds and must be given in ascending order to
// stand for a real text.
std::shared_ptr<const Message> messageWith(const QString& id, std::optional<QString> package,
                                           std::optional<RemoteAudio> remote,
                                           QList<std::int64_t> starts = {0, 2000, 5000})
{
    MessageSummary summary;
    summary.id = id;
    summary.dateCode = QStringLiteral("63-0317M");
    summary.title = QStringLiteral("Titre ") + id;
    summary.durationMs = 300'000;
    summary.packageAudio = std::move(package);
    summary.remoteAudio = std::move(remote);
    QList<Sentence> sentences;
    for (qsizetype i = 0; i < starts.size(); ++i)
        sentences.append(Sentence{100 + i, 1, starts[i], QStringLiteral("Phrase %1.").arg(i)});
    return std::make_shared<const Message>(std::move(summary), sentences);
}

class PlayerControllerTest : public testing::Test {
protected:
    PlayerControllerTest()
    {
        auto opened = AppDatabases::openUser(dir_.path());
        opened.waitForFinished();
        user_ = opened.result();
        annotations_ = std::make_shared<AnnotationRepository>(user_);
        settings_ = std::make_shared<SettingsController>(test::await(SettingsService::open(user_)));
        cache_ = std::make_shared<AudioCache>(QDir(dir_.path()).filePath(QStringLiteral("audio_cache")));
        shared_ = std::make_shared<ScriptedEngine::Shared>();
        PlayerSources sources;
        // The maker holds a plain pointer to the shared record, so shared_ has to outlive the
        // player and the engines it makes.
        sources.engines = std::make_shared<AudioEngineFactory>(
            [shared = shared_.get()] {
                auto engine = std::make_shared<ScriptedEngine>(shared);
                // The second owner kept here lets a test look at an engine, or emit from it, after
                // the controller has let it go.
                shared->made.push_back(engine);
                return engine;
            });
        sources.cache = cache_;
        sources.annotations = annotations_;
        sources.settings = settings_;
        // The time is read through the fixture at the moment of use, so a test moves the
        // controller's clock just by assigning now_.
        sources.now = [this] { return now_; };
        player_ = std::make_unique<PlayerController>(std::move(sources));
    }
    // The player goes first, while the record, the clock and the database its callbacks and
    // sources lead to are still there.
    ~PlayerControllerTest() override { player_.reset(); }

    // The cast is unchecked: call this only while an engine from the maker is loaded, not with the
    // soundless clock and not after close(), when engine() is null.
    ScriptedEngine& current() { return *static_cast<ScriptedEngine*>(const_cast<AudioEngine*>(player_->engine())); }
    std::optional<std::int64_t> stored(const QString& id)
    {
        auto reading = annotations_->positionFor(id);
        reading.waitForFinished();
        return reading.result();
    }
    void store(const QString& id, std::int64_t ms) { annotations_->savePosition(id, ms).waitForFinished(); }
    // Delivers pending events, which may start a save, then queues an empty job on the user
    // database and waits for it. This relies on the connection running its jobs in order: once the
    // empty one is done, a save queued before it is done too.
    void settle()
    {
        QCoreApplication::processEvents();
        user_->run([](SqliteDb&) {}).waitForFinished();
    }

    QTemporaryDir dir_;
    std::shared_ptr<SqliteConnection> user_;
    std::shared_ptr<AnnotationRepository> annotations_;
    std::shared_ptr<SettingsController> settings_;
    std::shared_ptr<AudioCache> cache_;
    std::shared_ptr<ScriptedEngine::Shared> shared_;
    // Starts at the clock's zero point and stands still until a test moves it, so the saving
    // interval does not depend on how fast the test runs.
    std::chrono::steady_clock::time_point now_{};
    std::unique_ptr<PlayerController> player_;
};

} // namespace

TEST_F(PlayerControllerTest, ChoosesWhereTheAudioComesFrom)
{
    const QString cached = *cache_->fileFor(serverAudio());
    test::writeFile(cached, "ID3");
    RemoteAudio uncached = serverAudio();
    // A digest with no file behind it: the same kind of server audio, but not in the cache.
    uncached.sha256 = QString(64, u'a');
    uncached.url = QStringLiteral("https://exemple.org/b.mp3");
    struct Case {
        const char* name;
        std::optional<QString> package;
        std::optional<RemoteAudio> remote;
        QString loaded; // "-" for the soundless clock
        bool simulated;
        bool streaming;
    } cases[] = {
        {"a package address is used unchecked", QStringLiteral("https://exemple.org/paquet.mp3"), uncached,
         QStringLiteral("https://exemple.org/paquet.mp3"), false, false},
        {"a missing package file gives the cached server audio", QDir(dir_.path()).filePath("absent.mp3"),
         serverAudio(), cached, false, false},
        {"server audio not cached streams", std::nullopt, uncached, uncached.url, false, true},
        {"no audio runs the soundless clock", std::nullopt, std::nullopt, QString(), true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shared_->calls.clear();
        // Each case gets a new id, since opening the message that is already loaded does nothing.
        test::await(player_->open(messageWith(QStringLiteral("fr:%1").arg(++n), c.package, c.remote)));
        EXPECT_EQ(player_->state().simulated, c.simulated);
        EXPECT_EQ(player_->state().streaming, c.streaming);
        EXPECT_EQ(player_->state().error, std::nullopt);
        if (c.simulated)
            EXPECT_TRUE(player_->engine()->isSimulated());
        else
            EXPECT_EQ(shared_->calls.value(0), QStringLiteral("load ") + c.loaded);
        // The scripted engine reports no duration on its own, so this is the message's 300'000 ms
        // turned into microseconds.
        EXPECT_EQ(player_->state().duration, microseconds(300'000'000)) << "the stored duration until the engine tells";
    }
}

TEST_F(PlayerControllerTest, AFailedSourceFallsBackOnTheSoundlessClock)
{
    shared_->failing.insert(serverAudio().url);
    test::await(player_->open(messageWith(QStringLiteral("fr:a"), std::nullopt, serverAudio())));
    EXPECT_TRUE(player_->state().simulated);
    EXPECT_FALSE(player_->state().streaming);
    EXPECT_EQ(player_->state().error, QStringLiteral("Audio indisponible (serveur injoignable ?) : lecture guidée du texte."));
    EXPECT_TRUE(player_->engine()->isSimulated());
    // One engine only: the soundless clock that takes over does not come from the application's
    // maker.
    ASSERT_EQ(shared_->made.size(), 1u);
    EXPECT_TRUE(shared_->made[0]->disposed()) << "the engine that failed is released";
}

TEST_F(PlayerControllerTest, ResumesAtTheStoredPosition)
{
    store(QStringLiteral("fr:late"), 95'000);
    store(QStringLiteral("fr:zero"), 0);
    // The whole list is compared. The rate comes before the seek, and a stored 0 behaves like no
    // stored position: neither causes a seek.
    const std::pair<const char*, QStringList> cases[] = {
        {"fr:late", {"load https://exemple.org/x.mp3", "rate 1", "seek 95000"}},
        {"fr:zero", {"load https://exemple.org/x.mp3", "rate 1"}},
        {"fr:never", {"load https://exemple.org/x.mp3", "rate 1"}},
    };
    for (const auto& [id, calls] : cases) {
        SCOPED_TRACE(id);
        shared_->calls.clear();
        test::await(player_->open(messageWith(QString::fromLatin1(id), QStringLiteral("https://exemple.org/x.mp3"), std::nullopt)));
        EXPECT_EQ(shared_->calls, calls);
    }
    // The engine reports no position after the seek to 95'000, so a controller that took its
    // position from reports alone would save 0 over it here.
    EXPECT_EQ(stored(QStringLiteral("fr:late")), 95'000) << "opening other messages saved where each stood, untouched";
}

TEST_F(PlayerControllerTest, SavesThePositionAtMostEveryFiveSecondsAndAtEachPause)
{
    test::await(player_->open(messageWith(QStringLiteral("fr:s"), QStringLiteral("https://exemple.org/x.mp3"), std::nullopt)));
    ScriptedEngine& engine = current();
    emit engine.playingChanged(true);
    // At 6 s more than five seconds have passed since the start, so 6'000 is stored. At 11 s
    // exactly five have passed since that save, which is not yet enough, so 6'000 stays.
    const std::tuple<std::chrono::seconds, qint64, std::optional<std::int64_t>> events[] = {
        {0s, 1'000, std::nullopt}, {3s, 3'000, std::nullopt}, {6s, 6'000, 6'000}, {11s, 11'000, 6'000},
    };
    const auto start = now_;
    for (const auto& [at, ms, expected] : events) {
        SCOPED_TRACE(at.count());
        now_ = start + at;
        emit engine.positionReported(ms * 1000);
        settle();
        EXPECT_EQ(stored(QStringLiteral("fr:s")), expected);
    }
    // now_ has not moved since the last event, so only the pause can explain the save of 11'000.
    emit engine.playingChanged(false);
    settle();
    EXPECT_EQ(stored(QStringLiteral("fr:s")), 11'000) << "a pause saves at once";
}

TEST_F(PlayerControllerTest, FollowsTheSentenceAndStepsWithinTheMessage)
{
    const QFuture<void> offset = settings_->setSyncOffset(500);
    // The change of setting finishes through the event loop, so events are processed until then;
    // the offset must be in force before the message is opened.
    ASSERT_TRUE(test::processEventsUntil([&] { return offset.isFinished(); }));
    test::await(player_->open(messageWith(QStringLiteral("fr:t"), QStringLiteral("https://exemple.org/x.mp3"),
                                          std::nullopt, {0, 9'000, 9'500, 10'000})));
    ScriptedEngine& engine = current();
    emit engine.positionReported(10'000'000);
    EXPECT_EQ(player_->state().currentSentenceId, 102) << "10,000 ms with an offset of 500 ms reads the sentence at 9,500";

    // The step counts from the sentence found with the offset, but seeks to the plain start. At
    // 9'600 the reading point is 9'100, in the sentence at 9'000, so +1 goes to 9'500; without the
    // offset it would go to 10'000. Steps beyond either end stop at the first or last sentence.
    struct Step {
        qint64 at; // position first reported, ms
        int step;
        QString seek;
    } steps[] = {
        {0, -1, QStringLiteral("seek 0")},
        {10'500, +1, QStringLiteral("seek 10000")},
        {9'600, +1, QStringLiteral("seek 9500")},
        {9'600, -2, QStringLiteral("seek 0")},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.step);
        emit engine.positionReported(s.at * 1000);
        // Cleared after the position report, so that only the calls made by the step are compared.
        shared_->calls.clear();
        test::await(player_->stepSentence(s.step));
        EXPECT_EQ(shared_->calls, QStringList{s.seek});
    }
}

TEST_F(PlayerControllerTest, SeeksWithinTheDuration)
{
    test::await(player_->open(messageWith(QStringLiteral("fr:k"), QStringLiteral("https://exemple.org/x.mp3"), std::nullopt)));
    ScriptedEngine& engine = current();
    emit engine.durationReported(300'000'000);
    shared_->calls.clear();
    test::await(player_->seek(-1s));
    test::await(player_->seek(10min));
    // From 295 s a skip of 10 s would reach 305 s; it is held at the duration of 300 s.
    emit engine.positionReported(295'000'000);
    test::await(player_->skip(10s));
    // A duration of 0 counts as unknown and sets no upper bound, so the same 10 minutes now pass
    // whole as 600000.
    emit engine.durationReported(0);
    test::await(player_->seek(10min));
    EXPECT_EQ(shared_->calls, (QStringList{"seek 0", "seek 300000", "seek 300000", "seek 600000"}));
}

// Play at the end of a message starts it again; anywhere else it goes on where it is.
TEST_F(PlayerControllerTest, PlayAtTheEndStartsAgainFromTheBeginning)
{
    // The second position is 50 ms short of the 300 s and still counts as the end, while the third
    // is 2 s short and restarts only because the engine said it had completed.
    const struct {
        const char* what;
        qint64 positionUs;
        bool completed;
        QStringList calls;
    } cases[] = {
        {"in the middle", 150'000'000, false, {"play"}},
        {"on the last frame", 299'950'000, false, {"seek 0", "play"}},
        {"completed, the position short of the duration", 298'000'000, true, {"seek 0", "play"}},
    };
    for (const auto& c : cases) {
        test::await(player_->open(messageWith(QStringLiteral("fr:%1").arg(c.positionUs), QStringLiteral("https://exemple.org/x.mp3"), std::nullopt)));
        ScriptedEngine& engine = current();
        emit engine.durationReported(300'000'000);
        emit engine.positionReported(c.positionUs);
        if (c.completed)
            emit engine.completedChanged(true);
        shared_->calls.clear();
        test::await(player_->togglePlay());
        EXPECT_EQ(shared_->calls, c.calls) << c.what;
    }
}

TEST_F(PlayerControllerTest, OpeningTheLoadedMessageChangesNothing)
{
    const auto message = messageWith(QStringLiteral("fr:o"), QStringLiteral("https://exemple.org/x.mp3"), std::nullopt);
    test::await(player_->open(message));
    shared_->calls.clear();
    test::await(player_->open(message));
    EXPECT_TRUE(shared_->calls.isEmpty());
    // The second argument asks for playback: on the loaded message it gives a single play, with no
    // new load or seek.
    test::await(player_->open(message, true));
    EXPECT_EQ(shared_->calls, QStringList{"play"});
}

TEST_F(PlayerControllerTest, TheLastOfQuickOpensWinsAndNoReleasedEngineIsUsed)
{
    shared_->holdLoads = true;
    const auto a = messageWith(QStringLiteral("fr:A"), QStringLiteral("https://exemple.org/a.mp3"), std::nullopt);
    const auto b = messageWith(QStringLiteral("fr:B"), QStringLiteral("https://exemple.org/b.mp3"), std::nullopt);
    // A separate object with the same id as the first, so the comparison of pointers below can
    // tell which of the two opens won.
    const auto again = messageWith(QStringLiteral("fr:A"), QStringLiteral("https://exemple.org/a.mp3"), std::nullopt);
    QCoro::Task<void> first = player_->open(a, true);
    QCoro::Task<void> second = player_->open(b, true);
    // Both loads have to be waiting at their gates before the third open; the second open does not
    // wait for the first to finish.
    ASSERT_TRUE(test::processEventsUntil([&] { return shared_->held.size() == 2; }));
    QCoro::Task<void> third = player_->open(again, true);
    ASSERT_TRUE(test::processEventsUntil([&] { return shared_->held.size() == 3; }));
    // The earlier loads are let go last, after the one that won.
    for (auto held = shared_->held.rbegin(); held != shared_->held.rend(); ++held)
        (*held)->finish();
    // The two overtaken opens must end as well, without an error, even though their engines were
    // released while loading.
    test::await(std::move(third));
    test::await(std::move(second));
    test::await(std::move(first));
    EXPECT_EQ(player_->state().message, again);
    EXPECT_EQ(shared_->usesAfterRelease, 0);
    ASSERT_EQ(shared_->made.size(), 3u);
    EXPECT_TRUE(shared_->made[0]->disposed());
    EXPECT_TRUE(shared_->made[1]->disposed());
    EXPECT_FALSE(shared_->made[2]->disposed());
    EXPECT_EQ(shared_->calls.count(QStringLiteral("play")), 1) << "only the open that won plays";
    // The emit is valid because the record still owns the engine; the position stays at 0 only if
    // the controller no longer listens to it.
    emit shared_->made[0]->positionReported(42'000'000);
    EXPECT_EQ(player_->state().position, microseconds(0)) << "a released engine's events reach nothing";
}

TEST_F(PlayerControllerTest, CloseSavesReleasesAndEmpties)
{
    test::await(player_->open(messageWith(QStringLiteral("fr:c"), QStringLiteral("https://exemple.org/x.mp3"), std::nullopt)));
    ScriptedEngine& engine = current();
    emit engine.positionReported(12'345'000);
    test::await(player_->close());
    // The reference outlives close() because the record also owns the engine.
    EXPECT_TRUE(engine.disposed());
    EXPECT_EQ(player_->state(), PlayerState{});
    EXPECT_EQ(stored(QStringLiteral("fr:c")), 12'345);
    EXPECT_EQ(player_->engine(), nullptr);
    // With no engine left, both calls have to return quietly; an exception would fail the test, so
    // nothing more is checked.
    test::await(player_->play());
    test::await(player_->togglePlay());
}
