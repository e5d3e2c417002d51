// What the background layer's view needs from C++: the projection settings of a payload read into what to
// draw (kind, colour, gradient, picture file, video, veil, identity), the decode size of a picture, and the
// diagonal gradient surface.
#pragma once

#include "core/models/projection/projection_settings.h"

#include <QColor>
#include <QObject>
#include <QQuickPaintedItem>
#include <QSize>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace sorel::app {

// The background keys of the projection settings object a payload carries ("background", "bgColor", "bgImage",
// "bgVideo", "dimPct"); absent or mistyped keys take their defaults.
ProjectionSettings backgroundSettingsOf(const QVariant& settings);

class BackgroundSupport : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Backgrounds)
    QML_SINGLETON
public:
    using QObject::QObject;

    // `settings`: the projection settings object as a payload carries it (keys "background", "bgColor",
    // "bgImage", "bgVideo", "dimPct"; absent or mistyped keys take their defaults). Gives {kind, color (ARGB
    // colour), gradient (list of colours, empty when none), picture (file URL of the image or the video's
    // thumbnail, empty when none), video (path), veil (0 to 1), identity}.
    Q_INVOKABLE QVariantMap describe(const QVariant& settings) const;

    // The size to decode a picture file at: its own size when `fullSize`, else fitted within 1,920 x 1,920 and
    // never enlarged. An empty size when the file cannot be read.
    Q_INVOKABLE QSize pictureDecodeSize(const QUrl& picture, bool fullSize) const;
};

// A linear gradient of `colors` (evenly spaced) from the top-left corner to the bottom-right corner.
class BackgroundGradientItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(BackgroundGradient)
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY colorsChanged)
public:
    explicit BackgroundGradientItem(QQuickItem* parent = nullptr);

    QVariantList colors() const { return m_colors; }
    void setColors(const QVariantList& colors);
    void paint(QPainter* painter) override;

signals:
    void colorsChanged();

private:
    QVariantList m_colors;
};

} // namespace sorel::app
