/*
 * Turns the splash window into the main window, then reports what happens to it to WindowBounds.
 * revealMainWindow works out the place and size, changes the window while it is hidden, shows it
 * and only then attaches a WindowBoundsWatcher. The watcher is an event filter: it renews the
 * snapshot in last_, then passes the event on. WindowBounds reads the state through the function
 * given to watch.
 */
#include "app/app/window_reveal.h"

#include "app/app/startup_host.h"
#include "app/services/displays.h"
#include "app/services/window_manager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QPointer>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace sorel::app {

WindowBoundsWatcher::WindowBoundsWatcher(QWindow* window, WindowBounds* bounds)
    : QObject(window)
    , window_(window)
    , bounds_(bounds)
    , lastState_(window->windowStates())
{
    // The runner may destroy the window before the application flushes its last write: the write then keeps
    // the state seen at the window's last event.
    *last_ = stateOf(window_);
    // Captures the snapshot and a guarded pointer but not the watcher, so the function can still
    // be called once both window and watcher are destroyed.
    bounds_->watch([window = QPointer<QWindow>(window_), last = last_] {
        if (window)
            *last = stateOf(window);
        return *last;
    });
    window_->installEventFilter(this);
}

WindowState WindowBoundsWatcher::stateOf(const QWindow* window)
{
    const Qt::WindowStates states = window->windowStates();
    QRect bounds = window->geometry();
    if (const std::optional<QPoint> corner = WindowManager::serverPosition(window))
        bounds.moveTopLeft(*corner);
    // Full screen counts as maximised.
    return WindowState{states.testFlag(Qt::WindowMaximized) || states.testFlag(Qt::WindowFullScreen),
                       states.testFlag(Qt::WindowMinimized), QRectF(bounds)};
}

bool WindowBoundsWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_)
        return false;
    // The snapshot is renewed in a first pass, so last_ is current before bounds_ hears of the
    // event.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        *last_ = stateOf(window_);
        break;
    default:
        break;
    }
    switch (event->type()) {
    case QEvent::Move:
        bounds_->handle(WindowEvent::Moved);
        break;
    case QEvent::Resize:
        bounds_->handle(WindowEvent::Resized);
        break;
    case QEvent::WindowStateChange: {
        const Qt::WindowStates now = window_->windowStates();
        // Needs the state before the change: maximised to normal gives Unmaximize, while a change
        // with the flag on neither side gives Restore.
        bounds_->handle(now.testFlag(Qt::WindowMaximized) ? WindowEvent::Maximize
                        : lastState_.testFlag(Qt::WindowMaximized) ? WindowEvent::Unmaximize
                                                                    : WindowEvent::Restore);
        lastState_ = now;
        break;
    }
    case QEvent::Close:
        bounds_->handle(WindowEvent::Close);
        break;
    default:
        break;
    }
    // Nothing is held back, not even Close: the window handles each event as usual.
    return false;
}

WindowBoundsWatcher* revealMainWindow(QWindow* window, WindowBounds* bounds, const std::function<void()>& onSwap)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const qreal ratio = screens.isEmpty() ? 1.0 : screens.first()->devicePixelRatio();
    QList<QRectF> monitors;
    for (const DisplayInfo& display : Displays::all())
        monitors.append(display.rect);
    const std::optional<QPointF> position = bounds->position(ratio, monitors);
    const QSizeF size = bounds->rect() ? bounds->rect()->size() : launchSize();
    // The work area of the display that holds the saved title bar, else of the window's own display.
    QScreen* screen = nullptr;
    // Probes a point in the title bar: a window 1200 wide saved at (100, 50) is looked up at (180,
    // 66), one 100 wide at (150, 66).
    if (position)
        screen = QGuiApplication::screenAt(
            (*position + QPointF(std::min(size.width() / 2, 80.0), 16)).toPoint());
    // The saved point may lie on a display since unplugged.
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();

    window->hide();
    if (onSwap)
        onSwap();
    if (screen)
        window->setGeometry(placeWithin(size, position, screen->availableGeometry()));
    else // no display at all: the saved size, at most the launch size
        window->resize(placeWithin(size, std::nullopt, QRect(QPoint(), launchSize().toSize())).size());
    // A fixed-size splash cannot be maximised: lift the limits first.
    window->setMinimumSize(QSize(560, 420));
    window->setMaximumSize(QSize((1 << 24) - 1, (1 << 24) - 1));
    if (bounds->maximized())
        window->showMaximized();
    else
        window->show();
    window->requestActivate();
    // Made last, so that events delivered during the steps above are not reported as the user's.
    return new WindowBoundsWatcher(window, bounds);
}

} // namespace sorel::app

#include "moc_window_reveal.cpp"
