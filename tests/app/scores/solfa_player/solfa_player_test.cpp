// The score player on real libmpv players (sound to the null output): its states and beats while a small score
// plays, pausing, the end, resuming inside a volta, stops that overtake a play, and the cached tone files.
#include "app/services/media/mpv_media_player.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/models/solfa/solfa_synth.h"
#include "core/services/solfa/solfa_player.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace sorel::app {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using test::processEventsUntil;

// The real player, with what the tests need to see of the calls made to it.
class RecordingPlayer : public MediaPlayer {
public:
    // Shares ownership of the real player, so the real one lives at least as long as this wrapper.
    explicit RecordingPlayer(std::shared_ptr<MediaPlayer> real)
        : real_(std::move(real))
    {
    }
    // The targets of the seeks, in call order. A test that reuses one player clears the list
    // between cases.
    std::vector<std::chrono::milliseconds> seeks;
    // The paths opened, in call order; opening the same file twice gives two entries.
    std::vector<QString> opened;

    // Notes the path first, then lets the real player open it, so what the tests hear is real
    // playback.
    void open(const QString& path, bool start) override
    {
        opened.push_back(path);
        real_->open(path, start);
    }
    void play() override { real_->play(); }
    void pause() override { real_->pause(); }
    void stop() override { real_->stop(); }
    void seek(std::chrono::milliseconds position) override
    {
        seeks.push_back(position);
        real_->seek(position);
    }
    std::chrono::microseconds duration() const override { return real_->duration(); }
    // The listener is connected to the real player itself, so its reports don't pass through this
    // class and the returned connection is the real one.
    QMetaObject::Connection onPosition(QObject* c, std::function<void(std::chrono::microseconds)> l) override
    {
        return real_->onPosition(c, std::move(l));
    }
    QMetaObject::Connection onCompleted(QObject* c, std::function<void(bool)> l) override
    {
        return real_->onCompleted(c, std::move(l));
    }
    QMetaObject::Connection onDuration(QObject* c, std::function<void(std::chrono::microseconds)> l) override
    {
        return real_->onDuration(c, std::move(l));
    }
    QList<AudioDevice> audioDevices() const override { return real_->audioDevices(); }
    QMetaObject::Connection onAudioDevicesChanged(QObject* c, std::function<void()> l) override
    {
        return real_->onAudioDevicesChanged(c, std::move(l));
    }
    // The written callback is moved on, so the real player is the one that holds and calls it.
    void setAudioProperty(const QString& n, const QString& v, Written w = {}) override
    {
        real_->setAudioProperty(n, v, std::move(w));
    }

private:
    std::shared_ptr<MediaPlayer> real_;
};

// Three 2/4 measures at 240 beats a minute: A, B (first ending, D.C.), C (second ending); played A B A C.
SolfaDoc voltaScore()
{
    // Two beats a measure at 60 / 240 = 0.25 s each make a measure 0.5 s long. Played A B A C, A
    // starts at 0 and 1 s, B at 0.5 s, C at 1.5 s, and the whole lasts 2 s. The seek targets and
    // start times expected by the tests below come from these numbers, so a change of tempo or
    // measures here must be carried over to them.
    SolfaDoc doc(u"2/4"_s, {u"S"_s, u"A"_s});
    doc.tempo = 240;
    SolfaSystem system;
    SolfaMeasure a;
    a.beats = {{u"d"_s, u"r"_s}, {u"s,"_s, u"t,"_s}};
    SolfaMeasure b;
    b.beats = {{u"m"_s, u"f"_s}, {u"d"_s, u"d"_s}};
    b.volta = 1;
    // The jump sends playing back to A. On that second pass B, a first ending, is passed over for
    // C.
    b.jump = u"DC"_s;
    SolfaMeasure c;
    c.beats = {{u"r"_s, u"d"_s}, {u"t,"_s, u"d"_s}};
    c.volta = 2;
    system.measures = {a, b, c};
    doc.systems.push_back(system);
    return doc;
}

// Builds a fresh SolfaPlayer for each test over its own temporary folder, and records what the
// player signals: beats, state changes, and the number of temporary folders at each state change.
// The media players it asks for are kept in made_, so that a test can look at their calls or at
// how many were made.
class SolfaPlayerTest : public testing::Test {
protected:
    // Runs once, before the first test makes a player, because the environment variable holds for
    // the whole process.
    static void SetUpTestSuite()
    {
        data_ = new QTemporaryDir;
        // The process's audio output keeps its settings here rather than in the user's folder.
        qputenv("LASOREL_DATA", data_->path().toUtf8());
    }
    static void TearDownTestSuite()
    {
        delete data_;
        data_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        // The cache folder is not made here: the tone test finds its file there, so the player
        // makes that folder itself.
        QDir(root_.path()).mkpath(u"tmp"_s);
        // The player calls this factory when it needs a media player, not when it is built: a play
        // stopped during rendering leaves made_ empty.
        player_ = std::make_unique<SolfaPlayer>(
            [this]() -> std::shared_ptr<MediaPlayer> {
                std::shared_ptr<MediaPlayer> real = makeMpvMediaPlayer({{"ao", "null"}});
                // Without a real player there is nothing to wrap; the null is passed on to the
                // player under test.
                if (!real)
                    return nullptr;
                auto recording = std::make_shared<RecordingPlayer>(std::move(real));
                made_.push_back(recording);
                return recording;
            },
            SolfaPlayer::Places{temporaryRoot(), root_.filePath(u"cache"_s)});
        // Stores the beat as it stands at the signal, the empty one included, so a cleared beat
        // shows up as an entry without a value.
        QObject::connect(player_.get(), &SolfaPlayer::beatChanged, [this] { beats_.push_back(player_->beat()); });
        QObject::connect(player_.get(), &SolfaPlayer::preparingChanged,
                         [this] { states_.push_back(player_->preparing() ? "preparing" : "prepared"); });
        QObject::connect(player_.get(), &SolfaPlayer::playingChanged,
                         [this] { states_.push_back(player_->playing() ? "playing" : "stopped"); });
        // Counting at each state change catches a second folder that exists for a moment between
        // two turns of the event loop.
        QObject::connect(player_.get(), &SolfaPlayer::playingChanged, [this] { folderCounts_.push_back(folders()); });
        QObject::connect(player_.get(), &SolfaPlayer::preparingChanged, [this] { folderCounts_.push_back(folders()); });
    }

    QString temporaryRoot() const { return root_.filePath(u"tmp"_s); }
    // Counts the folders carrying the player's prefix directly under the temporary root, so that
    // leftovers of an overtaken play would show.
    int folders() const
    {
        return int(QDir(temporaryRoot()).entryList({SolfaPlayer::folderPrefix + u"*"_s}, QDir::Dirs).size());
    }
    // The first player made, which is the score's in the tests that play a score before anything
    // else. Null until the factory has run.
    RecordingPlayer* scorePlayer() const { return made_.empty() ? nullptr : made_.front().get(); }

    static inline QTemporaryDir* data_ = nullptr;
    QTemporaryDir root_;
    std::vector<std::shared_ptr<RecordingPlayer>> made_;
    std::unique_ptr<SolfaPlayer> player_;
    std::vector<std::optional<SolfaBeat>> beats_;
    std::vector<std::string> states_;
    std::vector<int> folderCounts_;
};

TEST_F(SolfaPlayerTest, playsThroughPreparingAndPlayingWithBeatsInOrderThenStopsAndCleansUpAtTheEnd)
{
    const SolfaDoc doc = voltaScore();
    // Built apart from the player on the same score, as the reference for the beats it reports.
    const SolfaTimeline timeline = SolfaTimeline::build(doc);
    test::await(player_->play(doc, false, {}, SolfaTimbre::orgue));
    // Playing is raised before preparing falls, so there is no moment in between when the player
    // seems idle.
    EXPECT_EQ(states_, (std::vector<std::string>{"preparing", "playing", "prepared"}));
    EXPECT_TRUE(player_->playing());
    EXPECT_FALSE(player_->preparing());
    EXPECT_FALSE(player_->error());
    ASSERT_EQ(folders(), 1);
    EXPECT_TRUE(QFileInfo(player_->file()).isFile());
    EXPECT_EQ(QFileInfo(player_->file()).fileName(), u"lecture.wav"_s);
    // Checks the folder that holds the file, not the file: neither the group nor others may read
    // it.
    EXPECT_EQ(QFileInfo(QFileInfo(player_->file()).path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    // The score lasts 2 s; the wide limit leaves room for a slow machine.
    ASSERT_TRUE(processEventsUntil([&] { return !player_->playing(); }, 20000));
    EXPECT_FALSE(player_->beat());
    EXPECT_EQ(folders(), 0);
    EXPECT_TRUE(player_->file().isEmpty());

    // Every beat heard is a record of the timeline, in playing order, and the end clears it.
    ASSERT_GE(beats_.size(), 4u);
    EXPECT_FALSE(beats_.back());
    // Below any start time, so that a first beat at 0 passes the strict comparison.
    double last = -1;
    std::size_t heard = 0;
    // Stops one short of the end, since the last entry is the cleared beat and has no value to
    // read.
    for (std::size_t i = 0; i + 1 < beats_.size(); ++i) {
        ASSERT_TRUE(beats_[i]);
        EXPECT_NE(std::find(timeline.beats.begin(), timeline.beats.end(), *beats_[i]), timeline.beats.end());
        EXPECT_GT(beats_[i]->start, last);
        last = beats_[i]->start;
        ++heard;
    }
    // Eight beats are played, four measures of two, but half of them is enough: the count depends
    // on how often the media player reports its position.
    EXPECT_GE(heard, 4u);
    EXPECT_EQ(*beats_[beats_.size() - 2], timeline.beats.back());
}

TEST_F(SolfaPlayerTest, pausingFreezesTheBeatAndResumingGoesOn)
{
    const SolfaDoc doc = voltaScore();
    test::await(player_->play(doc, true, {1}, SolfaTimbre::flute));
    ASSERT_TRUE(processEventsUntil([&] { return player_->beat().has_value(); }, 10000));
    player_->pause();
    EXPECT_TRUE(player_->paused());
    // Paused is a state within playing, not the end of it.
    EXPECT_TRUE(player_->playing());
    const std::optional<SolfaBeat> frozen = player_->beat();

    // A position far on while paused (the player reports it) changes nothing.
    RecordingPlayer* media = scorePlayer();
    ASSERT_TRUE(media);
    bool reported = false;
    QObject context;
    // The flag stays set once a position has reached 1.5 s, and the limit lies below the 1.75 s
    // sought so that an inexact landing still counts.
    media->onPosition(&context, [&](std::chrono::microseconds p) { reported = reported || p >= 1500ms; });
    // Seeks on the media player directly, behind the score player's back, to the last beat of the
    // score.
    media->seek(1750ms);
    ASSERT_TRUE(processEventsUntil([&] { return reported; }, 10000));
    EXPECT_EQ(player_->beat(), frozen);

    // A second pause must leave the player paused, not toggle it.
    player_->pause();
    EXPECT_TRUE(player_->paused());
    player_->resume();
    EXPECT_FALSE(player_->paused());
    ASSERT_TRUE(processEventsUntil([&] { return player_->beat() != frozen; }, 10000));
    // Playing goes on from the position sought: the first beat after the freeze is in C, which
    // starts at 1.5 s.
    EXPECT_GE(player_->beat()->start, 1.5);
    player_->stop();
    EXPECT_FALSE(player_->playing());
    EXPECT_FALSE(player_->paused());
    EXPECT_EQ(folders(), 0);
}

TEST_F(SolfaPlayerTest, aResumeStartsAtThePlacesFirstPlayedOccurrenceAndAtZeroDoesNotSeek)
{
    const SolfaDoc doc = voltaScore();
    // In a place the first number is the beat and the second the measure. C starts at 1.5 s. The
    // second beat of A is played at 0.25 and 1.25 s, and the earlier one is taken. The first beat
    // gives 0, which needs no seek, and measure 7 doesn't exist, so playing starts from the top
    // without one.
    const struct {
        const char* name;
        SolfaPlace place;
        std::optional<std::chrono::milliseconds> seek;
    } cases[] = {
        {"second ending", {0, 2, 0}, 1500ms},
        {"a beat played on both passes", {1, 0, 0}, 250ms},
        {"the very first beat", {0, 0, 0}, std::nullopt},
        {"a place never played", {0, 7, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::await(player_->play(doc, false, {}, SolfaTimbre::voix, {.resume = c.place}));
        ASSERT_TRUE(player_->playing());
        RecordingPlayer* media = scorePlayer();
        ASSERT_TRUE(media);
        // Read as soon as play has finished, so the seek must have been asked for by then.
        EXPECT_EQ(media->seeks, c.seek ? std::vector{*c.seek} : std::vector<std::chrono::milliseconds>{});
        if (c.seek) {
            ASSERT_TRUE(processEventsUntil([&] { return player_->beat().has_value(); }, 10000));
            // The millisecond added absorbs rounding between the start in seconds and the target
            // in milliseconds.
            EXPECT_GE(player_->beat()->start + 0.001, double(c.seek->count()) / 1000);
        }
        // The same media player serves all the cases, as the count after the loop confirms, so an
        // old seek would spoil the next comparison.
        media->seeks.clear();
        player_->stop();
    }
    EXPECT_EQ(made_.size(), 1u);
}

// The player underneath: a seek asked for in the same turn as a paused opening (libmpv refuses it until the file
// is loaded), after a stop and while another file is still being replaced, lands on the file opened last.
TEST_F(SolfaPlayerTest, aSeekAskedForWhileAFileOpensLandsOnceItIsLoaded)
{
    const QString path = root_.filePath(u"two_seconds.wav"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Silence of 2 x 22050 samples, which is two seconds of sound.
    file.write(SolfaSynth::wav(std::vector<std::int16_t>(2 * 22050, 0)));
    // Closed so that all the bytes are on disk before libmpv reads the file.
    file.close();
    std::shared_ptr<MediaPlayer> media = makeMpvMediaPlayer({{"ao", "null"}});
    ASSERT_TRUE(media);
    std::vector<std::chrono::microseconds> positions;
    QObject context;
    media->onPosition(&context, [&](std::chrono::microseconds p) { positions.push_back(p); });
    for (const char* step : {"first opening", "after a stop", "replacing a file not yet loaded"}) {
        SCOPED_TRACE(step);
        // Compared as a string_view, because == on two char pointers would compare addresses. This
        // step opens the file twice with no turn of the event loop between, so the first opening
        // is still under way when the second replaces it.
        if (std::string_view(step) == "replacing a file not yet loaded")
            media->open(path, false);
        else
            media->stop();
        // Forgets the positions of the step before, which already lie near 1.5 s and would end the
        // wait at once.
        positions.clear();
        media->open(path, false);
        media->seek(1500ms);
        // The player lands on the audio frame nearest the target, a few microseconds either side.
        ASSERT_TRUE(processEventsUntil([&] { return !positions.empty() && positions.back() >= 1490ms; }, 10000))
            << testing::PrintToString(positions);
        EXPECT_LT(positions.back(), 2s);
    }
}

TEST_F(SolfaPlayerTest, aStopDuringTheRenderingDropsItsResult)
{
    // The 60 copies of A added below bring 30 s of music to the 2 s of the score.
    SolfaDoc doc = voltaScore();
    // Long enough that the rendering is still going when the stop comes.
    for (int i = 0; i < 60; ++i)
        doc.systems.front().measures.push_back(doc.systems.front().measures.front().copy());
    // The task is kept rather than awaited: play runs up to its first suspension and returns,
    // already preparing.
    QCoro::Task<void> playing = player_->play(doc, true, {}, SolfaTimbre::piano);
    EXPECT_TRUE(player_->preparing());
    player_->stop();
    // The overtaken play must still finish, without throwing.
    test::await(std::move(playing));
    EXPECT_FALSE(player_->preparing());
    EXPECT_FALSE(player_->playing());
    EXPECT_EQ(folders(), 0);
    // The stop came before any media player was asked for.
    EXPECT_TRUE(made_.empty());
}

TEST_F(SolfaPlayerTest, rapidPlaysAndStopsNeverLeaveTwoFoldersAndDisposeLeavesNone)
{
    const SolfaDoc doc = voltaScore();
    // Every fifth play is long enough that its writing may still be going when the next stop or play comes.
    SolfaDoc longer = voltaScore();
    // 150 more measures of half a second add 75 s of sound to write.
    for (int i = 0; i < 150; ++i)
        longer.systems.front().measures.push_back(longer.systems.front().measures.front().copy());
    // Keeps the tasks of overtaken plays so that each can be awaited at the end.
    std::vector<QCoro::Task<void>> calls;
    for (int i = 0; i < 100; ++i) {
        calls.push_back(player_->play(i % 5 == 4 ? longer : doc, i % 2 == 0, {}, SolfaTimbre::orgue));
        // A long one is overtaken once its folder is there: while its file is written, or just after.
        if (i % 5 == 4)
            processEventsUntil([&] { return folders() > 0 || !player_->preparing(); }, 20000);
        // Plays 0, 3, 6 and so on are stopped; the others are overtaken by the next play. Both
        // happen to long ones: 9 is stopped, 4 is overtaken by 5.
        if (i % 3 == 0)
            player_->stop();
        // One turn of the event loop lets finished work report back before the folders are counted
        // again.
        QCoreApplication::processEvents();
        folderCounts_.push_back(folders());
    }
    ASSERT_TRUE(processEventsUntil([&] { return !player_->preparing(); }, 60000));
    // Disposed before the tasks are awaited, so that whatever is still unwinding has to cope with
    // a disposed player.
    player_->dispose();
    for (QCoro::Task<void>& call : calls)
        test::await(std::move(call));
    // Covers the counts taken at the state signals as well as those of the loop.
    EXPECT_LE(*std::max_element(folderCounts_.begin(), folderCounts_.end()), 1);
    EXPECT_EQ(folders(), 0);
    EXPECT_FALSE(player_->playing());
    EXPECT_FALSE(player_->preparing());
}

TEST_F(SolfaPlayerTest, aScoreTooLongToRenderIsRefusedAndAnEmptyOneIsSilent)
{
    SolfaDoc doc(u"12/4"_s, {u"S"_s});
    // At 10 beats a minute a beat lasts 6 s, a measure of twelve 72 s, and the hundred measures
    // two hours, before any fermata lengthens them.
    doc.tempo = 10;
    SolfaSystem system;
    SolfaMeasure m = SolfaMeasure::empty(1, 12);
    for (int b = 0; b < 12; ++b)
        m.fermatas.append(b);
    system.measures.assign(100, m);
    doc.systems.push_back(system);
    // The refusal reaches the caller as an exception out of the awaited task, and also stays
    // readable in error().
    EXPECT_THROW(test::await(player_->play(doc, false, {}, SolfaTimbre::orgue)), SolfaPlayError);
    EXPECT_EQ(player_->error(), u"Lecture impossible : partition trop longue"_s);
    EXPECT_FALSE(player_->playing());
    EXPECT_FALSE(player_->preparing());
    EXPECT_EQ(folders(), 0);

    SolfaDoc empty(u"4/4"_s, {u"S"_s});
    // The score has no system at all, so asking for system 3 finds nothing to play and play
    // returns without throwing.
    test::await(player_->play(empty, false, {}, SolfaTimbre::orgue, {.resume = std::nullopt, .scope = SolfaPlayScope::system, .system = 3}));
    EXPECT_FALSE(player_->playing());
    EXPECT_FALSE(player_->preparing());
    // Still the message of the refused score: a play with nothing to play doesn't touch the error.
    EXPECT_EQ(player_->error(), u"Lecture impossible : partition trop longue"_s);
}

TEST_F(SolfaPlayerTest, aToneIsRenderedOnceAndReusedUnlessItsFileIsCutShort)
{
    // The notes are joined by hyphens and the length has one decimal even when whole, so 1 gives
    // "1.0".
    const struct {
        QList<int> midi;
        SolfaTimbre timbre;
        double seconds;
        QString name;
    } names[] = {
        {{60}, SolfaTimbre::orgue, 1.2, u"sorel_solfa_orgue_1.2_60.wav"_s},
        {{60, 64, 67}, SolfaTimbre::piano, 0.7, u"sorel_solfa_piano_0.7_60-64-67.wav"_s},
        {{62}, SolfaTimbre::flute, 1, u"sorel_solfa_flute_1.0_62.wav"_s},
    };
    for (const auto& n : names)
        EXPECT_EQ(SolfaPlayer::toneFileName(n.midi, n.timbre, n.seconds), n.name);

    const QString path = root_.filePath(u"cache/sorel_solfa_orgue_1.2_60.wav"_s);
    const QByteArray rendered = SolfaSynth::chord({60}, SolfaTimbre::orgue, 1.2);
    // No length is given: the file found at the 1.2 s path shows that this is the default.
    player_->tone({60}, SolfaTimbre::orgue);
    EXPECT_EQ(test::readFile(path), rendered);
    ASSERT_EQ(made_.size(), 1u);
    EXPECT_EQ(made_.front()->opened, std::vector{path});

    // A file of the right size is taken as it is.
    QByteArray same = rendered;
    // Zeros of the same length: if they are still there after the tone, the file was reused and
    // not rendered again.
    same.fill('\0', same.size());
    test::writeFile(path, same);
    player_->tone({60}, SolfaTimbre::orgue);
    EXPECT_EQ(test::readFile(path), same);

    // Cut to 1000 bytes, the file no longer has the expected size and is rendered afresh.
    test::writeFile(path, rendered.left(1000));
    player_->tone({60}, SolfaTimbre::orgue);
    EXPECT_EQ(test::readFile(path), rendered);
    EXPECT_EQ(made_.size(), 1u);
    // Each of the three tones opened its file, cached or not, on the one media player.
    EXPECT_EQ(made_.front()->opened.size(), 3u);

    player_->tone({}, SolfaTimbre::orgue);
    EXPECT_EQ(made_.front()->opened.size(), 3u);
    EXPECT_FALSE(player_->playing());
    // Tones leave the score's states alone: neither playing nor preparing was ever signalled.
    EXPECT_TRUE(states_.empty());
}

} // namespace
} // namespace sorel::app
