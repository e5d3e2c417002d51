// The window manager of one top-level window: title bar, geometry, states, focus and close interception.
//
// Runs on X11 (xcb). A Wayland session lets no client place its windows: `setPosition` and `center` do nothing
// there (`canPlaceWindows` says so) and the compositor chooses where windows appear; everything else works.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWindow>

#include <optional>

namespace sorel::app {

class WindowManager : public QObject {
    Q_OBJECT
public:
    explicit WindowManager(QWindow* window, QObject* parent = nullptr);

    // False on Wayland, where the compositor alone places windows.
    static bool canPlaceWindows();
    // Where the display server has the top-left corner of `window`'s content, in logical pixels; none off X11
    // or before the window exists. Qt's own position can be stale: after a window manager has mapped the window
    // it has been seen to say 0,0 for a window shown elsewhere.
    static std::optional<QPoint> serverPosition(const QWindow* window);

    // Hides the system title bar so that the application draws its own; `startDrag` moves the window from it.
    Q_INVOKABLE void setTitleBarHidden(bool hidden);
    Q_INVOKABLE void startDrag();

    Q_INVOKABLE void setSize(const QSize& size);
    Q_INVOKABLE void setPosition(const QPoint& position);
    // Places the window in the middle of the available area of its screen.
    Q_INVOKABLE void center();
    Q_INVOKABLE void setMinimumSize(const QSize& size);
    // A window that is not resizable keeps its current size.
    Q_INVOKABLE void setResizable(bool resizable);
    Q_INVOKABLE void setMaximizable(bool maximizable);
    Q_INVOKABLE void maximize();
    Q_INVOKABLE void unmaximize();
    Q_INVOKABLE bool isMaximized() const;
    Q_INVOKABLE void setFullScreen(bool fullScreen);
    Q_INVOKABLE bool isFullScreen() const;
    Q_INVOKABLE void show();
    Q_INVOKABLE void hide();
    Q_INVOKABLE bool isVisible() const;
    // Shows, raises and asks for keyboard focus.
    Q_INVOKABLE void focus();

    // With interception on, a close request (close button, Alt+F4, `QWindow::close`) leaves the window open and
    // emits `closeRequested`; the application decides what closing means.
    Q_INVOKABLE void setPreventClose(bool prevent);
    bool preventsClose() const { return preventClose_; }

signals:
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setFlag(Qt::WindowType flag, bool on);

    QPointer<QWindow> window_;
    bool preventClose_ = false;
    bool resizable_ = true;
    QSize minimumSize_;
};

} // namespace sorel::app
