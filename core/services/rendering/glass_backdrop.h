// The small picture of a template's background that glass panes show beneath them, rendered once per background
// and window: the cache key and size of a picture, the window's bounded cache of pending and finished renders,
// and one view's loading state, which shows the picture of the key it asked for last and nothing older.
#pragma once

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace sorel {

// "<id>|<aspect with 3 decimals>".
QString glassBackdropKey(const QString& id, double aspect);
// 960 pixels wide, max(round(960 / aspect), 1) high.
QSize glassBackdropSize(double aspect);

// Renders a picture of the given size; a null image or a failed future means no picture.
using GlassBackdropPainter = std::function<QFuture<QImage>(QSize size)>;

// One window's renders by key, at most five: a sixth key empties the cache before it is added. Views that ask
// for one key share its one render.
class GlassBackdropCache {
public:
    static constexpr int capacity = 5;

    QFuture<QImage> picture(const QString& key, QSize size, const GlassBackdropPainter& paint);
    int size() const { return int(entries_.size()); }
    bool contains(const QString& key) const { return entries_.count(key) > 0; }

private:
    std::map<QString, QFuture<QImage>> entries_;
};

class GlassBackdropLoader : public QObject {
    Q_OBJECT
public:
    explicit GlassBackdropLoader(GlassBackdropCache& cache, QObject* parent = nullptr);

    // Asks for the picture of `id` at `aspect`; none: no picture. The picture shown stays until the new one is
    // ready; a render that fails takes it away.
    void load(const std::optional<QString>& id, double aspect, const GlassBackdropPainter& paint);
    // The picture shown, null when none.
    const QImage& image() const { return image_; }
    const std::optional<QString>& currentKey() const { return currentKey_; }

signals:
    void imageChanged();

private:
    void show(const QImage& image);

    GlassBackdropCache& cache_;
    std::optional<QString> currentKey_;
    QImage image_;
};

} // namespace sorel
