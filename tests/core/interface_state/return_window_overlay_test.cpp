// Gestures of the return preview window: what a drag changes while it runs, what its end keeps for the rest of
// the run, and the area a docked window reserves.
#include "core/controllers/projection/return_window_overlay.h"
#include "core/services/interface_state/interface_state.h"
#include "tests/support/virtual_timer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

struct Overlay {
    std::shared_ptr<test::VirtualTimer::Clock> clock = std::make_shared<test::VirtualTimer::Clock>();
    ReturnWindowController window;
    ReturnWindowOverlay overlay{window, std::make_unique<test::VirtualTimer>(clock)};
    Overlay() { overlay.setArea(QSizeF(1200, 800)); }
};

} // namespace

TEST(ReturnWindowOverlay, AGestureCommitsOnlyAtItsEnd)
{
    Overlay o;
    o.overlay.begin();
    o.overlay.move(QPointF(-100, -40));
    o.overlay.resize(ReturnWindowEdge::left, QPointF(-60, 0));
    EXPECT_FALSE(o.window.state().position) << "nothing stored while dragging";
    EXPECT_EQ(o.window.state().width, 360);

    o.overlay.end();
    EXPECT_EQ(o.window.state().position, QPointF(664, 450));
    EXPECT_EQ(o.window.state().width, 420);
    EXPECT_EQ(o.overlay.geometry(), (ReturnWindowGeometry{664, 450, 420, 200}));

    // Unpinning leaves the window where it was docked.
    o.overlay.togglePin();
    ASSERT_TRUE(o.window.state().pinned);
    const ReturnWindowGeometry docked = o.overlay.geometry();
    EXPECT_EQ(docked.box().bottomRight(), QPointF(1200 - 16, 800 - 16));
    o.overlay.togglePin();
    EXPECT_EQ(o.overlay.geometry(), docked);
}

TEST(ReturnWindowOverlay, OnlyADockedWindowReservesItsAreaAndItGoesWithTheOverlay)
{
    auto o = std::make_unique<Overlay>();
    const QRectF box(800, 400, 360, 294);
    o->overlay.report(box);
    EXPECT_FALSE(o->overlay.exclusion()) << "floating";

    o->overlay.togglePin();
    QSignalSpy wanted(&o->overlay, &ReturnWindowOverlay::reportWanted);
    o->overlay.report(box);
    EXPECT_EQ(o->overlay.exclusion(), QRectF(784, 388, 392, 334));
    o->overlay.report(std::nullopt);
    EXPECT_FALSE(o->overlay.exclusion()) << "not drawn";

    // A docked resize asks for one report per 80 ms, however many moves come meanwhile.
    o->overlay.begin();
    for (int i = 0; i < 5; ++i)
        o->overlay.resize(ReturnWindowEdge::topLeft, QPointF(-2, -2));
    const int before = int(wanted.count());
    o->clock->advance(79);
    EXPECT_EQ(wanted.count(), before);
    o->clock->advance(1);
    EXPECT_EQ(wanted.count(), before + 1);

    o->overlay.report(box);
    QSignalSpy cleared(&o->overlay, &ReturnWindowOverlay::exclusionChanged);
    o.reset();
    EXPECT_EQ(cleared.count(), 1);
}
