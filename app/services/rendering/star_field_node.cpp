#include "app/services/rendering/star_field_node.h"

#include "app/services/rendering/effect_field_material.h"

#include <algorithm>
#include <cstring>

namespace sorel::app {

namespace {

// One corner of a quad. Every corner of a quad carries the whole shape: a round-capped segment from a to b (a
// disc when a = b) of half width `radius`, its colour (premultiplied) and the x span over which its alpha ramps
// up from 0 (none when rampEnd <= rampStart).
struct StarVertex {
    float x, y;
    float ax, ay, bx, by;
    float radius, rampStart, rampEnd, unused;
    float red, green, blue, alpha;
};

const QSGGeometry::AttributeSet& starVertexLayout()
{
    static const QSGGeometry::Attribute attributes[] = {
        QSGGeometry::Attribute::createWithAttributeType(0, 2, QSGGeometry::FloatType, QSGGeometry::PositionAttribute),
        QSGGeometry::Attribute::createWithAttributeType(1, 4, QSGGeometry::FloatType, QSGGeometry::UnknownAttribute),
        QSGGeometry::Attribute::createWithAttributeType(2, 4, QSGGeometry::FloatType, QSGGeometry::UnknownAttribute),
        QSGGeometry::Attribute::createWithAttributeType(3, 4, QSGGeometry::FloatType, QSGGeometry::ColorAttribute),
    };
    static const QSGGeometry::AttributeSet layout{4, int(sizeof(StarVertex)), attributes};
    return layout;
}

// The uniforms after the matrix and opacity: vec4 boxShape (width, height, corner radius, unused).
struct StarFieldValues {
    float boxShape[4];
};
using StarFieldMaterial = EffectFieldMaterial<StarFieldValues>;

// The quad around a shape: its bounds grown by its half width and one pixel for the antialiased rim.
void addQuad(StarVertex* corners, quint16* indices, int quad, QPointF a, QPointF b, double radius, QColor colour,
    double rampStart, double rampEnd)
{
    const double grow = radius + 1;
    const float left = float(std::min(a.x(), b.x()) - grow);
    const float right = float(std::max(a.x(), b.x()) + grow);
    const float top = float(std::min(a.y(), b.y()) - grow);
    const float bottom = float(std::max(a.y(), b.y()) + grow);
    const float alpha = colour.alphaF();
    const StarVertex shape{0, 0, float(a.x()), float(a.y()), float(b.x()), float(b.y()), float(radius),
        float(rampStart), float(rampEnd), 0, colour.redF() * alpha, colour.greenF() * alpha, colour.blueF() * alpha,
        alpha};
    const float xs[4] = {left, right, left, right};
    const float ys[4] = {top, top, bottom, bottom};
    for (int k = 0; k < 4; ++k) {
        StarVertex& v = corners[quad * 4 + k];
        v = shape;
        v.x = xs[k];
        v.y = ys[k];
    }
    const quint16 first = quint16(quad * 4);
    const quint16 order[6] = {0, 1, 2, 1, 3, 2};
    for (int k = 0; k < 6; ++k)
        indices[quad * 6 + k] = quint16(first + order[k]);
}

} // namespace

StarFieldNode::StarFieldNode()
{
    auto* geometry = new QSGGeometry(starVertexLayout(), 0, 0, QSGGeometry::UnsignedShortType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    setGeometry(geometry);
    // Each corner carries its quad's whole shape in the item's own coordinates.
    setMaterial(new StarFieldMaterial("star_field"));
    setFlags(OwnsGeometry | OwnsMaterial);
}

void StarFieldNode::show(const StarField& field, QSizeF box, double cornerRadius)
{
    std::vector<const StarDisc*> drawn;
    drawn.reserve(field.stars.size());
    for (const StarDisc& star : field.stars)
        if (star.radius > 0 && star.colour.alpha() > 0)
            drawn.push_back(&star);
    const bool streak = field.shootingStar && field.shootingStar->colour.alpha() > 0;
    const int quads = int(drawn.size()) + (streak ? 1 : 0);
    QSGGeometry* g = geometry();
    g->allocate(quads * 4, quads * 6);
    auto* corners = static_cast<StarVertex*>(g->vertexData());
    quint16* indices = g->indexDataAsUShort();
    int quad = 0;
    for (const StarDisc* star : drawn)
        addQuad(corners, indices, quad++, star->centre, star->centre, star->radius, star->colour, 0, 0);
    if (streak) {
        const ShootingStar& s = *field.shootingStar;
        addQuad(corners, indices, quad, s.head, s.tail, s.width / 2, s.colour, s.tail.x(), s.head.x());
    }
    auto* material = static_cast<StarFieldMaterial*>(this->material());
    const float shape[4] = {float(box.width()), float(box.height()), float(cornerRadius), 0};
    std::memcpy(material->fields.boxShape, shape, sizeof(shape));
    markDirty(DirtyGeometry | DirtyMaterial);
}

} // namespace sorel::app
