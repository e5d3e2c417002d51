#include "core/models/theme/sorel_colors.h"

#include <algorithm>
#include <cmath>

namespace sorel {

namespace {

int channel(json::Argb c, int shift) { return static_cast<int>((c >> shift) & 0xFFu); }

json::Argb pack(int a, int r, int g, int b)
{
    auto clamp = [](int v) { return static_cast<json::Argb>(std::clamp(v, 0, 255)); };
    return clamp(a) << 24 | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

int wrapIndex(int k, int size) { return ((k % size) + size) % size; }

} // namespace

SorelColors SorelColors::dark()
{
    return {0xFF17181A, 0xFF26282B, 0xFF1F2023, 0xFF34363B, 0xFF9A9DA5, 0xFF2B3D5E, 0xFF5B8DEF, 0xFFDFE1E5};
}

SorelColors SorelColors::light()
{
    return {0xFFE6EBF3, 0xFFF3F5F9, 0xFFFFFFFF, 0xFFDCE2ED, 0xFF5C687F, 0xFFDDE6F9, 0xFF2B5BCF, 0xFF1A2133};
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

json::Argb SorelColors::skeletonColor() const { return blendOver(border, surface, 0.85); }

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
    return pack(255, mix(16), mix(8), mix(0));
}

ReadingStyle readingStyle(const SorelColors& palette, double scale)
{
    return {palette.text, 18.5 * scale, 1.75, QStringLiteral("Literata"),
            {QStringLiteral("Georgia"), QStringLiteral("serif")}};
}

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

double skeletonLongWidth(int k) { return kSkeletonLongWidths[static_cast<std::size_t>(wrapIndex(k, 6))]; }
double skeletonShortWidth(int k) { return kSkeletonShortWidths[static_cast<std::size_t>(wrapIndex(k, 4))]; }

double skeletonParagraphLineWidth(int paragraph, int line, int lineCount)
{
    return line == lineCount - 1 ? skeletonShortWidth(paragraph) : skeletonLongWidth(paragraph + line);
}

} // namespace sorel
