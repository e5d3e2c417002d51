#include "app/services/screen/glass_underlay.h"

#include "app/services/screen/liquid_glass_item.h"

#include <QVariant>

#include <algorithm>
#include <cmath>

namespace sorel::app {

namespace {

// Children in the order they are drawn: by z, and in their order for equal z.
QList<QQuickItem*> childrenInDrawingOrder(const QQuickItem* parent)
{
    QList<QQuickItem*> children = parent->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    return children;
}

// An item with a layer is drawn by the layer's own item beside it (which is taken in its place).
bool drawnThroughLayer(const QQuickItem* item)
{
    const QObject* layer = qvariant_cast<QObject*>(item->property("layer"));
    return layer && layer->property("enabled").toBool();
}

// The opacity the item is drawn with inside `root`: its own and that of every ancestor below `root`.
double opacityInsideBox(const QQuickItem* item, const QQuickItem* root)
{
    double opacity = 1;
    for (const QQuickItem* p = item; p && p != root; p = p->parentItem())
        opacity *= p->opacity();
    return opacity;
}

// Where the item and what it holds may draw, in `root`'s coordinates: the boxes of the item and of its visible
// descendants. A glass pane draws its glass and light inside its own box and its element's drawing in its content
// item; the stack and blur passes it draws only into textures are left out.
QRectF drawnBounds(const QQuickItem* item, const QQuickItem* root)
{
    QRectF bounds = item->mapRectToItem(root, QRectF(0, 0, item->width(), item->height()));
    if (qobject_cast<const LiquidGlassItem*>(item)) {
        if (const auto* content = qvariant_cast<QQuickItem*>(item->property("contentItem")))
            bounds |= drawnBounds(content, root);
        return bounds;
    }
    for (const QQuickItem* child : item->childItems())
        if (child->isVisible())
            bounds |= drawnBounds(child, root);
    return bounds;
}

// Takes `item` into `level` when it draws something in the box. A capture cannot take an item without a size, so
// one that has none is taken as what it holds, child by child.
void takeDrawn(QQuickItem* item, const QQuickItem* root, const std::vector<const QQuickItem*>& leftOut,
    std::vector<GlassUnderlayItem>& level)
{
    if (std::find(leftOut.begin(), leftOut.end(), item) != leftOut.end() || !item->isVisible()
        || drawnThroughLayer(item))
        return;
    if (item->width() <= 0 || item->height() <= 0) {
        if (item->clip())
            return;
        for (QQuickItem* child : childrenInDrawingOrder(item))
            takeDrawn(child, root, leftOut, level);
        return;
    }
    const double opacity = opacityInsideBox(item, root);
    if (opacity <= 0)
        return;
    bool invertible = false;
    const QTransform toBox = item->itemTransform(const_cast<QQuickItem*>(root), &invertible);
    (void)toBox.inverted(&invertible);
    if (invertible)
        level.push_back({item, drawnBounds(item, root), toBox, opacity});
}

} // namespace

std::vector<GlassUnderlayItem> glassUnderlay(const QQuickItem* pane, const QQuickItem* root,
    const std::vector<const QQuickItem*>& leftOut)
{
    if (!pane || !root)
        return {};
    // Walked from the pane up to the box: at each level, the siblings drawn before the path; levels nearer the box
    // lie further beneath.
    std::vector<std::vector<GlassUnderlayItem>> levels;
    for (const QQuickItem* child = pane; child != root; child = child->parentItem()) {
        const QQuickItem* parent = child->parentItem();
        if (!parent)
            return {};
        std::vector<GlassUnderlayItem> level;
        for (QQuickItem* sibling : childrenInDrawingOrder(parent)) {
            if (sibling == child)
                break;
            takeDrawn(sibling, root, leftOut, level);
        }
        levels.push_back(std::move(level));
    }
    std::vector<GlassUnderlayItem> out;
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
        out.insert(out.end(), level->begin(), level->end());
    return out;
}

std::size_t sharedUnderlayLength(const std::vector<const std::vector<GlassUnderlayItem>*>& lists)
{
    if (lists.empty())
        return 0;
    std::size_t length = lists.front()->size();
    for (const std::vector<GlassUnderlayItem>* list : lists) {
        length = std::min(length, list->size());
        for (std::size_t i = 0; i < length; ++i)
            if ((*list)[i].source != lists.front()->at(i).source) {
                length = i;
                break;
            }
    }
    return length;
}

bool GlassUnderlayLayer::coversGrab() const
{
    // The capture's box maps onto the grab's own box when the map only scales and moves, by the amount that
    // takes the captured part onto the grab.
    if (!matrix.isAffine() || std::abs(matrix(0, 1)) > 1e-9 || std::abs(matrix(1, 0)) > 1e-9)
        return false;
    const QPointF origin = matrix.map(QPointF(0, 0));
    return std::abs(origin.x()) < 1e-6 && std::abs(origin.y()) < 1e-6 && matrix(0, 0) > 0 && matrix(1, 1) > 0;
}

std::vector<GlassUnderlayLayer> glassUnderlayCaptures(std::vector<GlassUnderlayItem>::const_iterator from,
    std::vector<GlassUnderlayItem>::const_iterator to, const QRectF& grab, QSize grabSize)
{
    std::vector<GlassUnderlayLayer> out;
    if (grab.isEmpty() || grabSize.isEmpty())
        return out;
    // Grab texels per box unit.
    const double density = grabSize.width() / grab.width();
    const QTransform toGrab = QTransform::fromTranslate(-grab.left(), -grab.top());
    for (auto item = from; item != to; ++item) {
        // Items that draw nothing under the grab cost a capture for nothing.
        if (!item->source || !item->drawn.intersects(grab))
            continue;
        const QTransform fromBox = item->toBox.inverted();
        const QRectF part = fromBox.mapRect(grab);
        const double zoom = std::sqrt(std::abs(item->toBox.determinant()));
        const QSize texture(std::max(1, int(std::ceil(part.width() * zoom * density))),
            std::max(1, int(std::ceil(part.height() * zoom * density))));
        const QTransform placed = QTransform::fromTranslate(part.left(), part.top()) * item->toBox * toGrab;
        out.push_back({item->source, part, texture, QMatrix4x4(placed), item->opacity});
    }
    return out;
}

int GlassUnderlayModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(layers_.size());
}

namespace {
enum UnderlayRole { underlayItemRole = Qt::UserRole + 1, underlayPartRole, underlayTextureRole, underlayMatrixRole, underlayOpacityRole };
}

QVariant GlassUnderlayModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(layers_.size()))
        return {};
    const GlassUnderlayLayer& layer = layers_[std::size_t(index.row())];
    switch (role) {
    case underlayItemRole:
        return QVariant::fromValue(layer.source.data());
    case underlayPartRole:
        return layer.sourceRect;
    case underlayTextureRole:
        return layer.textureSize;
    case underlayMatrixRole:
        return layer.matrix;
    case underlayOpacityRole:
        return layer.opacity;
    default:
        return {};
    }
}

QHash<int, QByteArray> GlassUnderlayModel::roleNames() const
{
    return {{underlayItemRole, "layerItem"}, {underlayPartRole, "layerPart"}, {underlayTextureRole, "layerTexture"},
        {underlayMatrixRole, "layerMatrix"}, {underlayOpacityRole, "layerOpacity"}};
}

void GlassUnderlayModel::setLayers(std::vector<GlassUnderlayLayer> layers)
{
    if (layers == layers_)
        return;
    const std::size_t kept = std::min(layers.size(), layers_.size());
    if (layers_.size() > layers.size()) {
        beginRemoveRows(QModelIndex(), int(layers.size()), int(layers_.size()) - 1);
        layers_.resize(layers.size());
        endRemoveRows();
    }
    for (std::size_t i = 0; i < kept; ++i) {
        if (layers_[i] == layers[i])
            continue;
        layers_[i] = layers[i];
        const QModelIndex at = index(int(i));
        emit dataChanged(at, at);
    }
    if (layers.size() > layers_.size()) {
        beginInsertRows(QModelIndex(), int(layers_.size()), int(layers.size()) - 1);
        layers_.insert(layers_.end(), layers.begin() + std::ptrdiff_t(layers_.size()), layers.end());
        endInsertRows();
    }
    emit stackChanged();
}

} // namespace sorel::app
