// The web layer of an output: its own muted web view of the projected page, kept in step with the operator's
// page by a WebProjectionMirror over the page events of its window's engine (WebMirror::of). The view is made
// once the item stands in a window (a display output's, or an NDI output's off-screen one, where Qt WebEngine
// draws as well) and a page is given; a page taken away (null) disposes it. The item draws
// nothing itself: the view is its child, shown while the page did not fail, and the pointer dot is the QML
// view's (WebProjectionView.qml).
#pragma once

#include <QPointF>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace sorel {
class WebProjectionMirror;
}

namespace sorel::app {

class WebProjectionFrame : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The payload's "web": a map with a text "url", or null.
    Q_PROPERTY(QVariant page READ page WRITE setPage NOTIFY pageChanged)
    // The page's view is drawn (made, and its page did not fail).
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
    // The operator's pointer is drawn, at `pointer` in item coordinates.
    Q_PROPERTY(bool pointerShown READ pointerShown NOTIFY changed)
    Q_PROPERTY(QPointF pointer READ pointer NOTIFY changed)
public:
    explicit WebProjectionFrame(QQuickItem* parent = nullptr);
    ~WebProjectionFrame() override;

    QVariant page() const { return page_; }
    void setPage(const QVariant& page);
    bool showing() const;
    bool pointerShown() const;
    QPointF pointer() const;

    // The mirror of the page shown, none without one.
    WebProjectionMirror* mirror() const { return mirror_.get(); }
    // The page's web view item, null until made.
    QQuickItem* viewItem() const { return view_; }

Q_SIGNALS:
    void pageChanged();
    void changed();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void createLater();
    void create();
    void refresh();

    QVariant page_;
    std::unique_ptr<WebProjectionMirror> mirror_;
    QPointer<QQuickItem> view_;
    bool creating_ = false;
};

} // namespace sorel::app
