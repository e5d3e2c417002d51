// The state of one opened colour dialog: the colour being edited (hue, saturation, value, alpha), the text of its
// hexadecimal field, and the one way every control of the dialog changes them. The rules are those of
// core/models/color/color_picking.h; this only holds the state for the view.
#pragma once

#include "core/models/color/color_picking.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace sorel::ui {

class ColorDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool alpha READ alpha WRITE setAlpha NOTIFY alphaChanged)
    Q_PROPERTY(QColor initial READ initial NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(QColor pureHue READ pureHue NOTIFY changed)
    Q_PROPERTY(double hue READ hue NOTIFY changed)
    Q_PROPERTY(double saturation READ saturation NOTIFY changed)
    Q_PROPERTY(double value READ value NOTIFY changed)
    // Replaced whenever the colour changes from anything but the hexadecimal field itself.
    Q_PROPERTY(QString hexText READ hexText NOTIFY hexTextChanged)
    Q_PROPERTY(int red READ red NOTIFY changed)
    Q_PROPERTY(int green READ green NOTIFY changed)
    Q_PROPERTY(int blue READ blue NOTIFY changed)
    Q_PROPERTY(int opacity READ opacity NOTIFY changed)
    // Swatches as {color, hex}: the hexadecimal text follows the alpha flag.
    Q_PROPERTY(QVariantList paletteSwatches READ paletteSwatches NOTIFY alphaChanged)
    Q_PROPERTY(QVariantList standardSwatches READ standardSwatches NOTIFY alphaChanged)
public:
    using QObject::QObject;

    bool alpha() const { return alpha_; }
    void setAlpha(bool alpha);
    QColor initial() const { return QColor::fromRgba(initial_); }
    QColor color() const { return QColor::fromRgba(argb()); }
    QColor pureHue() const;
    double hue() const { return hsv_.hue; }
    double saturation() const { return hsv_.saturation; }
    double value() const { return hsv_.value; }
    QString hexText() const { return hexText_; }
    int red() const { return channel(16); }
    int green() const { return channel(8); }
    int blue() const { return channel(0); }
    int opacity() const { return channel(24); }
    QVariantList paletteSwatches() const;
    QVariantList standardSwatches() const;

    // Starts over from `color` (made opaque without alpha).
    Q_INVOKABLE void start(const QColor& color);
    Q_INVOKABLE void pressSquare(double x, double y, double width, double height);
    Q_INVOKABLE void pressHueBar(double y, double height);
    Q_INVOKABLE void setChannel(int shift, double value);
    Q_INVOKABLE void typeChannel(int shift, const QString& text);
    Q_INVOKABLE void typeHex(const QString& text);
    Q_INVOKABLE void pick(const QColor& swatch);
    Q_INVOKABLE int channel(int shift) const { return channelOf(argb(), shift); }

    uint32_t argb() const { return argbFromHsv(hsv_); }

signals:
    void changed();
    void alphaChanged();
    void hexTextChanged();

private:
    void set(const HsvColor& hsv, bool keepHex = false);

    bool alpha_ = false;
    uint32_t initial_ = 0xFF000000;
    HsvColor hsv_{0, 0, 0, 1};
    QString hexText_ = hexOfColor(0xFF000000, false);
};

} // namespace sorel::ui
