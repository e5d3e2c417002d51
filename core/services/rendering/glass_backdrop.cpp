/*
 * The loader turns an id and aspect into a key, takes that key's shared future from the cache and
 * shows the image once it ends. It records the key before waiting, and each finished render
 * compares its own key with the recorded one, so overlapping loads may end in either order.
 */
#include "core/services/rendering/glass_backdrop.h"

#include <algorithm>
#include <cmath>

namespace sorel {

QString glassBackdropKey(const QString& id, double aspect)
{
    // Aspects that agree to three decimals share a picture: 1.7777 and 1.7778 both become 1.778.
    return id + u'|' + QString::number(aspect, 'f', 3);
}

QSize glassBackdropSize(double aspect)
{
    const double height = aspect > 0 ? std::round(960 / aspect) : 1;
    // Clamping before the cast keeps a tiny aspect from overflowing int; an aspect of 1.6 gives
    // 960 by 600.
    return {960, int(std::clamp(height, 1.0, 16384.0))};
}

QFuture<QImage> GlassBackdropCache::picture(const QString& key, QSize size, const GlassBackdropPainter& paint)
{
    if (auto it = entries_.find(key); it != entries_.end())
        return it->second;
    // Waiting loaders hold their own copies of the futures, so clearing does not cut off their
    // renders.
    if (int(entries_.size()) >= capacity)
        entries_.clear();
    QFuture<QImage> render;
    try {
        render = paint(size);
    } catch (...) {
        // A throwing painter is stored as a finished null image, so the key is not painted again
        // until the cache empties.
        render = QtFuture::makeReadyFuture(QImage());
    }
    entries_.emplace(key, render);
    return render;
}

GlassBackdropLoader::GlassBackdropLoader(GlassBackdropCache& cache, QObject* parent)
    : QObject(parent)
    , cache_(cache)
{
}

void GlassBackdropLoader::load(const std::optional<QString>& id, double aspect, const GlassBackdropPainter& paint)
{
    if (!id) {
        currentKey_.reset();
        show(QImage());
        return;
    }
    const QString key = glassBackdropKey(*id, aspect);
    if (currentKey_ == key)
        return;
    currentKey_ = key;
    QFuture<QImage> render = cache_.picture(key, glassBackdropSize(aspect), paint);
    // A render for a key asked for before the last one is dropped when it ends.
    render.then(this, [this, key](QFuture<QImage> done) {
        if (currentKey_ != key)
            return;
        QImage picture;
        try {
            // A failed render holds no result, only its error.
            if (done.resultCount() > 0)
                picture = done.result();
        } catch (...) {
        }
        show(picture);
    });
}

void GlassBackdropLoader::show(const QImage& image)
{
    if (image.isNull() && image_.isNull())
        return;
    if (!image.isNull() && !image_.isNull() && image.cacheKey() == image_.cacheKey())
        return;
    image_ = image;
    emit imageChanged();
}

} // namespace sorel
