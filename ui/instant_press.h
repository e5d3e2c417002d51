// Click on press: in the main window a primary mouse click acts when the button goes down, not when it comes up.
//
// `InstantPress` is one event filter, on the application, for the windows `InstantPressScope` attaches. On a press of the primary
// mouse button alone it looks, from the item under the pointer outwards, for an ordinary tap target (a Quick
// Controls button, an item whose TapHandler only taps), fires it at once and swallows the rest of that press, so
// nothing fires again on release and no drag or long press starts. It leaves the press alone when the way up
// meets something whose press means more (text fields, sliders, drag handlers, swipe rows, mouse areas,
// `PressTap`, `InstantPressExclude`), or a tap target that also answers long presses or double taps. Touch and
// pen keep the usual tap.
//
// Everything runs on the GUI thread, inside the window's event delivery.
#pragma once

#include <QFuture>
#include <QPromise>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QMouseEvent;
class QPointerEvent;
class QQuickWindow;

namespace sorel::ui {

class InstantPress : public QObject {
    Q_OBJECT
public:
    static InstantPress& instance();

    void attach(QQuickWindow* window);
    void detach(QQuickWindow* window);

    // Fires the tap target under a press in `window`; true when it did.
    bool handle(QQuickWindow* window, QMouseEvent* press);
    bool isHeld() const { return heldPointer_.has_value(); }
    // Finished at once when no instant press is held, else when the held button is released (one future for
    // every caller of a hold).
    QFuture<void> whenReleased();

    // A press of the mouse with exactly its primary button.
    static bool isMousePress(const QPointerEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    InstantPress() = default;
    void release();

    QList<QPointer<QQuickWindow>> windows_;
    std::optional<int> heldPointer_;
    std::shared_ptr<QPromise<void>> releaseWaiter_;
};

// Placed once above every page: makes the window it is shown in click on press.
class InstantPressScope : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit InstantPressScope(QQuickItem* parent = nullptr);
    ~InstantPressScope() override;

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    QPointer<QQuickWindow> window_;
};

// Its subtree keeps the usual press handling (taps act on release).
class InstantPressExclude : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    using QQuickItem::QQuickItem;
};

// A tap area for pages: `tapped` with the global position of a primary mouse press, or at the end of a tap by
// touch or pen. Without a `tapped` handler it takes no input.
class PressTap : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool pressed READ pressed NOTIFY pressedChanged)
public:
    explicit PressTap(QQuickItem* parent = nullptr);
    bool pressed() const { return pressed_; }

signals:
    void tapped(QPointF globalPosition);
    void pressedChanged();

protected:
    void componentComplete() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent* event) override;
    void touchUngrabEvent() override;

private:
    void setPressed(bool pressed);
    bool active() const;

    bool pressed_ = false;
    std::optional<int> trackedTouch_;
};

} // namespace sorel::ui
