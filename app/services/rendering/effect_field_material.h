// The material of an effect field's node: the vertex and fragment shaders named `shader` among the rendering
// shaders, whose uniform block holds the matrix (at byte 0), the opacity (at byte 64) and from byte 80 on the
// material's own values. Its geometry lies in the item's own coordinates, which the shaders read: it is never
// batched with other nodes, which would move it, and it blends.
#pragma once

#include <QByteArrayView>
#include <QSGMaterial>

#include <cstring>

namespace sorel::app {

class EffectFieldMaterialBase : public QSGMaterial {
public:
    explicit EffectFieldMaterialBase(const char* shader);

    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override;
    // The material's own uniform values.
    virtual QByteArrayView values() const = 0;

private:
    const char* shader_;
};

// `Values` is a plain block laid out as the shaders' uniforms after the opacity.
template <typename Values>
class EffectFieldMaterial : public EffectFieldMaterialBase {
public:
    using EffectFieldMaterialBase::EffectFieldMaterialBase;

    QSGMaterialType* type() const override
    {
        static QSGMaterialType type;
        return &type;
    }

    int compare(const QSGMaterial* other) const override
    {
        return std::memcmp(&fields, &static_cast<const EffectFieldMaterial*>(other)->fields, sizeof(Values));
    }

    QByteArrayView values() const override { return {reinterpret_cast<const char*>(&fields), sizeof(Values)}; }

    Values fields{};
};

} // namespace sorel::app
