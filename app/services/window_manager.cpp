#include "app/services/window_manager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <cmath>
#include <memory>

namespace sorel::app {

namespace {
// Qt's own bound for a window side without a maximum.
constexpr int unboundedSize = (1 << 24) - 1;
} // namespace

WindowManager::WindowManager(QWindow* window, QObject* parent)
    : QObject(parent)
    , window_(window)
{
    window_->installEventFilter(this);
}

bool WindowManager::canPlaceWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

std::optional<QPoint> WindowManager::serverPosition(const QWindow* window)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window || !window->handle())
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr), &std::free);
    if (!geometry)
        return std::nullopt;
    const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> corner(
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0),
                                        nullptr),
        &std::free);
    if (!corner)
        return std::nullopt;
    const qreal ratio = window->devicePixelRatio();
    return QPoint(int(std::lround(corner->dst_x / ratio)), int(std::lround(corner->dst_y / ratio)));
}

void WindowManager::setFlag(Qt::WindowType flag, bool on)
{
    if (window_)
        window_->setFlag(flag, on);
}

void WindowManager::setTitleBarHidden(bool hidden)
{
    setFlag(Qt::FramelessWindowHint, hidden);
}

void WindowManager::startDrag()
{
    if (window_)
        window_->startSystemMove();
}

void WindowManager::setSize(const QSize& size)
{
    if (!window_)
        return;
    window_->resize(size.expandedTo(window_->minimumSize()));
    if (!resizable_) {
        window_->setMinimumSize(window_->size());
        window_->setMaximumSize(window_->size());
    }
}

void WindowManager::setPosition(const QPoint& position)
{
    if (window_ && canPlaceWindows())
        window_->setPosition(position);
}

void WindowManager::center()
{
    if (!window_ || !canPlaceWindows())
        return;
    QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame(QPoint(), window_->size());
    frame.moveCenter(area.center());
    window_->setPosition(frame.topLeft());
}

void WindowManager::setMinimumSize(const QSize& size)
{
    minimumSize_ = size;
    if (window_ && resizable_)
        window_->setMinimumSize(size);
}

void WindowManager::setResizable(bool resizable)
{
    resizable_ = resizable;
    if (!window_)
        return;
    if (resizable) {
        window_->setMaximumSize(QSize(unboundedSize, unboundedSize));
        window_->setMinimumSize(minimumSize_);
    } else {
        window_->setMinimumSize(window_->size());
        window_->setMaximumSize(window_->size());
    }
}

void WindowManager::setMaximizable(bool maximizable)
{
    setFlag(Qt::WindowMaximizeButtonHint, maximizable);
}

void WindowManager::maximize()
{
    if (window_)
        window_->setWindowStates((window_->windowStates() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void WindowManager::unmaximize()
{
    if (window_)
        window_->setWindowStates(window_->windowStates() & ~Qt::WindowMaximized);
}

bool WindowManager::isMaximized() const
{
    return window_ && window_->windowStates().testFlag(Qt::WindowMaximized);
}

void WindowManager::setFullScreen(bool fullScreen)
{
    if (!window_)
        return;
    const Qt::WindowStates states = window_->windowStates();
    window_->setWindowStates(fullScreen ? states | Qt::WindowFullScreen : states & ~Qt::WindowFullScreen);
}

bool WindowManager::isFullScreen() const
{
    return window_ && window_->windowStates().testFlag(Qt::WindowFullScreen);
}

void WindowManager::show()
{
    if (window_)
        window_->setVisible(true);
}

void WindowManager::hide()
{
    if (window_)
        window_->setVisible(false);
}

bool WindowManager::isVisible() const
{
    return window_ && window_->isVisible();
}

void WindowManager::focus()
{
    if (!window_)
        return;
    window_->setVisible(true);
    window_->raise();
    window_->requestActivate();
}

void WindowManager::setPreventClose(bool prevent)
{
    preventClose_ = prevent;
}

bool WindowManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Close && preventClose_) {
        event->ignore();
        emit closeRequested();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace sorel::app

#include "moc_window_manager.cpp"
