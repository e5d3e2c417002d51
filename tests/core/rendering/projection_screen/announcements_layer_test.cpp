#include "core/models/rendering/announcement_stage.h"
#include "core/models/rendering/countdown_text.h"
#include "core/models/rendering/ticker_motion.h"

#include <gtest/gtest.h>

#include <memory>

using namespace sorel;

TEST(Ticker, EntersRightCrossesAndComesBack)
{
    // 120 design units a second at scale 0.5 on a 960-pixel band with a 400-pixel message: 60 px/s, back at the
    // right edge every (960 + 400) / 60 s.
    constexpr double band = 960, text = 400, speed = 120 * 0.5;
    constexpr double period = (band + text) / speed;
    struct Case {
        double seconds, speed, left;
    };
    const Case cases[] = {
        {0, speed, 960},                // waiting at the right edge
        {1, speed, 900},                // 60 pixels a second
        {16, speed, 0},                 // the left edge reaches the screen's
        {period - 0.5, speed, -370},    // almost gone on the left
        {period, speed, 960},           // back at the right edge
        {period + 2, speed, 840},
        {10 * period + 1, speed, 900},  // many rounds later, no drift
        {5, 0, 960},                    // no speed: the message waits beyond the right edge
        {5, -30, 960},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(tickerLeft(band, text, c.speed, c.seconds), c.left, 1e-6) << c.seconds << " s at " << c.speed;
}

TEST(Countdown, TimeSizeFollowsTheNarrowerSideOfTheBox)
{
    EXPECT_DOUBLE_EQ(countdownTimeSize(1728, 972), 0.42 * 972); // a wide box: the height decides
    EXPECT_DOUBLE_EQ(countdownTimeSize(800, 1000), 0.26 * 800); // a narrow one: the width
    EXPECT_DOUBLE_EQ(countdownTimeSize(0, 500), 0);
}

namespace {

std::shared_ptr<const TemplateScene> announcementScene(const QString& id, int exitMs = 0)
{
    auto scene = std::make_shared<TemplateScene>();
    scene->slideTemplate.id = id;
    TemplateElement box(QStringLiteral("boite"), ElementType::rect, QRectF(0, 0, 100, 100));
    if (exitMs > 0) {
        box.exit.kind = MotionKind::fade;
        box.exit.durationMs = exitMs;
        box.exit.delayMs = 0;
    }
    scene->slideTemplate.elements = {box};
    return scene;
}

struct StageRow {
    QString identity;
    QString templateId;
    bool leaving;
};

std::vector<StageRow> stageRows(const AnnouncementStageMemory& memory)
{
    std::vector<StageRow> rows;
    for (const StagedAnnouncement& e : memory.entries())
        rows.push_back({e.identity, e.scene->slideTemplate.id, e.leaving});
    return rows;
}

void expectRows(const AnnouncementStageMemory& memory, const std::vector<StageRow>& expected)
{
    const std::vector<StageRow> rows = stageRows(memory);
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].identity, expected[i].identity) << i;
        EXPECT_EQ(rows[i].templateId, expected[i].templateId) << i;
        EXPECT_EQ(rows[i].leaving, expected[i].leaving) << i;
    }
}

} // namespace

TEST(AnnouncementStage, QuickReplacementsKeepEveryLeavingOneUntilItsOwnTimer)
{
    AnnouncementStageMemory memory;
    EXPECT_FALSE(memory.show(announcementScene(QStringLiteral("a"), 600), 4, true));
    const auto first = memory.show(announcementScene(QStringLiteral("b")), 5, true);
    const auto second = memory.show(announcementScene(QStringLiteral("c")), 6, true);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->serial, second->serial);
    // Its exit length for the first; the fade for the second, which has no exit motion; both with the margin.
    EXPECT_EQ(first->delayMs, 630);
    EXPECT_EQ(second->delayMs, 380);
    EXPECT_EQ(memory.identity(), QStringLiteral("annonce:6"));
    expectRows(memory, {{"annonce:4", "a", true}, {"annonce:5", "b", true}, {"annonce:6", "c", false}});
    EXPECT_FALSE(memory.entries()[0].fades);
    EXPECT_TRUE(memory.entries()[1].fades);

    // The second's timer fires first: only it goes.
    memory.removalDue(second->serial);
    expectRows(memory, {{"annonce:4", "a", true}, {"annonce:6", "c", false}});
    memory.removalDue(first->serial);
    memory.removalDue(first->serial);
    expectRows(memory, {{"annonce:6", "c", false}});
}

TEST(AnnouncementStage, OnlyANewRevisionOrPresenceMakesTheShownOneLeave)
{
    AnnouncementStageMemory memory;
    memory.show(announcementScene(QStringLiteral("a")), 4, true);
    // Another template under the same revision is drawn in place.
    EXPECT_FALSE(memory.show(announcementScene(QStringLiteral("a2")), 4, true));
    expectRows(memory, {{"annonce:4", "a2", false}});

    // Taken away under the same revision: it leaves, nothing is current.
    const auto gone = memory.show(nullptr, 4, true);
    ASSERT_TRUE(gone);
    expectRows(memory, {{"annonce:4", "a2", true}});
    EXPECT_FALSE(memory.show(nullptr, 4, true));
    EXPECT_FALSE(memory.show(nullptr, 7, true));

    // Shown again under the old identity while the first still leaves: the two stay apart.
    EXPECT_FALSE(memory.show(announcementScene(QStringLiteral("a3")), 4, true));
    const auto again = memory.show(announcementScene(QStringLiteral("d")), 8, false);
    ASSERT_TRUE(again);
    // Without animation a replaced announcement goes after the margin alone, without fading.
    EXPECT_EQ(again->delayMs, 30);
    expectRows(memory, {{"annonce:4", "a2", true}, {"annonce:4", "a3", true}, {"annonce:8", "d", false}});
    EXPECT_FALSE(memory.entries()[1].fades);
    memory.removalDue(gone->serial);
    expectRows(memory, {{"annonce:4", "a3", true}, {"annonce:8", "d", false}});
}
