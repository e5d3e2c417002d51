// A texture of an item for the glass panes: a ShaderEffectSource that asks for no frame of its own when what it
// shows changes. What it shows changes while a frame is synchronised (nodes of its source marked dirty, or a
// texture its source samples), and that same frame draws it again: a texture is drawn when what samples it is
// drawn, and one sampled inside another's source is drawn first, from within the other's drawing. A
// ShaderEffectSource asks for one more frame all the same, which draws the whole window again with nothing
// changed. What samples the texture is still told that it changed.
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
