#include "app/services/rendering/effect_field_material.h"

#include <QSGMaterialShader>

namespace sorel::app {

namespace {

constexpr int opacityOffset = 64;
constexpr int valuesOffset = 80;

class EffectFieldShader : public QSGMaterialShader {
public:
    explicit EffectFieldShader(const char* name)
    {
        const QString path = QStringLiteral(":/qt/qml/LaSorel/views/rendering/shaders/") + QLatin1String(name);
        setShaderFileName(VertexStage, path + QStringLiteral(".vert.qsb"));
        setShaderFileName(FragmentStage, path + QStringLiteral(".frag.qsb"));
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
        const QByteArrayView values = static_cast<const EffectFieldMaterialBase*>(next)->values();
        std::memcpy(block + valuesOffset, values.data(), std::size_t(values.size()));
        return true;
    }
};

} // namespace

EffectFieldMaterialBase::EffectFieldMaterialBase(const char* shader)
    : shader_(shader)
{
    setFlag(Blending | NoBatching);
}

QSGMaterialShader* EffectFieldMaterialBase::createShader(QSGRendererInterface::RenderMode) const
{
    return new EffectFieldShader(shader_);
}

} // namespace sorel::app
