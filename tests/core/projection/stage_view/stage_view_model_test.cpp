/*
 * Checks the texts, colours and geometry of the stage view as pure functions of their arguments.
 * The current time is passed in, so countdowns do not depend on the real clock.
 */
#include "core/models/projection/stage_view_model.h"

#include <gtest/gtest.h>

using namespace sorel;

TEST(StageView, CountdownBeforeAndAfterTheTarget)
{
    const QDateTime now(QDate(2026, 12, 20), QTime(9, 58, 45));
    EXPECT_FALSE(stageCountdown(std::nullopt, now).has_value());
    // Minutes are not folded into hours, so 5400 seconds read 90:00. Zero still has the colour of
    // the time before the target; the plus sign and other colour start after it.
    const struct {
        int secondsToTarget;
        const char* text;
        json::Argb color;
    } cases[] = {
        {75, "01:15", 0xFFE2B657},   {0, "00:00", 0xFFE2B657},   {5400, "90:00", 0xFFE2B657},
        {-5, "+00:05", 0xFFE5484D},  {-61, "+01:01", 0xFFE5484D},
    };
    for (const auto& c : cases) {
        const auto countdown = stageCountdown(now.addSecs(c.secondsToTarget), now);
        ASSERT_TRUE(countdown.has_value());
        EXPECT_EQ(countdown->text, QString::fromUtf8(c.text)) << c.secondsToTarget;
        EXPECT_EQ(countdown->color, c.color) << c.secondsToTarget;
    }
    EXPECT_EQ(stageClockText(QTime(7, 5, 9)), QStringLiteral("07:05:09"));
}

TEST(StageView, LabelsAndLayout)
{
    EXPECT_EQ(stageCurrentLabel(QString()), QStringLiteral("À L'ÉCRAN"));
    EXPECT_EQ(stageNextLabel(QStringLiteral("Jean 3")), QStringLiteral("SUIVANT · Jean 3"));

    const StageLayout blank = stageLayout(1920, QStringLiteral("   "));
    EXPECT_FALSE(blank.hasMessage);
    EXPECT_EQ(blank.currentLabel.top(), 170);
    EXPECT_TRUE(blank.message.isNull());
    EXPECT_EQ(blank.current.bottom(), 920);

    // A message moves the top of the current label from 170 to 300 while the bottom of the current
    // area stays at 920.
    const StageLayout withMessage = stageLayout(1920, QStringLiteral("Plus fort"));
    EXPECT_EQ(withMessage.currentLabel.top(), 300);
    EXPECT_EQ(withMessage.current.bottom(), 920);

    const StageLayout small = stageLayout(1280, {});
    // Lengths scale with the width: 880 * 1280 / 1920 is about 586.67.
    EXPECT_DOUBLE_EQ(small.nextLabel.top(), 880.0 * 2 / 3);
    EXPECT_DOUBLE_EQ(small.clock.width(), 600);
}
