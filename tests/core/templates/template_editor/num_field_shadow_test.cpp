// The numeric fields' reading of typed text (either decimal mark, nothing but plain finite numbers) and the
// shadow's polar form: angles counted counter-clockwise on screen, 315 without offset, round trips, and the
// dial's angle under the pointer.
#include "core/models/templates/num_field.h"
#include "core/models/templates/shadow_polar.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sorel;

TEST(NumField, ReadsPlainDecimalNumbersOnly)
{
    struct Case {
        const char16_t* typed;
        std::optional<double> read;
    };
    const Case cases[] = {
        {u"12,5", 12.5}, {u"12.5", 12.5}, {u"-3", -3}, {u" 40 ", 40}, {u"0", 0}, {u",5", 0.5}, {u"7.", 7},
        {u"-0,25", -0.25},
        {u"", std::nullopt}, {u"-", std::nullopt}, {u"--1", std::nullopt}, {u"1-", std::nullopt},
        {u"1,2,3", std::nullopt}, {u"1.2.3", std::nullopt}, {u"1,2.3", std::nullopt}, {u".", std::nullopt},
        {u"1e5", std::nullopt}, {u"nan", std::nullopt}, {u"inf", std::nullopt}, {u"-inf", std::nullopt},
        {u"0x10", std::nullopt}, {u"+4", std::nullopt}, {u"1 000", std::nullopt}, {u"abc", std::nullopt},
        // Arabic-Indic and full-width digits are digits to Unicode, not to the field.
        {u"\u0661\u0662", std::nullopt}, {u"\uFF11\uFF12", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseNumField(QString::fromUtf16(c.typed)), c.read) << QString::fromUtf16(c.typed).toStdString();
    // Digits enough to overflow a double are no number either.
    EXPECT_EQ(parseNumField(QStringLiteral("1") + QString(400, u'0')), std::nullopt);
}

TEST(NumField, ShowsWholeNumbersAsTheyAreAndOthersWithOneDecimal)
{
    EXPECT_EQ(numFieldText(12), QStringLiteral("12"));
    EXPECT_EQ(numFieldText(-3), QStringLiteral("-3"));
    EXPECT_EQ(numFieldText(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(numFieldText(1.41421), QStringLiteral("1.4"));
    EXPECT_EQ(numFieldText(12.96), QStringLiteral("13.0"));
}

TEST(ShadowPolar, AnglesAreCountedCounterClockwiseOnScreen)
{
    struct Case {
        double dx, dy, angle, distance;
    };
    const Case cases[] = {
        {2, 0, 0, 2}, {1, -1, 45, std::sqrt(2.0)}, {0, -3, 90, 3}, {-4, 0, 180, 4}, {0, 2, 270, 2},
        {1, 1, 315, std::sqrt(2.0)}, {0, 0, 315, 0}, {30000, -30000, 45, 30000 * std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        const ShadowPolar polar = shadowToPolar(c.dx, c.dy);
        EXPECT_NEAR(polar.angle, c.angle, 1e-9) << c.dx << "," << c.dy;
        EXPECT_NEAR(polar.distance, c.distance, 1e-9) << c.dx << "," << c.dy;
        const QPointF back = polarToShadow(polar.angle, polar.distance);
        if (c.distance > 0) {
            EXPECT_NEAR(back.x(), c.dx, 1e-9 * c.distance) << c.dx << "," << c.dy;
            EXPECT_NEAR(back.y(), c.dy, 1e-9 * c.distance) << c.dx << "," << c.dy;
        } else {
            // No offset stays no offset whatever angle it shows.
            EXPECT_EQ(back, QPointF(0, 0));
        }
    }
    // 45° at a distance of 2 falls up and to the right.
    const QPointF up = polarToShadow(45, 2);
    EXPECT_NEAR(up.x(), 1.41421356, 1e-6);
    EXPECT_NEAR(up.y(), -1.41421356, 1e-6);
    // An angle past a turn or negative lands on the same offset.
    EXPECT_NEAR(polarToShadow(450, 3).y(), polarToShadow(90, 3).y(), 1e-9);
    EXPECT_NEAR(shadowToPolar(polarToShadow(-90, 3).x(), polarToShadow(-90, 3).y()).angle, 270, 1e-9);
}

TEST(ShadowPolar, TheDialReadsTheWholeAngleUnderThePointer)
{
    EXPECT_EQ(dialAngleAt(QPointF(10, 0)), 0);
    EXPECT_EQ(dialAngleAt(QPointF(0, -10)), 90);
    EXPECT_EQ(dialAngleAt(QPointF(-10, 0.01)), 180);
    EXPECT_EQ(dialAngleAt(QPointF(0, 10)), 270);
    // Just below the right: 359.7 rounds to a whole turn, shown as 0.
    EXPECT_EQ(dialAngleAt(QPointF(10, 0.05)), 0);
    EXPECT_EQ(dialAngleAt(QPointF(7, -7.3)), 46);
    // Within 1 px of the centre the direction means nothing.
    EXPECT_EQ(dialAngleAt(QPointF(0.6, 0.6)), std::nullopt);
    EXPECT_EQ(dialAngleAt(QPointF(0, 0)), std::nullopt);
}
