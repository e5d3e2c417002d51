/*
 * Edits one colour held as HSV, from which ARGB and the channels are derived on demand. Each
 * control turns its input into a new HSV value and hands it to set, which signals the change and
 * rewrites the hexadecimal text unless that text is the source.
 */
#include "ui/color_dialog_state.h"

namespace sorel::ui {

namespace {

QVariantList swatchesOf(const QList<uint32_t>& colors, bool alpha)
{
    QVariantList list;
    list.reserve(colors.size());
    for (uint32_t c : colors)
        list.append(QVariantMap{{QStringLiteral("color"), QColor::fromRgba(c)},
                                {QStringLiteral("hex"), hexOfColor(c, alpha)}});
    return list;
}

} // namespace

void ColorDialogState::setAlpha(bool alpha)
{
    if (alpha == alpha_)
        return;
    alpha_ = alpha;
    emit alphaChanged();
    // Edits made so far are dropped. Switching alpha off also makes `initial_` itself opaque, so
    // switching it on again does not bring the old transparency back.
    start(QColor::fromRgba(initial_));
}

QColor ColorDialogState::pureHue() const { return QColor::fromRgba(argbFromHsv({hsv_.hue, 1, 1, 1})); }

QVariantList ColorDialogState::paletteSwatches() const { return swatchesOf(colorPalette(), alpha_); }

QVariantList ColorDialogState::standardSwatches() const { return swatchesOf(standardColors(alpha_), alpha_); }

void ColorDialogState::start(const QColor& color)
{
    initial_ = alpha_ ? color.rgba() : opaque(color.rgba());
    set(hsvFromArgb(initial_));
}

void ColorDialogState::set(const HsvColor& hsv, bool keepHex)
{
    hsv_ = hsv;
    emit changed();
    if (!keepHex) {
        hexText_ = hexOfColor(argb(), alpha_);
        emit hexTextChanged();
    }
}

void ColorDialogState::pressSquare(double x, double y, double width, double height)
{
    set(colorAtSquarePoint(hsv_, x, y, width, height));
}

void ColorDialogState::pressHueBar(double y, double height)
{
    HsvColor next = hsv_;
    next.hue = hueAtBarPoint(y, height);
    set(next);
}

// `shift` is the channel's bit position in ARGB: 24 opacity, 16 red, 8 green, 0 blue. The current
// HSV goes along because a grey has no hue of its own.
void ColorDialogState::setChannel(int shift, double value)
{
    set(withKeptHue(withChannel(argb(), shift, value), hsv_));
}

void ColorDialogState::typeChannel(int shift, const QString& text)
{
    if (const auto value = parseChannelText(text))
        setChannel(shift, *value);
}

void ColorDialogState::typeHex(const QString& text)
{
    // Text that does not parse changes nothing; true keeps set from rewriting the field under the
    // user's typing.
    if (const auto typed = parseTypedHex(text, alpha_))
        set(withKeptHue(*typed, hsv_), true);
}

void ColorDialogState::pick(const QColor& swatch)
{
    set(hsvFromArgb(pickedColor(swatch.rgba(), argb(), alpha_)));
}

} // namespace sorel::ui
