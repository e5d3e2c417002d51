/*
 * Reveals real windows at bounds read from a fenetre.json in a temporary folder and compares the
 * geometry they end up with. Both tests write the file, load it into WindowBounds, show a small
 * window and hand it to revealMainWindow. The first then follows the way back, from window moves
 * through a timer on virtual time to the rewritten file. The second runs a table of saved
 * rectangles against the work area of the primary screen.
 */
#include "app/app/window_reveal.h"

#include "app/app/startup_host.h"

#include "core/services/support/virtual_delayed_call.h"
#include "core/io/atomic_file.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;

TEST(WindowReveal, OpensAtTheSavedBoundsThenDebouncesMovesIntoOneWrite)
{
    QTemporaryDir dir;
    {
        QFile file(dir.filePath("fenetre.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"x":200,"y":150,"w":900,"h":640,"max":false})");
    }
    VirtualClock clock;
    // Borrowed from the call that the factory returns, so the test can cancel and poll a timer it
    // does not own.
    VirtualDelayedCall* timer = nullptr;
    WindowBounds bounds([&] {
        auto call = std::make_unique<VirtualDelayedCall>(clock);
        timer = call.get();
        return call;
    });
    bounds.load(dir.path());

    QWindow window;
    window.resize(560, 380);
    window.show();
    bool swapped = false;
    revealMainWindow(&window, &bounds, [&] {
        swapped = true;
        // The content has to be swapped while the window is hidden, between the small startup
        // window and the restored one.
        EXPECT_FALSE(window.isVisible());
    });
    EXPECT_TRUE(swapped);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(900, 640));
    EXPECT_EQ(window.minimumSize(), QSize(560, 420));
    // Drops any write the reveal itself scheduled, so that a pending timer below can come only
    // from the moves.
    timer->cancel();

    for (int i = 1; i <= 5; ++i)
        window.setPosition(200 + 10 * i, 150);
    test::processEventsUntil([&] { return timer->isPending(); }, 2000);
    ASSERT_TRUE(timer->isPending());
    EXPECT_FALSE(QFile::exists(temporarySiblingOf(dir.filePath("fenetre.json"))));
    // Virtual time moves by hand: the write can happen only once the clock is past the delay and
    // the timer is polled.
    clock.now = 10000;
    timer->poll();
    QFile written(dir.filePath("fenetre.json"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains(R"("w":900,"h":640,"max":false)"));
}

TEST(WindowReveal, ARestoredWindowLiesInsideTheWorkAreaOfItsDisplay)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    // Expected size for the last case, whose negative saved width cannot be used.
    const QSize launch = launchSize().toSize();
    struct Case {
        const char* saved;
        QRect placed;
    };
    // Expected places on the work area's own coordinates (a 1920 x 1080 virtual display in the test run).
    const Case cases[] = {
        {R"({"x":0,"y":0,"w":2147483647,"h":2147483647,"max":false})", QRect(QPoint(), area.size())},
        {R"({"x":-5000,"y":-3000,"w":900,"h":640,"max":false})",
         QRect((area.width() - 900) / 2, (area.height() - 640) / 2, 900, 640)},
        {R"({"x":100,"y":50,"w":5000,"h":3000,"max":false})", QRect(QPoint(), area.size())},
        // Saved on a second display that is gone: centred at the saved size.
        {R"({"x":4000,"y":100,"w":800,"h":600,"max":false})",
         QRect((area.width() - 800) / 2, (area.height() - 600) / 2, 800, 600)},
        {R"({"x":-1e300,"y":1e300,"w":1e300,"h":1e300,"max":false})", QRect(QPoint(), area.size())},
        {R"({"x":10,"y":10,"w":-5,"h":600,"max":false})",
         QRect((area.width() - launch.width()) / 2, (area.height() - launch.height()) / 2, launch.width(),
               launch.height())},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        test::writeFile(dir.filePath("fenetre.json"), c.saved);
        WindowBounds bounds;
        bounds.load(dir.path());
        QWindow window;
        window.resize(560, 380);
        window.show();
        revealMainWindow(&window, &bounds, {});
        // The table counts from the work area's corner, hence the shift. With a 1920 x 1080 area,
        // the 900 x 640 window saved off screen lands at (1920 - 900) / 2 = 510 and (1080 - 640) /
        // 2 = 220.
        EXPECT_EQ(window.geometry(), c.placed.translated(area.topLeft())) << c.saved;
        EXPECT_TRUE(area.contains(window.geometry())) << c.saved;
    }
}
