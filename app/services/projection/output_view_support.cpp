/*
 * Turns a corner pin and a colour correction into the Qt matrices and vector that the drawing side
 * takes. The free functions do the conversion; the OutputViewSupport methods build the model value
 * from plain QML numbers and pass it to them, so both ways in give the same result. Nothing here
 * keeps state between calls.
 */
#include "app/services/projection/output_view_support.h"

#include "core/models/projection/output_geometry.h"

namespace sorel::app {

namespace {
CornerPin pinOf(const QVariantList& corners)
{
    CornerPin pin;
    if (corners.size() != 8)
        return pin;
    // Corner k takes items 2k and 2k + 1, so k = 2 reads items 4 and 5.
    for (int k = 0; k < 4; ++k)
        pin.corners[k] = {corners[2 * k].toDouble(), corners[2 * k + 1].toDouble()};
    return pin;
}
} // namespace

QMatrix4x4 cornerPinTransform(const CornerPin& pin, double width, double height)
{
    const Matrix4 m = cornerPinMatrix(pin, width, height);
    QMatrix4x4 out;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            out(row, column) = static_cast<float>(m[row * 4 + column]);
    }
    return out;
}

QMatrix4x4 colorMatrix(const ColorAdjust& adjust)
{
    const auto m = adjust.matrix();
    QMatrix4x4 out;
    // The source rows are five wide, four factors and then an offset: row 1 starts at index 5, and
    // its offset at index 9 is left to colorOffset.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            out(row, column) = static_cast<float>(m[row * 5 + column]);
    }
    return out;
}

QVector4D colorOffset(const ColorAdjust& adjust)
{
    const auto m = adjust.matrix();
    // The division brings an offset from the 0..255 scale to 0..1, so 51 becomes 0.2.
    return QVector4D(float(m[4] / 255), float(m[9] / 255), float(m[14] / 255), float(m[19] / 255));
}

QMatrix4x4 OutputViewSupport::cornerPin(const QVariantList& corners, double width, double height) const
{
    return cornerPinTransform(pinOf(corners), width, height);
}

bool OutputViewSupport::isIdentityPin(const QVariantList& corners) const
{
    return pinOf(corners).isIdentity();
}

QMatrix4x4 OutputViewSupport::colorMatrix(double brightness, double contrast, double saturation) const
{
    return app::colorMatrix(ColorAdjust{brightness, contrast, saturation});
}

QVector4D OutputViewSupport::colorOffset(double brightness, double contrast, double saturation) const
{
    return app::colorOffset(ColorAdjust{brightness, contrast, saturation});
}

} // namespace sorel::app

#include "moc_output_view_support.cpp"
