/*
 * Pins down a playback clock that stores a position and the moment it was taken, and derives the
 * current position from them. The tests cover that calculation, the JSON form and its tolerance
 * for absent or odd fields, and the replacement of non-finite rates. Equality and hashing are
 * checked too, since a clock must compare equal after a round trip.
 */
#include "core/json/json.h"
#include "core/models/spectrum/audio_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sorel {
namespace {

TEST(AudioClock, PositionFollowsPlayingAndRate)
{
    const AudioClock paused = AudioClock::make("a.spec", 1500, 10'000, false, 2);
    // A paused clock ignores the given time and stays at 1500 ms.
    EXPECT_DOUBLE_EQ(paused.secondsAt(99'000), 1.5);
    const AudioClock playing = AudioClock::make("a.spec", 1500, 10'000, true, 2);
    // One second after the anchor at rate 2: 1.5 + 1 * 2 = 3.5.
    EXPECT_DOUBLE_EQ(playing.secondsAt(11'000), 3.5);
    EXPECT_DOUBLE_EQ(playing.secondsAt(9'000), -0.5); // before the anchor: not clamped
}

TEST(AudioClock, JsonRoundTripWritesRateOnlyWhenNotOne)
{
    const AudioClock normal = AudioClock::make("/m/.spectres/a.mp3.1.2.spec", 42, 1'700'000'000'000, true, 1);
    const Json written = normal.toJson();
    EXPECT_EQ(json::dump(written),
        R"({"spectrum":"/m/.spectres/a.mp3.1.2.spec","positionMs":42,"atMs":1700000000000,"playing":true})");
    EXPECT_EQ(AudioClock::fromJson(written), normal);

    const AudioClock fast = AudioClock::make("x", 0, 0, true, 1.25);
    EXPECT_EQ(fast.toJson().at("rate"), 1.25);
    EXPECT_EQ(AudioClock::fromJson(fast.toJson()), fast);
}

TEST(AudioClock, ReadingRules)
{
    // Anything but an object yields no clock, whereas an empty object yields the default one.
    EXPECT_FALSE(AudioClock::fromJson(Json::array()));
    EXPECT_FALSE(AudioClock::fromJson(Json("text")));
    EXPECT_FALSE(AudioClock::fromJson(Json()));
    EXPECT_EQ(AudioClock::fromJson(Json::object()), AudioClock{});
    // Fractions are cut towards zero: 1500.9 gives 1500 and -2.7 gives -2, where rounding down
    // would give -3.
    EXPECT_EQ(AudioClock::fromJson(json::parse(R"({"positionMs":1500.9,"atMs":-2.7})"))->positionMs, 1500);
    EXPECT_EQ(AudioClock::fromJson(json::parse(R"({"atMs":-2.7})"))->atMs, -2);
    // A null field counts as absent, but a value of the wrong type throws.
    EXPECT_EQ(AudioClock::fromJson(json::parse(R"({"spectrum":null,"rate":null})")), AudioClock{});
    for (const char* wrong : {R"({"playing":"oui"})", R"({"spectrum":3})", R"({"positionMs":"1"})", R"({"rate":true})"})
        EXPECT_THROW(AudioClock::fromJson(json::parse(wrong)), JsonReadError) << wrong;
}

TEST(AudioClock, NonFiniteRateCountsAsNormalSpeed)
{
    // Otherwise a NaN rate would reach the JSON and no two clocks would ever compare equal.
    for (double rate : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        const AudioClock clock = AudioClock::make("a", 0, 0, true, rate);
        EXPECT_EQ(clock.rate, 1);
        EXPECT_EQ(clock, AudioClock::make("a", 0, 0, true, rate));
        EXPECT_FALSE(clock.toJson().contains("rate"));
        // Clocks that compare equal must also hash equal.
        EXPECT_EQ(qHash(clock), qHash(AudioClock::make("a", 0, 0, true, 1)));
    }
    Json read = Json::object();
    // Infinity is put straight into the tree because JSON text has no way to write it.
    read["rate"] = std::numeric_limits<double>::infinity();
    EXPECT_EQ(AudioClock::fromJson(read)->rate, 1);
}

} // namespace
} // namespace sorel
