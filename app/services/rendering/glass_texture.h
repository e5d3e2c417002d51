// A texture of an item for the glass panes: a ShaderEffectSource that asks for no frame of its own when what it
// shows changes. What it shows changes while a frame is synchronised (nodes of its source marked dirty, or a
// texture its source samples), and that same frame draws it again: a texture is drawn when what samples it is
// drawn, and one sampled inside another's source is drawn first, from within the other's drawing. A
// ShaderEffectSource asks for one more frame all the same, which draws the whole window again with nothing
// changed; a new one asks already while its first frame takes its source. What samples the texture is still told
// that it changed.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QtQuick/private/qquickshadereffectsource_p.h>

namespace sorel::app {

class GlassTexture : public QQuickShaderEffectSource {
    Q_OBJECT
    QML_NAMED_ELEMENT(GlassTexture)
public:
    explicit GlassTexture(QQuickItem* parent = nullptr);

private Q_SLOTS:
    // The drawn texture's wish for a frame: the ShaderEffectSource connects it by name to `update()`, which this
    // slot stands in for from the texture's making on (and its making again after the scene graph is lost).
    // Changes made by the item's own properties still ask for a frame.
    void update();
};

} // namespace sorel::app
