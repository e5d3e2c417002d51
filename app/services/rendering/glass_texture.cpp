#include "app/services/rendering/glass_texture.h"

#include <QtQuick/private/qsgadaptationlayer_p.h>

namespace sorel::app {

GlassTexture::GlassTexture(QQuickItem* parent)
    : QQuickShaderEffectSource(parent)
{
}

QSGNode* GlassTexture::updatePaintNode(QSGNode* node, UpdatePaintNodeData* data)
{
    node = QQuickShaderEffectSource::updatePaintNode(node, data);
    // The texture is made (and made again after the scene graph is lost) by the drawing above; its wish for a
    // frame reaches the item through one connection, which goes. Its word to what samples it stays.
    QSGTextureProvider* provider = textureProvider();
    auto* layer = provider ? qobject_cast<QSGLayer*>(provider->texture()) : nullptr;
    if (layer && layer != quiet_) {
        QObject::disconnect(layer, SIGNAL(updateRequested()), this, SLOT(update()));
        quiet_ = layer;
    }
    return node;
}

} // namespace sorel::app

#include "moc_glass_texture.cpp"
