#include "app/services/rendering/liquid_field_node.h"

#include <QSGMaterial>
#include <QSGMaterialShader>

#include <algorithm>
#include <cstring>

namespace sorel::app {

namespace {

// Uniform block (std140): mat4 qt_Matrix, float qt_Opacity, vec4 boxShape (width, height, corner radius, blob
// count), vec4 fromColour, vec4 toColour, vec4 blobPlaces[limit] (centre, radius, unused) and vec4
// blobColours[limit], the colours premultiplied.
constexpr int opacityOffset = 64;
constexpr int fieldOffset = 80;

struct FieldUniforms {
    float boxShape[4];
    float from[4];
    float to[4];
    float places[liquidBlobLimit][4];
    float colours[liquidBlobLimit][4];
};

void premultiplied(const QColor& c, double alpha, float* out)
{
    const float a = float(c.alphaF() * alpha);
    out[0] = c.redF() * a;
    out[1] = c.greenF() * a;
    out[2] = c.blueF() * a;
    out[3] = a;
}

class LiquidFieldMaterial : public QSGMaterial {
public:
    LiquidFieldMaterial()
    {
        // The quad's corners are in the item's own coordinates, which the shader reads: a batch with other
        // nodes would move them.
        setFlag(Blending | NoBatching);
    }

    QSGMaterialType* type() const override
    {
        static QSGMaterialType type;
        return &type;
    }

    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override;

    int compare(const QSGMaterial* other) const override
    {
        return std::memcmp(&field, &static_cast<const LiquidFieldMaterial*>(other)->field, sizeof(field));
    }

    FieldUniforms field{};
};

class LiquidFieldShader : public QSGMaterialShader {
public:
    LiquidFieldShader()
    {
        setShaderFileName(VertexStage, QStringLiteral(":/qt/qml/LaSorel/views/rendering/shaders/liquid_field.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/qt/qml/LaSorel/views/rendering/shaders/liquid_field.frag.qsb"));
    }

    bool updateUniformData(RenderState& state, QSGMaterial* next, QSGMaterial*) override
    {
        char* block = state.uniformData()->data();
        if (state.isMatrixDirty())
            std::memcpy(block, state.combinedMatrix().constData(), 64);
        if (state.isOpacityDirty()) {
            const float opacity = state.opacity();
            std::memcpy(block + opacityOffset, &opacity, sizeof(opacity));
        }
        const auto* material = static_cast<const LiquidFieldMaterial*>(next);
        std::memcpy(block + fieldOffset, &material->field, sizeof(material->field));
        return true;
    }
};

QSGMaterialShader* LiquidFieldMaterial::createShader(QSGRendererInterface::RenderMode) const
{
    return new LiquidFieldShader;
}

} // namespace

LiquidFieldNode::LiquidFieldNode()
{
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 4);
    geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
    setGeometry(geometry);
    setMaterial(new LiquidFieldMaterial);
    setFlags(OwnsGeometry | OwnsMaterial);
}

void LiquidFieldNode::show(const LiquidField& field, QSizeF box, double cornerRadius)
{
    QSGGeometry::updateRectGeometry(geometry(), QRectF(QPointF(0, 0), box));
    FieldUniforms& u = static_cast<LiquidFieldMaterial*>(material())->field;
    u = FieldUniforms{};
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
