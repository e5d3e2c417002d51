// The box a template's glass panes refract and blur: it holds a small picture of the background (960 pixels
// wide, rendered once per background and window on the thread pool), stretched over its whole box but never shown
// itself. Panes below it see that picture in place of the background item it stands for, with everything drawn
// over the background before them (see GlassUnderlayModel). It knows whether it holds glass panes, so that the
// picture is kept while panes of a leaving template still show it.
#pragma once

#include "app/services/rendering/glass_captures.h"
#include "core/services/rendering/glass_backdrop.h"

#include <QImage>
#include <QPointer>
#include <QSet>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace sorel::app {

class LiquidGlassItem;

// The backdrop picture stretched over the box; never shown itself, only sampled by the panes.
class GlassBackdropPicture : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit GlassBackdropPicture(QQuickItem* parent = nullptr);
    void setImage(const QImage& image);

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;

private:
    QImage image_;
    bool imageChanged_ = false;
};

class GlassBackdropItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(GlassBackdrop)
    // What the picture shows (the background's identity), or null for no picture.
    Q_PROPERTY(QVariant backdropId READ backdropId WRITE setBackdropId NOTIFY inputsChanged)
    // Width / height of the picture.
    Q_PROPERTY(double aspect READ aspect WRITE setAspect NOTIFY inputsChanged)
    // The projection settings whose background the picture paints.
    Q_PROPERTY(QVariant settings READ settings WRITE setSettings NOTIFY inputsChanged)
    // The item that draws the background the picture shows: panes take the picture in its place.
    Q_PROPERTY(QQuickItem* pictured READ pictured WRITE setPictured NOTIFY inputsChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY pictureChanged)
    // Some glass pane stands under the box.
    Q_PROPERTY(bool holdsGlass READ holdsGlass NOTIFY holdsGlassChanged)
public:
    explicit GlassBackdropItem(QQuickItem* parent = nullptr);
    ~GlassBackdropItem() override;

    QVariant backdropId() const { return backdropId_; }
    void setBackdropId(const QVariant& id);
    double aspect() const { return aspect_; }
    void setAspect(double aspect);
    QVariant settings() const { return settings_; }
    void setSettings(const QVariant& settings);
    QQuickItem* pictured() const { return pictured_; }
    void setPictured(QQuickItem* item);
    bool hasPicture() const { return loader_ && !loader_->image().isNull(); }
    bool holdsGlass() const { return !panes_.isEmpty(); }
    // A glass pane under the box comes or goes.
    void holdPane(LiquidGlassItem* pane);
    void releasePane(LiquidGlassItem* pane);
    // What lies under the box has just moved (a layer posed its elements): its panes look again before the next
    // frame begins, once however many layers ask. A pane that looked only once the frame had begun would change
    // what it draws during that frame, and the render loop would then draw one more frame after it.
    void panesLookAgain();
    // The nearest box above `item`, or null.
    static GlassBackdropItem* above(const QQuickItem* item);

    // Draws the picture; replaces the painting of the settings' background (tests and other painters).
    void setPainter(GlassBackdropPainter painter);
    // The item to sample, over the whole box; null while there is no picture.
    QQuickItem* picture() const { return hasPicture() ? picture_ : nullptr; }
    // The captures of what lies beneath the box's panes.
    GlassCaptures& captures() const { return *captures_; }
    // The picture's pixels; empty while there is none.
    QSize pictureSize() const { return hasPicture() ? loader_->image().size() : QSize(); }

    // The window-wide cache of `item`'s engine.
    static GlassBackdropCache& cacheFor(const QQuickItem* item);

signals:
    void inputsChanged();
    void pictureChanged();
    void holdsGlassChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    // The panes look again, asked by panesLookAgain.
    void lookAgain();
    void scheduleLoad();
    void load();
    std::optional<QString> idValue() const;

    QVariant backdropId_;
    double aspect_ = 16.0 / 9;
    QVariant settings_;
    GlassBackdropPainter painter_;
    GlassBackdropLoader* loader_ = nullptr;
    GlassBackdropPicture* picture_ = nullptr;
    GlassCaptures* captures_ = nullptr;
    QPointer<QQuickItem> pictured_;
    QSet<LiquidGlassItem*> panes_;
    bool lookPending_ = false;
    bool loadPending_ = false;
};

} // namespace sorel::app
