// "Trouver ma souris": rings in the accent colour close in on the pointer over the main window. A pointer outside
// the window is first brought to the centre of the window, where the window system lets a program move it (X11;
// not Wayland, where the pointer stays and the rings mark the centre).
#pragma once

#include <QPoint>
#include <QPointF>

#include <optional>

class QQuickWindow;

namespace sorel::app {

// The pointer as the window system shows it; tests stand in for a platform that cannot be here (Wayland).
class PointerDevice {
public:
    virtual ~PointerDevice() = default;
    virtual QPoint position() const = 0;  // global, logical pixels
    // False where the window system does not let a program move the pointer; `moveTo` then does nothing.
    virtual bool canMove() const = 0;
    virtual void moveTo(QPoint global) = 0;

    // The pointer of this session (QCursor); it cannot move under Wayland.
    static PointerDevice& system();
};

class CursorLocator {
public:
    explicit CursorLocator(PointerDevice& device = PointerDevice::system());

    // The pointer in `window`'s logical coordinates, brought to the window's centre first when it lies outside;
    // none when the window is not the active one.
    std::optional<QPointF> locate(QQuickWindow* window) const;

private:
    PointerDevice& device_;
};

// Shows the rings over `window` at the pointer (or the window's centre when it cannot be located); returns at
// once. Each call has its own rings, removed when they end. Does nothing without a window.
void findMouse(QQuickWindow* window, PointerDevice& device = PointerDevice::system());

} // namespace sorel::app
