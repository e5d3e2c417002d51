/*
 * Checks the arithmetic of a layer switch. switchTiming turns a transition and the leaving scene's
 * exit length into enter and leave durations and curves, easeAt maps elapsed time to progress
 * along a curve, and transitionPose turns progress into opacity, offset and scale. The functions
 * are called separately here, each with plain values and no running animation.
 */
#include "core/json/json.h"
#include "core/models/rendering/layer_transition.h"

#include <gtest/gtest.h>

using namespace sorel;

TEST(SwitchTiming, DurationsWithExitMotions)
{
    using A = ProjectionAnimation;
    struct Case {
        A animation;
        std::int64_t durationMs;
        int exitMs;
        bool animate;
        int enter, leave;
        bool exitOnly;
    };
    // When animated, the leaving side lasts as long as the longer of the transition and the exit
    // motions: 1000 against 400 gives 1000, 200 against 400 gives 400. With animate false the exit
    // length is ignored. Animation none counts as zero whatever its stored duration, so exit
    // motions of 800 ms are all that plays and exitOnly is set.
    const Case cases[] = {
        {A::none, 500, 0, true, 0, 0, false},
        {A::none, 500, 800, true, 0, 800, true},
        {A::fade, 400, 1000, true, 400, 1000, false},
        {A::fade, 400, 1000, false, 400, 400, false},
        {A::fade, 400, 200, true, 400, 400, false},
    };
    for (const Case& c : cases) {
        const SwitchTiming t =
            switchTiming(ProjectionTransition{c.animation, c.durationMs, ProjectionCurve::ease, SceneChange::text},
                c.exitMs, c.animate);
        EXPECT_EQ(t.enterMs, c.enter) << c.exitMs;
        EXPECT_EQ(t.leaveMs, c.leave) << c.exitMs;
        EXPECT_EQ(t.exitOnly, c.exitOnly) << c.exitMs;
    }
}

TEST(SwitchTiming, OvershootingCurveLeavesWithEaseIn)
{
    const SwitchTiming back =
        switchTiming(ProjectionTransition{ProjectionAnimation::fade, 400, ProjectionCurve::back, SceneChange::text}, 0,
            true);
    // The back curve passes 1 before it settles, which suits an entering layer; the leaving one
    // and the curtain take the plain ease-in points instead.
    EXPECT_GT(easeAt(back.enterCurve, 0.7), 1.0);
    EXPECT_EQ(back.leaveCurve, (CurvePoints{0.42, 0, 1, 1}));
    ProjectionSettings settings;
    settings.transitionCurve = ProjectionCurve::back;
    EXPECT_EQ(curtainTiming(settings).curve, (CurvePoints{0.42, 0, 1, 1}));
    settings.animation = ProjectionAnimation::none;
    EXPECT_EQ(curtainTiming(settings).durationMs, 0);
}

TEST(Easing, CurvesRunFromZeroToOneAndSolveForTime)
{
    // The back curve is not in this list because it rises above 1 and has to come down again,
    // which would break the never-decreasing check.
    for (ProjectionCurve curve : {ProjectionCurve::ease, ProjectionCurve::easeOut, ProjectionCurve::easeInOut,
             ProjectionCurve::linear}) {
        const CurvePoints c = curvePoints(curve);
        EXPECT_EQ(easeAt(c, 0), 0);
        EXPECT_EQ(easeAt(c, 1), 1);
        double previous = 0;
        for (int i = 1; i <= 20; ++i) {
            const double v = easeAt(c, i / 20.0);
            EXPECT_GE(v, previous - 1e-9);
            previous = v;
        }
    }
    EXPECT_NEAR(easeAt(curvePoints(ProjectionCurve::linear), 0.3), 0.3, 1e-6);
    // Symmetric curve: halfway in time is halfway in value.
    EXPECT_NEAR(easeAt(curvePoints(ProjectionCurve::easeInOut), 0.5), 0.5, 1e-6);
}

TEST(TransitionPose, KindsAtTheirEnds)
{
    using A = ProjectionAnimation;
    struct Case {
        A animation;
        double t, width;
        TransitionPose pose;
    };
    // A pose lists opacity, dx, dy and scale, and t = 1 is the resting place. Offsets shrink
    // linearly: 96 at the start is 48 at t = 0.5. fadeThrough stays invisible for the first half
    // and then uses the second half for the whole fade, so 0.75 gives 0.5. zoomOut at the middle
    // is 1.04, halfway from 1.08 to 1.
    const Case cases[] = {
        {A::none, 0, 1920, {1, 0, 0, 1}},
        {A::fade, 0.25, 1920, {0.25, 0, 0, 1}},
        {A::fadeThrough, 0.5, 1920, {0, 0, 0, 1}},
        {A::fadeThrough, 0.75, 1920, {0.5, 0, 0, 1}},
        {A::slideUp, 0, 1920, {0, 0, 96, 1}},
        {A::slideDown, 0.5, 1920, {0.5, 0, -48, 1}},
        {A::slideLeft, 0, 960, {0, -80, 0, 1}},
        {A::slideRight, 1, 960, {1, 0, 0, 1}},
        {A::zoom, 0, 1920, {0, 0, 0, 0.92}},
        {A::zoomOut, 0.5, 1920, {0.5, 0, 0, 1.04}},
    };
    for (const Case& c : cases) {
        const TransitionPose p = transitionPose(c.animation, c.t, c.width);
        const std::string where = std::string(json::nameOf(c.animation)) + " t=" + std::to_string(c.t);
        EXPECT_NEAR(p.opacity, c.pose.opacity, 1e-9) << where;
        EXPECT_NEAR(p.dx, c.pose.dx, 1e-9) << where;
        EXPECT_NEAR(p.dy, c.pose.dy, 1e-9) << where;
        EXPECT_NEAR(p.scale, c.pose.scale, 1e-9) << where;
    }
}
