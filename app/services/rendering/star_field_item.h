// An "etoiles" effect element drawn by the scene graph: one geometry node holding a small quad around every star
// and around the shooting star's streak, whose shader draws the antialiased disc (the streak's gradient and round
// caps) clipped to the element's box and rounded corners. Only the stars' own pixels are drawn. The layout is
// `starFieldAt`, the one the still pictures are painted from.
#pragma once

#include "app/services/rendering/effect_field_item.h"

namespace sorel::app {

class StarFieldItem : public EffectFieldItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(StarField)
public:
    using EffectFieldItem::EffectFieldItem;

protected:
    QSGNode* showFrame(QSGNode* old, const EffectPainter& frame, QSizeF box) override;
};

} // namespace sorel::app
