#include "app/services/rendering/glass_underlay.h"

#include "app/services/rendering/glass_captures.h"
#include "app/services/rendering/liquid_glass_item.h"

#include <QHash>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <functional>

namespace sorel::app {

namespace {

// Children in the order they are drawn: by z, and in their order for equal z.
QList<QQuickItem*> childrenInDrawingOrder(const QQuickItem* parent)
{
    QList<QQuickItem*> children = parent->childItems();
    const auto byZ = [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); };
    if (!std::is_sorted(children.cbegin(), children.cend(), byZ)) // most often all at the same z: no copy to sort
        std::stable_sort(children.begin(), children.end(), byZ);
    return children;
}

// An item with a layer is drawn by the layer's own item beside it (which is taken in its place). The walk asks it
// of every item at every frame: the properties are found once, not by name each time.
bool drawnThroughLayer(const QQuickItem* item)
{
    static const QMetaProperty layerProperty =
        QQuickItem::staticMetaObject.property(QQuickItem::staticMetaObject.indexOfProperty("layer"));
    const QObject* layer = qvariant_cast<QObject*>(layerProperty.read(item));
    if (!layer)
        return false;
    static const QMetaObject* layerClass = layer->metaObject();
    static const QMetaProperty enabledProperty = layerClass->property(layerClass->indexOfProperty("enabled"));
    return layer->metaObject() == layerClass ? enabledProperty.read(layer).toBool() : layer->property("enabled").toBool();
}

// The opacity the item is drawn with inside `root`: its own and that of every ancestor below `root`.
double opacityInsideBox(const QQuickItem* item, const QQuickItem* root)
{
    double opacity = 1;
    for (const QQuickItem* p = item; p && p != root; p = p->parentItem())
        opacity *= p->opacity();
    return opacity;
}

// `rect`, in the item's own coordinates, in its parent's: a move alone for an item neither turned, scaled nor
// transformed (nearly all of them), else through the scene.
QRectF inParent(const QQuickItem* item, const QRectF& rect)
{
    QQmlListProperty<QQuickTransform> transforms = const_cast<QQuickItem*>(item)->transform();
    if (item->rotation() == 0 && item->scale() == 1 && transforms.count(&transforms) == 0)
        return rect.translated(item->position());
    return item->mapRectToItem(item->parentItem(), rect);
}

// Where the item and what it holds draw, in its own coordinates: the boxes of the item and of its visible
// descendants that have something to draw; empty when none has (an empty layer, a slot with nothing in it). A glass
// pane draws its glass and light inside its own box and its element's drawing in its content item; the stack and
// blur passes it draws only into textures are left out. Each level is brought into its parent's coordinates as a
// whole (a turned level by the box around it), and each item is measured once in a walk, however deep the walk
// looks into it: the walk, made for every pane at every frame, costs a few operations an item.
class DrawnBounds {
public:
    QRectF inside(const QQuickItem* item)
    {
        if (const auto known = known_.constFind(item); known != known_.cend())
            return *known;
        const QRectF box(0, 0, item->width(), item->height());
        QRectF bounds;
        if (qobject_cast<const LiquidGlassItem*>(item)) {
            bounds = box;
            if (const auto* content = qvariant_cast<QQuickItem*>(item->property("contentItem")))
                bounds |= content->mapRectToItem(item, inside(content));
        } else {
            bounds = item->flags().testFlag(QQuickItem::ItemHasContents) ? box : QRectF();
            for (const QQuickItem* child : item->childItems())
                if (child->isVisible())
                    bounds |= inParent(child, inside(child));
        }
        known_.insert(item, bounds);
        return bounds;
    }

private:
    QHash<const QQuickItem*, QRectF> known_;
};

// The item that draws what `item` draws, taken as deep as what it draws stays the same while the items above it
// move, turn or fade it: through items that draw nothing themselves, clip nothing and hold one child that draws.
// Its capture is then drawn again only when its drawing changes, never when a pose only moves it; the moves go
// into where the capture is laid.
QQuickItem* drawingOf(QQuickItem* item, DrawnBounds& drawn)
{
    while (!item->flags().testFlag(QQuickItem::ItemHasContents) && !item->clip()
           && !qobject_cast<const LiquidGlassItem*>(item)) {
        QQuickItem* drawing = nullptr;
        for (QQuickItem* child : item->childItems()) {
            if (!child->isVisible() || inParent(child, drawn.inside(child)).isEmpty())
                continue;
            if (drawing)
                return item;
            drawing = child;
        }
        if (!drawing || drawnThroughLayer(drawing) || drawing->width() <= 0 || drawing->height() <= 0)
            return item;
        item = drawing;
    }
    return item;
}

// Capture texels per unit of an item, rounded up to a power of the square root of two, so that an item that
// grows or shrinks a little keeps its capture.
double steppedDensity(double density)
{
    return std::pow(std::sqrt(2.0), std::ceil(std::log(density) / std::log(std::sqrt(2.0)) - 1e-9));
}

} // namespace

std::vector<GlassUnderlayLayer> glassUnderlay(const QQuickItem* pane, const QQuickItem* root, QQuickItem* picture,
    const QQuickItem* pictured, const QRectF& grab, QSize grabSize)
{
    if (!pane || !root || grab.isEmpty() || grabSize.isEmpty())
        return {};
    // Grab texels per box unit.
    const double density = grabSize.width() / grab.width();
    const QTransform toGrab = QTransform::fromTranslate(-grab.left(), -grab.top());

    // Walked from the pane up to the box: at each level, the siblings drawn before the path; levels nearer the box
    // lie further beneath.
    std::vector<std::vector<GlassUnderlayLayer>> levels;
    DrawnBounds drawn;
    for (const QQuickItem* child = pane; child != root; child = child->parentItem()) {
        const QQuickItem* parent = child->parentItem();
        if (!parent)
            return {};
        std::vector<GlassUnderlayLayer> level;
        // A capture cannot take an item without a size of its own: such an item is taken as what it holds.
        std::function<void(QQuickItem*)> take = [&](QQuickItem* item) {
            if (item == picture || (picture && item == pictured) || !item->isVisible() || drawnThroughLayer(item))
                return;
            if (item->width() <= 0 || item->height() <= 0) {
                if (!item->clip())
                    for (QQuickItem* held : childrenInDrawingOrder(item))
                        take(held);
                return;
            }
            item = drawingOf(item, drawn);
            const double opacity = opacityInsideBox(item, root);
            if (opacity <= 0)
                return;
            bool invertible = false;
            const QTransform toBox = item->itemTransform(const_cast<QQuickItem*>(root), &invertible);
            // All that the item draws, so that the capture stays while the item or the pane moves; only the part
            // under the grab when the whole would be too large a texture.
            QRectF part = drawn.inside(item);
            // Items that draw nothing under the grab cost a capture for nothing.
            if (!invertible || !toBox.mapRect(part).intersects(grab))
                return;
            const QTransform fromBox = toBox.inverted(&invertible);
            if (!invertible)
                return;
            const double zoom = std::sqrt(std::abs(toBox.determinant()));
            const double texels = steppedDensity(zoom * density);
            if (std::max(part.width(), part.height()) * texels > GlassCaptures::largestTexture)
                part = fromBox.mapRect(grab);
            const QSize texture(std::max(1, int(std::ceil(part.width() * texels - 1e-6))),
                std::max(1, int(std::ceil(part.height() * texels - 1e-6))));
            const QTransform placed = QTransform::fromTranslate(part.left(), part.top()) * toBox * toGrab;
            level.push_back({item, part, texture, QMatrix4x4(placed), opacity, nullptr});
        };
        for (QQuickItem* sibling : childrenInDrawingOrder(parent)) {
            if (sibling == child)
                break;
            take(sibling);
        }
        levels.push_back(std::move(level));
    }

    std::vector<GlassUnderlayLayer> out;
    if (picture)
        out.push_back({picture, grab, grabSize, QMatrix4x4(), 1, nullptr}); // the picture lies over the whole box
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
        out.insert(out.end(), level->begin(), level->end());
    return out;
}

std::optional<QRectF> uprightPlacement(const GlassUnderlayLayer& layer, QSizeF grabSize)
{
    const QTransform m = layer.matrix.toTransform();
    if (grabSize.isEmpty() || m.type() > QTransform::TxScale || m.m11() <= 0 || m.m22() <= 0)
        return std::nullopt;
    const QRectF placed = m.mapRect(QRectF(QPointF(0, 0), layer.sourceRect.size()));
    return QRectF(placed.left() / grabSize.width(), placed.top() / grabSize.height(),
        placed.width() / grabSize.width(), placed.height() / grabSize.height());
}

int GlassUnderlayModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(layers_.size());
}

namespace {
enum UnderlayRole { underlayCaptureRole = Qt::UserRole + 1, underlaySizeRole, underlayMatrixRole, underlayOpacityRole };
}

QVariant GlassUnderlayModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(layers_.size()))
        return {};
    const GlassUnderlayLayer& layer = layers_[std::size_t(index.row())];
    switch (role) {
    case underlayCaptureRole:
        return QVariant::fromValue(layer.capture.data());
    case underlaySizeRole:
        return layer.sourceRect.size();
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
    return {{underlayCaptureRole, "layerCapture"}, {underlaySizeRole, "layerSize"}, {underlayMatrixRole, "layerMatrix"},
        {underlayOpacityRole, "layerOpacity"}};
}

void GlassUnderlayModel::setLayers(std::vector<GlassUnderlayLayer> layers)
{
    if (layers == layers_)
        return;
    // A row drawn from another capture is drawn anew: the view lets go of the capture it drew.
    const std::size_t kept = std::min(layers.size(), layers_.size());
    for (std::size_t i = 0; i < kept; ++i)
        if (layers[i].capture != layers_[i].capture) {
            beginResetModel();
            layers_ = std::move(layers);
            endResetModel();
            return;
        }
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
}

} // namespace sorel::app

#include "moc_glass_underlay.cpp"
