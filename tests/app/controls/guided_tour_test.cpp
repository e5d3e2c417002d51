// The guided tour's rules and its painter: which steps a tour shows, where the hole and the card go, and what the
// dimmed window looks like with and without a hole.
#include "ui/guided_tour.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace sorel::ui;
using namespace Qt::StringLiterals;

namespace {

const QSizeF window(1200, 800);

TEST(GuidedTourSteps, onlyStepsWithoutAControlOrWithTheirControlOnScreenAreShown)
{
    EXPECT_EQ(tourSteps().size(), 13);
    EXPECT_EQ(shownTourSteps([](const QString&) { return true; }).size(), 13);
    // Only the first step, which points at nothing, when no control is on screen.
    const QList<TourStep> none = shownTourSteps([](const QString&) { return false; });
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none[0].title, u"Visite guidée de {app}"_s);
    // Rail entries of hidden modules drop out; the order stays.
    const QList<TourStep> some = shownTourSteps([](const QString& key) { return key == u"menu.aide"_s || key == u"rail.agenda"_s; });
    ASSERT_EQ(some.size(), 3);
    EXPECT_EQ(some[1].key, u"rail.agenda"_s);
    EXPECT_EQ(some[2].key, u"menu.aide"_s);
}

TEST(GuidedTourGeometry, theCardGoesBesideBelowOrAboveTheTargetAndStaysInTheWindow)
{
    const struct {
        const char* what;
        std::optional<QRectF> target;
        double holeWidth;
        QPointF card;
    } cases[] = {
        {"no target: centred", std::nullopt, 0, {420, 285}},
        {"collapsed hole: centred", QRectF(10, 100, 56, 56), 0.5, {420, 285}},
        {"rail button: to its right", QRectF(6, 300, 56, 56), 56, {82, 213}},
        {"rail button at the top: kept 16 from the edge", QRectF(6, 20, 56, 56), 56, {82, 16}},
        {"menu far from the left: below", QRectF(300, 4, 90, 30), 90, {300, 54}},
        {"wide control: below", QRectF(20, 100, 500, 40), 500, {20, 160}},
        {"near the bottom: above", QRectF(300, 700, 90, 40), 90, {300, 450}},
        {"near the right edge: kept inside", QRectF(1100, 100, 90, 40), 90, {824, 160}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tourCardPosition(window, c.target, c.holeWidth), c.card) << c.what;
}

TEST(GuidedTourGeometry, theHoleTravelsBetweenTargetsAndThroughTheCentreWithoutOne)
{
    const QRectF a(0, 0, 100, 50);
    const QRectF b(200, 100, 50, 50);
    EXPECT_EQ(tourTarget(QRectF(10, 10, 20, 20)), QRectF(4, 4, 32, 32));
    EXPECT_EQ(tourTarget(std::nullopt), std::nullopt);
    EXPECT_EQ(tourHoleAt(std::nullopt, std::nullopt, 0.5, window), std::nullopt);
    EXPECT_EQ(tourHoleAt(a, b, 0, window), a);
    EXPECT_EQ(tourHoleAt(a, b, 1, window), b);
    EXPECT_EQ(tourHoleAt(a, b, 0.5, window), QRectF(100, 50, 75, 50)); // the eased middle is the middle
    // A step without a target shrinks the hole to the window's centre.
    EXPECT_EQ(tourHoleAt(a, std::nullopt, 1, window), QRectF(600, 400, 0, 0));
    EXPECT_EQ(tourHoleAt(std::nullopt, b, 0, window), QRectF(600, 400, 0, 0));
    EXPECT_EQ(spotlightRadius(QRectF(0, 0, 100, 20)), 10);
    EXPECT_EQ(spotlightRadius(QRectF(0, 0, 300, 200)), 14);
}

QImage painted(const QRectF& hole)
{
    SpotlightItem spotlight;
    spotlight.setSize(QSizeF(200, 200));
    spotlight.setHole(hole);
    spotlight.setColor(QColor(0xFF00FF00));
    spotlight.setPulse(0.5);
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    spotlight.paint(&painter);
    return image;
}

TEST(Spotlight, dimsTheWindowAroundALitOutlinedHoleOrAllOfItWithoutOne)
{
    const QImage whole = painted(QRectF());
    for (const QPoint p : {QPoint(5, 5), QPoint(100, 100), QPoint(195, 195)}) {
        EXPECT_NEAR(qAlpha(whole.pixel(p)), 199, 2); // 78 % of 255
        EXPECT_LT(qGreen(whole.pixel(p)), 10);
    }
    const QImage lit = painted(QRectF(50, 50, 100, 100));
    EXPECT_EQ(qAlpha(lit.pixel(100, 100)), 0);       // inside the hole nothing is drawn
    EXPECT_NEAR(qAlpha(lit.pixel(5, 5)), 199, 2);     // far outside: only the dim layer
    EXPECT_GT(qGreen(lit.pixel(100, 50)), 200);      // the outline on the hole's edge
}

} // namespace
