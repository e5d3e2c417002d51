/*
 * Runs a TemplateTimeline on a clock that moves only when a test says so, and checks which times,
 * poses and swaps result. A test starts the timeline with a scene, advances the clock, hands over
 * new scenes or inputs with update, and reads the frame of an element. The timeline itself starts
 * and stops the clock, so whether the clock is active shows whether frames are still needed.
 * Scenes are shared pointers, and a swap refers back to the scene it leaves, which lets tests
 * recognise that scene by its address.
 */
#include "core/services/rendering/template_timeline.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace std::chrono;

namespace {

// The frame clock as a test drives it: `advance` moves its time and ticks the timeline while it runs.
class SteppedClock : public TimelineClock {
public:
    // Time restarts at 0 with each start, so a tick reports the time since the last start, not
    // since the template appeared. The timeline has to add what had passed before.
    void start() override
    {
        active_ = true;
        sinceStart_ = 0;
        ++starts;
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }

    // Goes one millisecond at a time and stops as soon as a tick makes the timeline stop the
    // clock. The moment of stopping is therefore exact, and the call does nothing while the clock
    // is stopped.
    void advance(TemplateTimeline& timeline, int ms)
    {
        for (int i = 0; i < ms && active_; ++i) {
            ++sinceStart_;
            timeline.tick(milliseconds(sinceStart_));
        }
    }

    // Counts the starts, so a test can tell a clock that was not needed from one that ran and
    // stopped again.
    int starts = 0;

private:
    bool active_ = false;
    long sinceStart_ = 0;
};

// Content without a scene, so two verses differ here by key and by text.
ProjectedContent verse(const QString& key, const QString& text)
{
    ProjectedContent c;
    c.layer = ProjectionLayer::bible;
    c.key = key;
    c.bands = {ProjectedBand{QStringLiteral("fr"), text, false, {}, false}};
    return c;
}

// A box under a Bible text zone, no motion anywhere.
SlideTemplate stillTemplate(const QString& id = QStringLiteral("t"))
{
    SlideTemplate t;
    t.id = id;
    // The order is fixed: the box is element 0 and the zone element 1, and the tests reach both by
    // index.
    t.elements.emplace_back(QStringLiteral("fond"), ElementType::rect, QRectF(0, 0, 1920, 1080));
    TemplateElement zone(QStringLiteral("zone"), ElementType::text, QRectF(96, 96, 1728, 888));
    zone.text = QStringLiteral("{bible.texte}");
    t.elements.push_back(zone);
    return t;
}

// Makes a new scene object on each call, even for the same key. The text is built from the key, so
// a new key also means a new text to swap in.
TemplateTimeline::Scene sceneOf(const SlideTemplate& t, const QString& key, SceneChange scene = SceneChange::text)
{
    auto s = std::make_shared<TemplateScene>();
    s->slideTemplate = t;
    s->content = verse(key, QStringLiteral("Texte ") + key);
    s->layer = ProjectionLayer::bible;
    s->settings.sceneChange = scene;
    return s;
}

// Looks in the scene the timeline holds at the moment, so it has to be called again after an
// update instead of keeping the reference.
const TemplateElement& zoneOf(const TemplateTimeline& timeline) { return timeline.scene()->slideTemplate.elements[1]; }

// One fixed wall time, so that the time of showing and the countdowns can be compared exactly.
const QDateTime wall = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);

} // namespace

// Without motions of its own, an element swaps in two phases: the old text fades out over 150 ms,
// then the new one fades in over 250 ms.
TEST(TemplateTimeline, SwapWithoutMotionsFadesOutThenInAndStopsTheClock)
{
    SteppedClock clock;
    TemplateTimeline timeline(clock);
    timeline.start(sceneOf(stillTemplate(), QStringLiteral("v1")), {}, wall);
    EXPECT_FALSE(timeline.moving());
    EXPECT_EQ(clock.starts, 0);

    // Holding the pointer keeps the old scene alive for the address comparison after it has been
    // replaced.
    const TemplateTimeline::Scene first = timeline.scene();
    timeline.update(sceneOf(stillTemplate(), QStringLiteral("v2")), {}, wall);
    // An assertion, because advancing a stopped clock would do nothing and make the steps below
    // misleading.
    ASSERT_TRUE(clock.isActive());
    // The box did not change, so only the zone swaps.
    EXPECT_FALSE(timeline.frameOf(timeline.scene()->slideTemplate.elements[0]).posed);

    struct Step {
        int toMs;
        double opacity;
        bool leaving;
    };
    // At 75 half of the leave phase is over, giving 0.5; at 149 there is 1/150 left. At 150 the
    // new text takes over at 0, at 275 it is 125 of 250 ms in, giving 0.5, and at 400 it is fully
    // there.
    const Step steps[] = {{75, 0.5, true}, {149, 1.0 / 150, true}, {150, 0.0, false}, {275, 0.5, false},
        {400, 1.0, false}};
    int at = 0;
    for (const Step& s : steps) {
        // The steps give absolute times, whereas advance takes a distance, hence the difference.
        clock.advance(timeline, s.toMs - at);
        at = s.toMs;
        const auto frame = timeline.frameOf(zoneOf(timeline));
        EXPECT_NEAR(frame.pose.opacity, s.opacity, 1e-9) << s.toMs;
        EXPECT_EQ(frame.leavingFrom, s.leaving ? first.get() : nullptr) << s.toMs;
    }
    clock.advance(timeline, 50);
    EXPECT_TRUE(clock.isActive()) << "runs until 450 ms";
    clock.advance(timeline, 10);
    EXPECT_FALSE(clock.isActive());
    // The clock outlives the swap by 50 ms. At 450 it still runs, and the tick at 451 is the first
    // one past the end, so the time stands at 451 although 10 ms were asked for.
    EXPECT_DOUBLE_EQ(timeline.elapsedMs(), 451);
    EXPECT_EQ(clock.starts, 1);
}

// The boundary is the end of the leave phase at 150 ms: the change at 100 comes before it, the one
// at 200 after it.
TEST(TemplateTimeline, ChangesDuringTheLeavePhaseKeepTheSwapAndLaterOnesRestartIt)
{
    SteppedClock clock;
    TemplateTimeline timeline(clock);
    timeline.start(sceneOf(stillTemplate(), QStringLiteral("v1")), {}, wall);
    const TemplateTimeline::Scene first = timeline.scene();
    timeline.update(sceneOf(stillTemplate(), QStringLiteral("v2")), {}, wall);
    clock.advance(timeline, 100);
    // A third verse while the first one still leaves: the first keeps leaving, the third will arrive.
    timeline.update(sceneOf(stillTemplate(), QStringLiteral("v3")), {}, wall);
    ASSERT_EQ(timeline.swaps().size(), 1u);
    // The swap keeps its start at 0, so the old text goes on fading from where it was instead of
    // jumping back to full opacity.
    EXPECT_DOUBLE_EQ(timeline.swaps().at(QStringLiteral("zone")).at, 0);
    EXPECT_EQ(timeline.frameOf(zoneOf(timeline)).leavingFrom, first.get());

    clock.advance(timeline, 100);
    // By now 200 ms have passed, so the third verse has become the arriving one and will be what
    // the next swap leaves.
    const TemplateTimeline::Scene third = timeline.scene();
    timeline.update(sceneOf(stillTemplate(), QStringLiteral("v4")), {}, wall);
    const auto& swap = timeline.swaps().at(QStringLiteral("zone"));
    EXPECT_DOUBLE_EQ(swap.at, 200);
    EXPECT_EQ(swap.from, third);
    // The third verse was only 50 of its 250 ms in, yet the new leave phase starts from full
    // opacity.
    EXPECT_NEAR(timeline.frameOf(zoneOf(timeline)).pose.opacity, 1, 1e-9);
}

// Three ways to change content without a swap: a cut, a different template id, and a time fixed by
// the inputs.
TEST(TemplateTimeline, CutSceneChangeAndNewTemplatesSwapNothing)
{
    SteppedClock clock;
    TemplateTimeline timeline(clock);
    timeline.start(sceneOf(stillTemplate(), QStringLiteral("v1"), SceneChange::cut), {}, wall);
    timeline.update(sceneOf(stillTemplate(), QStringLiteral("v2"), SceneChange::cut), {}, wall);
    EXPECT_TRUE(timeline.swaps().empty());
    // The new verse is there at once, without a pose, and the clock has not been started for it.
    EXPECT_FALSE(timeline.frameOf(zoneOf(timeline)).posed);
    EXPECT_EQ(clock.starts, 0);

    // Another template starts from 0 with no swap; the same template at a fixed time runs no clock.
    timeline.update(sceneOf(stillTemplate(), QStringLiteral("v3")), {}, wall);
    // The id changes here, so this counts as a new template: its time begins at 0 and its showing
    // dates from the wall time passed in, five seconds later.
    timeline.update(sceneOf(stillTemplate(QStringLiteral("autre")), QStringLiteral("v4")), {}, wall.addSecs(5));
    EXPECT_TRUE(timeline.swaps().empty());
    EXPECT_EQ(timeline.shownSince(), wall.addSecs(5));
    EXPECT_DOUBLE_EQ(timeline.elapsedMs(), 0);
    EXPECT_FALSE(clock.isActive());
    // The third input fixes the time at 300 ms. The timeline takes it as it is, so there is
    // nothing for a clock to advance.
    timeline.update(sceneOf(stillTemplate(QStringLiteral("autre")), QStringLiteral("v5")), {true, false, 300.0, {}}, wall);
    EXPECT_TRUE(timeline.swaps().empty());
    EXPECT_DOUBLE_EQ(timeline.elapsedMs(), 300);
    EXPECT_FALSE(clock.isActive());
}

TEST(TemplateTimeline, ANewShowingUnderTheSameTemplateStartsItAfreshWithoutSwap)
{
    SlideTemplate t = stillTemplate();
    t.elements[1].enter = ElementMotion{MotionKind::fade, 600, 0, MotionEase::linear, 1.0};
    // Copies the scene to set its showing, since the timeline's scene type is handed over
    // finished.
    auto shown = [&](const QString& key, const QString& showing) {
        auto scene = std::make_shared<TemplateScene>(*sceneOf(t, key));
        scene->showing = showing;
        return TemplateTimeline::Scene(scene);
    };
    SteppedClock clock;
    TemplateTimeline timeline(clock);
    timeline.start(shown(QStringLiteral("v1"), QStringLiteral("bible:t:v1#0")), {}, wall);
    // The entry lasts 600 ms and the clock 50 ms more, so 700 is enough to bring it to rest.
    clock.advance(timeline, 700);
    ASSERT_FALSE(clock.isActive());

    // The same showing swaps the text; a new one plays the entry again from 0, as a new layer would.
    timeline.update(shown(QStringLiteral("v2"), QStringLiteral("bible:t:v1#0")), {}, wall);
    // The verse changed but the showing did not, so the zone swaps within the running template.
    EXPECT_EQ(timeline.swaps().size(), 1u);
    clock.advance(timeline, 700);
    // Template id and elements are the same as before; the new showing alone sets the time back to
    // 0 and drops the earlier swap.
    timeline.update(shown(QStringLiteral("v3"), QStringLiteral("bible:t:v3#0")), {}, wall.addSecs(9));
    EXPECT_TRUE(timeline.swaps().empty());
    EXPECT_DOUBLE_EQ(timeline.elapsedMs(), 0);
    EXPECT_EQ(timeline.shownSince(), wall.addSecs(9));
    EXPECT_TRUE(clock.isActive());
    clock.advance(timeline, 300);
    // Halfway through the entry, 300 of 600 ms, which shows that it really plays again.
    EXPECT_NEAR(timeline.frameOf(zoneOf(timeline)).pose.opacity, 0.5, 1e-9);
}

// In a swap the element's own motions replace the standard fades, and their delays are left out.
// With an entry alone there is no leave phase, so the swap ends at 600. An exit of 300 adds its
// length in front, giving 300 and 900, without its delay of 500.
TEST(TemplateTimeline, EntryMotionSwapsWithoutLeavePhaseAndWithoutDelay)
{
    SlideTemplate t = stillTemplate();
    t.elements[1].enter = ElementMotion{MotionKind::fade, 600, 1000, MotionEase::linear, 1.0};
    EXPECT_DOUBLE_EQ(TemplateTimeline::swapOutMs(t.elements[1]), 0);
    EXPECT_DOUBLE_EQ(TemplateTimeline::swapEndMs(t.elements[1]), 600);
    t.elements[1].exit = ElementMotion{MotionKind::fade, 300, 500, MotionEase::linear, 1.0};
    EXPECT_DOUBLE_EQ(TemplateTimeline::swapOutMs(t.elements[1]), 300);
    EXPECT_DOUBLE_EQ(TemplateTimeline::swapEndMs(t.elements[1]), 900);
    // The exit is taken away again, so the rest of the test covers a swap that has an entry alone.
    t.elements[1].exit = ElementMotion{};
    t.elements[1].exit.kind = MotionKind::none;

    SteppedClock clock;
    TemplateTimeline timeline(clock);
    timeline.start(sceneOf(t, QStringLiteral("v1")), {}, wall);
    // The entry runs to 1,600 ms (its delay counts) and 50 ms more.
    clock.advance(timeline, 1650);
    EXPECT_TRUE(clock.isActive());
    clock.advance(timeline, 10);
    EXPECT_FALSE(clock.isActive());
    // The clock came to rest one tick past 1,650. The swap is timed from this moment, as the
    // elapsed time goes on rather than starting again.
    const double changedAt = timeline.elapsedMs();
    timeline.update(sceneOf(t, QStringLiteral("v2")), {}, wall);
    EXPECT_EQ(timeline.frameOf(zoneOf(timeline)).leavingFrom, nullptr);
    clock.advance(timeline, 300);
    // After 300 of 600 ms the opacity is 0.5. Had the delay of 1,000 ms counted, the text would
    // not have begun to appear yet.
    EXPECT_NEAR(timeline.frameOf(zoneOf(timeline)).pose.opacity, 0.5, 1e-9);
    clock.advance(timeline, 400);
    EXPECT_FALSE(clock.isActive());
    // The swap needs 600 ms and the clock 50 more, so it stops on the first tick past 650, before
    // the 700 ms asked for are used up.
    EXPECT_GT(timeline.elapsedMs(), changedAt + 650);
}

TEST(TemplateTimeline, ExitPlaysFromWhereTheMarkerTurnsOn)
{
    SlideTemplate t = stillTemplate();
    t.elements[1].exit = ElementMotion{MotionKind::fade, 400, 0, MotionEase::linear, 1.0};
    t.elements[1].loop.kind = LoopKind::none;
    SteppedClock clock;
    TemplateTimeline timeline(clock);
    // The second input is the exit marker. It is on from the start here, so the exit begins at 0
    // and is half done after 200 of its 400 ms.
    timeline.start(sceneOf(t, QStringLiteral("v1")), {true, true, {}, {}}, wall);
    EXPECT_EQ(timeline.exitAtMs(), 0.0);
    clock.advance(timeline, 200);
    EXPECT_NEAR(timeline.frameOf(zoneOf(timeline)).pose.opacity, 0.5, 1e-9);

    TemplateTimeline later(clock);
    // First held at a fixed 3,200 ms without the marker, then the marker turns on and the fixed
    // time is dropped. The exit begins at the last time the timeline had.
    later.start(sceneOf(t, QStringLiteral("v1")), {true, false, 3200.0, {}}, wall);
    later.update(sceneOf(t, QStringLiteral("v1")), {true, true, {}, {}}, wall);
    EXPECT_EQ(later.exitAtMs(), 3200.0);
    // Swaps are ignored while exiting.
    later.update(sceneOf(t, QStringLiteral("v2")), {true, true, {}, {}}, wall);
    EXPECT_TRUE(later.swaps().empty());
}

// A timeline that still runs after five seconds has something endless in it, since none of these
// cases has a finite motion. A hidden element does not count, and neither does an effect when the
// first input turns animation off.
TEST(TemplateTimeline, StillTemplatesNeedNoFramesAndEffectsKeepTheClock)
{
    struct Case {
        const char* name;
        std::function<void(SlideTemplate&)> edit;
        TimelineInputs inputs;
        bool moving;
    };
    const Case cases[] = {
        {"still", [](SlideTemplate&) {}, {}, false},
        {"effect", [](SlideTemplate& t) { t.elements[0].type = ElementType::effect; }, {}, true},
        {"effect, animate off", [](SlideTemplate& t) { t.elements[0].type = ElementType::effect; }, {false, false, {}, {}}, false},
        {"hidden loop", [](SlideTemplate& t) { t.elements[0].loop.kind = LoopKind::pulse; t.elements[0].hidden = true; }, {}, false},
        {"loop", [](SlideTemplate& t) { t.elements[0].loop.kind = LoopKind::pulse; }, {}, true},
    };
    for (const Case& c : cases) {
        SlideTemplate t = stillTemplate();
        c.edit(t);
        SteppedClock clock;
        TemplateTimeline timeline(clock);
        timeline.start(sceneOf(t, QStringLiteral("v1")), c.inputs, wall);
        clock.advance(timeline, 5000);
        EXPECT_EQ(clock.isActive(), c.moving) << c.name;
        // A still case must not start the clock even briefly, which the active flag alone would
        // not reveal.
        EXPECT_EQ(clock.starts, c.moving ? 1 : 0) << c.name;
    }
}

TEST(TemplateTimeline, AFollowedPlayHeadIsTheTimeAndNoClockRuns)
{
    // An endless effect keeps the clock; a play head followed stops it and holds the time where the play head is,
    // through new view descriptions too, so a play head at rest needs no frames. Let go, the clock runs again.
    SlideTemplate t = stillTemplate();
    t.elements[0].type = ElementType::effect;
    SteppedClock clock;
    TemplateTimeline timeline(clock);
    timeline.start(sceneOf(t, QStringLiteral("v1")), {}, wall);
    ASSERT_TRUE(clock.isActive());

    // Following takes over at once: the clock stops and the time jumps to the value given.
    timeline.follow(1200);
    EXPECT_FALSE(clock.isActive());
    EXPECT_FALSE(timeline.moving());
    // Has no effect because the clock is stopped; the time below therefore stays at 1200.
    clock.advance(timeline, 500);
    EXPECT_EQ(timeline.elapsedMs(), 1200);
    timeline.update(sceneOf(t, QStringLiteral("v1")), {}, wall);
    EXPECT_FALSE(clock.isActive()) << "a new description keeps the play head's time";
    EXPECT_EQ(timeline.elapsedMs(), 1200);
    timeline.follow(3400);
    EXPECT_EQ(timeline.elapsedMs(), 3400);

    // An empty value lets go. The clock counts from 0 again, so 3500 is the last followed time,
    // 3400, plus 100.
    timeline.follow(std::nullopt);
    EXPECT_TRUE(clock.isActive());
    clock.advance(timeline, 100);
    EXPECT_EQ(timeline.elapsedMs(), 3500) << "the clock goes on from the play head's last time";
}

// A text with the time of day needs a tick each second, but that is kept apart from the frame
// clock. Fixing the wall time through the fourth input ends the need, as the text can no longer
// change.
TEST(TemplateTimeline, ClockTextsTickEverySecondUnlessTimeIsFixed)
{
    SlideTemplate t = stillTemplate();
    t.elements[0].type = ElementType::text;
    t.elements[0].text = QStringLiteral("Il est {heure}");
    SteppedClock clock;
    TemplateTimeline timeline(clock);
    timeline.start(sceneOf(t, QStringLiteral("v1")), {}, wall);
    EXPECT_TRUE(timeline.needsSecondTicks());
    timeline.update(sceneOf(t, QStringLiteral("v1")), {true, false, {}, wall}, wall);
    EXPECT_FALSE(timeline.needsSecondTicks());
    // A ticking text never swaps.
    EXPECT_FALSE(swapIdentity(t.elements[0], *timeline.scene()));
}

TEST(TemplateTimeline, CountdownsCountFromTheFixedTimeOrFromTheShowingInLiveOutputOnly)
{
    SteppedClock clock;
    TemplateTimeline timeline(clock);
    // Copies the scene before changing it, because the animate flag in its data is what tells a
    // still render from live output.
    const auto still = [](TemplateTimeline::Scene scene) {
        auto s = std::make_shared<TemplateScene>(*scene);
        s->data.animate = false;
        return TemplateTimeline::Scene(s);
    };
    struct Case {
        const char* what;
        bool live;
        TimelineInputs inputs;
        std::optional<milliseconds> elapsed;
    };
    // Live output counts from the showing: 90 seconds after it, 90,000 ms. A fixed time comes
    // first where there is one, even in a still render, and 2,499.6 is rounded to 2,500. With
    // neither live output nor a fixed time, or with a fixed wall time alone, there is nothing to
    // count from.
    const Case cases[] = {
        {"live, shown 90 s ago", true, {}, milliseconds(90'000)},
        {"a fixed time wins, rounded", true, {true, false, 2'499.6, {}}, milliseconds(2'500)},
        {"a still render at a fixed time", false, {true, false, 1'000.0, {}}, milliseconds(1'000)},
        {"a still render", false, {}, std::nullopt},
        {"a fixed wall-clock time", true, {true, false, {}, wall}, std::nullopt},
    };
    for (const Case& c : cases) {
        const TemplateTimeline::Scene scene = sceneOf(stillTemplate(), QStringLiteral("v1"));
        // The same timeline is started again for each case, so a start must leave nothing behind
        // from the case before.
        timeline.start(c.live ? scene : still(scene), c.inputs, wall);
        EXPECT_EQ(timeline.countdownElapsed(wall.addSecs(90)), c.elapsed) << c.what;
    }
}
