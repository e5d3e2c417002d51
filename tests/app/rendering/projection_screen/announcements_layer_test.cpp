/*
 * Checks the countdown, the ticker and the announcement stage by rendering a whole
 * ProjectionScreen in QML and looking at its objects and its pixels. Settings and a ScreenFrame
 * become JSON and then a QVariantMap, which is the screen's inputs property; a test changes the
 * screen by altering its frame and setting that property again. The C++ objects behind the items
 * are found by item name, so that tests can replace their time sources and read their state. Many
 * results arrive only through the event loop, so those checks poll a condition with
 * processEventsUntil instead of looking once.
 */
#include "app/services/rendering/announcement_stage_model.h"
#include "app/services/rendering/countdown_clock.h"
#include "app/services/rendering/ticker_track.h"
#include "core/models/projection/projected_content.h"
#include "core/models/projection/projection_settings.h"
#include "core/models/rendering/ticker_motion.h"
#include "core/models/templates/slide_template.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QJsonDocument>
#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;

namespace {

// Goes through JSON text so that the value arrives as plain maps, lists and scalars, which QML can
// read without knowing the C++ types.
QVariant announcementJson(const Json& json) { return QJsonDocument::fromJson(json::dump(json)).toVariant(); }

// The arithmetic in the tests rests on these values: a tickerSpeed of 120 is 60 pixels per second
// at scale 0.5, and the black background gives black pixels wherever nothing is drawn.
ProjectionSettings announcementSettings()
{
    ProjectionSettings s;
    s.bgColor = 0xFF000000;
    s.shadow = false;
    s.color = 0xFFFFFFFF;
    s.tickerSpeed = 120;
    s.tickerTextColor = 0xFFFFFFFF;
    s.tickerBackColor = 0xFF2040A0;
    return s;
}

QVariantMap announcementInputs(const ProjectionSettings& settings, const ScreenFrame& frame)
{
    // The serial is 1 on every call, which fits these tests because none of them changes its
    // settings once the scene exists.
    return {{QStringLiteral("settings"), announcementJson(settings.toJson())},
        {QStringLiteral("settingsSerial"), QVariant::fromValue(std::uint64_t(1))},
        {QStringLiteral("frame"), announcementJson(frame.toJson())}};
}

// A 960 x 540 screen (scale 0.5) over black.
test::RenderedScene showAnnouncementScreen(const QVariantMap& inputs, bool animate = true)
{
    return test::renderQml("import LaSorel\nProjectionScreen {}", QSize(960, 540),
        {{QStringLiteral("inputs"), inputs}, {QStringLiteral("animate"), animate}});
}

template <typename T>
T* shownObject(const test::RenderedScene& scene, const char* itemName)
{
    // The name may belong to the T itself or to an item around it, so the item is tried first and
    // its descendants after that. A missing item and a missing T both give null, so callers assert
    // on the result before they dereference it.
    QQuickItem* item = test::findItem(scene.root(), QString::fromLatin1(itemName));
    if (!item)
        return nullptr;
    if (auto* self = qobject_cast<T*>(item))
        return self;
    return item->findChild<T*>();
}

// One box of `colour` over the canvas rectangle `rect`; an exit that waits `exitDelayMs` before fading.
SlideTemplate boxAnnouncement(const QString& id, QRectF rect, json::Argb colour, int exitDelayMs)
{
    SlideTemplate t;
    t.id = id;
    TemplateElement box(QStringLiteral("boite"), ElementType::rect, rect);
    box.fill = colour;
    // Without a delay the exit keeps its defaults. Otherwise the whole exit takes the delay plus
    // the 100 ms fade, so 4000 gives 4.1 s.
    if (exitDelayMs > 0) {
        box.exit.kind = MotionKind::fade;
        box.exit.delayMs = exitDelayMs;
        box.exit.durationMs = 100;
    }
    t.elements = {box};
    return t;
}

} // namespace

TEST(BuiltInCountdown, ShowsTheTimeLeftThenTheEndTextAtTheNextCheck)
{
    // A whole second, so the offsets below alone decide how the remaining time rounds.
    const QDateTime target = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
    ScreenFrame frame;
    frame.countdownTarget = target;
    const auto scene = showAnnouncementScreen(announcementInputs(announcementSettings(), frame));
    auto* clock = shownObject<CountdownClock>(scene, "countdown");
    ASSERT_TRUE(clock);
    QQuickItem* time = test::findItem(scene.root(), QStringLiteral("countdownTime"));
    ASSERT_TRUE(time);
    QDateTime now;
    // The lambda reads `now` by reference, so a later assignment changes the time without the
    // clock being told; only its next reading sees it.
    clock->useClock([&now] { return now; });

    struct Case {
        qint64 aheadMs;
        const char* shown;
    };
    // The time left is rounded up to whole seconds. 90 200 ms is 90.2 s, so 91 s and 01:31; 3 725
    // 000 ms is exactly 3600 + 2 x 60 + 5 s, with the hour shown without a leading zero; 500 ms
    // still counts as 00:01, so zero is not shown before the target.
    for (const Case& c : {Case{90'200, "01:31"}, Case{3'725'000, "1:02:05"}, Case{500, "00:01"}}) {
        now = target.addMSecs(-c.aheadMs);
        // Setting the clock again makes it check at once: the new text is expected right after,
        // with no event loop run in between.
        clock->useClock([&now] { return now; });
        EXPECT_EQ(time->property("text").toString(), QString::fromLatin1(c.shown));
        EXPECT_TRUE(time->isVisible());
    }
    // The caption above the time, both in white in the inset box.
    EXPECT_TRUE(test::visibleItemsNamed(scene.root(), QStringLiteral("countdownCaption")).size() == 1);
    EXPECT_TRUE(test::processEventsUntil([&] { return test::brightShare(scene.grab(), QRect(240, 200, 480, 140)) > 0.02; }));

    // Checks within one displayed second announce nothing, so the countdown is not redrawn.
    QSignalSpy announced(clock, &CountdownClock::shownChanged);
    // The cases above ended at 500 ms, which shows 00:01. These four offsets round up to that same
    // second, so none of them may emit shownChanged.
    for (int aheadMs : {900, 600, 300, 1}) {
        now = target.addMSecs(-aheadMs);
        clock->useClock([&now] { return now; });
    }
    EXPECT_EQ(announced.count(), 0);

    // Past the target: nothing changes until the next check, which shows the end text alone.
    now = target.addMSecs(10);
    // Assigning `now` alone triggers no check, so the old text has to stand until the clock looks
    // again by itself. The wait below gives it up to 2 s of real time for that.
    EXPECT_EQ(time->property("text").toString(), QStringLiteral("00:01"));
    ASSERT_TRUE(test::processEventsUntil([&] { return clock->ended(); }, 2000));
    EXPECT_FALSE(time->isVisible());
    EXPECT_TRUE(test::visibleItemsNamed(scene.root(), QStringLiteral("countdownCaption")).isEmpty());
    const QList<QQuickItem*> end = test::visibleItemsNamed(scene.root(), QStringLiteral("countdownEnd"));
    ASSERT_EQ(end.size(), 1);
    EXPECT_EQ(end.front()->property("text").toString(), announcementSettings().countdownEndText);
}

TEST(BuiltInCountdown, WithoutCaptionTheTimeIsCentredAndATargetAlreadyPastShowsTheEnd)
{
    ProjectionSettings settings = announcementSettings();
    settings.countdownCaption.clear();
    ScreenFrame frame;
    // This test leaves the clock on real time, so the target lies far enough ahead that it cannot
    // pass while the test runs.
    frame.countdownTarget = QDateTime::currentDateTime().addSecs(3600 * 5);
    const auto scene = showAnnouncementScreen(announcementInputs(settings, frame));
    QQuickItem* time = test::findItem(scene.root(), QStringLiteral("countdownTime"));
    ASSERT_TRUE(time && time->isVisible());
    EXPECT_TRUE(test::visibleItemsNamed(scene.root(), QStringLiteral("countdownCaption")).isEmpty());
    const QQuickItem* slot = test::findItem(scene.root(), QStringLiteral("countdownSlot"));
    ASSERT_TRUE(slot);
    // Inset by 5 % of the width on every side, and the time in the middle of that box.
    EXPECT_DOUBLE_EQ(slot->x(), 48);
    // The vertical inset also comes from the width: 5 % of 960 is 48, not the 27 that 5 % of the
    // height would be, which leaves 444.
    EXPECT_DOUBLE_EQ(slot->height(), 540 - 2 * 48);
    // The centre is mapped into the slot's own coordinates, so items nested between the two do not
    // disturb the comparison.
    const QPointF centre = time->mapToItem(slot, QPointF(time->width() / 2, time->height() / 2));
    EXPECT_NEAR(centre.y(), slot->height() / 2, 1.0);

    frame.countdownTarget = QDateTime::currentDateTime().addSecs(-30);
    // New inputs on the same scene: the switch to the end text is expected at once, without
    // waiting for the clock's next check.
    scene.root()->setProperty("inputs", announcementInputs(settings, frame));
    EXPECT_EQ(test::visibleItemsNamed(scene.root(), QStringLiteral("countdownEnd")).size(), 1);
    EXPECT_FALSE(time->isVisible());
}

TEST(BuiltInTicker, MovesOnItsClockAlongTheBottomBandAndKeepsItThroughNewMessages)
{
    ScreenFrame frame;
    frame.message = QStringLiteral("Repas fraternel après le culte");
    const ProjectionSettings settings = announcementSettings();
    const auto scene = showAnnouncementScreen(announcementInputs(settings, frame));
    auto* track = shownObject<TickerTrack>(scene, "tickerTrack");
    ASSERT_TRUE(track);
    // In microseconds. The track reads this variable by reference, so the text's position depends
    // on the test and not on how long rendering takes.
    std::int64_t nowUs = 0;
    track->useTimeSource([&nowUs] { return nowUs; });
    QQuickItem* text = test::findItem(scene.root(), QStringLiteral("tickerText"));
    ASSERT_TRUE(text);
    const double width = track->textWidth();
    ASSERT_GT(width, 100);
    // 120 at scale 0.5 gives 60 pixels per second. At time zero the text stands just outside the
    // right edge, at x = 960.
    EXPECT_EQ(track->speed(), 60);
    EXPECT_EQ(text->x(), 960);

    // 10 s at 60 px/s: 600 pixels to the left of the right edge.
    nowUs = 10'000'000;
    ASSERT_TRUE(test::processEventsUntil([&] { return text->x() == tickerLeft(960, width, 60, 10); }));
    // The literal catches an error that tickerLeft and the track might share: 960 - 60 x 10 = 360.
    EXPECT_EQ(text->x(), 360);
    // The band: 1.8 x 54 x 0.5 pixels high on the bottom edge, in its colour; the text drawn inside it.
    const QImage image = scene.grab();
    // The band is 48.6 pixels high, so a row 10 above the bottom edge lies in it and a row 52
    // above lies outside. Column 20 is clear of the text, which starts at 360.
    EXPECT_TRUE(test::sameColour(image.pixel(20, 540 - 10), qRgb(0x20, 0x40, 0xA0), 4));
    EXPECT_TRUE(test::sameColour(image.pixel(20, 540 - 52), qRgb(0, 0, 0), 4));
    EXPECT_GT(test::brightShare(image, QRect(360, 540 - 48, int(width), 48)), 0.02);
    // The band's own colour must not count as light here, and the 20 pixels between 340 and 360
    // leave room for the edge of the first glyph.
    EXPECT_EQ(test::brightShare(image, QRect(0, 540 - 48, 340, 48)), 0.0);

    // A new message goes on from where the clock is.
    frame.message = QStringLiteral("Bienvenue");
    scene.root()->setProperty("inputs", announcementInputs(settings, frame));
    // The same pointer shows that the track was kept rather than rebuilt, which is what lets the
    // movement carry on.
    EXPECT_EQ(shownObject<TickerTrack>(scene, "tickerTrack"), track);
    nowUs = 12'000'000;
    // 12 s on the clock gives 960 - 60 x 12 = 240. A track that restarted when the message changed
    // would have moved for only 2 s and stand at 840.
    EXPECT_TRUE(test::processEventsUntil([&] { return text->x() == tickerLeft(960, track->textWidth(), 60, 12); }));
    EXPECT_LT(text->x(), 960 - 100);

    // An empty message still draws the band.
    frame.message = QString();
    scene.root()->setProperty("inputs", announcementInputs(settings, frame));
    EXPECT_TRUE(test::processEventsUntil([&] {
        return test::sameColour(scene.grab().pixel(400, 540 - 10), qRgb(0x20, 0x40, 0xA0), 4);
    }));
}

TEST(AnnouncementStage, QuickRevisionsKeepBothLeavingAnnouncementsUntilTheirTimersFire)
{
    const ProjectionSettings settings = announcementSettings();
    // Three boxes side by side; the first two wait 4 s into their exit before fading out.
    const SlideTemplate announcements[] = {
        boxAnnouncement(QStringLiteral("rouge"), QRectF(0, 0, 480, 480), 0xFFE02020, 4000),
        boxAnnouncement(QStringLiteral("vert"), QRectF(720, 0, 480, 480), 0xFF20C020, 4000),
        boxAnnouncement(QStringLiteral("bleu"), QRectF(1440, 0, 480, 480), 0xFF2020E0, 4000),
    };
    // The centres of the boxes after scaling by 0.5: the second spans 720 to 1200 on the canvas,
    // so 360 to 600 on screen with its centre at 480. The boxes do not overlap, so one grab can
    // judge all three.
    const QPoint spots[] = {{120, 120}, {480, 120}, {840, 120}};
    const QRgb colours[] = {qRgb(0xE0, 0x20, 0x20), qRgb(0x20, 0xC0, 0x20), qRgb(0x20, 0x20, 0xE0)};
    ScreenFrame frame;
    frame.announcement = announcements[0].toJson();
    frame.announcementRev = 4;
    const auto scene = showAnnouncementScreen(announcementInputs(settings, frame));
    auto* stage = shownObject<AnnouncementStageModel>(scene, "announcementStage");
    ASSERT_TRUE(stage);
    ASSERT_TRUE(test::processEventsUntil([&] { return test::sameColour(scene.grab().pixel(spots[0]), colours[0], 6); }));

    // The test runs no events between the two revisions, so the second arrives while the first
    // leaving announcement still waits in its exit. The index is rev - 4 because the first
    // announcement has revision 4.
    for (int rev : {5, 6}) {
        frame.announcement = announcements[rev - 4].toJson();
        frame.announcementRev = rev;
        scene.root()->setProperty("inputs", announcementInputs(settings, frame));
    }
    // Two leaving rows and the current one. The newest comes last, so rows 0 and 1 are exiting and
    // row 2 is not.
    ASSERT_EQ(stage->count(), 3);
    EXPECT_EQ(stage->memory().identity(), QStringLiteral("annonce:6"));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(stage->data(stage->index(row), AnnouncementStageModel::ExitingRole).toBool(), row < 2) << row;
    // Both leaving ones still drawn beneath the new one.
    EXPECT_TRUE(test::processEventsUntil([&] {
        const QImage image = scene.grab();
        return test::sameColour(image.pixel(spots[0]), colours[0], 6) && test::sameColour(image.pixel(spots[1]), colours[1], 6)
            && test::sameColour(image.pixel(spots[2]), colours[2], 6);
    }));

    // Each goes when its own timer fires (4.1 s + 30 ms); the newest stays.
    ASSERT_TRUE(test::processEventsUntil([&] { return stage->count() == 1; }, 15000));
    EXPECT_TRUE(test::processEventsUntil([&] {
        const QImage image = scene.grab();
        return test::sameColour(image.pixel(spots[0]), qRgb(0, 0, 0), 3) && test::sameColour(image.pixel(spots[1]), qRgb(0, 0, 0), 3)
            && test::sameColour(image.pixel(spots[2]), colours[2], 6);
    }));
}

TEST(AnnouncementStage, WithoutAnimationAReplacedAnnouncementGoesAtOnceWithoutFading)
{
    const ProjectionSettings settings = announcementSettings();
    ScreenFrame frame;
    frame.announcement = boxAnnouncement(QStringLiteral("rouge"), QRectF(0, 0, 480, 480), 0xFFE02020, 0).toJson();
    frame.announcementRev = 1;
    // The last argument turns the screen's animate property off, and neither box has an exit
    // delay, so nothing holds the old announcement back.
    const auto scene = showAnnouncementScreen(announcementInputs(settings, frame), false);
    auto* stage = shownObject<AnnouncementStageModel>(scene, "announcementStage");
    ASSERT_TRUE(stage);
    ASSERT_TRUE(test::processEventsUntil([&] { return test::sameColour(scene.grab().pixel(120, 120), qRgb(0xE0, 0x20, 0x20), 6); }));

    frame.announcement = boxAnnouncement(QStringLiteral("bleu"), QRectF(1440, 0, 480, 480), 0xFF2020E0, 0).toJson();
    frame.announcementRev = 2;
    scene.root()->setProperty("inputs", announcementInputs(settings, frame));
    // The replaced row is still there right after the change, as row 0 and marked as not fading.
    // It goes only once the event loop runs.
    ASSERT_EQ(stage->count(), 2);
    EXPECT_FALSE(stage->data(stage->index(0), AnnouncementStageModel::FadingRole).toBool());
    ASSERT_TRUE(test::processEventsUntil([&] { return stage->count() == 1; }));
    EXPECT_TRUE(test::processEventsUntil([&] {
        const QImage image = scene.grab();
        return test::sameColour(image.pixel(120, 120), qRgb(0, 0, 0), 3)
            && test::sameColour(image.pixel(840, 120), qRgb(0x20, 0x20, 0xE0), 6);
    }));

    // Taken away: the stage draws nothing at all.
    frame.announcement.reset();
    // Taking the announcement away is a revision of its own: the content is absent, but the number
    // still goes up.
    frame.announcementRev = 3;
    scene.root()->setProperty("inputs", announcementInputs(settings, frame));
    ASSERT_TRUE(test::processEventsUntil([&] { return stage->count() == 0; }));
    // With no rows left the stage item itself is hidden, not merely empty.
    EXPECT_FALSE(test::findItem(scene.root(), QStringLiteral("announcementStage"))->isVisible());
}
