/*
 * Checks how monitors are listed: the number read from the end of a name, the primary-first order
 * that gives each its displayed number, and the rounding of their rectangles. The last test needs
 * a session with at least one screen.
 */
#include "app/services/displays.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace sorel::app;

namespace {

// Writes each display as "id#number", so one comparison covers both order and numbering.
QStringList ids(const QList<DisplayInfo>& displays)
{
    QStringList out;
    for (const DisplayInfo& d : displays)
        out << QStringLiteral("%1#%2").arg(d.id).arg(d.number);
    return out;
}

} // namespace

TEST(Displays, TrailingNumber)
{
    EXPECT_EQ(DisplayInfo::trailingNumber("\\\\.\\DISPLAY12"), 12);
    EXPECT_EQ(DisplayInfo::trailingNumber("HDMI-1"), 1);
    EXPECT_EQ(DisplayInfo::trailingNumber("Virtuel"), 0);
    EXPECT_EQ(DisplayInfo::trailingNumber(""), 0);
}

TEST(Displays, SortsPrimaryFirstThenByNumberAndNumbersFromTheOrder)
{
    const QRectF r(0, 0, 10, 10);
    EXPECT_EQ(ids(Displays::sorted({{"D1", r, false}, {"D2", r, true}})), (QStringList{"D2#1", "D1#2"}));
    EXPECT_EQ(ids(Displays::sorted({{"D2", r, false}, {"D1", r, false}})), (QStringList{"D1#1", "D2#2"}));
    // "Virtuel" has no digits and counts as 0, ahead of D1.
    EXPECT_EQ(ids(Displays::sorted({{"D1", r, false}, {"Virtuel", r, false}})), (QStringList{"Virtuel#1", "D1#2"}));
    // Linux names repeat their digits: each monitor still gets its own number.
    EXPECT_EQ(ids(Displays::sorted({{"HDMI-1", r, false}, {"DP-1", r, false}, {"eDP-1", r, true}})),
              (QStringList{"eDP-1#1", "DP-1#2", "HDMI-1#3"}));
}

TEST(Displays, RoundsHalvesAwayFromZeroAndKeepsNegativeLeftEdges)
{
    // The left edge 0.5 goes to 1, and the width, 1920.4 - 0.5 = 1919.9, to 1920.
    EXPECT_EQ(Displays::rounded(QRectF(QPointF(0.5, 0), QPointF(1920.4, 1080))), QRect(1, 0, 1920, 1080));
    EXPECT_EQ(Displays::rounded(QRectF(-1280, 0, 1280, 1024)), QRect(-1280, 0, 1280, 1024));
}

TEST(Displays, ListsTheScreensOfTheSession)
{
    const QList<DisplayInfo> displays = Displays::all();
    ASSERT_EQ(displays.size(), QGuiApplication::screens().size());
    ASSERT_FALSE(displays.isEmpty());
    EXPECT_TRUE(displays.first().primary);
    EXPECT_GT(displays.first().rect.width(), 0);
}
