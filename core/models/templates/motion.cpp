/*
 * Computes how an element is displaced, scaled, faded or partly revealed at a given time, for
 * entrances, exits, endless loops and keyframe tracks. Each route turns a time in milliseconds
 * into a progress or phase, bends it with an easing curve or a sine, and fills a MotionPose, where
 * identity means at rest. Entrances and exits share motionAway, which takes a distance from rest,
 * so one formula per kind serves both directions. Poses from several sources are combined with
 * operator*. The settings structs also convert to and from JSON, leaving out some values that
 * equal the reader's defaults. No state is kept between calls, so the same inputs give the same
 * pose.
 */
#include "core/models/templates/motion.h"

#include "core/json/json.h"
#include "core/models/templates/number_limits.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace sorel {

namespace {

constexpr double pi = std::numbers::pi;
using template_limits::big;
using template_limits::intMax;
using template_limits::intMin;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Four parabolas with the same curvature, each shifted so that the curve touches 1 at the
// breakpoints 1/d, 2/d and 2.5/d. At p = 0.5 the second one applies: p becomes about -0.045, and
// 7.5625 * 0.00207 + 0.75 gives about 0.766.
double bounceOut(double p)
{
    constexpr double n = 7.5625, d = 2.75;
    if (p < 1 / d)
        return n * p * p;
    if (p < 2 / d) {
        p -= 1.5 / d;
        return n * p * p + 0.75;
    }
    if (p < 2.5 / d) {
        p -= 2.25 / d;
        return n * p * p + 0.9375;
    }
    p -= 2.625 / d;
    return n * p * p + 0.984375;
}

double elasticOut(double p)
{
    // The end points are pinned because the formula does not land exactly on 1: at p = 1 it gives
    // 1 + 0.5 / 1024, about 1.0005, which would leave the element slightly off its rest position.
    if (p <= 0 || p >= 1)
        return p <= 0 ? 0 : 1;
    return std::pow(2, -10 * p) * std::sin((p * 10 - 0.75) * (2 * pi / 3)) + 1;
}

// Overshoots on purpose: the value peaks near 1.1 around p = 0.58 before settling at 1. Callers
// therefore have to accept results outside 0..1.
double backOut(double p)
{
    constexpr double c1 = 1.70158, c3 = c1 + 1;
    return 1 + c3 * std::pow(p - 1, 3) + c1 * std::pow(p - 1, 2);
}

// The general-purpose "ease" curve: cubic Bézier (0.25, 0.1) (0.25, 1), solved for x by Newton steps.
double cubicBezierEase(double p)
{
    constexpr double x1 = 0.25, y1 = 0.1, x2 = 0.25, y2 = 1.0;
    // One coordinate of the curve at parameter t, with the outer control points fixed at 0 and 1,
    // which is why only the two inner values are passed.
    auto coord = [](double t, double a, double b) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    // Derivative of coord with respect to t, needed for the Newton division. The two lambdas must
    // stay in step.
    auto slope = [](double t, double a, double b) {
        const double u = 1 - t;
        return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
    };
    // The curve is parametric, so t must first be found such that x(t) equals p; only then is y
    // read from it. Starting at t = p is close enough for a few steps to converge, and the clamp
    // keeps each step on the curve.
    double t = p;
    for (int i = 0; i < 8; ++i) {
        const double err = coord(t, x1, x2) - p;
        if (std::abs(err) < 1e-7)
            break;
        const double s = slope(t, x1, x2);
        if (std::abs(s) < 1e-6)
            break;
        t = std::clamp(t - err / s, 0.0, 1.0);
    }
    return coord(t, y1, y2);
}

} // namespace

QString label(MotionKind kind)
{
    // Indexed by the numeric value of the enum, so order and count must follow MotionKind exactly.
    // A kind added without a text here would read past the array or shift the later labels.
    static const char* const labels[] = {"Aucune", "Fondu", "Glisser vers le haut", "Glisser vers le bas",
        "Glisser vers la gauche", "Glisser vers la droite", "Zoom avant", "Zoom arrière", "Rebond (pop)",
        "Mise au point (flou)", "Rotation", "Retournement 3D", "Balayage vers la droite", "Balayage vers le bas",
        "Machine à écrire", "Chute", "Élévation douce", "Lettres en fondu (une à une)", "Mot par mot",
        "Iris (cercle)", "Vague liquide", "Glitch", "Charnière 3D", "Dépliage vertical", "Inclinaison (vitesse)",
        "Étirement élastique", "Spirale"};
    return QCoreApplication::translate("MotionKind", labels[static_cast<int>(kind)]);
}

// These kinds change nothing but the typed fraction and its mode. enterPose and exitPose skip the
// easing curve for them, so text appears at a constant rate.
bool isTextKind(MotionKind kind)
{
    return kind == MotionKind::typewriter || kind == MotionKind::letters || kind == MotionKind::words;
}

QString label(MotionEase ease)
{
    static const char* const labels[] = {"Linéaire", "Douce", "Décélération", "Accélération",
        "Accélération puis décélération", "Exponentielle", "Dépassement", "Élastique", "Rebonds"};
    return QCoreApplication::translate("MotionEase", labels[static_cast<int>(ease)]);
}

QString label(LoopKind kind)
{
    static const char* const labels[] = {"Aucun", "Pulsation", "Flottement", "Balancement", "Rotation continue",
        "Respiration (opacité)", "Clignotement", "Dérive lente (Ken Burns)", "Orbite", "Tremblement",
        "Battement de cœur", "Rebond", "Ondulation", "Scintillement", "Bascule 3D"};
    return QCoreApplication::translate("LoopKind", labels[static_cast<int>(kind)]);
}

double easeCurve(MotionEase ease, double p)
{
    switch (ease) {
    case MotionEase::linear: return p;
    case MotionEase::ease: return cubicBezierEase(p);
    case MotionEase::easeOut: return 1 - std::pow(1 - p, 3);
    case MotionEase::easeIn: return p * p * p;
    case MotionEase::easeInOut: return p < 0.5 ? 4 * p * p * p : 1 - std::pow(-2 * p + 2, 3) / 2;
    // The formula reaches only 1 - 1/1024 at p = 1, hence the explicit end value.
    case MotionEase::expo: return p >= 1 ? 1 : 1 - std::pow(2, -10 * p);
    case MotionEase::back: return backOut(p);
    case MotionEase::elastic: return elasticOut(p);
    case MotionEase::bounce: return bounceOut(p);
    }
    return p;
}

// Plays the decelerating curves backwards in time, as 1 - f(1 - p), so an exit starts gently and
// speeds up. For easeOut this reduces to p³, and for expo to 2^(10p - 10). The remaining curves
// are used unchanged. With back, the result first dips to about -0.1, so the element pulls back a
// little before leaving.
double exitCurve(MotionEase ease, double p)
{
    switch (ease) {
    case MotionEase::easeOut: return p * p * p;
    case MotionEase::expo: return p <= 0 ? 0 : std::pow(2, 10 * p - 10);
    case MotionEase::back: return 1 - backOut(1 - p);
    case MotionEase::elastic: return 1 - elasticOut(1 - p);
    case MotionEase::bounce: return 1 - bounceOut(1 - p);
    default: return easeCurve(ease, p);
    }
}

const MotionPose& MotionPose::identity()
{
    static const MotionPose pose;
    return pose;
}

// Offsets, angles and blur add up, while scales and opacity multiply: 1.2 times 0.5 gives 0.6. The
// offsets are summed as they are, not turned or scaled by the other pose.
MotionPose operator*(const MotionPose& a, const MotionPose& b)
{
    MotionPose r;
    r.dx = a.dx + b.dx;
    r.dy = a.dy + b.dy;
    r.rotation = a.rotation + b.rotation;
    r.blur = a.blur + b.blur;
    r.skew = a.skew + b.skew;
    r.scale = a.scale * b.scale;
    r.scaleX = a.scaleX * b.scaleX;
    r.scaleY = a.scaleY * b.scaleY;
    r.opacity = a.opacity * b.opacity;
    // Reveal fractions take the smaller value, so the more hidden pose wins: 0.3 with 0.8 stays
    // 0.3 instead of shrinking to 0.24.
    r.wipeX = std::min(a.wipeX, b.wipeX);
    r.wipeY = std::min(a.wipeY, b.wipeY);
    r.iris = std::min(a.iris, b.iris);
    r.liquid = std::min(a.liquid, b.liquid);
    r.typed = std::min(a.typed, b.typed);
    // The mode must come from the same pose as the typed fraction kept above. On a tie the left
    // operand's mode is used.
    r.typeMode = b.typed < a.typed ? b.typeMode : a.typeMode;
    return r;
}

// An empty optional keeps the current value, while an explicit 0 replaces it. The braces are
// positional, and the order here differs from LoopMotion's, where amount comes before the delay.
ElementMotion ElementMotion::copyWith(std::optional<MotionKind> k, std::optional<int> duration,
    std::optional<int> delay, std::optional<MotionEase> e, std::optional<double> a) const
{
    return {k.value_or(kind), duration.value_or(durationMs), delay.value_or(delayMs), e.value_or(ease),
        a.value_or(amount)};
}

Json ElementMotion::toJson() const
{
    Json j = Json::object();
    j["kind"] = json::enumValue(kind);
    j["durationMs"] = durationMs;
    // Left out when equal to the default used by fromJson. Changing a default there without
    // changing the test here would alter the meaning of saved data.
    if (delayMs != 0)
        j["delayMs"] = delayMs;
    j["ease"] = json::enumValue(ease);
    if (amount != 1)
        j["amount"] = amount;
    return j;
}

// Anything that is not an object yields a default-constructed motion. Within an object, a missing
// field falls back to the default given on its own line.
ElementMotion ElementMotion::fromJson(const Json& value)
{
    if (!value.is_object())
        return {};
    const json::ObjectReader r(value, QStringLiteral("animation"));
    ElementMotion m;
    m.kind = r.enumeration("kind", MotionKind::none);
    m.durationMs = int(r.integer("durationMs", 700, intMin, intMax));
    m.delayMs = int(r.integer("delayMs", 0, intMin, intMax));
    m.ease = r.enumeration("ease", MotionEase::easeOut);
    m.amount = r.number("amount", 1.0, -big, big);
    return m;
}

LoopMotion LoopMotion::copyWith(std::optional<LoopKind> k, std::optional<int> period, std::optional<double> a,
    std::optional<int> delay) const
{
    return {k.value_or(kind), period.value_or(periodMs), a.value_or(amount), delay.value_or(delayMs)};
}

Json LoopMotion::toJson() const
{
    Json j = Json::object();
    j["kind"] = json::enumValue(kind);
    j["periodMs"] = periodMs;
    if (amount != 1)
        j["amount"] = amount;
    if (delayMs != 0)
        j["delayMs"] = delayMs;
    return j;
}

LoopMotion LoopMotion::fromJson(const Json& value)
{
    if (!value.is_object())
        return {};
    const json::ObjectReader r(value, QStringLiteral("boucle"));
    LoopMotion m;
    m.kind = r.enumeration("kind", LoopKind::none);
    m.periodMs = int(r.integer("periodMs", 3000, intMin, intMax));
    m.amount = r.number("amount", 1.0, -big, big);
    m.delayMs = int(r.integer("delayMs", 0, intMin, intMax));
    return m;
}

MotionKey MotionKey::copyWith(std::optional<int> at, std::optional<double> x, std::optional<double> y,
    std::optional<double> s, std::optional<double> rot, std::optional<double> op,
    std::optional<MotionEase> e) const
{
    return {at.value_or(atMs), x.value_or(dx), y.value_or(dy), s.value_or(scale), rot.value_or(rotation),
        op.value_or(opacity), e.value_or(ease)};
}

// Keys store rotation in degrees, whereas poses use radians. Opacity is limited here because a key
// may hold a value outside 0..1.
MotionPose MotionKey::pose() const
{
    MotionPose p;
    p.dx = dx;
    p.dy = dy;
    p.scale = scale;
    p.rotation = rotation * pi / 180;
    p.opacity = clamp01(opacity);
    return p;
}

Json MotionKey::toJson() const
{
    Json j = Json::object();
    j["at"] = atMs;
    if (dx != 0)
        j["dx"] = dx;
    if (dy != 0)
        j["dy"] = dy;
    if (scale != 1)
        j["scale"] = scale;
    if (rotation != 0)
        j["rotation"] = rotation;
    if (opacity != 1)
        j["opacity"] = opacity;
    j["ease"] = json::enumValue(ease);
    return j;
}

MotionKey MotionKey::fromJson(const Json& value)
{
    if (!value.is_object())
        return {};
    const json::ObjectReader r(value, QStringLiteral("image clé"));
    MotionKey k;
    k.atMs = int(r.integer("at", 0, intMin, intMax));
    k.dx = r.number("dx", 0, -big, big);
    k.dy = r.number("dy", 0, -big, big);
    k.scale = r.number("scale", 1, -big, big);
    k.rotation = r.number("rotation", 0, -big, big);
    k.opacity = r.number("opacity", 1, -big, big);
    // This default differs from the easeOut of ElementMotion, which is why the ease is always
    // written out.
    k.ease = r.enumeration("ease", MotionEase::easeInOut);
    return k;
}

std::size_t qHash(const LoopMotion& loop, std::size_t seed)
{
    return ::qHashMulti(seed, static_cast<int>(loop.kind), loop.periodMs, loop.amount, loop.delayMs);
}

// Covers the same fields that toJson handles. A new field left out here would make keys that
// differ only in it collide.
std::size_t qHash(const MotionKey& key, std::size_t seed)
{
    return ::qHashMulti(seed, key.atMs, key.dx, key.dy, key.scale, key.rotation, key.opacity,
        static_cast<int>(key.ease));
}

// Pose at distance d from rest: 0 is in place, 1 is fully away. Overshooting curves push d
// slightly outside that range, so opacities are clamped, while some scales are left free to exceed
// 1: pop at d = -0.1 gives 1.1.
MotionPose motionAway(MotionKind kind, double d, double A, bool exit)
{
    if (kind == MotionKind::none)
        return MotionPose::identity();
    // The sign keeps the travel in one direction. With A = 1, slideLeft enters from dx = 320 and
    // exits towards -320, moving left both times.
    const double s = exit ? -1 : 1;
    MotionPose p;
    switch (kind) {
    case MotionKind::none: break;
    case MotionKind::fade: p.opacity = clamp01(1 - d); break;
    // The 1.4 factor makes the opacity reach 0 at d of about 0.71, before the movement has ended.
    case MotionKind::slideUp: p.dy = s * 180 * A * d; p.opacity = clamp01(1 - 1.4 * d); break;
    case MotionKind::slideDown: p.dy = -s * 180 * A * d; p.opacity = clamp01(1 - 1.4 * d); break;
    case MotionKind::slideLeft: p.dx = s * 320 * A * d; p.opacity = clamp01(1 - 1.4 * d); break;
    case MotionKind::slideRight: p.dx = -s * 320 * A * d; p.opacity = clamp01(1 - 1.4 * d); break;
    case MotionKind::zoomIn:
        p.scale = exit ? 1 + 0.5 * A * d : 1 - 0.45 * A * d;
        p.opacity = clamp01(1 - d);
        break;
    case MotionKind::zoomOut:
        p.scale = exit ? 1 - 0.45 * A * d : 1 + 0.6 * A * d;
        p.opacity = clamp01(1 - d);
        break;
    case MotionKind::pop: p.scale = std::max(0.0, 1 - d); p.opacity = clamp01(1 - 2 * d); break;
    case MotionKind::blur:
        p.scale = 1 + 0.08 * A * d;
        p.blur = 30 * A * d;
        p.opacity = clamp01(1 - d);
        break;
    case MotionKind::rotate:
        p.scale = 1 - 0.35 * d;
        p.rotation = -s * 0.6 * A * d;
        p.opacity = clamp01(1 - d);
        break;
    case MotionKind::flip: p.scaleX = clamp01(std::cos(pi * d / 2)); p.opacity = clamp01(1 - 0.6 * d); break;
    case MotionKind::wipeRight: p.wipeX = 1 - d; break;
    case MotionKind::wipeDown: p.wipeY = 1 - d; break;
    case MotionKind::typewriter: p.typed = 1 - d; p.typeMode = 0; break;
    case MotionKind::drop: p.dy = -s * 520 * A * d; p.opacity = clamp01(1 - 3 * d); break;
    case MotionKind::rise: p.dy = s * 60 * A * d; p.blur = 10 * d; p.opacity = clamp01(1 - d); break;
    case MotionKind::letters: p.typed = 1 - d; p.typeMode = 1; break;
    case MotionKind::words: p.typed = 1 - d; p.typeMode = 2; break;
    case MotionKind::iris: p.iris = 1 - d; break;
    case MotionKind::liquid: p.liquid = 1 - d; break;
    case MotionKind::glitch: {
        // Holds still at rest and during an overshoot, where d is negative. Beyond that the jitter
        // comes from sines of d, not random numbers, so a given frame looks the same each time it
        // is drawn.
        if (d <= 0)
            return MotionPose::identity();
        const double g = std::sin(23 * d) > 0 ? 1 : -1;
        p.dx = 40 * A * d * std::sin(97 * d) * g;
        p.skew = 0.25 * A * d * std::sin(61 * d);
        // Fades from 1 to 0 over the last stretch, passing 0.5 at d = 0.925. Nearer to rest, the
        // opacity flickers between 0.35 and 1.
        if (d >= 0.85)
            p.opacity = clamp01(1 - (d - 0.85) / 0.15);
        else
            p.opacity = std::sin(140 * d) > 0.6 ? 0.35 : 1;
        break;
    }
    case MotionKind::swing:
        p.dx = -s * 120 * A * d;
        p.scaleX = clamp01(std::cos(pi * d / 2));
        p.opacity = clamp01(1 - d);
        break;
    case MotionKind::unfold: p.scaleY = clamp01(1 - d); p.opacity = clamp01(1 - 0.8 * d); break;
    case MotionKind::skew:
        p.dx = s * 420 * A * d;
        p.skew = -s * 0.5 * d;
        p.opacity = clamp01(1 - 1.3 * d);
        break;
    case MotionKind::stretch:
        p.scaleX = 1 + 1.2 * A * d;
        p.scaleY = std::max(0.0, 1 - d);
        p.opacity = clamp01(1 - d);
        break;
    case MotionKind::spiral:
        p.scale = std::max(0.0, 1 - d);
        p.rotation = -s * pi * A * d;
        p.opacity = clamp01(1 - d);
        break;
    }
    return p;
}

namespace {
double motionProgress(const ElementMotion& m, double t)
{
    // Stays at 0 through the delay and at 1 after the end. With a delay of 200 and a duration of
    // 700, t = 550 gives 0.5. A negative delay starts partway through, and a duration of 0 counts
    // as 1 ms to avoid dividing by zero.
    return clamp01((t - m.delayMs) / std::max(m.durationMs, 1));
}
} // namespace

MotionPose enterPose(const ElementMotion& m, double t)
{
    if (m.kind == MotionKind::none)
        return MotionPose::identity();
    const double p = motionProgress(m, t);
    const double v = isTextKind(m.kind) ? p : easeCurve(m.ease, p);
    // Progress is turned into remaining distance. At half progress with easeOut, v is 0.875 and d
    // is 0.125, so slideLeft with amount 1 sits at dx = 40. During the delay d is 1, which keeps a
    // fade invisible until it starts.
    return motionAway(m.kind, 1 - v, m.amount, false);
}

MotionPose exitPose(const ElementMotion& m, double t)
{
    if (m.kind == MotionKind::none)
        return MotionPose::identity();
    const double p = motionProgress(m, t);
    const double v = isTextKind(m.kind) ? p : exitCurve(m.ease, p);
    // Here the curve value is the distance itself: the element rests until the delay has passed,
    // then stays away once the exit is over.
    return motionAway(m.kind, v, m.amount, true);
}

MotionPose loopPose(const LoopMotion& loop, double t)
{
    if (loop.kind == LoopKind::none)
        return MotionPose::identity();
    // The delay is added, so it moves the loop ahead instead of postponing it: with a period of
    // 3000 and a delay of 750, t = 0 gives phase 0.25. fmod keeps the sign of its operand, so a
    // negative time needs the correction below.
    double phase = std::fmod((t + loop.delayMs) / std::max(loop.periodMs, 1), 1.0);
    if (phase < 0)
        phase += 1;
    const double a = 2 * pi * phase;
    const double A = loop.amount;
    // Limited amount for opacity and horizontal squeeze, so a large setting cannot drive them to
    // zero or below: breathe bottoms out at 0.55 and flicker at 0.5.
    const double Ab = std::clamp(A, 0.0, 2.0);
    MotionPose p;
    switch (loop.kind) {
    case LoopKind::none: break;
    case LoopKind::pulse: p.scale = 1 + 0.06 * A * (0.5 + 0.5 * std::sin(a)); break;
    case LoopKind::float_: p.dy = -18 * A * std::sin(a); break;
    case LoopKind::sway: p.rotation = 0.06 * A * std::sin(a); break;
    // Only the sign of the amount matters here; the speed comes from the period alone.
    case LoopKind::spin: p.rotation = A < 0 ? -a : a; break;
    case LoopKind::breathe: p.opacity = 1 - 0.225 * Ab * (0.5 - 0.5 * std::sin(a)); break;
    case LoopKind::blink: p.opacity = phase < 0.5 ? 1 : clamp01(1 - A); break;
    case LoopKind::drift:
        p.dx = 30 * A * std::sin(a);
        p.scale = 1 + 0.08 * A * (0.5 - 0.5 * std::cos(a));
        break;
    // Subtracting 1 from the cosine starts the circle at the rest position, so there is no jump at
    // phase 0.
    case LoopKind::orbit: p.dx = 40 * A * (std::cos(a) - 1); p.dy = 40 * A * std::sin(a); break;
    case LoopKind::shake: p.dx = 6 * A * std::sin(6 * a); break;
    // The sine is positive only in the first eighth of the period, and max flattens its negative
    // half. The phase test stops further beats, leaving a pause until the next period.
    case LoopKind::heartbeat: p.scale = phase < 0.25 ? 1 + 0.08 * A * std::max(0.0, std::sin(4 * a)) : 1; break;
    case LoopKind::bounce: p.dy = -40 * A * std::abs(std::sin(pi * phase)); break;
    case LoopKind::wave: p.skew = 0.08 * A * std::sin(a); p.scaleY = 1 + 0.03 * A * std::cos(a); break;
    case LoopKind::flicker:
        // The 13 * phase sine does not complete whole turns, but the other factor is 0 at both
        // ends of the period, so the loop still joins smoothly.
        p.opacity = 1 - 0.25 * Ab * (0.5 + 0.5 * std::sin(7 * a) * std::sin(13 * phase));
        break;
    case LoopKind::tilt: p.scaleX = 1 - 0.12 * Ab * (0.5 - 0.5 * std::cos(a)); break;
    }
    return p;
}

// Keys must be sorted by ascending atMs, since the first and last are taken as the time limits and
// the search runs forward.
MotionPose keyPose(std::span<const MotionKey> keys, bool loop, double t)
{
    if (keys.empty())
        return MotionPose::identity();
    if (keys.size() == 1)
        return keys.front().pose();
    const double first = keys.front().atMs;
    const double last = keys.back().atMs;
    // Wraps into the span between the first and last keys: with keys at 500 and 1500, t = 2700
    // becomes 700. The test last > first prevents fmod by zero. Time before the first key is not
    // wrapped, and the loop jumps if the end poses differ.
    if (loop && t > last && last > first)
        t = first + std::fmod(t - first, last - first);
    if (t <= first)
        return keys.front().pose();
    if (t >= last)
        return keys.back().pose();
    std::size_t i = 1;
    // Stops at the first key at or after t. Two keys at the same time produce an instant change:
    // the earlier one is reached at that time, and the later one starts the next segment.
    while (i + 1 < keys.size() && keys[i].atMs < t)
        ++i;
    const MotionKey& j = keys[i - 1];
    const MotionKey& k = keys[i];
    const double p = clamp01((t - j.atMs) / std::max(k.atMs - j.atMs, 1));
    // The ease belongs to the key being approached, so the first key's ease has no effect.
    const double v = easeCurve(k.ease, p);
    auto mix = [v](double from, double to) { return from + (to - from) * v; };
    MotionPose r;
    r.dx = mix(j.dx, k.dx);
    r.dy = mix(j.dy, k.dy);
    r.scale = mix(j.scale, k.scale);
    // Interpolated in degrees without taking the shorter way round, so going from 0 to 360 makes a
    // full turn.
    r.rotation = mix(j.rotation, k.rotation) * pi / 180;
    // Curves such as back and elastic leave the 0..1 range, which would carry the opacity beyond
    // its limits.
    r.opacity = clamp01(mix(j.opacity, k.opacity));
    return r;
}

} // namespace sorel
