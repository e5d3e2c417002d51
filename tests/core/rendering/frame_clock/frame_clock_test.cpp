/*
 * Drives a FrameClock by hand: a lambda returns the local variable now as the time, and the tests
 * call timerFired() or frame() themselves, so no event loop or real waiting is involved. With a
 * rate the clock emits on timer periods, and without one on display frames. Each emission carries
 * the microseconds since start(), which the tests collect and compare.
 */
#include "core/services/rendering/frame_clock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sorel;
using namespace std::chrono;

namespace {

// The page rate outlives any one clock, so the destructor clears it; otherwise one case's cap
// would leak into the next.
struct PageCap {
    explicit PageCap(std::optional<int> fps) { setPageFps(fps); }
    ~PageCap() { setPageFps(std::nullopt); }
};

struct Case {
    const char* name;
    int fps;
    std::optional<int> page;
    bool followsPage;
    std::vector<std::int64_t> expectedMs; // emissions over the first eight timer periods
};

} // namespace

TEST(FrameClock, FixedRateTicksThinnedByThePageCap)
{
    const std::vector<Case> cases{
        {"fps 20 under page 8 emits every other tick", 20, 8, true, {100, 200, 300, 400}},
        {"fps 20 without page cap emits every tick", 20, std::nullopt, true, {50, 100, 150, 200, 250, 300, 350, 400}},
        {"fps 20 not following the page ignores the cap", 20, 8, false, {50, 100, 150, 200, 250, 300, 350, 400}},
        {"fps 5 under page 8 emits every tick", 5, 8, true, {200, 400, 600, 800, 1000, 1200, 1400, 1600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageCap cap(c.page);
        // A start far from zero shows that emissions are measured from start() and not taken from
        // the raw time.
        std::int64_t now = 5'000'000;
        std::vector<std::int64_t> emitted;
        FrameClock clock([&](microseconds e) { emitted.push_back(e.count() / 1000); }, c.followsPage, c.fps,
                         [&] { return now; });
        clock.start();
        // The cap leaves the timer period alone: at fps 20 it stays 50 ms under page 8, and every
        // second tick is dropped, giving 100, 200, 300, 400.
        EXPECT_EQ(clock.periodUs(), 1'000'000 / c.fps);
        for (int i = 0; i < 8; ++i) {
            now += clock.periodUs();
            clock.timerFired();
        }
        EXPECT_EQ(emitted, c.expectedMs);
    }
}

TEST(FrameClock, SecondStartKeepsTheStopwatchAndStopResetsIt)
{
    std::int64_t now = 0;
    std::vector<std::int64_t> emitted;
    FrameClock clock([&](microseconds e) { emitted.push_back(e.count()); }, false, 20, [&] { return now; });
    EXPECT_FALSE(clock.isActive());
    clock.start();
    now = 50'000;
    clock.start(); // must neither reset the stopwatch nor add a timer
    now = 100'000;
    clock.timerFired();
    EXPECT_EQ(emitted, (std::vector<std::int64_t>{100'000}));
    EXPECT_EQ(clock.findChildren<QTimer*>().size(), 1);

    clock.stop();
    EXPECT_FALSE(clock.isActive());
    clock.timerFired(); // a late period after stop emits nothing
    EXPECT_EQ(emitted.size(), 1u);
    clock.start();
    now = 150'000;
    clock.timerFired();
    // The restart took place at 100'000, so 150'000 reads as 50'000; a stopwatch that survived
    // stop() would give 150'000.
    EXPECT_EQ(emitted.back(), 50'000);
}

TEST(FrameClock, FrameModeEmitsOnDisplayFramesOnlyWhileRunning)
{
    std::int64_t now = 1000;
    std::vector<std::int64_t> emitted;
    FrameClock clock([&](microseconds e) { emitted.push_back(e.count()); }, true, std::nullopt, [&] { return now; });
    clock.frame();
    EXPECT_TRUE(emitted.empty());
    clock.start();
    EXPECT_TRUE(clock.isActive());
    EXPECT_TRUE(clock.findChildren<QTimer*>().isEmpty());
    now += 16'000;
    clock.frame();
    clock.timerFired(); // no timer in frame mode
    EXPECT_EQ(emitted, (std::vector<std::int64_t>{16'000}));
    clock.stop();
    clock.frame();
    EXPECT_EQ(emitted.size(), 1u);
}
