// How template elements move: entry, exit, loop and keyframe motions, and the poses the renderer draws through.
//
// The pose functions run for every element on every frame, so they are pure, allocate nothing and return one
// shared identity pose when there is nothing to do.
#pragma once

#include "core/json/json_fwd.h"

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace sorel {

enum class MotionKind {
    none, fade, slideUp, slideDown, slideLeft, slideRight, zoomIn, zoomOut, pop, blur, rotate, flip, wipeRight,
    wipeDown, typewriter, drop, rise, letters, words, iris, liquid, glitch, swing, unfold, skew, stretch, spiral
};
constexpr std::array<std::pair<MotionKind, std::string_view>, 27> enumNames(MotionKind)
{
    using K = MotionKind;
    return {{{K::none, "none"}, {K::fade, "fade"}, {K::slideUp, "slideUp"}, {K::slideDown, "slideDown"},
        {K::slideLeft, "slideLeft"}, {K::slideRight, "slideRight"}, {K::zoomIn, "zoomIn"}, {K::zoomOut, "zoomOut"},
        {K::pop, "pop"}, {K::blur, "blur"}, {K::rotate, "rotate"}, {K::flip, "flip"}, {K::wipeRight, "wipeRight"},
        {K::wipeDown, "wipeDown"}, {K::typewriter, "typewriter"}, {K::drop, "drop"}, {K::rise, "rise"},
        {K::letters, "letters"}, {K::words, "words"}, {K::iris, "iris"}, {K::liquid, "liquid"},
        {K::glitch, "glitch"}, {K::swing, "swing"}, {K::unfold, "unfold"}, {K::skew, "skew"},
        {K::stretch, "stretch"}, {K::spiral, "spiral"}}};
}
QString label(MotionKind kind);
// typewriter, letters and words reveal a text and ignore the easing curve.
bool isTextKind(MotionKind kind);

enum class MotionEase { linear, ease, easeOut, easeIn, easeInOut, expo, back, elastic, bounce };
constexpr std::array<std::pair<MotionEase, std::string_view>, 9> enumNames(MotionEase)
{
    using E = MotionEase;
    return {{{E::linear, "linear"}, {E::ease, "ease"}, {E::easeOut, "easeOut"}, {E::easeIn, "easeIn"},
        {E::easeInOut, "easeInOut"}, {E::expo, "expo"}, {E::back, "back"}, {E::elastic, "elastic"},
        {E::bounce, "bounce"}}};
}
QString label(MotionEase ease);
// The curve of an ease at progress p (0 to 1); overshooting curves leave 0 to 1 on the way.
double easeCurve(MotionEase ease, double p);
// The curve an exit uses: the mirror image for back, elastic, bounce, easeOut and expo.
double exitCurve(MotionEase ease, double p);

enum class LoopKind {
    none, pulse, float_, sway, spin, breathe, blink, drift, orbit, shake, heartbeat, bounce, wave, flicker, tilt
};
constexpr std::array<std::pair<LoopKind, std::string_view>, 15> enumNames(LoopKind)
{
    using L = LoopKind;
    return {{{L::none, "none"}, {L::pulse, "pulse"}, {L::float_, "float"}, {L::sway, "sway"}, {L::spin, "spin"},
        {L::breathe, "breathe"}, {L::blink, "blink"}, {L::drift, "drift"}, {L::orbit, "orbit"},
        {L::shake, "shake"}, {L::heartbeat, "heartbeat"}, {L::bounce, "bounce"}, {L::wave, "wave"},
        {L::flicker, "flicker"}, {L::tilt, "tilt"}}};
}
QString label(LoopKind kind);

// A transform, opacity, blur and reveal state of one element at one instant. Angles in radians.
struct MotionPose {
    int typeMode = 0; // 0 typewriter, 1 letters, 2 words
    double iris = 1;
    double liquid = 1;
    double skew = 0;
    double scaleY = 1;
    double dx = 0;
    double dy = 0;
    double scale = 1;
    double scaleX = 1;
    double rotation = 0;
    double opacity = 1;
    double blur = 0;
    double wipeX = 1;
    double wipeY = 1;
    double typed = 1;

    static const MotionPose& identity();
    bool operator==(const MotionPose&) const = default;
};
MotionPose operator*(const MotionPose& a, const MotionPose& b);

// An entry or exit animation.
struct ElementMotion {
    MotionKind kind = MotionKind::none;
    int durationMs = 700;
    int delayMs = 0;
    MotionEase ease = MotionEase::easeOut;
    double amount = 1.0;

    int endMs() const { return kind == MotionKind::none ? 0 : delayMs + durationMs; }
    ElementMotion copyWith(std::optional<MotionKind> kind = {}, std::optional<int> durationMs = {},
        std::optional<int> delayMs = {}, std::optional<MotionEase> ease = {},
        std::optional<double> amount = {}) const;
    bool operator==(const ElementMotion&) const = default;

    Json toJson() const;
    // Anything that is not an object reads as the default motion.
    static ElementMotion fromJson(const Json& value);
};

// A continuous motion; `delayMs` shifts its phase.
struct LoopMotion {
    LoopKind kind = LoopKind::none;
    int periodMs = 3000;
    double amount = 1.0;
    int delayMs = 0;

    LoopMotion copyWith(std::optional<LoopKind> kind = {}, std::optional<int> periodMs = {},
        std::optional<double> amount = {}, std::optional<int> delayMs = {}) const;
    bool operator==(const LoopMotion&) const = default;

    Json toJson() const;
    static LoopMotion fromJson(const Json& value);
};

// One keyframe; `ease` shapes the segment that ends here. Rotation in degrees.
struct MotionKey {
    int atMs = 0;
    double dx = 0;
    double dy = 0;
    double scale = 1;
    double rotation = 0;
    double opacity = 1;
    MotionEase ease = MotionEase::easeInOut;

    MotionKey copyWith(std::optional<int> atMs = {}, std::optional<double> dx = {}, std::optional<double> dy = {},
        std::optional<double> scale = {}, std::optional<double> rotation = {}, std::optional<double> opacity = {},
        std::optional<MotionEase> ease = {}) const;
    bool operator==(const MotionKey&) const = default;
    MotionPose pose() const;

    Json toJson() const;
    // An item that is not an object reads as a keyframe with every default.
    static MotionKey fromJson(const Json& value);
};

std::size_t qHash(const LoopMotion& loop, std::size_t seed = 0);
std::size_t qHash(const MotionKey& key, std::size_t seed = 0);

// The pose at distance d from the resting place (0 at rest, 1 fully away), for an entry or an exit.
MotionPose motionAway(MotionKind kind, double d, double amount, bool exit = false);
MotionPose enterPose(const ElementMotion& motion, double elapsedMs);
MotionPose exitPose(const ElementMotion& motion, double sinceExitMs);
MotionPose loopPose(const LoopMotion& loop, double elapsedMs);
// `keys` sorted by time.
MotionPose keyPose(std::span<const MotionKey> keys, bool loop, double elapsedMs);

} // namespace sorel
