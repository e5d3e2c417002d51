/*
 * Runs the window manager against real QWindow objects and checks its effect on closing, size
 * limits, placement and window states. Each case creates the window first and hands the manager a
 * pointer to it, so the manager is destroyed before its window. Most checks read the QWindow
 * itself, right after the call and without processing events.
 */
#include "app/services/window_manager.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

namespace sorel::app {
namespace {

TEST(WindowManager, CloseInterceptionKeepsTheWindowOpen)
{
    for (const bool prevent : {true, false}) {
        QWindow window;
        WindowManager manager(&window);
        manager.setPreventClose(prevent);
        int requested = 0;
        QObject::connect(&manager, &WindowManager::closeRequested, [&] { ++requested; });
        manager.show();
        window.close();
        EXPECT_EQ(window.isVisible(), prevent) << prevent;
        // A prevented close is announced exactly once; an allowed one closes the window without
        // any signal.
        EXPECT_EQ(requested, prevent ? 1 : 0) << prevent;
    }
}

TEST(WindowManager, SizeLimitsAndResizable)
{
    QWindow window;
    WindowManager manager(&window);
    manager.setMinimumSize(QSize(400, 300));
    manager.setSize(QSize(200, 500));
    // Only the width is raised to its minimum, 200 to 400; the height of 500 already exceeds 300.
    EXPECT_EQ(window.size(), QSize(400, 500));

    manager.setResizable(false);
    EXPECT_EQ(window.minimumSize(), QSize(400, 500));
    EXPECT_EQ(window.maximumSize(), QSize(400, 500));
    // A fixed size is held by equal minimum and maximum, so resizing from code has to move those
    // limits too.
    manager.setSize(QSize(800, 600));
    EXPECT_EQ(window.maximumSize(), QSize(800, 600));

    // Resizable again: the minimum the application asked for comes back.
    manager.setResizable(true);
    // The 400x300 set at the start returns, not the 400x500 that fixing the size had imposed.
    EXPECT_EQ(window.minimumSize(), QSize(400, 300));
    EXPECT_GT(window.maximumSize().width(), 10000);
}

TEST(WindowManager, PlacementStatesAndTitleBar)
{
    QWindow window;
    WindowManager manager(&window);
    manager.setSize(QSize(600, 400));
    ASSERT_TRUE(WindowManager::canPlaceWindows()) << "these tests run on xcb";
    manager.center();
    const QRect area = window.screen()->availableGeometry();
    EXPECT_EQ(QRect(window.position(), window.size()).center(), area.center());
    manager.setPosition(QPoint(10, 20));
    EXPECT_EQ(window.position(), QPoint(10, 20));

    manager.setTitleBarHidden(true);
    EXPECT_TRUE(window.flags().testFlag(Qt::FramelessWindowHint));
    manager.setMaximizable(false);
    EXPECT_FALSE(window.flags().testFlag(Qt::WindowMaximizeButtonHint));

    manager.maximize();
    EXPECT_TRUE(manager.isMaximized());
    manager.setFullScreen(true);
    EXPECT_TRUE(manager.isFullScreen());
    // Full screen was entered from the maximized state, so both states are left before either is
    // checked.
    manager.setFullScreen(false);
    manager.unmaximize();
    EXPECT_FALSE(manager.isFullScreen());
    EXPECT_FALSE(manager.isMaximized());

    manager.focus();
    EXPECT_TRUE(manager.isVisible());
    manager.hide();
    EXPECT_FALSE(manager.isVisible());
}

} // namespace
} // namespace sorel::app
