#include "ui/month_grid.h"

#include <gtest/gtest.h>

using namespace sorel::ui;

TEST(MonthGrid, SixWeeksFromTheMondayOnOrBeforeTheFirst)
{
    const struct {
        int year, month;
        QDate first;
    } cases[] = {
        // A month starting on a Monday starts the grid itself; one starting on a Sunday goes back six days.
        {2026, 6, QDate(2026, 6, 1)},
        {2026, 2, QDate(2026, 1, 26)},
        {2026, 3, QDate(2026, 2, 23)},
        {2000, 1, QDate(1999, 12, 27)},
    };
    for (const auto& c : cases) {
        const QList<QDate> days = monthGridDays(c.year, c.month);
        ASSERT_EQ(days.size(), 42);
        EXPECT_EQ(days.front(), c.first) << c.year << "-" << c.month;
        EXPECT_EQ(days.front().dayOfWeek(), 1);
        EXPECT_TRUE(days.contains(QDate(c.year, c.month, 1)));
        EXPECT_TRUE(days.contains(QDate(c.year, c.month, 1).addMonths(1).addDays(-1)));
    }
    EXPECT_TRUE(monthGridDays(2026, 13).isEmpty());
}

TEST(MonthGrid, DaysOutsideTheRangeAreDisabled)
{
    MonthGrid grid;
    const QVariantList days = grid.days(2000, 1, QDate(2000, 1, 1), QDate(2100, 1, 1));
    int enabled = 0;
    for (const QVariant& day : days)
        enabled += day.toMap().value(QStringLiteral("enabled")).toBool();
    // 27 to 31 December 1999 lie before the first allowed day.
    EXPECT_EQ(enabled, 42 - 5);
}
