// The scene-graph node of a star field: one quad per disc and one around the shooting star's streak, drawn by a
// shader that shades each quad's round shape and clips it to the box's rounded corners.
#pragma once

#include "core/models/rendering/star_field.h"

#include <QSGGeometryNode>

namespace sorel::app {

class StarFieldNode : public QSGGeometryNode {
public:
    StarFieldNode();

    // Lays out `field` in the box (0, 0, box) with its corners rounded by `cornerRadius`.
    void show(const StarField& field, QSizeF box, double cornerRadius);
};

} // namespace sorel::app
