// What a glass pane really stands over: every item drawn before it under its glass box (the lower layers of the
// screen, the earlier elements of its own template, the templates still leaving beneath it), in drawing order, over
// the box's background picture. Only items drawn before the pane are taken, never the pane itself or anything above
// it, so a pane never sees its own drawing.
//
// Panes of one box share what lies beneath all of them: the items at the bottom that every pane's list begins with
// are captured once for the box (GlassSharedUnderlay), over the part of the box that the panes' grabs cover; each
// pane captures only the items that follow (its template's earlier panes and elements, for instance).
#pragma once

#include <QAbstractListModel>
#include <QMatrix4x4>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSize>
#include <QTransform>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace sorel::app {

// One item drawn beneath a pane: where it and what it holds may draw (box coordinates), the map from its own
// coordinates to the box's, and the opacity its ancestors give it inside the box.
struct GlassUnderlayItem {
    QPointer<QQuickItem> source;
    QRectF drawn;
    QTransform toBox;
    double opacity = 1;
};

// Every item drawn beneath `pane` within the box `root`, bottom first. Items in `leftOut` (the box's picture and
// what it stands for, the box's own shared captures) are not taken, nor items that draw nothing (hidden, fully
// transparent, empty, or shown through a layer of their own). Empty when the pane is not under `root`.
std::vector<GlassUnderlayItem> glassUnderlay(const QQuickItem* pane, const QQuickItem* root,
    const std::vector<const QQuickItem*>& leftOut);

// How many items the lists begin with in common.
std::size_t sharedUnderlayLength(const std::vector<const std::vector<GlassUnderlayItem>*>& lists);

// One capture of an item for a grab: the part of the item to capture (its own coordinates), the capture's texture
// size, where the capture lies in the grab (from the capture's coordinates to the grab's, in box units from the
// grab's top left) and the opacity it is drawn with.
struct GlassUnderlayLayer {
    QPointer<QQuickItem> source;
    QRectF sourceRect;
    QSize textureSize;
    QMatrix4x4 matrix;
    double opacity = 1;

    bool operator==(const GlassUnderlayLayer& other) const
    {
        return source == other.source && sourceRect == other.sourceRect && textureSize == other.textureSize
            && matrix == other.matrix && opacity == other.opacity;
    }
    // The capture's texture covers the grab exactly (the item is neither turned nor sheared in the box), so it
    // can be sampled in place of a grab of the stack.
    bool coversGrab() const;
};

// The captures of `items` drawn under the grab `grab` (box coordinates) at `grabSize`, bottom first; items drawn
// elsewhere are left out.
std::vector<GlassUnderlayLayer> glassUnderlayCaptures(std::vector<GlassUnderlayItem>::const_iterator from,
    std::vector<GlassUnderlayItem>::const_iterator to, const QRectF& grab, QSize grabSize);

// The captures as rows of a stack drawn small: roles "layerItem", "layerPart", "layerTexture", "layerMatrix" and
// "layerOpacity" (the fields of GlassUnderlayLayer in that order). `texture` tells where the stack's texture comes
// from: nothing to draw, the one capture sampled directly, or the captures stacked and grabbed.
class GlassUnderlayModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    // The one capture covers the grab: it is the stack's texture, drawn with `directOpacity`.
    Q_PROPERTY(bool direct READ direct NOTIFY stackChanged)
    Q_PROPERTY(double directOpacity READ directOpacity NOTIFY stackChanged)
    Q_PROPERTY(int count READ count NOTIFY stackChanged)
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Rows whose layer is unchanged stay as they are; the rows change only where the layers do.
    void setLayers(std::vector<GlassUnderlayLayer> layers);
    const std::vector<GlassUnderlayLayer>& layers() const { return layers_; }
    int count() const { return int(layers_.size()); }
    bool direct() const { return layers_.size() == 1 && layers_.front().coversGrab(); }
    double directOpacity() const { return direct() ? layers_.front().opacity : 1; }

signals:
    void stackChanged();

private:
    std::vector<GlassUnderlayLayer> layers_;
};

} // namespace sorel::app
