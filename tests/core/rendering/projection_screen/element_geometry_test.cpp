/*
 * Checks the pure geometry behind drawn elements: outlines from elementPath, and the wipe, iris
 * and wave shapes that reveal a box as progress goes from 0 to 1. Each test runs a table of inputs
 * against coordinates worked out by hand, with y growing downwards. Nothing is painted and no
 * state is shared between cases.
 */
#include "core/models/rendering/element_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sorel;

namespace {

TemplateElement shape(ElementType type, int sides = 5)
{
    // This 100 x 100 rectangle does not decide the outline: elementPath gets the size as its own
    // argument, and the expected points follow that one.
    TemplateElement e(QStringLiteral("e"), type, QRectF(0, 0, 100, 100));
    e.sides = sides;
    return e;
}

} // namespace

TEST(ElementPath, ArrowHeadsAndShafts)
{
    struct Case {
        ElementType type;
        QSizeF size;
        QPolygonF expected;
    };
    // At 400 x 100 the arrow's 0.45 w would be 180, so the height limits the head to 100 and it
    // starts at x = 300. The shaft runs from 30% to 70% of the height. The rectangle's expected
    // polygon is closed, since QPolygonF built from a QRectF repeats the first corner: five
    // points, where the other outlines stay open.
    const Case cases[] = {
        // The head is 0.45 w long, unless the height is shorter.
        {ElementType::arrow, {100, 100}, QPolygonF({{0, 30}, {55, 30}, {55, 0}, {100, 50}, {55, 100}, {55, 70}, {0, 70}})},
        {ElementType::arrow, {400, 100}, QPolygonF({{0, 30}, {300, 30}, {300, 0}, {400, 50}, {300, 100}, {300, 70}, {0, 70}})},
        {ElementType::doubleArrow, {100, 100},
            QPolygonF({{0, 50}, {30, 0}, {30, 30}, {70, 30}, {70, 0}, {100, 50}, {70, 100}, {70, 70}, {30, 70}, {30, 100}})},
        {ElementType::triangle, {100, 80}, QPolygonF({{50, 0}, {100, 80}, {0, 80}})},
        {ElementType::rightTriangle, {100, 80}, QPolygonF({{0, 0}, {100, 80}, {0, 80}})},
        {ElementType::rhombus, {100, 80}, QPolygonF({{50, 0}, {100, 40}, {50, 80}, {0, 40}})},
        {ElementType::rect, {100, 80}, QPolygonF(QRectF(0, 0, 100, 80))},
    };
    for (const Case& c : cases) {
        const QPolygonF path = elementPath(shape(c.type), c.size);
        // Stops the test on a different count, because the loop below indexes both polygons with
        // the same i.
        ASSERT_EQ(path.size(), c.expected.size()) << label(c.type).toStdString();
        for (qsizetype i = 0; i < path.size(); ++i) {
            EXPECT_NEAR(path[i].x(), c.expected[i].x(), 1e-9) << label(c.type).toStdString() << " " << i;
            EXPECT_NEAR(path[i].y(), c.expected[i].y(), 1e-9) << label(c.type).toStdString() << " " << i;
        }
    }
}

TEST(ElementPath, PolygonSidesAndStarPointsAreBounded)
{
    struct Case {
        ElementType type;
        int sides;
        qsizetype vertices;
    };
    // Both kinds are held between 3 and 24. A star has two vertices per point, so 1 becomes 3
    // points and 6 vertices, and 99 becomes 24 points and 48 vertices.
    const Case cases[] = {{ElementType::polygon, 2, 3}, {ElementType::polygon, 6, 6}, {ElementType::polygon, 40, 24},
        {ElementType::star, 5, 10}, {ElementType::star, 1, 6}, {ElementType::star, 99, 48}};
    const QSizeF box(200, 100);
    for (const Case& c : cases) {
        const QPolygonF path = elementPath(shape(c.type, c.sides), box);
        EXPECT_EQ(path.size(), c.vertices) << c.sides;
        // The first vertex is the top centre; every outer vertex lies on the inscribed ellipse.
        EXPECT_NEAR(path[0].x(), 100, 1e-9);
        EXPECT_NEAR(path[0].y(), 0, 1e-9);
        // Star vertices alternate outer and inner, so the even indexes are the outer ones; every
        // polygon vertex is outer.
        const int step = c.type == ElementType::star ? 2 : 1;
        for (qsizetype i = 0; i < path.size(); ++i) {
            // Subtracting the centre (100, 50) and dividing by the half sides turns the inscribed
            // ellipse into a unit circle, so one radius check serves all the vertices.
            const double u = (path[i].x() - 100) / 100;
            const double v = (path[i].y() - 50) / 50;
            const double radius = i % step == 0 ? 1.0 : starInnerRadius;
            EXPECT_NEAR(std::hypot(u, v), radius, 1e-9) << c.sides << " " << i;
        }
    }
    // Clockwise: the second vertex of a pentagon lies to the right of the first.
    EXPECT_GT(elementPath(shape(ElementType::polygon, 5), box)[1].x(), 100);
}

TEST(RevealClips, GeometryAtStartMiddleAndEnd)
{
    const QSizeF box(400, 200);
    struct Case {
        double progress;
        QRectF wipe;       // wipeX = wipeY = progress
        double irisRadius;
        double waveBase;   // the water line's middle height; the box shows below it
    };
    // Half the box's diagonal, from the centre to a corner: the smallest iris radius that uncovers
    // the whole box.
    const double diagonal = std::hypot(200.0, 100.0);
    const double amplitude = 16; // 0.08 x 200
    // Progress outside 0 to 1 gives the same shapes as the nearer end. The water line starts at
    // the bottom edge, 200, stands at 0.45 x 200 + 16 = 106 halfway, and finishes at -20, above
    // the top, so that the box is fully shown.
    const Case cases[] = {
        {-0.2, QRectF(0, 0, 0, 0), 0, 200},
        {0, QRectF(0, 0, 0, 0), 0, 200},
        {0.5, QRectF(0, 0, 200, 100), diagonal / 2, 0.45 * 200 + amplitude},
        {1, QRectF(0, 0, 400, 200), diagonal, -20},
        {1.4, QRectF(0, 0, 400, 200), diagonal, -20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wipeRect(box, c.progress, c.progress), c.wipe) << c.progress;
        const IrisCircle iris = irisCircle(box, c.progress);
        EXPECT_EQ(iris.centre, QPointF(200, 100));
        EXPECT_NEAR(iris.radius, c.irisRadius, 1e-9) << c.progress;
        // The wave is flat at both ends whatever the time, and swells in the middle.
        for (double ms : {0.0, 777.0}) {
            const WaveLine wave = waveLine(box, c.progress, ms);
            EXPECT_NEAR(wave.base, c.waveBase, 1e-9) << c.progress;
            const bool middle = c.progress == 0.5;
            EXPECT_NEAR(wave.amplitude, middle ? amplitude : 0, 1e-9) << c.progress;
            // At the left edge the phase comes from time alone: at 777 ms, sin(777 / 180) is about
            // -0.92, which puts the line near 91.2 instead of 106.
            EXPECT_NEAR(wave.yAt(0), c.waveBase + (middle ? amplitude * std::sin(ms / 180) : 0), 1e-9);
        }
    }
    // A top half only; the wave's crest never exceeds 40 however tall the element.
    EXPECT_EQ(wipeRect(box, 1, 0.5), QRectF(0, 0, 400, 100));
    // 0.08 x 5000 would be 400, so the limit of 40 applies.
    EXPECT_DOUBLE_EQ(waveLine(QSizeF(400, 5000), 0.5, 0).amplitude, 40);
}
