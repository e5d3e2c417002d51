// Turning the splash window into the main window at the saved bounds, and feeding the window's later moves,
// resizes and state changes to `WindowBounds`.
#pragma once

#include "core/services/window/window_bounds.h"

#include <QObject>

#include <functional>
#include <memory>

class QWindow;

namespace sorel::app {

// Translates a window's events into WindowBounds events; owned by the window.
class WindowBoundsWatcher : public QObject {
    Q_OBJECT
public:
    WindowBoundsWatcher(QWindow* window, WindowBounds* bounds);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static WindowState stateOf(const QWindow* window);

    QWindow* window_;
    WindowBounds* bounds_;
    Qt::WindowStates lastState_;
    std::shared_ptr<WindowState> last_ = std::make_shared<WindowState>();
};

// Hides `window`, calls `onSwap`, places it at the saved bounds (centred without a saved position on a
// display), maximises it when saved so, shows it, sets the 560 x 420 minimum and starts watching its events.
// The watcher it returns is the window's child and must not outlive `bounds`: its owner deletes it first.
WindowBoundsWatcher* revealMainWindow(QWindow* window, WindowBounds* bounds, const std::function<void()>& onSwap);

} // namespace sorel::app
