// What a glass pane really stands over: every item drawn before it under its glass box that draws something there
// (the lower layers of the screen, the earlier elements of its own template, the templates still leaving beneath
// it), each captured small over the part under the pane (see GlassCaptures), laid in drawing order over the box's
// background picture. Only items drawn before the pane are taken, never the pane itself or anything above it, so a
// pane never sees its own drawing.
#pragma once

#include <QAbstractListModel>
#include <QMatrix4x4>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSize>

#include <optional>
#include <vector>

namespace sorel::app {

// One item under the pane: the part of it to capture (its own coordinates), the capture's texture size, where the
// capture lies in the pane's grab (from the capture's coordinates to the grab's, in box units from the grab's top
// left) and the opacity its ancestors give it. `capture` is the texture the pane samples, once it is captured.
struct GlassUnderlayLayer {
    QPointer<QQuickItem> source;
    QRectF sourceRect;
    QSize textureSize;
    QMatrix4x4 matrix;
    double opacity = 1;
    QPointer<QQuickItem> capture;

    bool operator==(const GlassUnderlayLayer& other) const
    {
        return source == other.source && sourceRect == other.sourceRect && textureSize == other.textureSize
            && matrix == other.matrix && opacity == other.opacity && capture == other.capture;
    }
};

// What lies under `pane` within the box `root`, bottom first, for the grab `grab` (box coordinates) drawn at
// `grabSize`. `picture` (the box's background picture, or null) comes first and stands in for `pictured`, which
// is then left out; items not drawn under the grab (hidden, fully transparent, empty, elsewhere, or shown through a
// layer of their own) are left out too. Empty when the pane is not under `root`.
std::vector<GlassUnderlayLayer> glassUnderlay(const QQuickItem* pane, const QQuickItem* root, QQuickItem* picture,
    const QQuickItem* pictured, const QRectF& grab, QSize grabSize);

// Where `layer`'s capture lies in a grab `grabSize` box units large, in the grab's texture coordinates, when the
// capture is only moved and scaled there; nothing when it is turned, flipped or sheared.
std::optional<QRectF> uprightPlacement(const GlassUnderlayLayer& layer, QSizeF grabSize);

// The captured layers as rows for the pane's stack: roles "layerCapture" (the texture), "layerSize" (the size of
// the captured part), "layerMatrix" and "layerOpacity".
class GlassUnderlayModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Rows are matched by capture: a capture still there keeps its row (and the view its delegate), changed in
    // place where its layer changed; captures gone lose theirs, new ones are inserted where they lie.
    void setLayers(std::vector<GlassUnderlayLayer> layers);
    const std::vector<GlassUnderlayLayer>& layers() const { return layers_; }

private:
    std::vector<GlassUnderlayLayer> layers_;
};

} // namespace sorel::app
