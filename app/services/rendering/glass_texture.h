// A texture of an item for the glass panes: a ShaderEffectSource that asks for no frame of its own when what it
// shows changes. What a texture shows changes only while a frame is synchronised (its source's nodes, or a texture
// it samples, marked dirty), and that frame draws the texture again before it draws what samples it; a texture of
// a texture is drawn from inside the other's drawing, so it is drawn after it. A ShaderEffectSource asks for one
// more frame all the same, which draws the whole window again with nothing changed: every frame of a playing
// glass template was drawn twice. The texture still tells what samples it that it changed.
#pragma once

#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/private/qquickshadereffectsource_p.h>

class QSGLayer;

namespace sorel::app {

class GlassTexture : public QQuickShaderEffectSource {
    Q_OBJECT
    QML_NAMED_ELEMENT(GlassTexture)
public:
    explicit GlassTexture(QQuickItem* parent = nullptr);

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;

private:
    // The drawn texture, once it no longer asks for frames.
    QPointer<QSGLayer> quiet_;
};

} // namespace sorel::app
