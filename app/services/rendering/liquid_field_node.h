// The scene-graph node of a liquid effect: one quad over the box, drawn by a shader that shades the gradient and
// the blobs at each pixel and clips them to the box's rounded corners.
#pragma once

#include "core/models/rendering/liquid_field.h"

#include <QSGGeometryNode>

namespace sorel::app {

class LiquidFieldNode : public QSGGeometryNode {
public:
    LiquidFieldNode();

    // Lays out `field` in the box (0, 0, box) with its corners rounded by `cornerRadius`.
    void show(const LiquidField& field, QSizeF box, double cornerRadius);
};

} // namespace sorel::app
