#include "app/services/rendering/glass_underlay.h"

#include "app/services/rendering/glass_captures.h"
#include "app/services/rendering/liquid_field_item.h"
#include "app/services/rendering/liquid_glass_item.h"
#include "core/models/rendering/liquid_field.h"

#include <QtQuick/private/qquickitem_p.h>

#include <QMatrix4x4>
#include <QQuickTransform>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory_resource>
#include <unordered_map>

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

// An item with a layer is drawn by the layer's own item beside it (which is taken in its place). Read where the
// item keeps it: asking for the "layer" property would make one for every item a walk meets.
bool drawnThroughLayer(const QQuickItem* item)
{
    const QQuickItemPrivate* d = QQuickItemPrivate::get(item);
    return d->extra.isAllocated() && d->extra->layer && d->extra->layer->enabled();
}

// The opacity the item is drawn with inside `root`: its own and that of every ancestor below `root`.
double opacityInsideBox(const QQuickItem* item, const QQuickItem* root)
{
    double opacity = 1;
    for (const QQuickItem* p = item; p && p != root; p = p->parentItem())
        opacity *= p->opacity();
    return opacity;
}

// From the item's own coordinates to its parent's, composed as the scene graph composes it: the move, the item's
// transforms, then its scale and turn about its transform origin. A move alone for nearly all items.
QTransform toParent(const QQuickItem* item)
{
    QTransform t = QTransform::fromTranslate(item->x(), item->y());
    QQmlListProperty<QQuickTransform> transforms = const_cast<QQuickItem*>(item)->transform();
    if (const qsizetype n = transforms.count(&transforms); n > 0) {
        QMatrix4x4 m(t);
        for (qsizetype i = n - 1; i >= 0; --i)
            transforms.at(&transforms, i)->applyTo(&m);
        t = m.toTransform();
    }
    if (item->scale() != 1 || item->rotation() != 0) {
        const QPointF origin = item->transformOriginPoint();
        t.translate(origin.x(), origin.y());
        t.scale(item->scale(), item->scale());
        t.rotate(item->rotation());
        t.translate(-origin.x(), -origin.y());
    }
    return t;
}

// Where the item and what it holds draw, in its own coordinates: the boxes of the item and of its visible
// descendants that have something to draw; empty when none has (an empty layer, a slot with nothing in it). A glass
// pane draws its glass and light inside its own box and its element's drawing in its content item; the stack and
// blur passes it draws only into textures are left out. Each level is brought into its parent's coordinates as a
// whole (a turned level by the box around it). One walk asks about an item at every level above it: each item's
// answer is found once a walk, so the walk, made for every pane at every frame, costs a few operations an item.
class DrawnAreas {
public:
    explicit DrawnAreas(const QQuickItem* root)
        : root_(root)
    {
    }

    QRectF inside(const QQuickItem* item)
    {
        if (const auto found = inside_.find(item); found != inside_.end())
            return found->second;
        const QRectF bounds = measure(item);
        inside_.emplace(item, bounds);
        return bounds;
    }

    // The same in the root's coordinates.
    QRectF inRoot(const QQuickItem* item)
    {
        const QRectF bounds = inside(item);
        return bounds.isEmpty() ? QRectF() : toRoot(item).mapRect(bounds);
    }

    // From the item's coordinates to the root's, the item lying inside the root; each level found once a walk.
    QTransform toRoot(const QQuickItem* item)
    {
        if (item == root_ || !item->parentItem())
            return {};
        if (const auto found = toRoot_.find(item); found != toRoot_.end())
            return found->second;
        const QTransform t = toParent(item) * toRoot(item->parentItem());
        toRoot_.emplace(item, t);
        return t;
    }

private:
    QRectF measure(const QQuickItem* item)
    {
        const QRectF box(0, 0, item->width(), item->height());
        if (qobject_cast<const LiquidGlassItem*>(item)) {
            QRectF bounds = box;
            if (const auto* content = qvariant_cast<QQuickItem*>(item->property("contentItem")))
                bounds |= content->mapRectToItem(item, inside(content));
            return bounds;
        }
        QRectF bounds = item->flags().testFlag(QQuickItem::ItemHasContents) ? box : QRectF();
        for (const QQuickItem* child : item->childItems())
            if (child->isVisible())
                bounds |= toParent(child).mapRect(inside(child));
        return bounds;
    }

    const QQuickItem* root_;
    // A walk meets a few hundred items: their answers are kept in one block, freed at once with the walk.
    std::array<std::byte, 64 * 1024> block_;
    std::pmr::monotonic_buffer_resource memory_{block_.data(), block_.size()};
    std::pmr::unordered_map<const QQuickItem*, QRectF> inside_{&memory_};
    std::pmr::unordered_map<const QQuickItem*, QTransform> toRoot_{&memory_};
};

// The item that draws what `item` draws, taken as deep as what it draws stays the same while the items above it
// move, turn or fade it: through items that draw nothing themselves, clip nothing and hold one child that draws.
// Its capture is then drawn again only when its drawing changes, never when a pose only moves it; the moves go
// into where the capture is laid.
QQuickItem* drawingOf(QQuickItem* item, DrawnAreas& drawn)
{
    while (!item->flags().testFlag(QQuickItem::ItemHasContents) && !item->clip()
           && !qobject_cast<const LiquidGlassItem*>(item)) {
        QQuickItem* drawing = nullptr;
        for (QQuickItem* child : item->childItems()) {
            if (!child->isVisible() || drawn.inRoot(child).isEmpty())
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
    DrawnAreas drawn(root);

    // Walked from the pane up to the box: at each level, the siblings drawn before the path; levels nearer the box
    // lie further beneath.
    std::vector<std::vector<GlassUnderlayLayer>> levels;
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
            // Items that draw nothing under the grab cost a capture for nothing.
            if (opacity <= 0 || !drawn.inRoot(item).intersects(grab))
                return;
            bool invertible = false;
            const QTransform toBox = drawn.toRoot(item);
            const QTransform fromBox = toBox.inverted(&invertible);
            if (!invertible)
                return;
            const double zoom = std::sqrt(std::abs(toBox.determinant()));
            double texels = steppedDensity(zoom * density);
            // A liquid effect shows no finer detail than its blobs: it is captured as coarse as they allow (a moving
            // one is captured again at every frame). Its outline stays sharp where the capture is laid.
            if (qobject_cast<const LiquidFieldItem*>(item))
                texels = std::min(texels, steppedDensity(1 / liquidFieldDetail(item->size())));
            // All that the item draws, so that the capture stays while the item or the pane moves; only the part
            // under the grab when the whole would be too large a texture.
            QRectF part = drawn.inside(item);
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
    // A row keeps its capture for its whole life: a row drawn from another capture would be drawn anew (the view
    // lets go of the capture it drew), so rows are matched by capture, bottom first. A capture still wanted keeps
    // its row and its delegate; rows passed over on the way are removed, new captures inserted where they lie.
    // Each capture lies in one row at most.
    std::size_t row = 0;
    for (std::size_t next = 0; next < layers.size();) {
        const auto found = std::find_if(layers_.begin() + std::ptrdiff_t(row), layers_.end(),
            [&](const GlassUnderlayLayer& layer) { return layer.capture == layers[next].capture; });
        if (found == layers_.end()) {
            std::size_t last = next + 1; // the new captures that lie together go in at once
            while (last < layers.size()
                && std::none_of(layers_.begin() + std::ptrdiff_t(row), layers_.end(),
                    [&](const GlassUnderlayLayer& layer) { return layer.capture == layers[last].capture; }))
                ++last;
            beginInsertRows(QModelIndex(), int(row), int(row + (last - next)) - 1);
            layers_.insert(layers_.begin() + std::ptrdiff_t(row), layers.begin() + std::ptrdiff_t(next),
                layers.begin() + std::ptrdiff_t(last));
            endInsertRows();
            row += last - next;
            next = last;
            continue;
        }
        if (const auto at = std::size_t(found - layers_.begin()); at > row) {
            beginRemoveRows(QModelIndex(), int(row), int(at) - 1);
            layers_.erase(layers_.begin() + std::ptrdiff_t(row), found);
            endRemoveRows();
        }
        if (!(layers_[row] == layers[next])) {
            layers_[row] = layers[next];
            const QModelIndex changed = index(int(row));
            emit dataChanged(changed, changed);
        }
        ++row;
        ++next;
    }
    if (layers_.size() > row) {
        beginRemoveRows(QModelIndex(), int(row), int(layers_.size()) - 1);
        layers_.resize(row);
        endRemoveRows();
    }
}

} // namespace sorel::app

#include "moc_glass_underlay.cpp"
