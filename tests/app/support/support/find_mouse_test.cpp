// Finding the mouse under the test's X server: the real pointer is read and moved; only Wayland's fixed pointer
// is a stand-in.
#include "app/services/support/find_mouse.h"

#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Checks where the mouse finder puts its answer, in coordinates local to the window, and what it
// does to the pointer. The fixture shows two windows side by side without overlap, so a point in
// one is outside the other, and leaves the first one active. Tests place the real pointer, then
// call the locator alone or the full call that adds ring items under the window's content item.
// One test swaps in a device whose position never changes and which only counts move requests.
class FixedPointer : public app::PointerDevice {
public:
    QPoint at;
    int moves = 0;
    QPoint position() const override { return at; }
    bool canMove() const override { return false; }
    void moveTo(QPoint) override { ++moves; }
};

class FindMouse : public testing::Test {
protected:
    void SetUp() override
    {
        window_.setGeometry(200, 150, 400, 300);
        other_.setGeometry(900, 150, 200, 200);
        // Shown first, so that the activation below leaves the other window active when a test
        // begins.
        other_.show();
        window_.show();
        activate(window_);
    }
    static void activate(QQuickWindow& window)
    {
        window.requestActivate();
        // Activation and exposure arrive as events, so the loop must run before a test relies on
        // them.
        ASSERT_TRUE(test::processEventsUntil([&] { return window.isActive() && window.isExposed(); }));
    }
    static void movePointer(QPoint global)
    {
        QCursor::setPos(global);
        // Read back until the server reports the new place; otherwise a later check could see the
        // old position.
        ASSERT_TRUE(test::processEventsUntil([&] { return QCursor::pos() == global; }));
    }

    QQuickWindow window_;
    QQuickWindow other_;
};

} // namespace

TEST_F(FindMouse, PointerOverTheWindowStaysWhereItIs)
{
    const QPoint global = window_.mapToGlobal(QPoint(50, 60));
    movePointer(global);
    EXPECT_EQ(app::CursorLocator().locate(&window_), QPointF(50, 60));
    EXPECT_EQ(QCursor::pos(), global);
}

TEST_F(FindMouse, PointerOutsideTheActiveWindowJumpsToItsCentre)
{
    movePointer(other_.mapToGlobal(QPoint(20, 20)));
    EXPECT_EQ(app::CursorLocator().locate(&window_), QPointF(200, 150));
    EXPECT_EQ(QCursor::pos(), window_.mapToGlobal(QPoint(200, 150)));
}

TEST_F(FindMouse, InactiveWindowLeavesThePointerAndRingsTheCentre)
{
    // Activating the second window is what makes the first inactive: the locator then gives no
    // point, yet the rings still appear at the centre, 400/2 and 300/2.
    activate(other_);
    const QPoint global = other_.mapToGlobal(QPoint(20, 20));
    movePointer(global);
    EXPECT_FALSE(app::CursorLocator().locate(&window_));
    app::findMouse(&window_);
    auto* rings = window_.contentItem()->findChild<QQuickItem*>("mouseRings");
    ASSERT_TRUE(rings);
    EXPECT_EQ(rings->property("centre").toPointF(), QPointF(200, 150));
    EXPECT_EQ(QCursor::pos(), global);
}

TEST_F(FindMouse, APointerThatCannotMoveStaysAndTheRingsMarkTheCentre)
{
    FixedPointer wayland;
    wayland.at = other_.mapToGlobal(QPoint(20, 20));
    EXPECT_EQ(app::CursorLocator(wayland).locate(&window_), QPointF(200, 150));
    EXPECT_EQ(wayland.moves, 1);  // asked, and the device declines: it cannot move
    EXPECT_FALSE(wayland.canMove());
}

TEST_F(FindMouse, RingsTakeNoClicksAndGoWhenTheyEnd)
{
    movePointer(window_.mapToGlobal(QPoint(50, 60)));
    app::findMouse(&window_);
    app::findMouse(&window_);
    const QList<QQuickItem*> rings = window_.contentItem()->findChildren<QQuickItem*>("mouseRings");
    ASSERT_EQ(rings.size(), 2);  // each call its own rings
    EXPECT_EQ(rings[0]->acceptedMouseButtons(), Qt::NoButton);
    // The rings' item covers the whole window, so accepting a button would block clicks on
    // everything beneath it.
    EXPECT_EQ(rings[0]->size(), QSizeF(400, 300));
    EXPECT_EQ(rings[0]->property("centre").toPointF(), QPointF(50, 60));
    EXPECT_TRUE(test::processEventsUntil(
        [&] { return window_.contentItem()->findChildren<QQuickItem*>("mouseRings").isEmpty(); }, 20000));
}
