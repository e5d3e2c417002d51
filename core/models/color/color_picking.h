// The rules of the colour dialog, free of any view: the colour being edited as hue, saturation, value and alpha,
// its conversions to and from 32-bit ARGB, the palette and standard colours, the hexadecimal text, and how each
// picking control (square, hue bar, channel rows, typed text, swatches) turns input into a new colour.
//
// Every ARGB channel, alpha included, is rounded to the nearest of 256 steps. Every function is pure.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace sorel {

struct HsvColor {
    double hue = 0;        // degrees, 0 to 360
    double saturation = 0; // 0 to 1
    double value = 0;      // 0 to 1
    double alpha = 1;      // 0 to 1
    bool operator==(const HsvColor&) const = default;
};

HsvColor hsvFromArgb(uint32_t argb);
uint32_t argbFromHsv(const HsvColor& color);
uint32_t argbFromHsl(double hue, double saturation, double lightness, double alpha = 1);
inline uint32_t opaque(uint32_t argb) { return argb | 0xFF000000u; }

// The 108 colours of the "Standard" tab: 12 greys from white to black, then 8 rows of 12 hues.
const QList<uint32_t>& colorPalette();
// The row of standard colours, always 10: with alpha, the transparent colour first and the last one left out.
QList<uint32_t> standardColors(bool alpha);

// The colour as upper-case hexadecimal without "#": 8 digits (alpha first) with alpha, else 6.
QString hexOfColor(uint32_t argb, bool alpha);
// A typed hexadecimal colour: "#" removed and trimmed, exactly 6 digits (made opaque) or, with alpha, 8.
std::optional<uint32_t> parseTypedHex(const QString& text, bool alpha);
// A typed channel value: none when it is not a whole number, else clamped to 0..255.
std::optional<int> parseChannelText(const QString& text);

// The colour in HSV, with the hue of `current` when the colour has no hue of its own (saturation or value 0).
HsvColor withKeptHue(uint32_t argb, const HsvColor& current);
// `argb` with the 8 bits at `shift` replaced by `value` rounded and clamped to 0..255.
uint32_t withChannel(uint32_t argb, int shift, double value);
// The channel at `shift` as 0..255.
inline int channelOf(uint32_t argb, int shift) { return int((argb >> shift) & 0xFFu); }

// A press in the saturation-value square of size `width` x `height`; hue and alpha kept.
HsvColor colorAtSquarePoint(const HsvColor& current, double x, double y, double width, double height);
// A press on the hue bar of `height`: 0 at the top, never beyond 359.9 at the bottom.
double hueAtBarPoint(double y, double height);
// A swatch picked while `current` is edited: with alpha, an opaque-ish swatch keeps the edited transparency.
uint32_t pickedColor(uint32_t swatch, uint32_t current, bool alpha);

} // namespace sorel
