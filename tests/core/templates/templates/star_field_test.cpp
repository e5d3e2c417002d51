// The layout of a star field: stars that stay in place and twinkle in their colours, and the shooting star that
// crosses during the first quarter of every 5 effect seconds, all from the moment alone.
#include "core/models/rendering/star_field.h"

#include "core/models/rendering/effect_painter.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

TemplateElement starElement(double density = 1, double speed = 1)
{
    TemplateElement e(QStringLiteral("e"), ElementType::effect, QRectF(0, 0, 1920, 1080));
    e.effect = QStringLiteral("etoiles");
    e.density = density;
    e.speed = speed;
    e.fill = 0xFFFFD040u;
    e.fill2 = 0x80FF0000u;
    e.stroke = 0xFF00FF00u;
    return e;
}

const QSizeF box(1920, 1080);

} // namespace

TEST(StarField, StarsStayInPlaceAndTwinkleInTheirColours)
{
    const StarField first = starFieldAt(starElement(), 1234, 1, box);
    const StarField again = starFieldAt(starElement(), 1234, 1, box);
    const StarField later = starFieldAt(starElement(), 2500, 1, box);
    ASSERT_EQ(first.stars.size(), 160u);
    ASSERT_EQ(later.stars.size(), first.stars.size());
    EXPECT_EQ(starFieldAt(starElement(3.75), 1234, 1, box).stars.size(), 600u);
    EXPECT_EQ(starFieldAt(starElement(0), 1234, 1, box).stars.size(), 10u);

    const EffectColours colours = effectColoursOf(starElement());
    int twinkled = 0;
    for (std::size_t i = 0; i < first.stars.size(); ++i) {
        const StarDisc& star = first.stars[i];
        EXPECT_EQ(star.centre, again.stars[i].centre);
        EXPECT_EQ(star.colour, again.stars[i].colour);
        EXPECT_EQ(star.centre, later.stars[i].centre) << "stars do not move";
        twinkled += star.colour.alpha() != later.stars[i].colour.alpha();
        EXPECT_TRUE(QRectF(QPointF(0, 0), box).contains(star.centre));
        EXPECT_GE(star.radius, 0.6 * 2.2);
        EXPECT_LE(star.radius, 2.4 * 2.2);
        // Every seventh star is the second colour, every fifth of the others the third; the twinkle keeps between
        // 30 % and all of the colour's own alpha.
        const QColor& own = i % 7 == 0 ? colours.second : i % 5 == 0 ? colours.third : colours.first;
        EXPECT_EQ(star.colour.rgb(), own.rgb()) << i;
        EXPECT_GE(star.colour.alphaF(), 0.3 * own.alphaF() - 1e-3) << i;
        EXPECT_LE(star.colour.alphaF(), own.alphaF() + 1e-3) << i;
    }
    EXPECT_GT(twinkled, 100);
    // Radii follow the output's scale.
    EXPECT_DOUBLE_EQ(starFieldAt(starElement(), 1234, 0.5, box).stars[3].radius, first.stars[3].radius / 2);
}

TEST(StarField, TheShootingStarCrossesDuringTheFirstQuarterOfEveryFiveSeconds)
{
    struct Row {
        double ms;
        double speed;
        bool shown;
    };
    const Row rows[] = {
        {0, 1, true}, {1240, 1, true}, {1260, 1, false}, {4999, 1, false}, {5000, 1, true}, {6000, 1, true},
        // Twice as fast: 2,600 ms are 5.2 effect seconds.
        {2600, 2, true}, {1300, 2, false},
        // Frozen at t = 0, where a streak is drawn.
        {60000, 0, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(starFieldAt(starElement(1, row.speed), row.ms, 1, box).shootingStar.has_value(), row.shown)
            << row.ms << " ms at speed " << row.speed;

    // Half-way through its crossing: from its start it has travelled half of (0.25 w, 0.15 h), the tail at 60 %
    // of that; it is drawn in the first colour, 3 pixels per unit and half a pixel wide.
    const auto streak = starFieldAt(starElement(), 5625, 2, box).shootingStar;
    ASSERT_TRUE(streak);
    const QPointF travel = streak->head - streak->tail;
    EXPECT_NEAR(travel.x(), 0.4 * 0.5 * 0.25 * 1920, 1e-6);
    EXPECT_NEAR(travel.y(), 0.4 * 0.5 * 0.15 * 1080, 1e-6);
    const QPointF start = streak->head - QPointF(0.5 * 0.25 * 1920, 0.5 * 0.15 * 1080);
    EXPECT_NEAR(start.x(), (0.6 * unitHash(1, 8) + 0.2) * 1920, 1e-6);
    EXPECT_NEAR(start.y(), 0.3 * 1080 * unitHash(1, 9), 1e-6);
    EXPECT_DOUBLE_EQ(streak->width, 6.5);
    EXPECT_EQ(streak->colour, effectColoursOf(starElement()).first);
}
