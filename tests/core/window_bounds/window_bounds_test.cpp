/*
 * Checks how a window's rectangle and maximised flag are saved to fenetre.json and restored from
 * it. Window events restart a delay on a virtual clock; when it runs out, or at once on closing,
 * the window state is queried and written. Loading takes the rectangle and the flag separately, so
 * a bad rectangle does not cost the flag. A restored corner is then tested against the monitors,
 * and placeWithin() fits the result into the work area.
 */
#include "core/services/window/window_bounds.h"
#include "core/services/support/virtual_delayed_call.h"

#include "tests/support/test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// The member order is needed: building `bounds` calls the factory, which uses `clock` and sets
// `timer`. Were `timer` declared after `bounds`, its own initialiser would reset it to null.
struct Fixture {
    QTemporaryDir dir;
    VirtualClock clock;
    VirtualDelayedCall* timer = nullptr;
    WindowBounds bounds{[this] {
        auto call = std::make_unique<VirtualDelayedCall>(clock);
        timer = call.get();
        return call;
    }};
    WindowState window;
    int queries = 0;
    Fixture()
    {
        bounds.load(dir.path());
        // The state is handed over only when asked for, so a test can change `window` after an
        // event, and `queries` shows how often it was read.
        bounds.watch([this] {
            ++queries;
            return window;
        });
    }
    QByteArray file() const { return test::readFile(dir.filePath("fenetre.json")); }
};

} // namespace

TEST(WindowBounds, LoadAcceptsOnlyCompleteNumericPositiveRectangles)
{
    struct Case {
        const char* content;
        bool hasRect;
        bool max;
    };
    // The flag must be a real JSON true: the number 1 counts as false. A missing, textual, zero or
    // negative size drops the whole rectangle, with no default filled in.
    const Case cases[] = {
        {R"({"x":10,"y":20,"w":800,"h":600,"max":true})", true, true},
        {R"({"x":10,"y":20,"w":800,"h":600,"max":1})", true, false},
        {R"({"x":10,"y":20,"w":800,"max":true})", false, true},
        {R"({"x":"10","y":20,"w":800,"h":600})", false, false},
        {R"({"x":10,"y":20,"w":0,"h":600,"max":true})", false, true},
        {R"({"x":10,"y":20,"w":800,"h":-5})", false, false},
        {"pas du json", false, false},
        {"[1,2]", false, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        test::writeFile(dir.filePath("fenetre.json"), c.content);
        WindowBounds bounds;
        bounds.load(dir.path());
        EXPECT_EQ(bounds.rect().has_value(), c.hasRect) << c.content;
        EXPECT_EQ(bounds.maximized(), c.max) << c.content;
    }
    QTemporaryDir empty;
    WindowBounds missing;
    missing.load(empty.path());
    EXPECT_FALSE(missing.rect());
    EXPECT_FALSE(missing.maximized());
}

TEST(WindowBounds, FiveMovesWithinTheDelayGiveOneWriteAfterTheLast)
{
    Fixture f;
    f.window.bounds = QRectF(100, 50, 1200, 800);
    for (int i = 0; i < 5; ++i) {
        f.clock.now = i * 100;
        // Polling before each event gives a delay that had expired the chance to fire, so a timer
        // that was not restarted would show up as an early query.
        f.timer->poll();
        f.bounds.handle(i % 2 ? WindowEvent::Moved : WindowEvent::Resize);
    }
    EXPECT_EQ(f.queries, 0);
    // The last event comes at 400 and the delay is 500, hence 900. Both moves and resizes restart
    // it, as the loop alternates them.
    EXPECT_EQ(f.timer->due(), 900);
    f.clock.now = 899;
    f.timer->poll();
    EXPECT_FALSE(QFile::exists(f.dir.filePath("fenetre.json")));
    f.clock.now = 900;
    f.timer->poll();
    EXPECT_EQ(f.queries, 1);
    EXPECT_EQ(f.file(), R"({"x":100,"y":50,"w":1200,"h":800,"max":false})");
}

TEST(WindowBounds, CloseWhileMaximisedKeepsTheNormalRectangle)
{
    Fixture f;
    f.window.bounds = QRectF(100, 50, 1200, 800);
    f.bounds.handle(WindowEvent::Moved);
    // Writes the normal rectangle now, so it is already known when the maximised bounds replace it
    // in the window. Those 1920 x 1080 bounds must change only the flag.
    f.bounds.flushPending();
    f.window = {true, false, QRectF(0, 0, 1920, 1080)};
    f.bounds.handle(WindowEvent::Maximize);
    f.bounds.handle(WindowEvent::Close);
    EXPECT_FALSE(f.bounds.isWritePending());
    EXPECT_EQ(f.file(), R"({"x":100,"y":50,"w":1200,"h":800,"max":true})");

    WindowBounds next;
    next.load(f.dir.path());
    EXPECT_EQ(next.rect(), QRectF(100, 50, 1200, 800));
    EXPECT_TRUE(next.maximized());
}

TEST(WindowBounds, WithoutAnyRectangleOnlyMaxIsWritten)
{
    Fixture f;
    f.window = {false, true, QRectF(0, 0, 0, 0)};
    f.bounds.handle(WindowEvent::Close);
    EXPECT_EQ(f.file(), R"({"max":false})");
}

TEST(WindowBounds, PositionNeedsTheProbePointOnAMonitor)
{
    QTemporaryDir dir;
    const QList<QRectF> monitors{QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1280, 1024)};
    struct Case {
        QRectF saved;
        qreal ratio;
        bool kept;
    };
    // The probe lies 80 to the right of the saved corner and 16 below it, multiplied by the ratio.
    // For the last case that is (1300 + 80) x 1.5 = 2070 and (700 + 16) x 1.5 = 1074, below the
    // second monitor's height of 1024.
    const Case cases[] = {
        {QRectF(100, 100, 800, 600), 1, true},
        {QRectF(-80, 100, 800, 600), 1, true},    // probe at x 0
        {QRectF(-81, 100, 800, 600), 1, false},
        {QRectF(100, -16, 800, 600), 1, true},    // probe at y 0
        {QRectF(100, -17, 800, 600), 1, false},
        {QRectF(3300, 100, 800, 600), 1, false},  // a display removed since
        {QRectF(2000, 100, 800, 600), 1, true},
        {QRectF(1200, 100, 800, 600), 1.5, true},  // probe 1920 physical: second monitor
        {QRectF(1300, 700, 800, 600), 1.5, false},
    };
    for (const Case& c : cases) {
        test::writeFile(dir.filePath("fenetre.json"),
                   QStringLiteral(R"({"x":%1,"y":%2,"w":%3,"h":%4,"max":false})")
                       .arg(c.saved.x())
                       .arg(c.saved.y())
                       .arg(c.saved.width())
                       .arg(c.saved.height())
                       .toUtf8());
        WindowBounds bounds;
        bounds.load(dir.path());
        const auto position = bounds.position(c.ratio, monitors);
        EXPECT_EQ(position.has_value(), c.kept) << c.saved.x() << "," << c.saved.y();
        if (position) {
            // The ratio serves only the probe: the corner comes back as it was saved, unscaled.
            EXPECT_EQ(*position, c.saved.topLeft());
        }
    }
}

TEST(WindowBounds, ARestoredRectangleIsPlacedInsideTheWorkArea)
{
    // An 800 x 600 display with a 32 px panel at the top.
    const QRect workArea(0, 32, 800, 568);
    struct Case {
        QSizeF size;
        std::optional<QPointF> corner;
        QRect placed;
    };
    // The size is limited first, then the corner is moved. Off the bottom right, x is 800 - 640 =
    // 160 and y is 32 + 568 - 400 = 200. Centred, they are 160 / 2 = 80 and 32 + 168 / 2 = 116.
    // Values such as 1e300 must be limited before they become integers, since converting them is
    // undefined in C++.
    const Case cases[] = {
        {QSizeF(640, 400), QPointF(50, 60), QRect(50, 60, 640, 400)},            // fits: kept as saved
        {QSizeF(2147483647, 2147483647), QPointF(0, 0), QRect(0, 32, 800, 568)}, // huge
        {QSizeF(5000, 3000), QPointF(100, 100), QRect(0, 32, 800, 568)},         // larger than the display
        {QSizeF(640, 400), QPointF(-70, 20), QRect(0, 32, 640, 400)},            // a little off the top left
        {QSizeF(640, 400), QPointF(700, 500), QRect(160, 200, 640, 400)},        // off the bottom right
        {QSizeF(640, 400), std::nullopt, QRect(80, 116, 640, 400)},              // display gone: centred
        {QSizeF(1e300, 1e300), QPointF(-1e300, 1e300), QRect(0, 32, 800, 568)},
    };
    for (const Case& c : cases) {
        const QRect placed = placeWithin(c.size, c.corner, workArea);
        EXPECT_EQ(placed, c.placed) << c.size.width() << " x " << c.size.height();
        EXPECT_TRUE(workArea.contains(placed)) << c.size.width() << " x " << c.size.height();
    }
}
