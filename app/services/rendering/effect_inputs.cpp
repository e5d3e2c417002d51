#include "app/services/rendering/effect_inputs.h"

namespace sorel::app {

bool EffectInputs::setElement(const QVariant& element)
{
    TemplateElement next = element.value<TemplateElement>();
    if (next == frame_.element)
        return false;
    frame_.element = std::move(next);
    return true;
}

bool EffectInputs::setEffectMs(const QVariant& ms)
{
    if (ms == effectMs_)
        return false;
    effectMs_ = ms;
    frame_.effectMs = ms.isValid() && !ms.isNull() ? ms.toDouble() : stillEffectMs;
    return true;
}

bool EffectInputs::setUnit(double unit)
{
    if (unit == frame_.scale)
        return false;
    frame_.scale = unit;
    return true;
}

} // namespace sorel::app
