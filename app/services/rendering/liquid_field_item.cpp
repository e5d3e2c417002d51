#include "app/services/rendering/liquid_field_item.h"

#include "app/services/rendering/liquid_field_node.h"

namespace sorel::app {

QSGNode* LiquidFieldItem::showFrame(QSGNode* old, const EffectPainter& frame, QSizeF box)
{
    auto* node = old ? static_cast<LiquidFieldNode*>(old) : new LiquidFieldNode;
    node->show(liquidFieldAt(frame.element, frame.effectMs, box), box, frame.element.radius * frame.scale);
    return node;
}

} // namespace sorel::app

#include "moc_liquid_field_item.cpp"
