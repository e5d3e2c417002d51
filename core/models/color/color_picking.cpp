/*
 * Converts colours between packed 32-bit ARGB and hue, saturation, value and alpha, and turns
 * pointer positions, typed text and swatches into colours. HSL input passes through argbFromHsl to
 * argbFromHsv, which packs its channels with argbOf; the palette is built by that route.
 * hsvFromArgb goes the other way, and withKeptHue builds on it. The caller holds the colour being
 * edited and passes it in; only the palette is kept between calls.
 */
#include "core/models/color/color_picking.h"

#include <algorithm>
#include <cmath>

namespace sorel {

namespace {

bool isHexadecimalDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Clamping before rounding keeps a channel within 8 bits, so a sum a hair above 1 cannot spill
// into its neighbour when argbOf shifts it.
int channelStep(double unit) { return int(std::lround(std::clamp(unit, 0.0, 1.0) * 255.0)); }

uint32_t argbOf(double a, double r, double g, double b)
{
    return uint32_t(channelStep(a)) << 24 | uint32_t(channelStep(r)) << 16 | uint32_t(channelStep(g)) << 8
        | uint32_t(channelStep(b));
}

} // namespace

HsvColor hsvFromArgb(uint32_t argb)
{
    const double a = channelOf(argb, 24) / 255.0;
    const double r = channelOf(argb, 16) / 255.0;
    const double g = channelOf(argb, 8) / 255.0;
    const double b = channelOf(argb, 0) / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double delta = max - min;
    double hue = 0;
    if (delta > 0) {
        // The largest channel sets the base angle (red 0, green 120, blue 240) and the other two
        // move it by up to 60. Only the red case can go negative: magenta gives 60 * -1 = -60,
        // which becomes 300.
        if (max == r)
            hue = 60 * std::fmod((g - b) / delta, 6.0);
        else if (max == g)
            hue = 60 * ((b - r) / delta + 2);
        else
            hue = 60 * ((r - g) / delta + 4);
        if (hue < 0)
            hue += 360;
    }
    return {hue, max == 0 ? 0 : delta / max, max, a};
}

uint32_t argbFromHsv(const HsvColor& c)
{
    const double chroma = c.value * c.saturation;
    const double h = std::fmod(c.hue, 360.0) / 60.0;
    // The middle channel rises and falls within each pair of sextants: hue 30 gives h = 0.5 and x
    // = half the chroma.
    const double x = chroma * (1 - std::abs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (int(h)) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    default: r = chroma, b = x; break;
    }
    const double m = c.value - chroma;
    return argbOf(c.alpha, r + m, g + m, b + m);
}

uint32_t argbFromHsl(double hue, double saturation, double lightness, double alpha)
{
    // Full saturation at lightness 0.5 gives chroma 1, v = 1 and s = 1; black gives v = 0, where
    // the division must be skipped.
    const double chroma = (1 - std::abs(2 * lightness - 1)) * saturation;
    const double v = lightness + chroma / 2;
    const double s = v == 0 ? 0 : 2 * (1 - lightness / v);
    return argbFromHsv({hue, s, v, alpha});
}

const QList<uint32_t>& colorPalette()
{
    static const QList<uint32_t> palette = [] {
        QList<uint32_t> colors;
        for (int i = 0; i < 12; ++i)
            colors.append(argbFromHsl(0, 0, 1 - i / 11.0));
        for (double lightness : {0.92, 0.82, 0.7, 0.58, 0.48, 0.38, 0.28, 0.18})
            for (int hue = 0; hue < 360; hue += 30)
                colors.append(argbFromHsl(hue, lightness > 0.85 ? 0.9 : 0.75, lightness));
        return colors;
    }();
    return palette;
}

QList<uint32_t> standardColors(bool alpha)
{
    QList<uint32_t> colors{0xFFFFFFFF, 0xFF808080, 0xFF000000, 0xFFFF0000, 0xFF008000,
                           0xFF0000FF, 0xFFFFFF00, 0xFFFFA500, 0xFF800080, 0xFFE2B657};
    if (alpha) {
        colors.removeLast();
        colors.prepend(0x00000000);
    }
    return colors;
}

QString hexOfColor(uint32_t argb, bool alpha)
{
    return alpha ? QString::number(argb, 16).rightJustified(8, u'0').toUpper()
                 : QString::number(argb & 0xFFFFFFu, 16).rightJustified(6, u'0').toUpper();
}

std::optional<uint32_t> parseTypedHex(const QString& text, bool alpha)
{
    const QString digits = QString(text).remove(u'#').trimmed();
    // toUInt also takes a leading "+", which would count as one of the 6 or 8 characters, hence
    // the check of each one. Empty text passes this check but leaves ok false.
    const bool hexDigits = std::all_of(digits.begin(), digits.end(), [](QChar c) { return isHexadecimalDigit(c); });
    bool ok = false;
    const uint32_t parsed = digits.toUInt(&ok, 16);
    if (!hexDigits || !ok)
        return std::nullopt;
    if (digits.size() == 6)
        return opaque(parsed);
    if (digits.size() == 8 && alpha)
        return parsed;
    return std::nullopt;
}

std::optional<int> parseChannelText(const QString& text)
{
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return std::clamp(parsed, 0, 255);
}

HsvColor withKeptHue(uint32_t argb, const HsvColor& current)
{
    HsvColor hsv = hsvFromArgb(argb);
    // Without this, dragging a colour through grey or black would throw its hue back to 0.
    // Saturation is not carried over: black returns with 0.
    if (hsv.saturation == 0 || hsv.value == 0)
        hsv.hue = current.hue;
    return hsv;
}

uint32_t withChannel(uint32_t argb, int shift, double value)
{
    const uint32_t v = uint32_t(std::clamp(std::lround(value), 0L, 255L));
    return (argb & ~(0xFFu << shift)) | (v << shift);
}

HsvColor colorAtSquarePoint(const HsvColor& current, double x, double y, double width, double height)
{
    HsvColor next = current;
    next.saturation = width > 0 ? std::clamp(x / width, 0.0, 1.0) : 0;
    next.value = height > 0 ? 1 - std::clamp(y / height, 0.0, 1.0) : 1;
    return next;
}

double hueAtBarPoint(double y, double height)
{
    const double share = height > 0 ? std::clamp(y / height, 0.0, 1.0) : 0;
    // A hue of 360 would be folded onto 0 by argbFromHsv, so the bottom stops just short of it.
    return std::clamp(share * 360, 0.0, 359.9);
}

uint32_t pickedColor(uint32_t swatch, uint32_t current, bool alpha)
{
    // Swatch 0xFFFF0000 over 0x80112233 gives 0x80FF0000. When either colour is fully transparent
    // the swatch is taken whole; otherwise a colour picked over a transparent one would stay
    // invisible.
    if (alpha && channelOf(swatch, 24) > 0 && channelOf(current, 24) > 0)
        return (swatch & 0xFFFFFFu) | (current & 0xFF000000u);
    return swatch;
}

} // namespace sorel
