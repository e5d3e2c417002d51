// The animation timeline under the canvas in the real main window, driven by real pointer events: one row per
// element front first with its bar where its delay puts it, a bar drag retiming the entry as one undo step, a
// dragged diamond that stays the same key across its neighbours both ways, lists that stay still while nothing
// plays, and playback whose ticker goes with the timeline.
#include "app/controllers/templates/animation_timeline_model.h"
#include "app/controllers/templates/template_editor_page_model.h"
#include "core/app/router.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/templates/template_editor.h"
#include "core/session/projection_providers.h"
#include "tests/support/main_window_test.h"
#include "tests/support/test_support.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace sorel;
using namespace sorel::app;
using namespace Qt::StringLiterals;

namespace {

// Back to front: a faded box, a rising box, and in front a box moved by three keys told apart by their offset.
SlideTemplate timedTemplate()
{
    SlideTemplate t;
    t.id = u"temps"_s;
    t.name = u"Temps"_s;
    TemplateElement faded(u"fondu"_s, ElementType::rect, QRectF(100, 100, 300, 200));
    faded.enter = ElementMotion().copyWith(MotionKind::fade, 700, 200);
    TemplateElement rising(u"monte"_s, ElementType::rect, QRectF(500, 100, 300, 200));
    rising.enter = ElementMotion().copyWith(MotionKind::slideUp, 500, 1000);
    TemplateElement keyed(u"cles"_s, ElementType::rect, QRectF(900, 100, 300, 200));
    for (const auto& [at, tag] : {std::pair{0, 1.0}, {500, 2.0}, {1000, 3.0}})
        keyed.keys.push_back(MotionKey().copyWith(at, tag));
    t.elements = {faded, rising, keyed};
    return t;
}

class AnimationTimelinePage : public test::MainWindowTest {
protected:
    TemplateEditorPageModel* page() const
    {
        QQuickItem* view = item(u"templateEditorView"_s);
        return view ? qobject_cast<TemplateEditorPageModel*>(view->property("model").value<QObject*>()) : nullptr;
    }
    AnimationTimelineModel* timeline() const
    {
        QQuickItem* view = item(u"animationTimeline"_s);
        return view ? qobject_cast<AnimationTimelineModel*>(view->property("model").value<QObject*>()) : nullptr;
    }
    const TemplateElement& working(const QString& id) const { return *page()->editor().byId(id); }

    void openTheTimeline()
    {
        scope()->read(screensControllerProvider())->saveTemplate(timedTemplate());
        router()->go(u"/modeles"_s);
        ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr; }, 10000));
        page()->editor().open(u"temps"_s);
        ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"toolTimeline"_s); }, 10000));
        click(u"toolTimeline"_s);
        ASSERT_TRUE(test::processEventsUntil([&] {
            return timeline() && shown(u"timelineTracks"_s) && item(u"timelineTracks"_s)->width() > 100
                && timeline()->rows()->rowCount() == 3;
        }, 10000));
    }
    // A point of a track (front-most row 0) in the window.
    QPoint onTrack(int row, double x, double y = 13)
    {
        return item(u"timelineTracks"_s)->mapToScene(QPointF(x, row * 26 + y)).toPoint();
    }
    void waitFrames(int frames)
    {
        int swapped = 0;
        const auto connection = QObject::connect(window_, &QQuickWindow::frameSwapped, [&] { ++swapped; });
        for (int i = 0; i < frames; ++i) {
            const int before = swapped;
            window_->update();
            ASSERT_TRUE(test::processEventsUntil([&] { return swapped > before; }, 5000));
        }
        QObject::disconnect(connection);
    }
};

} // namespace

TEST_F(AnimationTimelinePage, RowsFollowTheElementsAndABarDragIsOneUndoStep)
{
    openTheTimeline();
    QAbstractItemModel* rows = timeline()->rows();
    const QHash<int, QByteArray> roles = rows->roleNames();
    const int idRole = roles.key("elementId"), barXRole = roles.key("barX"), barShownRole = roles.key("barShown");
    EXPECT_EQ(rows->index(0, 0).data(idRole).toString(), u"cles"_s);
    EXPECT_EQ(rows->index(2, 0).data(idRole).toString(), u"fondu"_s);
    EXPECT_FALSE(rows->index(0, 0).data(barShownRole).toBool());
    // The last entry ends at 1.5 s: the timeline shows 6 s over the track area's width.
    EXPECT_EQ(timeline()->totalMs(), 6000);
    const double px = timeline()->pxPerMs();
    EXPECT_NEAR(px, item(u"timelineTracks"_s)->width() / 6000, 1e-9);
    EXPECT_NEAR(rows->index(2, 0).data(barXRole).toDouble(), 200 * px, 1e-9);
    EXPECT_NEAR(rows->index(1, 0).data(barXRole).toDouble(), 1000 * px, 1e-9);

    const std::size_t undos = page()->editor().undoCount();
    const QPoint from = onTrack(2, 200 * px + 4);
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 5; ++i)
        QTest::mouseMove(window_, from + QPoint(20 * i, 0));
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, from + QPoint(100, 0));
    EXPECT_EQ(working(u"fondu"_s).enter.delayMs, 200 + std::lround(100 / px));
    EXPECT_EQ(working(u"fondu"_s).enter.durationMs, 700);
    EXPECT_EQ(page()->editor().undoCount(), undos + 1);
    EXPECT_NEAR(rows->index(2, 0).data(barXRole).toDouble(), working(u"fondu"_s).enter.delayMs * px, 1e-9);
    page()->undo();
    EXPECT_EQ(working(u"fondu"_s).enter.delayMs, 200);

    // The edge handle: dragged far left, the duration stops at 100 ms; a tap on the bar only selects.
    const QPoint edge = onTrack(1, (1000 + 500) * px - 2);
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, edge);
    QTest::mouseMove(window_, edge - QPoint(300, 0));
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, edge - QPoint(300, 0));
    EXPECT_EQ(working(u"monte"_s).enter.durationMs, 100);
    EXPECT_EQ(working(u"monte"_s).enter.delayMs, 1000);
    const std::size_t afterEdge = page()->editor().undoCount();
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, onTrack(2, 200 * px + 4));
    EXPECT_EQ(page()->editor().selected(), std::optional(u"fondu"_s));
    EXPECT_EQ(page()->editor().tab(), 2);
    EXPECT_EQ(page()->editor().undoCount(), afterEdge);
}

TEST_F(AnimationTimelinePage, ADraggedDiamondStaysTheSameKeyAcrossItsNeighbours)
{
    openTheTimeline();
    const double px = timeline()->pxPerMs();
    const std::size_t undos = page()->editor().undoCount();
    const QPoint from = onTrack(0, 0);
    const auto tagged = [&](double tag) {
        const std::vector<MotionKey>& keys = working(u"cles"_s).keys;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i].dx == tag)
                return std::pair{int(i), keys[i].atMs};
        return std::pair{-1, -1};
    };
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, from);
    const int steps[] = {240, 480, 720, 960, 1200, 980, 760, 540, 320, 100};
    for (int ms : steps) {
        const QPoint to = onTrack(0, ms * px);
        QTest::mouseMove(window_, to);
        const int expected = int(std::lround((to.x() - from.x()) / px));
        EXPECT_EQ(tagged(1).second, expected) << "the drag to " << ms << " ms moved another key";
        EXPECT_EQ(tagged(2).second, 500);
        EXPECT_EQ(tagged(3).second, 1000);
    }
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, onTrack(0, 100 * px));
    EXPECT_EQ(tagged(1).first, 0);
    EXPECT_NEAR(tagged(1).second, 100, 1 / px + 1);
    EXPECT_EQ(page()->editor().undoCount(), undos + 1);

    // A tap on a diamond selects its element and moves the playhead to its key.
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, onTrack(0, 1000 * px));
    EXPECT_EQ(page()->editor().selected(), std::optional(u"cles"_s));
    EXPECT_EQ(page()->editor().playhead(), std::optional(1000.0));
    EXPECT_EQ(item(u"timelineReadout"_s)->property("text").toString(), u"1.00 s"_s);
}

TEST_F(AnimationTimelinePage, NothingInTheShownTimelineMovesOnItsOwn)
{
    // While nothing plays, the lists of the timeline stay still: a highlight following a current row would grow to
    // the row's width over seconds, each step a whole frame of the window.
    openTheTimeline();
    waitFrames(2);
    for (const QString& name : {u"timelineTracks"_s, u"timelineNames"_s}) {
        auto* highlight = item(name)->property("highlightItem").value<QQuickItem*>();
        if (!highlight)
            continue;
        const QPointF at = highlight->position();
        const QSizeF size = highlight->size();
        waitFrames(10);
        EXPECT_EQ(highlight->width(), size.width()) << name.toStdString();
        EXPECT_EQ(highlight->height(), size.height()) << name.toStdString();
        EXPECT_EQ(highlight->position(), at) << name.toStdString();
    }
}

TEST_F(AnimationTimelinePage, PlaybackAdvancesThePlayheadAndStopsWithTheTimeline)
{
    openTheTimeline();
    EXPECT_EQ(item(u"timelineReadout"_s)->property("text").toString(), u"—"_s);
    click(u"timelinePlay"_s);
    ASSERT_TRUE(timeline()->playing());
    ASSERT_TRUE(test::processEventsUntil([&] {
        return page()->editor().playhead() && *page()->editor().playhead() > 300;
    }, 10000));
    EXPECT_TRUE(shown(u"playheadLine"_s));
    shoot(window_, "animation-timeline-playing.png");

    // Paused: the time stays; played again: it resumes from there.
    click(u"timelinePlay"_s);
    EXPECT_FALSE(timeline()->playing());
    const double paused = *page()->editor().playhead();
    waitFrames(3);
    EXPECT_EQ(*page()->editor().playhead(), paused);
    click(u"timelinePlay"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return *page()->editor().playhead() > paused; }, 10000));

    // Closed while playing: the preview time is cleared and no frame sets it again.
    click(u"toolTimeline"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"animationTimeline"_s) == nullptr; }, 10000));
    EXPECT_FALSE(page()->editor().playhead());
    waitFrames(5);
    EXPECT_FALSE(page()->editor().playhead());
}

TEST_F(AnimationTimelinePage, PlaybackStopsAtTheEndAndBackClearsTheTime)
{
    openTheTimeline();
    // Near the end: the next play runs out at the length and stops there. While a time is set the animated layer
    // stands in for the still elements, which a transparent template would otherwise show beneath it.
    EXPECT_TRUE(shown(u"element:fondu"_s));
    page()->editor().setPlayhead(5900);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"canvasAnimated"_s); }, 5000));
    EXPECT_FALSE(shown(u"element:fondu"_s));
    click(u"timelinePlay"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !timeline()->playing(); }, 10000));
    EXPECT_EQ(page()->editor().playhead(), std::optional(6000.0));
    EXPECT_EQ(item(u"timelineReadout"_s)->property("text").toString(), u"6.00 s"_s);
    // Played after the end: from 0.
    click(u"timelinePlay"_s);
    EXPECT_LT(*page()->editor().playhead(), 1000);
    click(u"timelineBack"_s);
    EXPECT_FALSE(timeline()->playing());
    EXPECT_FALSE(page()->editor().playhead());
    EXPECT_EQ(item(u"timelineReadout"_s)->property("text").toString(), u"—"_s);
    EXPECT_TRUE(shown(u"element:fondu"_s));
    EXPECT_FALSE(shown(u"canvasAnimated"_s));
    // A tap on the ruler sets the time where it lands.
    const double px = timeline()->pxPerMs();
    QQuickItem* ruler = item(u"timelineRuler"_s);
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, ruler->mapToScene(QPointF(3000 * px, 11)).toPoint());
    ASSERT_TRUE(page()->editor().playhead());
    EXPECT_NEAR(*page()->editor().playhead(), 3000, 1 / px + 1);
    EXPECT_EQ(ruler->property("labels").toStringList().first(), u"0 s"_s);
    EXPECT_EQ(ruler->property("labels").toStringList().last(), u"6 s"_s);
}
