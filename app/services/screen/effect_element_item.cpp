/*
 * Setters write into the one painter the item holds and ask for a repaint only when a value
 * differs; paint() then draws from that state at the item's current size.
 */
#include "app/services/screen/effect_element_item.h"

#include <QPainter>
#include <QPainterPath>

namespace sorel::app {

EffectElementItem::EffectElementItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void EffectElementItem::setElement(const QVariant& element)
{
    // A variant that cannot convert to a TemplateElement yields a default one, which then replaces
    // the current element.
    TemplateElement next = element.value<TemplateElement>();
    if (next == painter_.element)
        return;
    painter_.element = std::move(next);
    emit inputsChanged();
    update();
}

void EffectElementItem::setEffectMs(const QVariant& ms)
{
    if (ms == effectMs_)
        return;
    effectMs_ = ms;
    // The painter needs a number, while effectMs_ keeps the null so that it reads back unchanged.
    painter_.effectMs = ms.isValid() && !ms.isNull() ? ms.toDouble() : stillEffectMs;
    emit inputsChanged();
    update();
}

void EffectElementItem::setUnit(double unit)
{
    if (unit == painter_.scale)
        return;
    painter_.scale = unit;
    emit inputsChanged();
    update();
}

void EffectElementItem::paint(QPainter* painter)
{
    const QSizeF box = size();
    // A radius of 12 at a unit of 1.5 rounds the clip by 18.
    const double radius = painter_.element.radius * painter_.scale;
    if (radius > 0) {
        QPainterPath corners;
        corners.addRoundedRect(QRectF(QPointF(0, 0), box), radius, radius);
        painter->setClipPath(corners);
    }
    painter_.paint(*painter, box);
}

} // namespace sorel::app

#include "moc_effect_element_item.cpp"
