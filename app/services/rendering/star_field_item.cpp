#include "app/services/rendering/star_field_item.h"

#include "app/services/rendering/star_field_node.h"

namespace sorel::app {

StarFieldItem::StarFieldItem(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void StarFieldItem::setElement(const QVariant& element) { changed(inputs_.setElement(element)); }
void StarFieldItem::setEffectMs(const QVariant& ms) { changed(inputs_.setEffectMs(ms)); }
void StarFieldItem::setUnit(double unit) { changed(inputs_.setUnit(unit)); }

void StarFieldItem::changed(bool changed)
{
    if (!changed)
        return;
    emit inputsChanged();
    update();
}

void StarFieldItem::geometryChange(const QRectF& next, const QRectF& previous)
{
    QQuickItem::geometryChange(next, previous);
    if (next.size() != previous.size())
        update();
}

QSGNode* StarFieldItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    const QSizeF box = size();
    if (box.width() <= 0 || box.height() <= 0) {
        delete old;
        return nullptr;
    }
    auto* node = old ? static_cast<StarFieldNode*>(old) : new StarFieldNode;
    const EffectPainter& frame = inputs_.frame();
    node->show(starFieldAt(frame.element, frame.effectMs, frame.scale, box), box, frame.element.radius * frame.scale);
    return node;
}

} // namespace sorel::app

#include "moc_star_field_item.cpp"
