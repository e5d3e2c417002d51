// What the output view's QML needs from the projection model: the corner-pin transform in pixels and the colour
// correction as a 4 x 4 matrix plus offset for the colour-matrix shader, on the 0..1 colour scale.
#pragma once

#include "core/models/projection/screen_setup.h"

#include <QMatrix4x4>
#include <QObject>
#include <QVariantList>
#include <QVector4D>
#include <QtQml/qqmlregistration.h>

namespace sorel::app {

QMatrix4x4 cornerPinTransform(const CornerPin& pin, double width, double height);
QMatrix4x4 colorMatrix(const ColorAdjust& adjust);
QVector4D colorOffset(const ColorAdjust& adjust);

class OutputViewSupport : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(OutputGeometry)
    QML_SINGLETON
public:
    using QObject::QObject;

    // `corners`: eight numbers (x, y of top left, top right, bottom right, bottom left) in fractions of the size;
    // anything else is the identity pin.
    Q_INVOKABLE QMatrix4x4 cornerPin(const QVariantList& corners, double width, double height) const;
    Q_INVOKABLE bool isIdentityPin(const QVariantList& corners) const;
    Q_INVOKABLE QMatrix4x4 colorMatrix(double brightness, double contrast, double saturation) const;
    Q_INVOKABLE QVector4D colorOffset(double brightness, double contrast, double saturation) const;
};

} // namespace sorel::app
