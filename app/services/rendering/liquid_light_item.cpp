/*
 * Repaints the pane's light by passing the item's full local rectangle and its four stored inputs
 * to paintLiquidLight on each paint.
 */
#include "app/services/rendering/liquid_light_item.h"

#include "core/models/rendering/liquid_glass.h"

namespace sorel::app {

LiquidLightItem::LiquidLightItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void LiquidLightItem::paint(QPainter* painter)
{
    paintLiquidLight(*painter, QRectF(0, 0, width(), height()), radius_, strength_, unit_, oval_);
}

} // namespace sorel::app

#include "moc_liquid_light_item.cpp"
