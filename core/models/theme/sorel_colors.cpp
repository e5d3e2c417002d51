/*
 * Holds the colour values of both themes and the arithmetic on them, along with duration text and
 * placeholder line widths. Colours are split by channel, mixed as signed integers or doubles, and
 * put back together by pack, which lerpArgb and blendOver share. contrastPairs gathers palette and
 * role colours into a table whose rows contrastRatio can measure. The functions share no mutable
 * state.
 */
#include "core/models/theme/sorel_colors.h"

#include <algorithm>
#include <cmath>

namespace sorel {

namespace {

int channel(json::Argb c, int shift) { return static_cast<int>((c >> shift) & 0xFFu); }

// Clamps each channel first, so a mix that overshoots (t above 1, say) saturates instead of
// spilling into the neighbouring channel's bits.
json::Argb pack(int a, int r, int g, int b)
{
    auto clamp = [](int v) { return static_cast<json::Argb>(std::clamp(v, 0, 255)); };
    return clamp(a) << 24 | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

// The remainder of a negative number is negative in C++, so size is added before the second one:
// -1 with size 6 gives -1, then 5.
int wrapIndex(int k, int size) { return ((k % size) + size) % size; }

} // namespace

SorelColors SorelColors::dark()
{
    // Values follow the field order of SorelColors; moving a field there silently reassigns
    // colours here and in light() and lerp().
    return {0xFF17181A, 0xFF26282B, 0xFF1F2023, 0xFF34363B, 0xFF9A9DA5, 0xFF2B3D5E, 0xFF5B8DEF, 0xFFDFE1E5};
}

SorelColors SorelColors::light()
{
    return {0xFFE6EBF3, 0xFFF3F5F9, 0xFFFFFFFF, 0xFFDCE2ED, 0xFF525D73, 0xFFDDE6F9, 0xFF2B5BCF, 0xFF1A2133};
}

ThemeRoles ThemeRoles::of(bool darkTheme)
{
    const SorelColors c = darkTheme ? SorelColors::dark() : SorelColors::light();
    if (darkTheme)
        return {c.accentSoft, 0xFFBCBFC5, 0xFFC42B31, 0xFFFFFFFF, 0xFF80838B, 0xFF4DB8AA};
    return {c.accentSoft, 0xFF3B4459, 0xFFB4232A, 0xFFFFFFFF, 0xFF737D92, 0xFF1A6A61};
}

namespace {

// Undoes the sRGB curve on each channel before weighting it; alpha is ignored. The weights sum to
// 1, so white gives 1 and black 0.
double relativeLuminance(json::Argb c)
{
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(channel(c, 16)) + 0.7152 * linear(channel(c, 8)) + 0.0722 * linear(channel(c, 0));
}

} // namespace

double contrastRatio(json::Argb a, json::Argb b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // The lighter colour goes on top, so argument order does not matter: white and black give 1.05
    // / 0.05 = 21, equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Five roles on three grounds plus five special pairs make twenty rows. The list is kept by hand:
// a new role or ground is covered once it is added here.
std::vector<ContrastPair> contrastPairs(bool darkTheme)
{
    const SorelColors c = darkTheme ? SorelColors::dark() : SorelColors::light();
    const ThemeRoles r = ThemeRoles::of(darkTheme);
    const std::pair<const char*, json::Argb> grounds[] = {
        {"background", c.background}, {"surface", c.surface}, {"panel", c.panel}};
    std::vector<ContrastPair> pairs;
    for (const auto& [name, ground] : grounds) {
        pairs.push_back({"text", name, c.text, ground});
        pairs.push_back({"muted", name, c.muted, ground});
        pairs.push_back({"accent", name, c.accent, ground});
        pairs.push_back({"scripture", name, r.scripture, ground});
        pairs.push_back({"disabled", name, r.disabled, ground, 3.0});
    }
    // A selected row: its title, its secondary line, its accent icon; the selected verse's band under the verse.
    pairs.push_back({"text", "selection", c.text, r.selection});
    pairs.push_back({"on-selection", "selection", r.onSelection, r.selection});
    pairs.push_back({"accent", "selection", c.accent, r.selection, 3.0});
    pairs.push_back({"scripture", "selection", r.scripture, r.selection});
    pairs.push_back({"on-danger", "danger button", r.onDanger, r.danger});
    return pairs;
}

SorelColors SorelColors::of(const std::optional<SorelColors>& attached)
{
    return attached.value_or(dark());
}

SorelColors SorelColors::lerp(const std::optional<SorelColors>& other, double t) const
{
    if (!other)
        return *this;
    const SorelColors& o = *other;
    return {lerpArgb(background, o.background, t), lerpArgb(surface, o.surface, t), lerpArgb(panel, o.panel, t),
            lerpArgb(border, o.border, t),         lerpArgb(muted, o.muted, t),     lerpArgb(accentSoft, o.accentSoft, t),
            lerpArgb(accent, o.accent, t),         lerpArgb(text, o.text, t)};
}

// In the dark palette the red channel is 52 × 0.85 + 38 × 0.15 = 49.9, rounded to 50.
json::Argb SorelColors::skeletonColor() const { return blendOver(border, surface, 0.85); }

// Alpha is interpolated like the other channels. Going from 200 to 100 at t = 0.25 gives 175.
json::Argb lerpArgb(json::Argb a, json::Argb b, double t)
{
    auto mix = [&](int shift) {
        return static_cast<int>(std::lround(channel(a, shift) + (channel(b, shift) - channel(a, shift)) * t));
    };
    return pack(mix(24), mix(16), mix(8), mix(0));
}

json::Argb blendOver(json::Argb top, json::Argb bottom, double opacity)
{
    const double alpha = channel(top, 24) / 255.0 * std::clamp(opacity, 0.0, 1.0);
    auto mix = [&](int shift) {
        return static_cast<int>(std::lround(channel(top, shift) * alpha + channel(bottom, shift) * (1.0 - alpha)));
    };
    // The result is opaque whatever alpha `bottom` carries, since that alpha is not read.
    return pack(255, mix(16), mix(8), mix(0));
}

ReadingStyle readingStyle(const SorelColors& palette, double scale)
{
    // Only the pixel size follows the scale; the line height stays 1.75.
    return {palette.text, 18.5 * scale, 1.75, QStringLiteral("Literata"),
            {QStringLiteral("Georgia"), QStringLiteral("serif")}};
}

// The last stop is the theme's background colour at zero alpha, so the glow fades out without a
// tint. Changing a background means changing that stop too.
std::array<GlowStop, 4> backgroundGlow(bool darkTheme)
{
    if (darkTheme)
        return {{{0.0, 0xFF1F4A4A}, {0.3, 0xA01C3C3D}, {0.62, 0x401A2D2E}, {1.0, 0x0017181A}}};
    return {{{0.0, 0xFFC3E0DF}, {0.3, 0xA0CCE2E3}, {0.62, 0x40D6E3EC}, {1.0, 0x00E6EBF3}}};
}

QString formatDuration(std::chrono::milliseconds duration)
{
    // A negative duration (a seek before the start) shows as zero rather than as "-1:-59".
    const auto totalSeconds = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    const long long h = totalSeconds / 3600;
    const long long m = totalSeconds / 60 % 60;
    const long long s = totalSeconds % 60;
    const QString mmss = QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return h == 0 ? mmss : QStringLiteral("%1:%2").arg(h).arg(mmss);
}

// The sizes 6 and 4 repeat the table lengths and must change with them.
double skeletonLongWidth(int k) { return kSkeletonLongWidths[static_cast<std::size_t>(wrapIndex(k, 6))]; }
double skeletonShortWidth(int k) { return kSkeletonShortWidths[static_cast<std::size_t>(wrapIndex(k, 4))]; }

// The last line takes a short width, the others long ones shifted by the paragraph so that
// neighbours differ. Paragraph 2 with three lines gives 1.0, 0.88 and 0.4.
double skeletonParagraphLineWidth(int paragraph, int line, int lineCount)
{
    return line == lineCount - 1 ? skeletonShortWidth(paragraph) : skeletonLongWidth(paragraph + line);
}

} // namespace sorel
