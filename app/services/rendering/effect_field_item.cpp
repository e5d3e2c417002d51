#include "app/services/rendering/effect_field_item.h"

namespace sorel::app {

EffectFieldItem::EffectFieldItem(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void EffectFieldItem::setElement(const QVariant& element) { changed(inputs_.setElement(element)); }
void EffectFieldItem::setEffectMs(const QVariant& ms) { changed(inputs_.setEffectMs(ms)); }
void EffectFieldItem::setUnit(double unit) { changed(inputs_.setUnit(unit)); }

void EffectFieldItem::changed(bool changed)
{
    if (!changed)
        return;
    emit inputsChanged();
    update();
}

void EffectFieldItem::geometryChange(const QRectF& next, const QRectF& previous)
{
    QQuickItem::geometryChange(next, previous);
    if (next.size() != previous.size())
        update();
}

QSGNode* EffectFieldItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    const QSizeF box = size();
    if (box.width() <= 0 || box.height() <= 0) {
        delete old;
        return nullptr;
    }
    return showFrame(old, inputs_.frame(), box);
}

} // namespace sorel::app

#include "moc_effect_field_item.cpp"
