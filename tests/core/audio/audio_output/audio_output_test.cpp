// The audio output service over players that record what they are written: what each player receives, moving
// players between outputs, devices that come and go, the debounced save, the load order, and the file's folder
// being watched for outside edits.
#include "core/app/state_notifier.h"
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/services/audio/audio_output.h"
#include "core/services/support/virtual_delayed_call.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <memory>

namespace sorel {
namespace {

using namespace Qt::StringLiterals;
using test::await;
using test::processEventsUntil;

// A player that takes every write at once and keeps the list "name=value" of what it was written.
class RecordingPlayer : public AudioOutputPlayer {
public:
    QList<AudioDevice> devices;
    QStringList writes;
    // Names of the properties whose write is answered with an error.
    QSet<QString> refused;

    QList<AudioDevice> audioDevices() const override { return devices; }
    QMetaObject::Connection onAudioDevicesChanged(QObject* context, std::function<void()> listener) override
    {
        // The connection is bound to the context object, so Qt drops it when that object is
        // destroyed and the listener cannot run after it.
        return QObject::connect(&notifier_, &StateNotifierBase::stateChanged, context, std::move(listener));
    }
    // The answer is given before this returns, so a whole pass over the properties can finish
    // within one call, with no event loop in between.
    void setAudioProperty(const QString& name, const QString& value, Written written) override
    {
        // The write is noted before it is judged, so a refused one appears in the list too.
        writes << name + u'=' + value;
        // The callback may be empty, and calling an empty std::function throws.
        if (written)
            written(refused.contains(name) ? std::optional<QString>(u"valeur refusée"_s) : std::nullopt);
    }
    // The list has to be replaced before the signal goes out, because a listener that asks for the
    // devices during the signal must get the new ones.
    void listDevices(QList<AudioDevice> list)
    {
        devices = std::move(list);
        emit notifier_.stateChanged();
    }
    // Taking the list also empties it, so each expectation sees just the writes made since the
    // previous one.
    QStringList taken() { return std::exchange(writes, {}); }

private:
    StateNotifierBase notifier_;
};

// Journal lines of the test, at debug level and above.
class Journal {
public:
    // The message handler is global to the process: while a Journal lives, Qt's messages go to its
    // list instead of their usual place. The list outlives the object, so what an earlier test
    // left is cleared first.
    Journal()
    {
        lines().clear();
        // Qt takes a plain function pointer, so the lambda can capture nothing and reaches the
        // lines through a static function.
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { lines() << text; });
    }
    // Without this the handler would go on collecting messages for later tests.
    ~Journal() { qInstallMessageHandler(previous_); }
    static QStringList& lines()
    {
        static QStringList kept;
        return kept;
    }
    // Matching the start of a line leaves out the variable tail, such as the system's error text.
    static qsizetype count(const QString& start)
    {
        return std::count_if(lines().begin(), lines().end(), [&](const QString& l) { return l.startsWith(start); });
    }

private:
    QtMessageHandler previous_;
};

class AudioOutputTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data_.isValid());
        output_ = makeOutput(data_.path());
    }
    // The service gets its folder, its timer and its writer through these functions, which lets a
    // test control time and count the saves. Calling this again makes timer_ point to the timer of
    // the newest service, and advance() then no longer drives the older one.
    std::unique_ptr<AudioOutput> makeOutput(const QString& folder)
    {
        return std::make_unique<AudioOutput>(
            [folder] { return folder; },
            [this] {
                // The service owns the timer; the test keeps a bare pointer to it so that it can
                // poll it.
                auto call = std::make_unique<VirtualDelayedCall>(clock_);
                timer_ = call.get();
                return call;
            },
            [this](const QString& path, const QByteArray& bytes) {
                // The count goes up when a save is handed over, not when it is on disk. Tests that
                // read the file afterwards wait on FileWriteChain::pending first.
                ++writes_;
                return FileWriteChain::write(path, bytes);
            });
    }
    QString file() const { return data_.filePath(u"sortie_audio/sortie_audio.json"_s); }
    // The clock is moved first, then the timer is asked whether it is due. No real time passes, so
    // delays can be tested to the millisecond.
    void advance(int ms)
    {
        clock_.now += ms;
        timer_->poll();
    }
    // Spins the event loop until the settings file has been read, so a test starts from loaded
    // settings and a late read cannot overwrite its first update.
    std::shared_ptr<RecordingPlayer> attached(bool inspector = false)
    {
        auto player = std::make_shared<RecordingPlayer>();
        output_->attach(player, inspector);
        processEventsUntil([&] { return output_->ensureLoaded().isFinished(); });
        return player;
    }
    void set(const AudioOutputSettings& settings) { await(output_->update(settings)); }
    // Another program's save: a temporary sibling renamed over the file.
    void writeFromOutside(const QByteArray& bytes)
    {
        const QString temporary = file() + u".9999.tmp"_s;
        test::writeFile(temporary, bytes);
        // QFile::rename does not replace an existing file, so the old one has to go first. For a
        // moment the watched folder has no settings file.
        QFile::remove(file());
        ASSERT_TRUE(QFile::rename(temporary, file()));
    }

    QTemporaryDir data_;
    VirtualClock clock_;
    VirtualDelayedCall* timer_ = nullptr;
    int writes_ = 0;
    // Declared last and therefore destroyed first, while the clock, the counter and the folder
    // that its callbacks use still exist.
    std::unique_ptr<AudioOutput> output_;
};

TEST_F(AudioOutputTest, playersReceiveOnlyWhatDiffersFromWhatTheyHave)
{
    const auto main = attached();
    const auto inspector = attached(true);
    EXPECT_EQ(main->taken(), QStringList()) << "a new stereo player with the defaults";
    EXPECT_EQ(inspector->taken(), QStringList());

    set(output_->settings().copyWith({.mainDb = -6}));
    // The inspector has a level of its own, so a change of the main level reaches the main player
    // alone.
    EXPECT_EQ(main->taken(), QStringList{u"replaygain-fallback=-6"_s});
    EXPECT_EQ(inspector->taken(), QStringList());
    set(output_->settings().copyWith({.mainDb = -6}));
    EXPECT_EQ(main->taken(), QStringList()) << "the same level again";

    set(output_->settings().copyWith({.channels = 6, .mainDelayMs = 250, .routing = AudioRouting({1, 0}, false)}));
    // The order is part of the expectation: layout, delay, filter. The 250 ms are written as
    // seconds, 0.25, and the two-channel swap is extended over the six channels, so the four
    // others keep their labels.
    EXPECT_EQ(main->taken(), (QStringList{u"audio-channels=5.1"_s, u"audio-delay=0.25"_s,
                                          u"af=format=channels=fl-fr-fc-lfe-bl-br:out-channels=fr-fl-fc-lfe-bl-br"_s}));
    EXPECT_EQ(inspector->taken(), QStringList()) << "no layout, filter or delay for the inspector";
    set(output_->settings().copyWith({.channels = 2, .mainDelayMs = 1000, .routing = AudioRouting::identity(2)}));
    // Going back to the defaults needs explicit writes, since the player still holds the earlier
    // values: auto-safe for no layout and an empty af for no filter.
    EXPECT_EQ(main->taken(), (QStringList{u"audio-channels=auto-safe"_s, u"audio-delay=1.0"_s, u"af="_s}));
}

TEST_F(AudioOutputTest, preListeningMovesOnePlayerToTheInspectorAndBack)
{
    const auto salle = attached();
    const auto library = attached();
    set(output_->settings().copyWith({.mainDevice = u"pulse/salle"_s, .mainDb = -3, .mainDelayMs = 250,
                                      .routing = AudioRouting::swapped(2), .inspectorDevice = u"pulse/casque"_s,
                                      .inspectorDb = -10}));
    const QStringList mainValues{u"audio-device=pulse/salle"_s, u"audio-channels=stereo"_s, u"audio-delay=0.25"_s,
                                 u"af=format=channels=fl-fr:out-channels=fr-fl"_s, u"replaygain-fallback=-3"_s};
    // Several players can share one output, and each of them gets the full set.
    EXPECT_EQ(salle->taken(), mainValues);
    EXPECT_EQ(library->taken(), mainValues);

    // Attaching a player that is already known moves it instead of adding it twice. The layout,
    // delay and filter of the main output must be undone, or the inspector would sound swapped and
    // 250 ms late.
    output_->attach(library, true);
    EXPECT_EQ(library->taken(), (QStringList{u"audio-device=pulse/casque"_s, u"audio-channels=auto-safe"_s,
                                             u"audio-delay=0.0"_s, u"af="_s, u"replaygain-fallback=-10"_s}));
    output_->attach(library, false);
    EXPECT_EQ(library->taken(), mainValues);
    // Moving one player leaves the others alone.
    EXPECT_EQ(salle->taken(), QStringList());
}

TEST_F(AudioOutputTest, aDeviceMissingFromTheListSoundsOnTheSystemDefaultUntilItIsBack)
{
    const auto listed = attached();
    auto unlisted = attached();
    // The device list belongs to each player: this one has devices, the other has reported none.
    listed->listDevices({{u"auto"_s, u"Par défaut"_s}, {u"pulse/salle"_s, u"Salle"_s}});
    set(output_->settings().copyWith({.mainDevice = u"pulse/salle"_s}));
    EXPECT_EQ(listed->taken(), QStringList{u"audio-device=pulse/salle"_s});
    EXPECT_EQ(unlisted->taken(), QStringList{u"audio-device=pulse/salle"_s}) << "an empty list keeps the name";

    listed->listDevices({{u"auto"_s, u"Par défaut"_s}});
    // The change of list alone causes the write; no setting was touched.
    EXPECT_EQ(listed->taken(), QStringList{u"audio-device=auto"_s});
    listed->listDevices({{u"auto"_s, u"Par défaut"_s}, {u"pulse/autre"_s, u"Autre"_s}});
    // The player is already on auto, so another list without the device writes nothing.
    EXPECT_EQ(listed->taken(), QStringList()) << "still missing";
    listed->listDevices({{u"auto"_s, u"Par défaut"_s}, {u"pulse/salle"_s, u"Salle"_s}});
    // The chosen name stayed in the settings while the device was away, which is what makes the
    // return possible without a new choice.
    EXPECT_EQ(listed->taken(), QStringList{u"audio-device=pulse/salle"_s});

    // A player that went is forgotten; the others still follow.
    std::weak_ptr<RecordingPlayer> gone = unlisted;
    unlisted.reset();
    set(output_->settings().copyWith({.mainDb = -1}));
    // The service must not keep a player alive: once the test lets go, nothing else holds it.
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(listed->taken(), QStringList{u"replaygain-fallback=-1"_s});
}

TEST_F(AudioOutputTest, aRefusedPropertyStopsThePassAndIsNotWrittenAgainUntilItChanges)
{
    Journal journal;
    const auto player = attached();
    player->refused = {u"audio-channels"_s};
    set(output_->settings().copyWith({.channels = 6, .mainDb = -2}));
    // The level of -2 comes after the layout in the pass, so the refusal keeps it from being
    // written.
    EXPECT_EQ(player->taken(), QStringList{u"audio-channels=5.1"_s});
    EXPECT_EQ(Journal::count(u"Sortie audio non appliquée : audio-channels = 5.1 : valeur refusée"_s), 1);
    player->refused.clear();
    set(output_->settings().copyWith({.mainDb = -4}));
    // The player would accept the layout now, but 5.1 is the value already tried and it is not
    // repeated. The pass goes on to the level, where -4 is new.
    EXPECT_EQ(player->taken(), QStringList{u"replaygain-fallback=-4"_s});
}

TEST_F(AudioOutputTest, aBurstOfUpdatesIsSavedOnceAfterItsLastOne)
{
    attached();
    // The updates fall at 0, 5, ... 95 ms, and the loop leaves the clock at 100 ms.
    for (int step = 1; step <= 20; ++step) {
        set(output_->settings().copyWith({.mainDb = -0.5 * step}));
        advance(5);
    }
    // The last update came at 95 ms.
    EXPECT_EQ(writes_, 0);
    // This brings the clock to 344 ms, which is 249 ms after the last update; the next step makes
    // it 250 and the save starts. Had the delay run from the first update, it would have ended at
    // 250 ms.
    advance(244);
    EXPECT_EQ(writes_, 0);
    advance(1);
    EXPECT_EQ(writes_, 1);
    ASSERT_TRUE(processEventsUntil([&] { return FileWriteChain::pending(file()).isFinished(); }));
    const AudioOutputSettings stored = AudioOutputSettings::fromJson(json::parse(test::readFile(file())));
    // The twentieth step is -0.5 * 20 = -10: the save holds the last state of the burst.
    EXPECT_EQ(stored.mainDb(), -10);
    EXPECT_TRUE(test::readFile(file()).startsWith("{\n  \"channels\": 2,\n  \"main\": {"));
}

TEST_F(AudioOutputTest, anUpdateBeforeTheReadWaitsForIt)
{
    test::writeFile(file(), R"({"channels": 4, "main": {"db": -12}})");
    auto fresh = makeOutput(data_.path());
    // The coroutine runs up to its first suspension at once, so the update is already waiting for
    // the read when the next line looks.
    QCoro::Task<void> updating = fresh->update(AudioOutputSettings().copyWith({.mainDb = -3}));
    // The read may already be done when its worker ran before the update could wait (a busy machine).
    if (!updating.isReady())
        EXPECT_EQ(fresh->settings(), AudioOutputSettings());
    await(std::move(updating));
    EXPECT_EQ(fresh->settings().mainDb(), -3);
    // An update replaces the settings as a whole. The value given here was built from the
    // defaults, so the four channels of the file do not survive.
    EXPECT_EQ(fresh->settings().channels(), 2);
    advance(250);
    ASSERT_TRUE(processEventsUntil([&] { return FileWriteChain::pending(file()).isFinished(); }));
    EXPECT_EQ(AudioOutputSettings::fromJson(json::parse(test::readFile(file()))).mainDb(), -3);
}

TEST_F(AudioOutputTest, anOutsideSaveReachesThePlayersAndBadJsonChangesNothing)
{
    Journal journal;
    const auto player = attached();
    writeFromOutside(R"({"channels": 2, "main": {"db": -9, "delayMs": 100}})");
    ASSERT_TRUE(processEventsUntil([&] { return output_->settings().mainDb() == -9; }));
    // The settings can show the new level before the player has both writes, so the test waits for
    // the two of them before it compares.
    processEventsUntil([&] { return player->writes.size() == 2; });
    // The two channels of the file are what the player already has, so no layout is written.
    EXPECT_EQ(player->taken(), (QStringList{u"audio-delay=0.1"_s, u"replaygain-fallback=-9"_s}));

    const AudioOutputSettings before = output_->settings();
    // One text that is cut short and one that parses but has a value of the wrong kind: two
    // different ways for a read to fail.
    writeFromOutside("{\"channels\": ");
    writeFromOutside(R"({"channels": "2"})");
    // A good save after the bad ones shows that they were read and passed over.
    writeFromOutside(R"({"channels": 2, "main": {"db": -9, "delayMs": 100}, "ndi": {"db": -1}})");
    ASSERT_TRUE(processEventsUntil([&] { return output_->settings().ndiDb() == -1; }));
    EXPECT_EQ(output_->settings(), before.copyWith({.ndiDb = -1}));
    // The NDI level is not a property of these players, so a change of it writes nothing to them.
    EXPECT_EQ(player->taken(), QStringList());

}

TEST_F(AudioOutputTest, aFileThatDoesNotReadIsKeptAsideBeforeTheNextSaveReplacesIt)
{
    Journal journal;
    test::writeFile(file(), "pas du JSON");
    // The service made in SetUp is replaced so that the new one finds the bad file at its first
    // read.
    output_ = makeOutput(data_.path());
    attached();
    EXPECT_EQ(output_->settings(), AudioOutputSettings());
    EXPECT_EQ(test::readFile(file()), "pas du JSON") << "reading alone changes nothing";
    set(output_->settings().copyWith({.ndiDb = -2}));
    advance(250);
    ASSERT_TRUE(processEventsUntil([&] { return FileWriteChain::pending(file()).isFinished(); }));
    // The unreadable bytes are kept beside the file under another name, so the user's content is
    // not lost when the defaults and the new level replace it.
    EXPECT_EQ(test::readFile(file() + u".illisible"_s), "pas du JSON");
    EXPECT_EQ(AudioOutputSettings::fromJson(json::parse(test::readFile(file()))).ndiDb(), -2);
    EXPECT_EQ(Journal::count(u"Réglages audio illisibles ("_s), 1);
    set(output_->settings().copyWith({.ndiDb = -3}));
    advance(250);
    // The file now on disk is the service's own good one, so the second save has nothing to put
    // aside.
    EXPECT_EQ(Journal::count(u"Réglages audio illisibles ("_s), 1) << "kept aside once";
}

TEST_F(AudioOutputTest, theEchoOfItsOwnSaveDoesNotTakeBackALaterUpdate)
{
    attached();
    QList<double> seen;
    // The slot records the level at each change, in order, so a value that came back for a moment
    // would show even if the final state were right.
    QObject::connect(output_.get(), &AudioOutput::settingsChanged, [&] { seen << output_->settings().mainDb(); });
    set(output_->settings().copyWith({.mainDb = -1}));
    advance(250);
    // The save is on disk (its echo on its way) before the outside one: written later, it would replace it.
    ASSERT_TRUE(processEventsUntil([&] { return FileWriteChain::pending(file()).isFinished(); }));
    set(output_->settings().copyWith({.mainDb = -2}));
    // Reads run in the order of the events: once this outside save is read, the echo was read before it.
    writeFromOutside(R"({"main": {"db": -3}})");
    ASSERT_TRUE(processEventsUntil([&] { return output_->settings().mainDb() == -3; }));
    // Had the echo of the first save been taken for an outside edit, the list would be -1, -2, -1,
    // -3.
    EXPECT_EQ(seen, (QList<double>{-1, -2, -3}));
}

TEST_F(AudioOutputTest, theLoadRemovesWhatAKilledSaveLeftInItsFolderAndKeepsALiveOne)
{
    // The child ends at once and is reaped below, which yields a process number that no longer
    // belongs to a running process. It leaves through _exit so that it does not run the exit
    // handlers or flush the buffers it inherited from the test program.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const QString stale = file() + u'.' + QString::number(child) + u".tmp"_s;
    // Process 1 runs for as long as the system does, so a temporary file bearing its number
    // belongs to a live writer and must stay.
    const QString live = file() + u".1.tmp"_s;
    test::writeFile(stale, "{\"coupé");
    test::writeFile(live, "{\"en cours");
    attached();
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(live));
}

TEST_F(AudioOutputTest, anOutsideSaveOfTheBytesItSavedLastIsNoEcho)
{
    const auto player = attached();
    set(output_->settings().copyWith({.mainDb = -1}));
    advance(250);
    ASSERT_TRUE(processEventsUntil([&] { return FileWriteChain::pending(file()).isFinished(); }));
    const QByteArray saved = test::readFile(file());
    // The outside edit in between is what matters: the file leaves the saved state and then comes
    // back to it.
    writeFromOutside(R"({"main": {"db": -3}})");
    ASSERT_TRUE(processEventsUntil([&] { return output_->settings().mainDb() == -3; }));

    // Another program puts back exactly what this one saved: the file says -1 dB, so do the players.
    writeFromOutside(saved);
    // Comparing the bytes with the last save is therefore not enough to recognise an echo; doing
    // so would leave the players at -3 while the file says -1.
    ASSERT_TRUE(processEventsUntil([&] { return output_->settings().mainDb() == -1; }));
    // The list also holds the earlier writes, so its last entry is the one to look at.
    EXPECT_TRUE(processEventsUntil([&] { return player->writes.endsWith(u"replaygain-fallback=-1"_s); }));
}

TEST_F(AudioOutputTest, aFolderThatCouldNotBeMadeIsLookedForAgainAtEachSave)
{
    Journal journal;
    const QString blocked = data_.filePath(u"bloque"_s);
    // A plain file under the folder's name makes it impossible to create the folder.
    test::writeFile(blocked, "un fichier à la place du dossier");
    output_ = makeOutput(blocked);
    const auto player = attached();
    EXPECT_EQ(Journal::count(u"Réglages audio illisibles : "_s), 1);
    set(output_->settings().copyWith({.mainDb = -5}));
    EXPECT_EQ(player->taken(), QStringList{u"replaygain-fallback=-5"_s}) << "applied all the same";
    advance(250);
    // The save fails on the folder, before the writer function is reached, so the count stays at
    // zero.
    EXPECT_EQ(writes_, 0);
    // The failed save is journalled once the writer's thread reports it.
    EXPECT_TRUE(test::processEventsUntil([] { return Journal::count(u"Réglages audio non enregistrés : "_s) == 1; }));

    // With the obstacle gone, the next save makes the folder. The service does not have to be
    // restarted after an early failure.
    ASSERT_TRUE(QFile::remove(blocked));
    set(output_->settings().copyWith({.mainDb = -7}));
    advance(250);
    EXPECT_EQ(writes_, 1);
    EXPECT_EQ(output_->filePath(), QDir(blocked).filePath(u"sortie_audio/sortie_audio.json"_s));
}

} // namespace
} // namespace sorel
