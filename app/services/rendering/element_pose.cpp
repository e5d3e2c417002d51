#include "app/services/rendering/element_pose.h"

#include <utility>

namespace sorel::app {

ElementPose::ElementPose(QObject* parent)
    : QObject(parent)
{
}

void ElementPose::set(const Values& values)
{
    const Values was = std::exchange(values_, values);
    if (was.matrix != values.matrix)
        emit matrixChanged();
    if (was.opacity != values.opacity)
        emit opacityChanged();
    if (was.blur != values.blur)
        emit blurChanged();
    if (was.typed != values.typed || was.typeMode != values.typeMode || was.wiped != values.wiped
        || was.wipeWidth != values.wipeWidth || was.wipeHeight != values.wipeHeight
        || was.irisRadius != values.irisRadius || was.waveOn != values.waveOn || was.wave != values.wave)
        emit revealChanged();
    if (was.effectMs != values.effectMs)
        emit effectMsChanged();
}

} // namespace sorel::app

#include "moc_element_pose.cpp"
