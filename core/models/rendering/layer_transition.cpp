/*
 * Turns a transition's kind, curve and length into the numbers a view needs, with no state kept
 * between calls. The switch timing gives lengths and curves for both sides; `easeAt` turns linear
 * progress into eased progress, and `transitionPose` turns that into opacity, offset and scale.
 * Eased progress can pass 1 on the overshooting curve, so the later steps must accept it.
 */
#include "core/models/rendering/layer_transition.h"

#include <algorithm>
#include <cmath>

namespace sorel {

namespace {

// Both y values lie within 0 to 1, so this curve never overshoots.
constexpr CurvePoints easeIn{0.42, 0, 1, 1};

double bezier(double a, double b, double s)
{
    // One coordinate of the cubic with end points 0 and 1 and control values a, b.
    const double u = 1 - s;
    return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
}

double bezierSlope(double a, double b, double s)
{
    const double u = 1 - s;
    // The derivative of `bezier` by s, which the Newton steps in `easeAt` divide by.
    return 3 * u * u * a + 6 * u * s * (b - a) + 3 * s * s * (1 - b);
}

} // namespace

CurvePoints curvePoints(ProjectionCurve curve)
{
    switch (curve) {
    case ProjectionCurve::ease: return {0.25, 0.1, 0.25, 1};
    case ProjectionCurve::easeOut: return {0, 0, 0.58, 1};
    case ProjectionCurve::easeInOut: return {0.42, 0, 0.58, 1};
    case ProjectionCurve::linear: return {0, 0, 1, 1};
    // The last y value, above 1, is what carries the eased value past its end before it settles.
    case ProjectionCurve::back: return {0.175, 0.885, 0.32, 1.275};
    }
    return {0, 0, 1, 1};
}

CurvePoints leavingCurvePoints(ProjectionCurve curve)
{
    return curve == ProjectionCurve::back ? easeIn : curvePoints(curve);
}

double easeAt(const CurvePoints& curve, double p)
{
    p = std::clamp(p, 0.0, 1.0);
    // The ends are returned exactly, so a finished motion rests at 1 and not a rounding error
    // away.
    if (p == 0 || p == 1)
        return p;
    // Solve x(s) = p: Newton steps, then bisection when the slope is too flat to trust.
    double s = p;
    for (int i = 0; i < 8; ++i) {
        const double dx = bezier(curve[0], curve[2], s) - p;
        if (std::abs(dx) < 1e-7)
            return bezier(curve[1], curve[3], s);
        const double slope = bezierSlope(curve[0], curve[2], s);
        if (std::abs(slope) < 1e-6)
            break;
        s = std::clamp(s - dx / slope, 0.0, 1.0);
    }
    // Bisection needs x to grow with s, which holds while both x control values lie in 0 to 1.
    // Forty halvings narrow s far below the tolerance used here.
    double lo = 0, hi = 1;
    s = p;
    for (int i = 0; i < 40; ++i) {
        const double x = bezier(curve[0], curve[2], s);
        if (std::abs(x - p) < 1e-7)
            break;
        (x < p ? lo : hi) = s;
        s = (lo + hi) / 2;
    }
    return bezier(curve[1], curve[3], s);
}

SwitchTiming switchTiming(const ProjectionTransition& transition, int exitMs, bool animate)
{
    SwitchTiming t;
    t.enterMs = static_cast<int>(transition.duration().count());
    // With an entry of 300 ms, an exit of 500 gives 500 and an exit of 200 gives 300: leaving is
    // never cut shorter than entering.
    t.leaveMs = animate && exitMs > 0 ? std::max(exitMs, t.enterMs) : t.enterMs;
    t.enterCurve = curvePoints(transition.curve);
    t.leaveCurve = leavingCurvePoints(transition.curve);
    t.exitOnly = exitMs > 0 && transition.animation == ProjectionAnimation::none;
    return t;
}

TransitionVisual transitionVisual(ProjectionAnimation animation)
{
    using A = ProjectionAnimation;
    using F = TransitionFade;
    switch (animation) {
    case A::none: return {F::none, 0, 0, 1};
    case A::fade: return {F::linear, 0, 0, 1};
    case A::fadeThrough: return {F::secondHalf, 0, 0, 1};
    case A::slideUp: return {F::linear, 0, 96, 1};
    case A::slideDown: return {F::linear, 0, -96, 1};
    case A::slideLeft: return {F::linear, -160, 0, 1};
    case A::slideRight: return {F::linear, 160, 0, 1};
    case A::zoom: return {F::linear, 0, 0, 0.92};
    case A::zoomOut: return {F::linear, 0, 0, 1.08};
    }
    return {};
}

double fadeAmount(TransitionFade fade, double t)
{
    switch (fade) {
    case TransitionFade::none: return 1;
    case TransitionFade::linear: return t;
    // Nothing shows until t is 0.5; at 0.75 the fade is at one half.
    case TransitionFade::secondHalf: return std::clamp((t - 0.5) * 2, 0.0, 1.0);
    }
    return 1;
}

TransitionPose transitionPose(ProjectionAnimation animation, double t, double width)
{
    const TransitionVisual v = transitionVisual(animation);
    // Offsets are for a layer 1920 wide, and the width scales dy as well. Sliding up at t 0.25 on
    // a layer 960 wide gives 96 × 0.75 × 0.5 = 36 pixels.
    const double unit = width / 1920;
    return {fadeAmount(v.fade, t), v.dx * (1 - t) * unit, v.dy * (1 - t) * unit, v.scaleFrom + (1 - v.scaleFrom) * t};
}

CurtainTiming curtainTiming(const ProjectionSettings& settings)
{
    const ProjectionTransition transition = settings.defaultTransition();
    return {static_cast<int>(transition.duration().count()), leavingCurvePoints(transition.curve)};
}

} // namespace sorel
