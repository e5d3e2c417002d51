// The eight-colour palette every page draws with, in its dark and light variants, plus the values derived
// from it that stay free of any toolkit: the reading text style, the background glow and the placeholder tint.
#pragma once

#include "core/json/json_fwd.h"

#include <array>
#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include <QString>
#include <QStringList>

namespace sorel {

struct SorelColors {
    json::Argb background = 0;
    json::Argb surface = 0;
    json::Argb panel = 0;
    json::Argb border = 0;
    json::Argb muted = 0;
    json::Argb accentSoft = 0;
    json::Argb accent = 0;
    json::Argb text = 0;

    static SorelColors dark();
    static SorelColors light();
    // The palette attached to a theme, or the dark one when the theme carries none.
    static SorelColors of(const std::optional<SorelColors>& attached);

    // Each colour interpolated channel by channel; with no other palette, this one unchanged.
    SorelColors lerp(const std::optional<SorelColors>& other, double t) const;

    // The placeholder tint: `border` at 85 % opacity laid over `surface`.
    json::Argb skeletonColor() const;

    friend bool operator==(const SorelColors&, const SorelColors&) = default;
};

// The colours of the roles the eight do not name, one set per theme: the selected row (and the selected verse's
// band) with the secondary text drawn on it, the fill of a destructive button with its label, disabled labels and
// icons, and the scripture accent of verse numbers and links.
struct ThemeRoles {
    json::Argb selection = 0;
    json::Argb onSelection = 0;
    json::Argb danger = 0;
    json::Argb onDanger = 0;
    json::Argb disabled = 0;
    json::Argb scripture = 0;

    static ThemeRoles of(bool darkTheme);
};

// The WCAG contrast ratio of two opaque colours (1 to 21), from their relative luminances.
double contrastRatio(json::Argb a, json::Argb b);

// One text role drawn on one background, with the least ratio it must keep: 4.5 for text, 3 for controls and
// icons (disabled ones among them).
struct ContrastPair {
    const char* role;
    const char* background;
    json::Argb foreground = 0;
    json::Argb backdrop = 0;
    double minimum = 4.5;
};
// Every role of a theme on every background the views draw it on.
std::vector<ContrastPair> contrastPairs(bool darkTheme);

// Error colour of both themes.
inline constexpr json::Argb kErrorColor = 0xFFE5484D;

// Linear interpolation of two ARGB colours, each channel rounded.
json::Argb lerpArgb(json::Argb a, json::Argb b, double t);
// `top` composited over the opaque `bottom` at `top`'s own alpha times `opacity`.
json::Argb blendOver(json::Argb top, json::Argb bottom, double opacity = 1.0);

// The style of reading text (song words, scripture) at a reading scale.
struct ReadingStyle {
    json::Argb color = 0;
    double pixelSize = 0;
    double lineHeight = 0;
    QString family;
    QStringList fallbacks;
};
ReadingStyle readingStyle(const SorelColors& palette, double scale);

// The radial glow laid over the page background of the main windows.
struct GlowStop {
    double position;
    json::Argb color;
};
std::array<GlowStop, 4> backgroundGlow(bool darkTheme);
// The glow's ellipse: centred on the top-left corner, radius as a fraction of the box, stretched by these.
inline constexpr double kGlowRadius = 0.95;
inline constexpr double kGlowScaleX = 0.8;
inline constexpr double kGlowScaleY = 1.7;

// "mm:ss" below an hour, "h:mm:ss" from an hour on; parts truncated.
QString formatDuration(std::chrono::milliseconds duration);

// Width fractions of placeholder lines, taken at position k modulo the table's length.
inline constexpr std::array<double, 6> kSkeletonLongWidths{0.97, 0.92, 1.0, 0.88, 0.95, 0.9};
inline constexpr std::array<double, 4> kSkeletonShortWidths{0.55, 0.7, 0.4, 0.62};
double skeletonLongWidth(int k);
double skeletonShortWidth(int k);
// The width fraction of line `line` of paragraph `paragraph` holding `lineCount` lines.
double skeletonParagraphLineWidth(int paragraph, int line, int lineCount);

} // namespace sorel
