/*
 * Paints an effect element clipped to its rounded corners: the setters feed inputs_, which reports
 * whether anything changed, and only then does changed() signal and schedule the repaint in which
 * paint() fetches the frame.
 */
#include "app/services/rendering/effect_element_item.h"

#include <QPainter>
#include <QPainterPath>

namespace sorel::app {

EffectElementItem::EffectElementItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void EffectElementItem::setElement(const QVariant& element) { changed(inputs_.setElement(element)); }
void EffectElementItem::setEffectMs(const QVariant& ms) { changed(inputs_.setEffectMs(ms)); }
void EffectElementItem::setUnit(double unit) { changed(inputs_.setUnit(unit)); }

void EffectElementItem::changed(bool changed)
{
    if (!changed)
        return;
    emit inputsChanged();
    update();
}

void EffectElementItem::paint(QPainter* painter)
{
    const EffectPainter& frame = inputs_.frame();
    const QSizeF box = size();
    // The radius scales with the frame: 8 at a scale of 1.5 rounds the corners by 12.
    const double radius = frame.element.radius * frame.scale;
    if (radius > 0) {
        QPainterPath corners;
        corners.addRoundedRect(QRectF(QPointF(0, 0), box), radius, radius);
        // Set before the frame paints, or its corners would stay square.
        painter->setClipPath(corners);
    }
    frame.paint(*painter, box);
}

} // namespace sorel::app

#include "moc_effect_element_item.cpp"
