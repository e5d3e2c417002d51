#include "app/app/window_reveal.h"

#include "core/services/support/virtual_delayed_call.h"
#include "tests/support/test_support.h"

#include <QFile>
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
        EXPECT_FALSE(window.isVisible());
    });
    EXPECT_TRUE(swapped);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(900, 640));
    EXPECT_EQ(window.minimumSize(), QSize(560, 420));
    timer->cancel();

    for (int i = 1; i <= 5; ++i)
        window.setPosition(200 + 10 * i, 150);
    test::processEventsUntil([&] { return timer->isPending(); }, 2000);
    ASSERT_TRUE(timer->isPending());
    EXPECT_FALSE(QFile::exists(dir.filePath("fenetre.json.tmp")));
    clock.now = 10000;
    timer->poll();
    QFile written(dir.filePath("fenetre.json"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains(R"("w":900,"h":640,"max":false)"));
}
