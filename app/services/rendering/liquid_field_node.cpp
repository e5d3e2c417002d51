#include "app/services/rendering/liquid_field_node.h"

#include "app/services/rendering/effect_field_material.h"

#include <algorithm>
#include <cstring>

namespace sorel::app {

namespace {

// The uniforms after the matrix and opacity (std140): vec4 boxShape (width, height, corner radius, blob count),
// vec4 fromColour, vec4 toColour, vec4 blobPlaces[limit] (centre, radius, unused) and vec4 blobColours[limit], the
// colours premultiplied.
struct LiquidFieldValues {
    float boxShape[4];
    float from[4];
    float to[4];
    float places[liquidBlobLimit][4];
    float colours[liquidBlobLimit][4];
};
using LiquidFieldMaterial = EffectFieldMaterial<LiquidFieldValues>;

void premultiplied(const QColor& c, double alpha, float* out)
{
    const float a = float(c.alphaF() * alpha);
    out[0] = c.redF() * a;
    out[1] = c.greenF() * a;
    out[2] = c.blueF() * a;
    out[3] = a;
}

} // namespace

LiquidFieldNode::LiquidFieldNode()
{
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 4);
    geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
    setGeometry(geometry);
    setMaterial(new LiquidFieldMaterial("liquid_field"));
    setFlags(OwnsGeometry | OwnsMaterial);
}

void LiquidFieldNode::show(const LiquidField& field, QSizeF box, double cornerRadius)
{
    QSGGeometry::updateRectGeometry(geometry(), QRectF(QPointF(0, 0), box));
    LiquidFieldValues& u = static_cast<LiquidFieldMaterial*>(material())->fields;
    u = LiquidFieldValues{};
    const int blobs = std::min(int(field.blobs.size()), liquidBlobLimit);
    const float shape[4] = {float(box.width()), float(box.height()), float(cornerRadius), float(blobs)};
    std::memcpy(u.boxShape, shape, sizeof(shape));
    premultiplied(field.from, 1, u.from);
    premultiplied(field.to, 1, u.to);
    for (int i = 0; i < blobs; ++i) {
        const LiquidBlob& blob = field.blobs[std::size_t(i)];
        const float place[4] = {float(blob.centre.x()), float(blob.centre.y()), float(blob.radius), 0};
        std::memcpy(u.places[i], place, sizeof(place));
        // The blob fades from 85 % of its colour's alpha at the centre.
        premultiplied(blob.colour, 0.85, u.colours[i]);
    }
    markDirty(DirtyGeometry | DirtyMaterial);
}

} // namespace sorel::app
