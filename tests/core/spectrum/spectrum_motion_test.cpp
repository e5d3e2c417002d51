#include "core/models/spectrum/spectrum_motion.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>

namespace sorel {
namespace {

using std::chrono::microseconds;
using Change = SpectrumMotion::ClockChange;

// One frame of 64 bands at a level of 255 (a loud second of audio at 1 frame a second).
Spectrum loudSpectrum()
{
    Spectrum s;
    s.fps = 1;
    s.bins = 64;
    s.bytes = QByteArray(64, char(255));
    return s;
}

AudioClock clockAt(bool playing)
{
    return AudioClock::make(QStringLiteral("/m/.spectres/a.spec"), 0, 1'000'000, playing, 1);
}

TEST(SpectrumMotion, ClockStartsWhenActiveAndStopsOrShowsTheStillFrame)
{
    const struct {
        const char* what;
        SpectrumBoxInputs before;
        bool running;
        SpectrumBoxInputs after;
        Change expected;
    } cases[] = {
        {"a clock starts playing", {}, false, {clockAt(true), false, false}, Change::start},
        {"a live preview turns on", {}, false, {std::nullopt, true, false}, Change::start},
        {"a paused output stays stopped", {}, false, {clockAt(false), false, false}, Change::none},
        {"a preview turns still", {std::nullopt, true, false}, true, {std::nullopt, true, true}, Change::stopAndShowStill},
        {"a running output keeps falling", {clockAt(true), false, false}, true, {clockAt(false), false, false},
            Change::none},
    };
    for (const auto& c : cases) {
        SpectrumMotion motion;
        motion.setInputs(c.before, false);
        EXPECT_EQ(motion.setInputs(c.after, c.running), c.expected) << c.what;
    }

    SpectrumMotion output;
    EXPECT_EQ(output.initialChange(), Change::none);
    output.setInputs({std::nullopt, true, true}, false);
    EXPECT_EQ(output.initialChange(), Change::stopAndShowStill);
    output.setInputs({clockAt(true), false, false}, false);
    EXPECT_EQ(output.initialChange(), Change::start);
}

TEST(SpectrumMotion, StoppedOutputStartsAgainWhileItsLevelsMustFall)
{
    SpectrumMotion motion;
    motion.setInputs({clockAt(true), false, false}, false);
    motion.setSpectrum(loudSpectrum());
    motion.tick(microseconds(100'000), 1'000'000);
    ASSERT_GT(motion.levels().current[0], 0.5);
    // The clock stopped by itself while levels were up (say, the window was hidden); a pause must still let them fall.
    EXPECT_EQ(motion.setInputs({clockAt(false), false, false}, false), Change::start);
    // A preview does not: it shows its still frame instead.
    EXPECT_EQ(motion.setInputs({clockAt(false), true, true}, false), Change::none);
}

TEST(SpectrumMotion, TicksAtMostEvery33MsAndAimAtTheRightLevels)
{
    SpectrumMotion playing;
    playing.setInputs({clockAt(true), false, false}, false);
    playing.setSpectrum(loudSpectrum());
    // First tick after a start: dt = elapsed (1/60 s), half the way to full level.
    EXPECT_TRUE(playing.tick(microseconds(16'667), 1'000'000));
    EXPECT_NEAR(playing.levels().current[10], 0.5, 1e-3);
    EXPECT_FALSE(playing.tick(microseconds(36'667), 1'000'020)); // 20 ms later: skipped
    EXPECT_TRUE(playing.tick(microseconds(50'000), 1'000'033));
    EXPECT_EQ(playing.levels().target[63], 1.0);
    // A restart processes the next tick whatever its time; dt never exceeds 0.1 s.
    playing.restart();
    EXPECT_TRUE(playing.tick(microseconds(5'000'000), 1'005'000));

    const struct {
        const char* what;
        SpectrumBoxInputs inputs;
        bool loaded;
        double expected; // target of band 0; -1 for the demonstration levels
    } targets[] = {
        {"playing with its file", {clockAt(true), false, false}, true, 1.0},
        {"paused: nothing", {clockAt(false), false, false}, true, 0.0},
        {"file still coming, on an output", {clockAt(true), false, false}, false, 0.0},
        {"file still coming, in a live preview", {clockAt(true), true, false}, false, -1},
        {"live preview without audio", {std::nullopt, true, false}, false, -1},
        {"still preview", {std::nullopt, true, true}, false, 0.0},
    };
    for (const auto& c : targets) {
        SpectrumMotion motion;
        motion.setInputs(c.inputs, false);
        if (c.loaded)
            motion.setSpectrum(loudSpectrum());
        motion.tick(microseconds(400'000), 1'000'400);
        std::array<double, 64> demo{};
        demoValues(demo, 0.4);
        EXPECT_DOUBLE_EQ(motion.levels().target[0], c.expected < 0 ? demo[0] : c.expected) << c.what;
    }
}

TEST(SpectrumMotion, PausedLevelsFallUntilTheClockMayStop)
{
    SpectrumMotion motion;
    motion.setInputs({clockAt(true), false, false}, false);
    motion.setSpectrum(loudSpectrum());
    motion.tick(microseconds(100'000), 1'000'000);
    motion.setInputs({clockAt(false), false, false}, true);
    std::int64_t us = 100'000;
    int ticks = 0;
    while (motion.keepsRunning() && ticks < 1000) {
        us += 100'000;
        motion.tick(microseconds(us), 1'000'000 + us / 1000);
        ++ticks;
    }
    EXPECT_FALSE(motion.keepsRunning());
    EXPECT_LT(ticks, 30); // peaks fall at 0.45 a second: a little over two seconds
    EXPECT_GT(ticks, 20);
}

} // namespace
} // namespace sorel
