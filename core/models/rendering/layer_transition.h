// How a text layer of the projection screen crosses from one template to the next: the timing of the entering
// and leaving children, their easing curves, and the visual of each animation kind, as plain data the views
// animate.
#pragma once

#include "core/models/projection/projection_settings.h"

#include <array>

namespace sorel {

// A cubic Bézier easing from (0, 0) to (1, 1) through two control points (x1, y1, x2, y2).
using CurvePoints = std::array<double, 4>;

// The easing of a curve value as entering children use it.
CurvePoints curvePoints(ProjectionCurve curve);
// The easing of leaving children: the entering one, except that the overshooting curve leaves with ease-in.
CurvePoints leavingCurvePoints(ProjectionCurve curve);
// The eased value at progress p in [0, 1].
double easeAt(const CurvePoints& curve, double p);

struct SwitchTiming {
    int enterMs = 0;
    int leaveMs = 0;
    CurvePoints enterCurve{};
    CurvePoints leaveCurve{};
    // The children only play the template's exit: no fade, slide or zoom.
    bool exitOnly = false;
};

// `exitMs` is the leaving template's exit length; it lengthens the leaving side only when motions play.
SwitchTiming switchTiming(const ProjectionTransition& transition, int exitMs, bool animate);

enum class TransitionFade { none, linear, secondHalf };

// The visual of an animation kind for an eased progress t (0 absent, 1 in place): the child is faded by
// fadeAmount(t), moved by (dx, dy) × (1 − t) design units and scaled by scaleFrom + (1 − scaleFrom) × t.
struct TransitionVisual {
    TransitionFade fade = TransitionFade::none;
    double dx = 0;
    double dy = 0;
    double scaleFrom = 1;
};
TransitionVisual transitionVisual(ProjectionAnimation animation);
double fadeAmount(TransitionFade fade, double t);

// The pose of a child at eased progress t on a layer `width` pixels wide.
struct TransitionPose {
    double opacity = 1;
    double dx = 0;
    double dy = 0;
    double scale = 1;
};
TransitionPose transitionPose(ProjectionAnimation animation, double t, double width);

// The black curtain follows the default transition's length and curve; an overshoot would let the picture
// show through, so the overshooting curve falls back to ease-in.
struct CurtainTiming {
    int durationMs = 0;
    CurvePoints curve{};
};
CurtainTiming curtainTiming(const ProjectionSettings& settings);

} // namespace sorel
