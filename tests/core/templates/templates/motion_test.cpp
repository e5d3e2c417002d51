// Poses of entries, exits, loops and keyframes at the instants where mistakes show.
#include "core/json/json.h"
#include "core/models/templates/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace sorel;

namespace {

// Samples poses at chosen times and compares them with values worked out by hand. Entries run from
// an away pose to rest, exits from rest to away, while loops and keyframes turn time into a phase
// or a segment. Checks sit at the joins: the edge of a delay, the wrap of a cycle, keys sharing a
// time. The last tests cover how poses combine, the ease curves and the JSON form.
ElementMotion motion(MotionKind kind, MotionEase ease, int durationMs = 700, int delayMs = 0, double amount = 1)
{
    return ElementMotion{kind, durationMs, delayMs, ease, amount};
}

TEST(EnterPose, FadeTable)
{
    const ElementMotion fade = motion(MotionKind::fade, MotionEase::linear);
    const struct { double t, opacity; } rows[] = {{0, 0}, {350, 0.5}, {700, 1}, {5000, 1}, {-100, 0}};
    for (const auto& row : rows)
        EXPECT_NEAR(enterPose(fade, row.t).opacity, row.opacity, 1e-9) << row.t;
}

TEST(EnterPose, DelayHoldsTheAwayPoseAndZeroDurationSnaps)
{
    // The move starts at 500 ms. Up to that instant the element waits at dy 180, below its place
    // since y grows downwards; at 600 it is 100 ms under way.
    const ElementMotion delayed = motion(MotionKind::slideUp, MotionEase::easeOut, 700, 500);
    EXPECT_DOUBLE_EQ(enterPose(delayed, 0).dy, 180);
    EXPECT_DOUBLE_EQ(enterPose(delayed, 500).dy, 180);
    EXPECT_LT(enterPose(delayed, 600).dy, 180);

    const ElementMotion instant = motion(MotionKind::fade, MotionEase::linear, 0);
    EXPECT_DOUBLE_EQ(enterPose(instant, 0).opacity, 0);
    EXPECT_DOUBLE_EQ(enterPose(instant, 1).opacity, 1);
}

TEST(EnterPose, TextKindsIgnoreTheEase)
{
    for (MotionKind kind : {MotionKind::typewriter, MotionKind::letters, MotionKind::words}) {
        // The back ease would distort the typed share; 250 of 1000 ms must give exactly 0.25.
        const MotionPose pose = enterPose(motion(kind, MotionEase::back, 1000), 250);
        EXPECT_DOUBLE_EQ(pose.typed, 0.25);
        EXPECT_EQ(pose.typeMode, kind == MotionKind::typewriter ? 0 : kind == MotionKind::letters ? 1 : 2);
    }
}

TEST(ExitPose, SlideUpWithAmountTwoEndsFarAbove)
{
    // Amount 2 doubles the distance of 180 to 360, and the minus sign means upwards.
    const ElementMotion up = motion(MotionKind::slideUp, MotionEase::easeOut, 700, 0, 2);
    EXPECT_DOUBLE_EQ(exitPose(up, 0).dy, 0);
    EXPECT_DOUBLE_EQ(exitPose(up, 700).dy, -360);
    EXPECT_DOUBLE_EQ(exitPose(up, 700).opacity, 0);
    // The exit mirrors easeOut into an accelerating curve: slow at first.
    EXPECT_LT(-exitPose(up, 175).dy, 360 * 0.25);
}

TEST(ExitPose, DropLeavesDownwardsAndEntryComesFromAbove)
{
    const ElementMotion drop = motion(MotionKind::drop, MotionEase::linear, 1000);
    EXPECT_DOUBLE_EQ(enterPose(drop, 0).dy, -520);
    EXPECT_DOUBLE_EQ(exitPose(drop, 1000).dy, 520);
}

TEST(MotionAway, OvershootIsAppliedAsItStandsButBoundedWhereClamped)
{
    // A negative away value is an overshoot past rest. The scale follows it to 1 + 0.2, while
    // opacity is held at 1.
    const MotionPose pop = motionAway(MotionKind::pop, -0.2, 1);
    EXPECT_DOUBLE_EQ(pop.scale, 1.2);
    EXPECT_DOUBLE_EQ(pop.opacity, 1);
    EXPECT_EQ(motionAway(MotionKind::none, 0.5, 1), MotionPose::identity());
    EXPECT_EQ(motionAway(MotionKind::glitch, 0, 1), MotionPose::identity());
}

TEST(LoopPose, BlinkHalves)
{
    // The first half of the 3000 ms cycle shows the element and 1500 already belongs to the
    // second, where opacity is 1 - amount. 4000 wraps to 1000, back in the first half.
    const struct { double amount, t, opacity; } rows[] = {
        {1, 0, 1}, {1, 1499, 1}, {1, 1500, 0}, {1, 2999, 0}, {1, 3000, 1}, {0.4, 2000, 0.6}, {0.4, 4000, 1}};
    for (const auto& row : rows)
        EXPECT_NEAR(loopPose(LoopMotion{LoopKind::blink, 3000, row.amount, 0}, row.t).opacity, row.opacity, 1e-9)
            << row.amount << " " << row.t;
}

TEST(LoopPose, SpinTurnsBothWaysAtOneSpeedAndDelayShiftsPhase)
{
    const double quarter = std::numbers::pi / 2;
    EXPECT_NEAR(loopPose(LoopMotion{LoopKind::spin, 4000, 1, 0}, 1000).rotation, quarter, 1e-9);
    // Just the sign of the amount counts: -3 turns backwards at the same speed as 1.
    EXPECT_NEAR(loopPose(LoopMotion{LoopKind::spin, 4000, -3, 0}, 1000).rotation, -quarter, 1e-9);
    // The delay moves the phase ahead and does not postpone the start: at time 0 the turn is
    // already a quarter done.
    EXPECT_NEAR(loopPose(LoopMotion{LoopKind::spin, 4000, 1, 1000}, 0).rotation, quarter, 1e-9);
    // A negative time still gives a phase inside the cycle.
    EXPECT_NEAR(loopPose(LoopMotion{LoopKind::spin, 4000, 1, 0}, -1000).rotation, 3 * quarter, 1e-9);
}

TEST(KeyPose, LinearSegmentWithAndWithoutLoop)
{
    const std::vector<MotionKey> keys{MotionKey{}, MotionKey{}.copyWith(1000, 100, {}, {}, {}, {}, MotionEase::linear)};
    // Outside the keys the end poses hold. Looping takes 1500 to 500, halfway, but exactly 1000
    // gives the last key's 100, not the first key's 0.
    const struct { bool loop; double t, dx; } rows[] = {
        {false, -50, 0}, {false, 500, 50}, {false, 1500, 100}, {true, 1500, 50}, {true, 1000, 100}};
    for (const auto& row : rows)
        EXPECT_NEAR(keyPose(keys, row.loop, row.t).dx, row.dx, 1e-9) << row.loop << " " << row.t;
}

TEST(KeyPose, EqualTimesAndSingleKeyAndOpacityClamp)
{
    // Two keys at 500 make a segment of no length, which must not yield a NaN; at 750 the move
    // from the second key towards the third is under way.
    const std::vector<MotionKey> same{MotionKey{500, 0}, MotionKey{500, 10}, MotionKey{1000, 20}};
    const MotionPose p = keyPose(same, false, 750);
    EXPECT_TRUE(std::isfinite(p.dx));
    EXPECT_GT(p.dx, 10);

    // Looping over one key has no cycle to wrap, so its pose holds. 90 degrees become pi / 2
    // radians and opacity 3 is cut to 1.
    const std::vector<MotionKey> one{MotionKey{200, 5, 0, 1, 90, 3}};
    const MotionPose single = keyPose(one, true, 10000);
    EXPECT_DOUBLE_EQ(single.dx, 5);
    EXPECT_DOUBLE_EQ(single.rotation, std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(single.opacity, 1);
}

TEST(PoseProduct, RulesAndIdentityOnTheRight)
{
    MotionPose a;
    a.dx = 3, a.scale = 2, a.opacity = 0.5, a.typed = 0.4, a.typeMode = 1, a.wipeX = 0.7;
    MotionPose b;
    b.dx = 4, b.scale = 3, b.opacity = 0.5, b.typed = 0.2, b.typeMode = 2, b.wipeX = 0.9;
    // dx adds up while scale and opacity multiply. The smaller typed comes from b and the smaller
    // wipeX from a, so a rule of taking one side throughout would fail here.
    const MotionPose r = a * b;
    EXPECT_DOUBLE_EQ(r.dx, 7);
    EXPECT_DOUBLE_EQ(r.scale, 6);
    EXPECT_DOUBLE_EQ(r.opacity, 0.25);
    EXPECT_DOUBLE_EQ(r.typed, 0.2);
    EXPECT_EQ(r.typeMode, 2);
    EXPECT_DOUBLE_EQ(r.wipeX, 0.7);
    EXPECT_EQ(a * MotionPose::identity(), a);
}

TEST(EaseCurves, EndsAreFixedAndExitMirrorsAreMirrors)
{
    for (const auto& [ease, name] : enumNames(MotionEase{})) {
        EXPECT_NEAR(easeCurve(ease, 0), 0, 1e-3) << name;
        EXPECT_NEAR(easeCurve(ease, 1), 1, 1e-3) << name;
    }
    // An exit runs the ease backwards in time: its value at 0.3 is 1 minus the ease at 0.7.
    for (MotionEase ease : {MotionEase::back, MotionEase::elastic, MotionEase::bounce})
        EXPECT_NEAR(exitCurve(ease, 0.3), 1 - easeCurve(ease, 0.7), 1e-12);
    EXPECT_LT(easeCurve(MotionEase::back, 0.9) , 1.2);
    EXPECT_GT(easeCurve(MotionEase::back, 0.7), 1);
}

TEST(MotionJson, KeysInOrderDefaultsLeftOutAndOddValuesRead)
{
    const ElementMotion m = motion(MotionKind::zoomIn, MotionEase::back, 500, 200, 1.5);
    EXPECT_EQ(json::dump(m.toJson()),
        R"({"kind":"zoomIn","durationMs":500,"delayMs":200,"ease":"back","amount":1.5})");
    // A delay of 0 and an amount of 1 are left out; duration and ease are written even at their
    // defaults.
    EXPECT_EQ(json::dump(ElementMotion{MotionKind::fade}.toJson()),
        R"({"kind":"fade","durationMs":700,"ease":"easeOut"})");
    EXPECT_EQ(ElementMotion::fromJson(m.toJson()), m);
    EXPECT_EQ(ElementMotion::fromJson(Json("fade")), ElementMotion{});
    // An unknown kind reads as none, and a fractional duration is cut, not rounded: 250.9 becomes
    // 250.
    EXPECT_EQ(ElementMotion::fromJson(json::parse(R"({"kind":"warp","durationMs":250.9})")).kind, MotionKind::none);
    EXPECT_EQ(ElementMotion::fromJson(json::parse(R"({"durationMs":250.9})")).durationMs, 250);

    const LoopMotion loop{LoopKind::float_, 2000, 0.5, 100};
    EXPECT_EQ(json::dump(loop.toJson()), R"({"kind":"float","periodMs":2000,"amount":0.5,"delayMs":100})");
    EXPECT_EQ(LoopMotion::fromJson(loop.toJson()), loop);

    const MotionKey key{1200, 10, 0, 1.5, 45, 1, MotionEase::linear};
    EXPECT_EQ(json::dump(key.toJson()), R"({"at":1200,"dx":10.0,"scale":1.5,"rotation":45.0,"ease":"linear"})");
    EXPECT_EQ(MotionKey::fromJson(key.toJson()), key);
    EXPECT_EQ(MotionKey::fromJson(Json(3)), MotionKey{});
    // Equal keys must hash alike for QHash and QSet to find them.
    EXPECT_EQ(qHash(key), qHash(MotionKey::fromJson(key.toJson())));
}

} // namespace
