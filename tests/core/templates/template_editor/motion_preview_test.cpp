// What the motion preview plays: the line under its stage, and the data made live from a still editor sample
// without losing the sample's contents.
#include "core/controllers/templates/motion_preview.h"

#include "core/models/templates/standard_templates.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

TEST(MotionPreview, TheCaptionGivesBothDurationsWithOneDecimal)
{
    // One element left at its defaults has no motion to count, and the caption still prints both
    // figures as 0.0 rather than dropping them.
    SlideTemplate still;
    still.name = u"Culte"_s;
    still.elements.resize(1);
    EXPECT_EQ(motionPreviewCaption(still), u"Culte — entrée 0.0 s, sortie 0.0 s"_s);

    SlideTemplate moving = still;
    // The entrance and the exit sit on different elements, so each figure has to be found across
    // the whole template. Delay counts with duration: 250 + 1000 = 1250 ms for the entrance, 800
    // ms for the exit.
    moving.elements.resize(2);
    moving.elements[0].enter.kind = MotionKind::fade;
    moving.elements[0].enter.delayMs = 250;
    moving.elements[0].enter.durationMs = 1000;
    moving.elements[1].exit.kind = MotionKind::fade;
    moving.elements[1].exit.durationMs = 800;
    // 1,250 ms is halfway between 1.2 and 1.3 s: rounded up.
    EXPECT_EQ(motionPreviewCaption(moving), u"Culte — entrée 1.3 s, sortie 0.8 s"_s);
}

TEST(MotionPreview, TheSceneRunsOnThePresentTimeWithTheSamplesContents)
{
    TemplateScene still;
    still.slideTemplate.name = u"Bandeau"_s;
    still.data = sampleTemplateData(u"bible"_s, QDateTime(QDate(2026, 1, 4), QTime(10, 0)));
    // Both flags start as the opposite of what is expected below, so the checks pass only if
    // motionPreviewScene sets them itself.
    still.data.animate = false;
    still.data.preview = false;
    // A clock is set here so that finding none in the played scene proves it was dropped.
    still.data.clock = AudioClock::make(u"/tmp/a.spectre"_s, 1000, 0, true, 1);
    still.settings.bgColor = 0xFF00AA00;
    const std::shared_ptr<TemplateScene> played = motionPreviewScene(still);
    EXPECT_TRUE(played->data.animate);
    EXPECT_TRUE(played->data.preview);
    EXPECT_FALSE(played->data.now);
    EXPECT_FALSE(played->data.clock);
    // From here on, the values must come through unchanged from the still scene.
    EXPECT_EQ(played->data.content->title, still.data.content->title);
    EXPECT_EQ(played->data.contents.size(), still.data.contents.size());
    EXPECT_EQ(played->data.message, still.data.message);
    EXPECT_EQ(played->data.countdownTarget, still.data.countdownTarget);
    EXPECT_EQ(played->data.countdownCaption, still.data.countdownCaption);
    EXPECT_EQ(played->settings.bgColor, 0xFF00AA00u);
    EXPECT_EQ(played->slideTemplate.name, u"Bandeau"_s);
}
