/*
 * Fades travel down a chain: a container listens to the nearest one above it and passes on the
 * clamped product.
 */
#include "app/services/rendering/glass_fade_item.h"

#include <algorithm>

namespace sorel::app {

GlassFadeItem::GlassFadeItem(QQuickItem* parent)
    : QQuickItem(parent)
    , above_(this, [this](GlassFadeItem* above) { follow(above); })
{
}

void GlassFadeItem::setValue(double value)
{
    if (value == value_)
        return;
    const double before = fade();
    value_ = value;
    emit valueChanged();
    // Clamping can hide a change: value going from 2 to 3 under an inherited 1 leaves the fade at
    // 1, so nothing below is told.
    if (fade() != before)
        emit fadeChanged();
}

double GlassFadeItem::fade() const
{
    return std::clamp(value_ * inherited_, 0.0, 1.0);
}

void GlassFadeItem::componentComplete()
{
    QQuickItem::componentComplete();
    above_.refresh();
}

void GlassFadeItem::follow(GlassFadeItem* above)
{
    // Without this, a container no longer above would still trigger readAbove.
    QObject::disconnect(aboveChanged_);
    if (above)
        aboveChanged_ = connect(above, &GlassFadeItem::fadeChanged, this, &GlassFadeItem::readAbove);
    readAbove();
}

void GlassFadeItem::readAbove()
{
    const double above = above_.get() ? above_.get()->fade() : 1.0;
    if (above == inherited_)
        return;
    inherited_ = above;
    emit fadeChanged();
}

} // namespace sorel::app

#include "moc_glass_fade_item.cpp"
