// What an effect element's view is given by its layer: the element, the effect time (null in still renders, which
// show the effect's still moment) and the output pixels per canvas unit. Each setter says whether the value changed.
#pragma once

#include "core/models/rendering/effect_painter.h"

#include <QVariant>

namespace sorel::app {

class EffectInputs {
public:
    const EffectPainter& frame() const { return frame_; }
    QVariant element() const { return QVariant::fromValue(frame_.element); }
    QVariant effectMs() const { return effectMs_; }
    double unit() const { return frame_.scale; }

    bool setElement(const QVariant& element);
    bool setEffectMs(const QVariant& ms);
    bool setUnit(double unit);

private:
    EffectPainter frame_;
    QVariant effectMs_;
};

} // namespace sorel::app
