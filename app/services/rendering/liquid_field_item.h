// A liquid effect element drawn by the scene graph: one quad over the element's box whose shader shades the
// diagonal gradient and lays every soft blob over it, clipped to the element's rounded corners, at each output
// pixel as the painter of still pictures does. The layout is `liquidFieldAt`, the one the still pictures are
// painted from.
#pragma once

#include "app/services/rendering/effect_field_item.h"

namespace sorel::app {

class LiquidFieldItem : public EffectFieldItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(LiquidField)
public:
    using EffectFieldItem::EffectFieldItem;

protected:
    QSGNode* showFrame(QSGNode* old, const EffectPainter& frame, QSizeF box) override;
};

} // namespace sorel::app
