// The playing cursor's motion on a virtual clock: resting and gliding, learning the beat period, fermatas, and a
// cursor that comes up after a pause.
#include "core/models/solfa/solfa_playing_cursor.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

struct Clocked {
    std::int64_t now = 100'000;
    SolfaBeatClock clock{[this] { return now; }};
};

} // namespace

TEST(SolfaPlayingCursor, RestsOnTheBeatThenGlidesAndSnapsAtEachReportedBeat)
{
    for (int bpm : {60, 240}) {
        SCOPED_TRACE(bpm);
        Clocked t;
        SolfaPlayingCursor cursor;
        const double beat = 60.0 / bpm;
        const auto period = std::int64_t(beat * 1000);
        cursor.show(t.clock, {0, 0}, 1, beat);
        EXPECT_EQ(cursor.moveMs(), period);
        for (int b = 1; b <= 8; ++b) {
            const std::int64_t start = t.now;
            // Resting for 62 % of the beat, then on the way, then arrived.
            t.now = start + std::int64_t(0.6 * double(period));
            EXPECT_DOUBLE_EQ(cursor.glide(t.now), 0);
            t.now = start + std::int64_t(0.81 * double(period));
            EXPECT_GT(cursor.glide(t.now), 0.2);
            EXPECT_LT(cursor.glide(t.now), 0.8);
            t.now = start + period;
            EXPECT_DOUBLE_EQ(cursor.glide(t.now), 1);
            // The player reports the next beat: the cursor snaps back to rest on it.
            cursor.show(t.clock, {b / 4, b % 4}, 1, beat);
            EXPECT_DOUBLE_EQ(cursor.glide(t.now), 0);
            EXPECT_EQ(cursor.beat(), (SolfaCursorBeat{b / 4, b % 4}));
        }
        ASSERT_TRUE(t.clock.estimate());
        EXPECT_NEAR(*t.clock.estimate(), beat, 1e-9);
        cursor.hide();
        EXPECT_FALSE(cursor.visible());
        EXPECT_DOUBLE_EQ(cursor.glide(t.now), 0);
    }
}

TEST(SolfaPlayingCursor, TheEstimateFollowsTheReportedBeatsWithinItsRange)
{
    Clocked t;
    SolfaPlayingCursor cursor;
    cursor.show(t.clock, {0, 0}, 1, 1.0);
    // Beats reported every 0.8 s at a written 60 bpm: the first observation is taken whole, later ones mixed.
    t.now += 800;
    cursor.show(t.clock, {0, 1}, 1, 1.0);
    EXPECT_NEAR(*t.clock.estimate(), 0.8, 1e-9);
    EXPECT_EQ(cursor.moveMs(), 800);
    t.now += 600;
    cursor.show(t.clock, {0, 2}, 1, 1.0);
    EXPECT_NEAR(*t.clock.estimate(), 0.6 * 0.8 + 0.4 * 0.6, 1e-9);
    // Gaps under 0.12 s or of 4 s and more leave it alone.
    const double kept = *t.clock.estimate();
    t.now += 100;
    cursor.show(t.clock, {0, 3}, 1, 1.0);
    t.now += 3999;
    cursor.show(t.clock, {1, 0}, 1, 1.0);
    EXPECT_NEAR(*t.clock.estimate(), 0.6 * kept + 0.4 * 3.999, 1e-9);
    const double later = *t.clock.estimate();
    t.now += 4000;
    cursor.show(t.clock, {1, 1}, 1, 1.0);
    EXPECT_DOUBLE_EQ(*t.clock.estimate(), later);
    // The same beat again (a rebuild at a new width) changes nothing.
    const int move = cursor.moveMs();
    t.now += 300;
    cursor.show(t.clock, {1, 1}, 1, 1.0);
    EXPECT_EQ(cursor.moveMs(), move);
    EXPECT_DOUBLE_EQ(*t.clock.estimate(), later);
}

TEST(SolfaPlayingCursor, AFermataDoublesTheMoveAndHalvesTheNextObservation)
{
    Clocked t;
    SolfaPlayingCursor cursor;
    cursor.show(t.clock, {0, 0}, 1, 0.5);
    t.now += 500;
    cursor.show(t.clock, {0, 1}, 2, 0.5);
    EXPECT_EQ(cursor.moveMs(), 1000);
    t.now += 1000;
    cursor.show(t.clock, {0, 2}, 1, 0.5);
    EXPECT_NEAR(*t.clock.estimate(), 0.5, 1e-9);
    EXPECT_EQ(cursor.moveMs(), 500);
}

TEST(SolfaPlayingCursor, ACursorComingUpLateStartsFromTheWrittenTempo)
{
    Clocked t;
    SolfaPlayingCursor first;
    first.show(t.clock, {0, 0}, 1, 1.0);
    t.now += 700;
    first.show(t.clock, {0, 1}, 1, 1.0);
    first.hide();
    // The next system's cursor, soon after: it keeps the estimate and measures the gap.
    SolfaPlayingCursor second;
    t.now += 700;
    second.show(t.clock, {0, 0}, 1, 1.0);
    EXPECT_EQ(second.moveMs(), 700);
    second.hide();
    // After a pause of 4 s the estimate is forgotten: one beat at the written tempo.
    t.now += 4000;
    SolfaPlayingCursor resumed;
    resumed.show(t.clock, {2, 0}, 1, 1.0);
    EXPECT_FALSE(t.clock.estimate());
    EXPECT_EQ(resumed.moveMs(), 1000);
    EXPECT_EQ(solfaCursorBox(QRectF(0, 0, 10, 10), QRectF(20, 0, 10, 10), 0.5), QRectF(10, 0, 10, 10));
}
