// The library audio player on a recorded stand-in for the media engine, a hand-driven wall clock and a recorded
// projection: what it publishes for the player's events, when the clock goes to the outputs, the transport's
// rules, the queue's ends, forgetting a removed file, and an analysis that a later open overtakes.
#include "core/controllers/library/library_audio_controller.h"
#include "core/app/uncaught_error.h"
#include "core/json/json.h"
#include "core/services/media/library_player.h"
#include "core/services/spectrum/spectrum_analysis.h"
#include "tests/core/library/library_player/fake_library_player.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroFuture>

#include <QFuture>
#include <QHash>
#include <QCoreApplication>
#include <QPromise>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace sorel {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

using FakePlayer = test::FakeLibraryPlayer;

// The base name of the path is what the tests compare as the item's name: track("piste2") lies at
// /bibliotheque/audios/piste2.mp3 and shows as "piste2".
MediaItem track(const QString& name)
{
    return MediaItem{QStringLiteral("/bibliotheque/audios/%1.mp3").arg(name), MediaKind::audio, {}};
}

// Names count from 1 while queue indexes count from 0, so index 1 is "piste2".
QList<MediaItem> tracks(int count)
{
    QList<MediaItem> items;
    for (int i = 0; i < count; ++i)
        items << track(QStringLiteral("piste%1").arg(i + 1));
    return items;
}

// The analysis of each path waits for the test to finish it.
QCoro::Task<QString> awaitAnalysis(QFuture<QString> future)
{
    // The future is taken by value, so the coroutine frame keeps its own copy while suspended. An
    // exception set on the promise is thrown again here and reaches the controller.
    QString file = co_await future;
    co_return file;
}

// Holds the controller with each collaborator replaced by a lambda that records into the fixture.
// Time and analyses move only when a test moves them, so every intermediate state can be checked.
class LibraryAudioTest : public ::testing::Test {
protected:
    LibraryAudioTest()
    {
        LibraryAudioController::Collaborators with;
        // Hands out the fixture's one player each time, so a test can reach it before and after
        // the controller asks for it.
        with.makePlayer = [this]() -> std::shared_ptr<LibraryPlayer> { return player; };
        with.route = [this](const std::shared_ptr<AudioOutputPlayer>&, bool inspector) { routes.push_back(inspector); };
        with.setAudio = [this](const std::optional<Json>& clock) { clocks.push_back(clock); };
        with.analyze = [this](QString path) {
            // QPromise can only be moved, so a shared pointer lets the map keep the promise that
            // the test finishes later.
            auto promise = std::make_shared<QPromise<QString>>();
            promise->start();
            // A path analysed again would drop its earlier promise from the map. Ending that one
            // first, with an empty result, keeps the open still waiting on it from resuming on a
            // future without a result.
            if (const auto earlier = analyses.value(path); earlier && !earlier->future().isFinished()) {
                earlier->addResult(QString());
                earlier->finish();
            }
            analyses[path] = promise;
            return awaitAnalysis(promise->future());
        };
        with.nowMs = [this] { return now; };
        audio = std::make_unique<LibraryAudioController>(std::move(with));
    }

    // The opening stays suspended until its analysis ends, so it is detached rather than awaited.
    // The part before the analysis has run by the time this returns, which is what the tests check
    // straight after.
    void play(int count, int start = 0)
    {
        QCoro::Task<void> opening = audio->playList(tracks(count), QStringLiteral("Tous les audios"), start);
        runDetached(std::move(opening));
    }
    // Runs before the members are destroyed, so the openings resumed by settle() still find the
    // controller and the player.
    ~LibraryAudioTest() override
    {
        // Analyses left waiting end with a result, so that no awaiting open resumes on an empty future.
        for (const std::shared_ptr<QPromise<QString>>& promise : analyses)
            if (!promise->future().isFinished()) {
                promise->addResult(QString());
                promise->finish();
            }
        settle();
    }
    // Resuming one coroutine can post further events, so the queue is run several times rather
    // than once.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // The path must have been opened before: for an unknown path the map gives a null pointer.
    // Returns once the waiting open has had its turn.
    void finishAnalysis(const QString& path, const QString& spectrum)
    {
        analyses.value(path)->addResult(spectrum);
        analyses.value(path)->finish();
        settle();
    }
    // Gives nullopt both when nothing was sent and when the last thing sent was an empty clock.
    // Tests that must tell the two apart look at clocks directly.
    std::optional<AudioClock> lastSent() const
    {
        if (clocks.empty() || !clocks.back())
            return std::nullopt;
        return AudioClock::fromJson(*clocks.back());
    }
    QString currentName() const { return audio->state().item ? audio->state().item->name() : QString(); }

    std::shared_ptr<FakePlayer> player = std::make_shared<FakePlayer>();
    std::vector<bool> routes;
    std::vector<std::optional<Json>> clocks;
    QHash<QString, std::shared_ptr<QPromise<QString>>> analyses;
    // Wall clock in milliseconds, moved only by the tests.
    std::int64_t now = 1'000'000;
    // Declared last, so it is destroyed first, while the player, the lists and the clock its
    // lambdas refer to still exist.
    std::unique_ptr<LibraryAudioController> audio;
};

TEST_F(LibraryAudioTest, OpeningPublishesTheQueueSendsAClockAndThenTheSpectrum)
{
    audio->setPreListen(true);
    play(3, 1);
    const LibraryAudioState& s = audio->state();
    EXPECT_EQ(currentName(), "piste2");
    EXPECT_EQ(s.index, 1);
    EXPECT_EQ(s.queue.size(), 3);
    EXPECT_TRUE(s.analyzing);
    EXPECT_EQ(s.source, "Tous les audios");
    EXPECT_EQ(player->opened, std::vector<QString>{track("piste2").path});
    EXPECT_EQ(routes, std::vector<bool>{true}); // pre-listening asked before the first open applies to it
    EXPECT_EQ(player->loop, false);
    ASSERT_TRUE(lastSent());
    EXPECT_EQ(lastSent()->spectrum, "");

    finishAnalysis(track("piste2").path, "/spectres/piste2.spectre");
    EXPECT_FALSE(audio->state().analyzing);
    EXPECT_EQ(audio->state().spectrum, "/spectres/piste2.spectre");
    EXPECT_EQ(lastSent()->spectrum, "/spectres/piste2.spectre");
}

// The result for "piste1" arrives once "piste2" is open, so it must neither end the analysing
// state nor reach the state or a clock.
TEST_F(LibraryAudioTest, ASecondOpenDuringTheFirstAnalysisKeepsTheFirstSpectrumAway)
{
    play(3);
    runDetached(audio->next());
    ASSERT_EQ(currentName(), "piste2");
    finishAnalysis(track("piste1").path, "/spectres/piste1.spectre");
    EXPECT_TRUE(audio->state().analyzing);
    EXPECT_EQ(audio->state().spectrum, "");
    // Looks at every clock, not only the last, so a wrong spectrum sent briefly and then replaced
    // would still show. It also relies on no empty clock being sent between the two opens.
    for (const std::optional<Json>& clock : clocks)
        EXPECT_EQ(AudioClock::fromJson(*clock)->spectrum, "");
    finishAnalysis(track("piste2").path, "/spectres/piste2.spectre");
    EXPECT_EQ(lastSent()->spectrum, "/spectres/piste2.spectre");
}

TEST_F(LibraryAudioTest, AFailedAnalysisReportsAndPlaybackGoesOn)
{
    play(1);
    // The exception must be stored before finish(), which is what wakes the waiting open.
    analyses.value(track("piste1").path)->setException(SpectrumError(QStringLiteral("Audio illisible : x")));
    analyses.value(track("piste1").path)->finish();
    ASSERT_TRUE(test::processEventsUntil([&] { return !audio->state().analyzing; }));
    EXPECT_EQ(audio->state().error, "Spectre indisponible : Audio illisible : x");
    EXPECT_TRUE(audio->state().item);
    EXPECT_EQ(player->stops, 0);
}

// Each row builds on the ones before. The 250 ms count from the last publication, not the last
// report: the rows of 100, 100 and 50 ms add up to it.
TEST_F(LibraryAudioTest, PositionsArePublishedAfter250MsOrOnJumpsOverOneSecond)
{
    play(1);
    struct Step {
        std::int64_t afterMs;
        microseconds position;
        microseconds published;
    };
    // The first report comes long after the start: published.
    const Step steps[] = {
        {0, 100ms, 100ms},   // first report
        {100, 200ms, 100ms}, // 100 ms later: held
        {100, 300ms, 100ms}, // 200 ms after the last publication: held
        {50, 350ms, 350ms},  // 250 ms: published
        {10, 1300ms, 350ms},  // 0.95 s away, 10 ms later: held
        {10, 1500ms, 1500ms}, // 1.15 s away: published at once
        {10, 200ms, 200ms},  // a jump back
    };
    int row = 0;
    for (const Step& step : steps) {
        now += step.afterMs;
        // The distance is also taken from the published position: 1300 ms is 950 ms from 350 and
        // is held, 1500 ms is 1150 ms from it and goes out. The last row goes back 1300 ms.
        player->reportPosition(step.position);
        EXPECT_EQ(audio->state().position, step.published) << "row " << row;
        ++row;
    }
}

// A clock predicts the position as its own position plus the time elapsed since. From 0, after
// 1000 ms a report of 1150 is 150 ms off and sends nothing; after 1500 ms a report of 1800 is 300
// ms off and sends a new clock.
TEST_F(LibraryAudioTest, TheClockIsSentAgainOnDriftAndEveryTwoSeconds)
{
    play(1);
    player->reportPlaying(true); // the opening's clock said not playing: this one plays from 0
    ASSERT_TRUE(lastSent() && lastSent()->playing);
    const std::size_t sent = clocks.size();
    now += 500;
    player->reportPosition(500ms); // as predicted
    now += 500;
    player->reportPosition(1150ms); // 150 ms ahead: within the tolerance
    EXPECT_EQ(clocks.size(), sent);
    now += 500;
    player->reportPosition(1800ms); // 300 ms ahead
    ASSERT_EQ(clocks.size(), sent + 1);
    EXPECT_EQ(lastSent()->positionMs, 1800);
    EXPECT_EQ(lastSent()->atMs, now);
    // Counted from the new clock at 1800, the reports of 3700 and 3850 match the prediction
    // exactly, so only the age of the clock can cause the second sending.
    now += 1900;
    player->reportPosition(3700ms);
    EXPECT_EQ(clocks.size(), sent + 1);
    now += 150;
    player->reportPosition(3850ms); // 2,050 ms after the last clock
    EXPECT_EQ(clocks.size(), sent + 2);
}

// The engine's text is in seconds: "12.3456" is 12345.6 ms and rounds to 12346, in place of the 10
// s asked for. Text that is not a number falls back to the seek position.
TEST_F(LibraryAudioTest, TheExactPositionOfTheEngineWinsInTheClock)
{
    play(1);
    player->timePosText = QStringLiteral("12.3456");
    audio->seek(10s);
    EXPECT_EQ(lastSent()->positionMs, 12346);
    player->timePosText = QStringLiteral("n/a");
    audio->seek(10s);
    EXPECT_EQ(lastSent()->positionMs, 10000);
    EXPECT_EQ(audio->exactPosition(), std::nullopt);
}

// After a stop the index is -1 and hasNext() is false, yet the controller remembers the place:
// next() after stopping "piste2" opens "piste3".
TEST_F(LibraryAudioTest, StopClosesTheFileClearsTheClockAndKeepsTheQueue)
{
    play(3, 1);
    audio->stop();
    const LibraryAudioState& s = audio->state();
    EXPECT_FALSE(s.item);
    EXPECT_EQ(s.index, -1);
    EXPECT_EQ(s.queue.size(), 3);
    EXPECT_FALSE(s.hasNext());
    ASSERT_FALSE(clocks.empty());
    EXPECT_FALSE(clocks.back());
    EXPECT_FALSE(audio->lastClock());
    // The analysis that was under way lands nowhere.
    finishAnalysis(track("piste2").path, "/spectres/piste2.spectre");
    EXPECT_EQ(audio->state().spectrum, "");
    EXPECT_FALSE(clocks.back());
    // The queue kept its place: next goes on after the stopped file.
    runDetached(audio->next());
    EXPECT_EQ(currentName(), "piste3");
}

// Past a limit between 2 s and 4 s the open file restarts; before it, the previous one opens. The
// first file has none before it, so it restarts, unless "all" wraps round to the last.
TEST_F(LibraryAudioTest, PreviousRestartsOrGoesBack)
{
    struct Case {
        const char* name;
        int start;
        microseconds at;
        PlayRepeat repeat;
        QString expected; // the file open afterwards
        bool restarted;
    };
    const Case cases[] = {
        {"4 s on the second", 1, 4s, PlayRepeat::off, "piste2", true},
        {"2 s on the first", 0, 2s, PlayRepeat::off, "piste1", true},
        {"2 s on the first under all", 0, 2s, PlayRepeat::all, "piste3", false},
        {"2 s on the third", 2, 2s, PlayRepeat::off, "piste2", false},
    };
    // Before any list, even under "all", there is nothing to go back to.
    audio->setRepeat(PlayRepeat::all);
    runDetached(audio->previous());
    EXPECT_FALSE(audio->state().item);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        audio->setRepeat(c.repeat);
        play(3, c.start);
        audio->seek(c.at);
        // Drops the seek made just above, so that a seek to 0 found afterwards can only come from
        // previous().
        player->seeks.clear();
        runDetached(audio->previous());
        EXPECT_EQ(currentName(), c.expected);
        EXPECT_EQ(!player->seeks.empty() && player->seeks.back() == 0ms, c.restarted);
    }
}

TEST_F(LibraryAudioTest, SkipClampsAndVolumeStaysInRange)
{
    play(1);
    // The fake's duration() returns 0, so the length reaches the controller through the listener.
    player->durationListener(60s);
    struct Skip {
        microseconds at;
        microseconds delta;
        microseconds target;
    };
    // The target is held between 0 and the 60 s duration: 3 - 5 gives 0, 58 + 5 gives 60, and 10 +
    // 5 stays 15.
    for (const Skip& s : {Skip{3s, -5s, 0s}, Skip{58s, 5s, 60s}, Skip{10s, 5s, 15s}}) {
        audio->seek(s.at);
        audio->skip(s.delta);
        EXPECT_EQ(audio->state().position, s.target);
    }
    player->durationListener(0s); // not known yet: no upper bound
    audio->seek(58s);
    audio->skip(5s);
    EXPECT_EQ(audio->state().position, 63s);

    struct Volume {
        double asked;
        double kept;
    };
    for (const Volume& v : {Volume{103, 100}, Volume{-2, 0}, Volume{40, 40}}) {
        // Each round starts muted, to show that setting a volume, even 0, also unmutes. As every
        // round ends unmuted, the toggle mutes again in the next.
        audio->toggleMute();
        ASSERT_TRUE(audio->state().muted);
        audio->setVolume(v.asked);
        EXPECT_EQ(audio->state().volume, v.kept);
        EXPECT_FALSE(audio->state().muted);
        EXPECT_EQ(player->volumes.back(), v.kept);
    }
    // Muting sends 0 to the player but keeps the chosen volume, so the second toggle brings back
    // the 40 of the last round.
    audio->toggleMute();
    EXPECT_EQ(player->volumes.back(), 0);
    audio->toggleMute();
    EXPECT_EQ(player->volumes.back(), 40);
}

// On the last of three files only "all" has a next one; "one" does not count as having any. With
// index -1 no file is open, and even "all" gives none.
TEST(LibraryAudioStateTest, HasNext)
{
    struct Case {
        int index;
        int length;
        PlayRepeat repeat;
        bool expected;
    };
    const Case cases[] = {
        {0, 3, PlayRepeat::off, true},  {2, 3, PlayRepeat::off, false}, {2, 3, PlayRepeat::one, false},
        {2, 3, PlayRepeat::all, true},  {-1, 3, PlayRepeat::all, false},
    };
    for (const Case& c : cases) {
        LibraryAudioState s;
        s.index = c.index;
        s.queue = tracks(c.length);
        s.repeat = c.repeat;
        EXPECT_EQ(s.hasNext(), c.expected) << c.index << " of " << c.length << " " << playRepeatText(c.repeat).toStdString();
    }
}

TEST_F(LibraryAudioTest, EndOfFileOpensTheNextLoopsUnderOneAndStopsAtTheEnd)
{
    play(2);
    player->reportEnd();
    EXPECT_EQ(currentName(), "piste2");

    audio->setRepeat(PlayRepeat::one);
    EXPECT_EQ(player->loop, true);
    player->reportEnd();
    EXPECT_EQ(player->opened.size(), 2u); // the engine loops the file itself

    audio->setRepeat(PlayRepeat::off);
    // Counted after setRepeat, so that the one extra clock is the one sent for the end of the
    // file.
    const std::size_t sent = clocks.size();
    player->reportEnd();
    EXPECT_EQ(currentName(), "piste2"); // stays open at its end
    ASSERT_EQ(clocks.size(), sent + 1);
    EXPECT_FALSE(lastSent()->playing);
    // Under "off" the last file has nothing after it, so the count of opened files stays at two.
    runDetached(audio->next());
    EXPECT_EQ(player->opened.size(), 2u);

    // toggle at the end plays the file again from its start
    player->seeks.clear();
    audio->toggle();
    EXPECT_EQ(player->seeks, std::vector<std::chrono::milliseconds>{0ms});
    EXPECT_TRUE(player->isPlaying);
}

// "piste3" stands after the open file, so the index stays 1 while the queue shrinks to three.
// Removing the open file itself stops it and sends an empty clock, and an unknown file changes
// nothing.
TEST_F(LibraryAudioTest, ForgetStopsTheOpenFileOrKeepsItCurrent)
{
    play(4, 1);
    audio->forget(track("piste3"));
    EXPECT_EQ(currentName(), "piste2");
    EXPECT_EQ(audio->state().queue.size(), 3);
    EXPECT_EQ(audio->state().index, 1);

    audio->forget(track("piste2"));
    EXPECT_FALSE(audio->state().item);
    EXPECT_EQ(audio->state().index, -1);
    EXPECT_EQ(audio->state().queue.size(), 2);
    EXPECT_FALSE(clocks.back());

    audio->forget(track("absente"));
    EXPECT_EQ(audio->state().queue.size(), 2);
}

// Starts on "piste3" at index 2, which shuffling moves to index 0.
TEST_F(LibraryAudioTest, ShuffleKeepsTheOpenFileFirstAndPlayQueuedFollowsTheShownOrder)
{
    play(4, 2);
    audio->setShuffle(true);
    EXPECT_EQ(audio->state().index, 0);
    EXPECT_EQ(audio->state().queue.first().name(), "piste3");
    // The order of the other three is not fixed, so the expected name is read from the shown queue
    // before it is played.
    const QString second = audio->state().queue.at(1).name();
    runDetached(audio->playQueued(1));
    EXPECT_EQ(currentName(), second);
    // Index 9 is outside the four entries: the call is ignored and the open file stays.
    runDetached(audio->playQueued(9));
    EXPECT_EQ(currentName(), second);
    audio->setShuffle(false);
    EXPECT_EQ(audio->state().queue.first().name(), "piste1");
}

TEST_F(LibraryAudioTest, RateAndPlayerErrors)
{
    // Set before any file is open, the rate is kept and given to the player once by the opening.
    audio->setRate(1.5);
    play(1);
    EXPECT_EQ(player->rates, std::vector<double>{1.5});
    EXPECT_DOUBLE_EQ(lastSent()->rate, 1.5);
    player->errorListener(QStringLiteral("fichier illisible"));
    EXPECT_EQ(audio->state().error, "fichier illisible");
    EXPECT_TRUE(audio->state().item);
}

TEST(LibraryAudioWithoutEngineTest, AnOpenWithoutPlayerOnlyReports)
{
    // With every collaborator left empty, the controller has no player to make, so the opening
    // must end with an error instead of calling through an empty function.
    LibraryAudioController audio(LibraryAudioController::Collaborators{});
    QCoro::Task<void> opening = audio.playList(tracks(2), QStringLiteral("Tous les audios"));
    test::await(std::move(opening));
    EXPECT_EQ(audio.state().error, "Lecteur audio indisponible");
    audio.toggle();
    audio.stop();
    EXPECT_FALSE(audio.state().item);
}

} // namespace
} // namespace sorel
