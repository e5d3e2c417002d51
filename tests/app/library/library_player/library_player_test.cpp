// The library audio player on real libmpv players (sound to the null output) and the real spectrum analyser over
// generated tones: the end of a file opens the next one, repeat "one" loops without an end-of-file step, and the
// spectrum file appears with the last clock naming it.
#include "app/services/media/mpv_audio_decoder.h"
#include "app/services/media/mpv_library_player.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/library/library_audio_controller.h"
#include "core/json/json.h"
#include "core/services/spectrum/spectrum_analyzer.h"
#include "tests/support/test_support.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace sorel::app {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Runs a LibraryAudioController against real players and a real analyser, with the test standing
// in for whatever receives the clocks. Tones are written to a temporary folder, the controller
// opens them through the makePlayer callback, and each clock it hands to setAudio is kept in
// order. The tests wait on the event loop until the controller's state or the recorded clocks
// reach what they expect.
class LibraryPlayerTest : public ::testing::Test {
protected:
    LibraryPlayerTest()
    {
        analyzer = std::make_shared<SpectrumAnalyzer>(dir.filePath(u".spectres"_s), std::make_shared<MpvAudioDecoder>());
        LibraryAudioController::Collaborators with;
        with.makePlayer = [this]() -> std::shared_ptr<LibraryPlayer> {
            auto made = makeMpvLibraryPlayer(LibraryPlayerKind::audio, {{"ao", "null"}});
            engine = made;
            return made;
        };
        with.setAudio = [this](const std::optional<Json>& clock) { clocks.push_back(clock); };
        with.analyze = [this](QString path) { return analyzer->analyze(std::move(path)); };
        audio = std::make_unique<LibraryAudioController>(std::move(with));
    }

    MediaItem tone(const QString& name, double hertz, double seconds)
    {
        const QString path = dir.filePath(name + u".wav"_s);
        test::writeFile(path, test::toneWav(hertz, seconds));
        return MediaItem{path, MediaKind::audio, {}};
    }
    std::optional<AudioClock> lastClock() const
    {
        // Two cases give nothing: no clock was recorded yet, or the latest call passed an empty
        // one, as after stop().
        if (clocks.empty() || !clocks.back())
            return std::nullopt;
        return AudioClock::fromJson(*clocks.back());
    }
    QString currentName() const { return audio->state().item ? audio->state().item->name() : QString(); }

    // Members are destroyed in reverse order, so the controller goes first, while the clocks,
    // engine and analyser its callbacks use still exist, and the folder goes last.
    QTemporaryDir dir;
    std::shared_ptr<SpectrumAnalyzer> analyzer;
    // Weak, so that the fixture does not keep the player alive by itself.
    std::weak_ptr<MpvLibraryPlayer> engine;
    std::vector<std::optional<Json>> clocks;
    std::unique_ptr<LibraryAudioController> audio;
};

TEST_F(LibraryPlayerTest, TheEndOfAFileOpensTheNextAndTheSpectrumFileAppears)
{
    const QList<MediaItem> items{tone(u"la"_s, 440, 0.6), tone(u"mi"_s, 660, 0.6)};
    QCoro::Task<void> opening = audio->playList(items, u"Tous les audios"_s);
    runDetached(std::move(opening));
    // Either outcome will do: the 0.6 s tone may end before its spectrum is ready.
    ASSERT_TRUE(test::processEventsUntil([&] { return !audio->state().spectrum.isEmpty() || currentName() == u"mi"_s; }));
    ASSERT_TRUE(test::processEventsUntil([&] { return currentName() == u"mi"_s; }));
    EXPECT_EQ(audio->state().index, 1);
    // Waited for again, since the wait above may have ended on the change of file alone.
    ASSERT_TRUE(test::processEventsUntil([&] { return !audio->state().spectrum.isEmpty(); }));
    EXPECT_TRUE(QFileInfo::exists(audio->state().spectrum));
    EXPECT_TRUE(audio->state().spectrum.startsWith(dir.filePath(u".spectres"_s)));
    ASSERT_TRUE(lastClock());
    EXPECT_EQ(lastClock()->spectrum, audio->state().spectrum);
    // At the end of the list the file stays open and the last clock says it stopped.
    ASSERT_TRUE(test::processEventsUntil([&] { return lastClock() && !lastClock()->playing && !audio->state().playing; }));
    EXPECT_EQ(currentName(), u"mi"_s);
    EXPECT_EQ(lastClock()->spectrum, audio->state().spectrum);
    audio->stop();
    EXPECT_FALSE(clocks.back());
}

TEST_F(LibraryPlayerTest, RepeatOneLoopsWithoutAnEndOfFile)
{
    audio->setRepeat(PlayRepeat::one);
    // A second file is listed so that a wrong step forward would show as "re" in the name checked
    // at the end.
    const QList<MediaItem> items{tone(u"do"_s, 523, 1.2), tone(u"re"_s, 587, 1.2)};
    QCoro::Task<void> opening = audio->playList(items, u"Tous les audios"_s);
    runDetached(std::move(opening));
    // No event loop turn has run since the list was opened, so the player has to exist by now; the
    // lock() calls below are dereferenced unchecked.
    ASSERT_FALSE(engine.expired());
    int ends = 0;
    QObject watcher;
    engine.lock()->onCompleted(&watcher, [&](bool reached) { ends += reached ? 1 : 0; });
    // Each loop takes the position back by most of the tone's length.
    std::optional<std::chrono::microseconds> last;
    int loops = 0;
    QObject positions;
    engine.lock()->onPosition(&positions, [&](std::chrono::microseconds at) {
        // With a 1.2 s tone, going from 1.15 s to 0.02 s counts, as 0.02 is under 0.55; a step
        // back of 0.1 s does not. The first report has nothing to compare with.
        if (last && at < *last - 600ms)
            ++loops;
        last = at;
    });
    ASSERT_TRUE(test::processEventsUntil([&] { return loops >= 2; }));
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(currentName(), u"do"_s);
    EXPECT_TRUE(audio->state().playing);
    audio->stop();
}

} // namespace
} // namespace sorel::app
