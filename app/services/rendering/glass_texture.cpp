/*
 * An empty update() slot absorbs the drawn texture's signal, requesting no frame.
 */
#include "app/services/rendering/glass_texture.h"

namespace sorel::app {

GlassTexture::GlassTexture(QQuickItem* parent)
    : QQuickShaderEffectSource(parent)
{
}

void GlassTexture::update()
{
}

} // namespace sorel::app

#include "moc_glass_texture.cpp"
