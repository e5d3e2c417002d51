#include "app/services/rendering/star_field_item.h"

#include "app/services/rendering/star_field_node.h"

namespace sorel::app {

QSGNode* StarFieldItem::showFrame(QSGNode* old, const EffectPainter& frame, QSizeF box)
{
    auto* node = old ? static_cast<StarFieldNode*>(old) : new StarFieldNode;
    node->show(starFieldAt(frame.element, frame.effectMs, frame.scale, box), box, frame.element.radius * frame.scale);
    return node;
}

} // namespace sorel::app

#include "moc_star_field_item.cpp"
