#include "ui/instant_press.h"

#include <QCoreApplication>
#include <QEventPoint>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPromise>
#include <QQuickWindow>
#include <QTouchEvent>

#include <algorithm>
#include <utility>

namespace sorel::ui {

namespace {

bool inherits(const QObject* object, const char* className) { return object->inherits(className); }

// Whether a Qt Quick type's signal has a handler. QObject keeps the question to its subclasses; a member
// pointer taken through one asks it of any object.
struct SignalProbe : QObject {
    using QObject::isSignalConnected;
};

bool signalConnected(const QObject* object, const char* signature)
{
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfSignal(signature);
    constexpr auto connected = &SignalProbe::isSignalConnected;
    return index >= 0 && (object->*connected)(meta->method(index));
}

// The pointer handlers that take presses (hover handlers only watch).
QList<QObject*> pressHandlersOf(const QQuickItem* item)
{
    QList<QObject*> handlers;
    for (QObject* child : item->children())
        if (inherits(child, "QQuickPointerHandler") && !inherits(child, "QQuickHoverHandler"))
            handlers.append(child);
    return handlers;
}

bool takesPresses(const QQuickItem* item)
{
    return item->acceptedMouseButtons() != Qt::NoButton || !pressHandlersOf(item).isEmpty();
}

bool isPopupOverlay(const QQuickItem* item) { return inherits(item, "QQuickOverlay"); }

// The topmost item at `scenePoint` that takes presses, as the window's delivery would find it. The popup overlay
// only counts through the popups it shows: over the rest of the window it lets presses through.
QQuickItem* itemAt(QQuickItem* item, QPointF scenePoint)
{
    if (!item->isVisible() || !item->isEnabled())
        return nullptr;
    const QPointF local = item->mapFromScene(scenePoint);
    if (item->clip() && !item->contains(local))
        return nullptr;
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (QQuickItem* found = itemAt(*it, scenePoint))
            return found;
    return takesPresses(item) && item->contains(local) && !isPopupOverlay(item) ? item : nullptr;
}

bool insideOverlay(const QQuickItem* item)
{
    for (; item; item = item->parentItem())
        if (isPopupOverlay(item))
            return true;
    return false;
}

// The popups shown in `window`, as the objects QML made them: a popup is a QObject child of where it is
// declared, in the window or in a scene whose root item has no QObject parent.
QList<QObject*> shownPopups(QQuickWindow* window)
{
    QList<QObject*> shown;
    auto collect = [&shown](const QObject* root) {
        for (QObject* object : root->findChildren<QObject*>())
            if (inherits(object, "QQuickPopup") && object->property("visible").toBool() && !shown.contains(object))
                shown.append(object);
    };
    collect(window);
    for (const QQuickItem* top : window->contentItem()->childItems())
        collect(top);
    return shown;
}

bool overlayShown(QQuickWindow* window)
{
    const auto children = window->contentItem()->childItems();
    return std::any_of(children.begin(), children.end(),
                       [](const QQuickItem* child) { return isPopupOverlay(child) && child->isVisible(); });
}

// Popup.CloseOnPressOutside and Popup.CloseOnPressOutsideParent.
constexpr int kClosesOnPressOutside = 0x1 | 0x2;

// What the search found: a button to click, or a tap handler to tap.
struct Tap {
    QPointer<QObject> target;
    bool isButton = false;
};

enum class Look { Go, Abort, Found };

// A TapHandler counts as a plain tap when it takes the primary mouse button and answers only taps.
Look inspectHandlers(const QQuickItem* item, Tap& tap)
{
    bool competitor = false;
    QObject* plainTap = nullptr;
    for (QObject* handler : pressHandlersOf(item)) {
        if (!handler->property("enabled").toBool())
            continue;
        const auto buttons = handler->property("acceptedButtons").value<Qt::MouseButtons>();
        const auto devices = handler->property("acceptedDevices").value<QInputDevice::DeviceTypes>();
        if (!buttons.testFlag(Qt::LeftButton) || !devices.testFlag(QInputDevice::DeviceType::Mouse))
            continue;
        if (!inherits(handler, "QQuickTapHandler") || plainTap || signalConnected(handler, "longPressed()")
            || signalConnected(handler, "doubleTapped(QEventPoint,Qt::MouseButton)")) {
            competitor = true;
            continue;
        }
        plainTap = handler;
    }
    if (competitor)
        return Look::Abort;
    if (!plainTap)
        return Look::Go;
    if (!signalConnected(plainTap, "tapped(QEventPoint,Qt::MouseButton)")
        && !signalConnected(plainTap, "singleTapped(QEventPoint,Qt::MouseButton)"))
        return Look::Abort;
    tap = {plainTap, false};
    return Look::Found;
}

Look inspectButton(QQuickItem* button, Tap& tap)
{
    if (signalConnected(button, "pressAndHold()") || signalConnected(button, "doubleClicked()")
        || button->property("autoRepeat").toBool())
        return Look::Abort;
    tap = {button, true};
    return Look::Found;
}

// Items whose press means something else than a tap.
bool ownsItsPress(const QQuickItem* item)
{
    for (const char* type : {"sorel::ui::PressTap", "QQuickTextInput", "QQuickTextEdit", "QQuickSlider",
                             "QQuickRangeSlider", "QQuickDial", "QQuickScrollBar", "QQuickMouseArea",
                             "QQuickComboBox", "QQuickSpinBox"})
        if (inherits(item, type))
            return true;
    return false;
}

bool isDragOrSwipe(const QQuickItem* item)
{
    if (inherits(item, "QQuickSwipeDelegate") || inherits(item, "sorel::ui::InstantPressExclude"))
        return true;
    const auto handlers = pressHandlersOf(item);
    return std::any_of(handlers.begin(), handlers.end(), [](QObject* h) {
        return inherits(h, "QQuickDragHandler") && h->property("enabled").toBool();
    });
}

std::optional<Tap> findTap(QQuickItem* hit)
{
    std::optional<Tap> found;
    bool insideControl = false;
    for (QQuickItem* item = hit; item; item = item->parentItem()) {
        if (isDragOrSwipe(item))
            return std::nullopt;
        if (!found) {
            if (ownsItsPress(item))
                return std::nullopt;
            Tap tap;
            const Look look = inherits(item, "QQuickAbstractButton") ? inspectButton(item, tap)
                                                                      : inspectHandlers(item, tap);
            if (look == Look::Abort)
                return std::nullopt;
            if (look == Look::Found) {
                found = tap;
                insideControl = tap.isButton;
            }
            continue;
        }
        if (inherits(item, "QQuickAbstractButton") || inherits(item, "QQuickComboBox"))
            insideControl = true;
        // A plain tap area inside selectable text keeps the usual handling; a button there fires at once.
        if (inherits(item, "QQuickTextEdit") && item->property("selectByMouse").toBool() && !insideControl)
            return std::nullopt;
    }
    return found;
}

int pointerId(const QPointerEvent* event) { return event->points().isEmpty() ? 0 : event->points().first().id(); }

void invoke(QObject* target, const char* signature, QGenericArgument a = {}, QGenericArgument b = {})
{
    if (!target)
        return;
    const QMetaObject* meta = target->metaObject();
    const int index = meta->indexOfMethod(signature);
    if (index >= 0)
        meta->method(index).invoke(target, Qt::DirectConnection, a, b);
}

void fire(const Tap& tap, const QMouseEvent* press)
{
    QPointer<QObject> target = tap.target; // a handler may delete it
    if (tap.isButton) {
        invoke(target, "pressed()");
        invoke(target, "released()");
        // As the control itself would on a click: an exclusive button (a tab, a radio button) that is checked
        // stays checked, any other checkable one flips.
        if (target && target->property("checkable").toBool()) {
            const bool exclusive = inherits(target, "QQuickTabButton") || inherits(target, "QQuickRadioButton")
                                   || inherits(target, "QQuickRadioDelegate") || target->property("autoExclusive").toBool();
            if (!(exclusive && target->property("checked").toBool())) {
                target->setProperty("checked", !target->property("checked").toBool());
                invoke(target, "toggled()");
            }
        }
        invoke(target, "clicked()");
        return;
    }
    QEventPoint point(pointerId(press), QEventPoint::Released, press->scenePosition(), press->globalPosition());
    Qt::MouseButton button = Qt::LeftButton;
    invoke(target, "tapped(QEventPoint,Qt::MouseButton)", Q_ARG(QEventPoint, point), Q_ARG(Qt::MouseButton, button));
    invoke(target, "singleTapped(QEventPoint,Qt::MouseButton)", Q_ARG(QEventPoint, point),
               Q_ARG(Qt::MouseButton, button));
}

} // namespace

InstantPress& InstantPress::instance()
{
    static InstantPress* press = new InstantPress; // lives as long as the process, like the windows it filters
    return *press;
}

bool InstantPress::isMousePress(const QPointerEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || !event->pointingDevice()
        || event->pointingDevice()->type() != QInputDevice::DeviceType::Mouse)
        return false;
    return static_cast<const QMouseEvent*>(event)->buttons() == Qt::LeftButton;
}

// The filter sits on the application, so it sees a window's presses before any filter of the window itself:
// the popup overlay filters the window once a popup has shown and would otherwise take them first.
void InstantPress::attach(QQuickWindow* window)
{
    if (!window || windows_.contains(window))
        return;
    if (windows_.isEmpty())
        QCoreApplication::instance()->installEventFilter(this);
    windows_.append(window);
}

void InstantPress::detach(QQuickWindow* window)
{
    windows_.removeAll(window);
    windows_.removeAll(nullptr);
    if (windows_.isEmpty() && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool InstantPress::handle(QQuickWindow* window, QMouseEvent* press)
{
    if (heldPointer_)
        release();
    if (!isMousePress(press) || !window->contentItem())
        return false;
    QQuickItem* hit = itemAt(window->contentItem(), press->scenePosition());
    if (!hit)
        return false;
    const std::optional<Tap> tap = findTap(hit);
    if (!tap)
        return false;
    // Over a shown popup the overlay decides: a modal one keeps presses outside it from the window, and the
    // popups a press outside closes are closed after the tap fires (so a button that closes its own menu
    // does not open it again).
    QList<QPointer<QObject>> toClose;
    if (overlayShown(window)) {
        const QList<QObject*> popups = shownPopups(window);
        const bool inPopup = insideOverlay(hit);
        if (!inPopup && std::any_of(popups.begin(), popups.end(),
                                    [](QObject* popup) { return popup->property("modal").toBool(); }))
            return false;
        if (!inPopup)
            for (QObject* popup : popups)
                if (popup->property("closePolicy").toInt() & kClosesOnPressOutside)
                    toClose.append(popup);
    }
    heldPointer_ = pointerId(press);
    fire(*tap, press);
    for (const QPointer<QObject>& popup : toClose)
        if (popup && popup->property("visible").toBool())
            QMetaObject::invokeMethod(popup, "close");
    return true;
}

QFuture<void> InstantPress::whenReleased()
{
    if (!heldPointer_) {
        QPromise<void> done;
        done.start();
        done.finish();
        return done.future();
    }
    if (!releaseWaiter_) {
        releaseWaiter_ = std::make_shared<QPromise<void>>();
        releaseWaiter_->start();
    }
    return releaseWaiter_->future();
}

void InstantPress::release()
{
    heldPointer_.reset();
    if (auto waiter = std::exchange(releaseWaiter_, nullptr))
        waiter->finish();
}

bool InstantPress::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWindowType()
        || std::none_of(windows_.begin(), windows_.end(), [watched](const auto& w) { return w.data() == watched; }))
        return false;
    auto* window = static_cast<QQuickWindow*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return handle(window, static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // The rest of a press that already fired goes nowhere.
        return heldPointer_ && *heldPointer_ == pointerId(static_cast<QPointerEvent*>(event));
    case QEvent::MouseButtonRelease:
        if (heldPointer_ && *heldPointer_ == pointerId(static_cast<QPointerEvent*>(event))) {
            release();
            return true;
        }
        return false;
    default:
        return false;
    }
}

InstantPressScope::InstantPressScope(QQuickItem* parent)
    : QQuickItem(parent)
{
}

InstantPressScope::~InstantPressScope() { InstantPress::instance().detach(window_); }

void InstantPressScope::itemChange(ItemChange change, const ItemChangeData& data)
{
    if (change == ItemSceneChange) {
        InstantPress::instance().detach(window_);
        window_ = data.window;
        InstantPress::instance().attach(window_);
    }
    QQuickItem::itemChange(change, data);
}

PressTap::PressTap(QQuickItem* parent)
    : QQuickItem(parent)
{
}

bool PressTap::active() const { return isSignalConnected(QMetaMethod::fromSignal(&PressTap::tapped)); }

void PressTap::componentComplete()
{
    QQuickItem::componentComplete();
    setAcceptedMouseButtons(active() ? Qt::LeftButton : Qt::NoButton);
    setAcceptTouchEvents(active());
}

void PressTap::setPressed(bool pressed)
{
    if (pressed == pressed_)
        return;
    pressed_ = pressed;
    emit pressedChanged();
}

void PressTap::mousePressEvent(QMouseEvent* event)
{
    if (InstantPress::isMousePress(event)) {
        event->accept();
        emit tapped(event->globalPosition());
        return;
    }
    // A pen seen as a mouse taps on release.
    if (event->pointingDevice() && event->pointingDevice()->type() != QInputDevice::DeviceType::Mouse) {
        event->accept();
        setPressed(true);
        return;
    }
    event->ignore();
}

void PressTap::mouseReleaseEvent(QMouseEvent* event)
{
    const bool tap = pressed_ && contains(event->position());
    setPressed(false);
    if (tap)
        emit tapped(event->globalPosition());
}

void PressTap::mouseUngrabEvent() { setPressed(false); }

void PressTap::touchEvent(QTouchEvent* event)
{
    for (const QEventPoint& point : event->points()) {
        if (point.state() == QEventPoint::Pressed && !trackedTouch_) {
            trackedTouch_ = point.id();
            setPressed(true);
        } else if (trackedTouch_ == point.id() && point.state() == QEventPoint::Released) {
            const bool inside = contains(mapFromScene(point.scenePosition()));
            trackedTouch_.reset();
            setPressed(false);
            if (inside)
                emit tapped(point.globalPosition());
        }
    }
    if (event->type() == QEvent::TouchCancel)
        touchUngrabEvent();
    event->accept();
}

void PressTap::touchUngrabEvent()
{
    trackedTouch_.reset();
    setPressed(false);
}

} // namespace sorel::ui
