#include "app/services/rendering/glass_captures.h"

#include "app/services/rendering/glass_texture.h"

#include <algorithm>
#include <cmath>

namespace sorel::app {

namespace {

bool sameWishes(const std::vector<GlassCaptures::Wish>& a, const std::vector<GlassCaptures::Wish>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.source == y.source && x.part == y.part && x.density == y.density;
    });
}

} // namespace

GlassCaptures::GlassCaptures(QQuickItem* box)
    : QObject(box)
    , box_(box)
{
}

GlassCaptures::~GlassCaptures() = default;

void GlassCaptures::want(const QObject* pane, const std::vector<Wish>& wishes)
{
    const auto was = wishes_.find(pane);
    if (was == wishes_.end() ? wishes.empty() : sameWishes(was->second, wishes))
        return;
    if (wishes.empty())
        wishes_.erase(was);
    else
        wishes_[pane] = wishes;
    refresh();
}

GlassCaptures::Capture GlassCaptures::captureOf(const QQuickItem* source) const
{
    const auto entry = entries_.find(source);
    if (entry == entries_.end() || !entry->second.source)
        return {};
    return {entry->second.texture, entry->second.part};
}

void GlassCaptures::refresh()
{
    // Each wanted item: the union of the parts wanted of it, at the finest density wanted.
    struct Wanted {
        QQuickItem* source;
        QRectF part;
        double density = 0;
    };
    std::map<const QQuickItem*, Wanted> wanted;
    for (const auto& [pane, wishes] : wishes_)
        for (const Wish& wish : wishes) {
            if (!wish.source)
                continue; // gone since the pane said what it wants
            Wanted& w = wanted.try_emplace(wish.source, Wanted{wish.source, wish.part}).first->second;
            w.part |= wish.part;
            w.density = std::max(w.density, wish.density);
        }

    bool moved = false;
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (wanted.count(entry->first)) {
            ++entry;
            continue;
        }
        // It lets go of its item and leaves the box at once, within the frame being prepared: later, the item drawn
        // as itself again and the box losing a child would ask for one more frame. The texture itself is gone once
        // the panes that drew it have let go of it.
        QQuickItem* texture = entry->second.texture;
        texture->setProperty("sourceItem", QVariant::fromValue<QQuickItem*>(nullptr));
        texture->setParentItem(nullptr);
        texture->deleteLater();
        entry = entries_.erase(entry);
        moved = true;
    }
    for (const auto& [key, w] : wanted) {
        auto entry = entries_.find(key);
        if (entry == entries_.end()) {
            QQuickItem* texture = createTexture();
            if (!texture)
                continue;
            entry = entries_.emplace(key, Entry{nullptr, texture, {}, {}}).first;
        }
        Entry& e = entry->second;
        // A new item may stand where one that is gone stood: its capture follows it.
        if (e.source != w.source) {
            e.source = w.source;
            e.texture->setProperty("sourceItem", QVariant::fromValue(w.source));
            moved = true;
        }
        const QSize size(std::clamp(int(std::ceil(w.part.width() * w.density - 1e-6)), 1, largestTexture),
            std::clamp(int(std::ceil(w.part.height() * w.density - 1e-6)), 1, largestTexture));
        if (e.part != w.part) {
            e.part = w.part;
            e.texture->setProperty("sourceRect", w.part);
            moved = true;
        }
        if (e.textureSize != size) {
            e.textureSize = size;
            e.texture->setProperty("textureSize", size);
        }
    }
    if (moved)
        emit changed();
}

QQuickItem* GlassCaptures::createTexture()
{
    if (!box_)
        return nullptr;
    auto* texture = new GlassTexture();
    texture->setParent(this);
    texture->setVisible(false);
    texture->setParentItem(box_);
    return texture;
}

} // namespace sorel::app

#include "moc_glass_captures.cpp"
