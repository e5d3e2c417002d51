/*
 * Renders small QML scenes and checks the reading tools through what a user or another component
 * would see: toolbar buttons, the title bar that appears on scrolling, and text that flows around
 * a floating area. Each test builds its own scene, finds items by object name, changes a property
 * or clicks, and waits where the scene needs time to follow. The floating area is the exception to
 * this isolation: it is one instance for the whole process, so the test that sets it also clears
 * it.
 */
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"
#include "ui/exclusion_area.h"
#include "ui/flow_text.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// Null when no item has that name, which the tests use to check that something was not built or is
// gone.
QQuickItem* find(const test::RenderedScene& scene, const QString& name)
{
    return test::findItem(scene.view->contentItem(), name);
}

// In scene coordinates, which are those of the view the mouse events are sent to.
QPoint centreOf(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// QML functions take and return QVariant when invoked from C++. If the call fails, `stepped` stays
// invalid and reads as false, the same as a step that found nothing to do.
bool stepOf(const test::RenderedScene& scene, int delta)
{
    QVariant stepped;
    QMetaObject::invokeMethod(scene.root(), "step", Q_RETURN_ARG(QVariant, stepped), Q_ARG(QVariant, delta));
    return stepped.toBool();
}

} // namespace

TEST(ReadingToolbar, StepsTheLastBuiltToolbarAndNothingOnceItIsGone)
{
    // The Loader lets the toolbar be destroyed while the page and its `steps` list live on, so
    // calls can still be counted afterwards. Each action assigns a new list, which keeps the order
    // of the calls.
    auto scene = test::renderQml(R"(
        import QtQuick
        import LaSorel.Ui
        Item {
            id: page
            property var steps: []
            property bool shown: true
            function step(delta) { return ProjectionSteps.step(delta) }
            Loader {
                objectName: "toolbarLoader"
                active: page.shown
                height: 400
                sourceComponent: ReadingToolbar {
                    previousTooltip: "Verset précédent"
                    nextTooltip: "Verset suivant"
                    previousAction: () => page.steps = page.steps.concat(["previous"])
                    nextAction: () => page.steps = page.steps.concat(["next"])
                }
            }
        })", {300, 400});
    ASSERT_TRUE(scene.root());
    ASSERT_TRUE(test::processEventsUntil([&] { return find(scene, u"readingTool_next"_s) != nullptr; }));
    EXPECT_EQ(find(scene, u"readingTool_next"_s)->property("tooltip").toString(), u"Verset suivant"_s);
    EXPECT_EQ(find(scene, u"readingTool_toggleProjection"_s), nullptr) << "reading mode: no projection switches";

    // Stepping by 1 runs the next action and by -1 the previous one, without a click. The click
    // then adds a second "next", giving next, previous, next.
    EXPECT_TRUE(stepOf(scene, 1));
    EXPECT_TRUE(stepOf(scene, -1));
    QTest::mouseClick(scene.view.get(), Qt::LeftButton, {}, centreOf(find(scene, u"readingTool_next"_s)));
    EXPECT_EQ(scene.root()->property("steps").toStringList(), (QStringList{u"next"_s, u"previous"_s, u"next"_s}));

    // The page goes: its toolbar's hooks stay registered, but stepping finds no view and does nothing.
    scene.root()->setProperty("shown", false);
    ASSERT_TRUE(test::processEventsUntil([&] { return find(scene, u"readingTool_next"_s) == nullptr; }));
    EXPECT_FALSE(stepOf(scene, 1));
    EXPECT_FALSE(stepOf(scene, -1));
    // Still the three entries from before, so neither late step reached an action.
    EXPECT_EQ(scene.root()->property("steps").toStringList().size(), 3);
}

TEST(ReadingToolbar, ProjectionSwitchesAndOptionalButtons)
{
    auto scene = test::renderQml(R"(
        import QtQuick
        import LaSorel.Ui
        ReadingToolbar {
            id: toolbar
            property int toggles: 0
            height: 500
            projectionMode: true
            previousAction: () => {}
            nextAction: () => {}
            listenAction: () => {}
            listenWhileLive: true
            exportPdfAction: () => {}
            onToggleFreeze: toggles++
        })", {100, 500});
    ASSERT_TRUE(scene.root());
    // Full opacity is required, so a button that is still fading or is dimmed does not count as
    // shown.
    auto shown = [&](const char* name) {
        QQuickItem* item = find(scene, QString::fromLatin1(name));
        return item && item->isVisible() && item->opacity() == 1;
    };
    ASSERT_TRUE(test::processEventsUntil([&] { return shown("readingTool_exportPdf"); }));
    QQuickItem* freeze = find(scene, u"readingTool_toggleFreeze"_s);
    EXPECT_FALSE(freeze->isEnabled()) << "dimmed while not live";
    QTest::mouseClick(scene.view.get(), Qt::LeftButton, {}, centreOf(freeze));
    EXPECT_EQ(scene.root()->property("toggles").toInt(), 0);

    // The entries are built anew for the new state.
    scene.root()->setProperty("live", true);
    // The button is searched for again at each try, because the pointer taken before belongs to an
    // entry that has been replaced. The click below uses the new one.
    ASSERT_TRUE(test::processEventsUntil([&] {
        freeze = find(scene, u"readingTool_toggleFreeze"_s);
        return freeze && freeze->isEnabled();
    }));
    EXPECT_EQ(find(scene, u"readingTool_toggleProjection"_s)->property("tooltip").toString(),
              u"Arrêter la projection"_s);
    // Going live takes the export button away, while listening remains because `listenWhileLive`
    // is set.
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown("readingTool_exportPdf"); }));
    EXPECT_TRUE(shown("readingTool_listen")) << "listening stays while live";
    QTest::mouseClick(scene.view.get(), Qt::LeftButton, {}, centreOf(freeze));
    EXPECT_EQ(scene.root()->property("toggles").toInt(), 1);
}

TEST(TitleRecallBar, ShowsPastTheThresholdAndBuildsItsTitleOnlyThen)
{
    auto scene = test::renderQml(R"(
        import QtQuick
        import LaSorel.Ui
        Item {
            Flickable {
                id: text
                objectName: "text"
                anchors.fill: parent
                contentHeight: 4000
            }
            TitleRecallBar {
                width: parent.width
                scrollable: text
                threshold: 120
                title: RecallText { title: "Psaume 23"; subtitle: "Louis Segond" }
            }
        })", {600, 400});
    ASSERT_TRUE(scene.root());
    QQuickItem* flickable = find(scene, u"text"_s);
    QQuickItem* bar = find(scene, u"titleRecallBar"_s);
    ASSERT_TRUE(flickable && bar);
    // The threshold itself still counts as hidden: 120 shows nothing and 120.5 shows the bar.
    for (const qreal offset : {0.0, 60.0, 120.0}) {
        flickable->setProperty("contentY", offset);
        EXPECT_FALSE(bar->property("shown").toBool()) << offset;
        EXPECT_EQ(find(scene, u"recallText"_s), nullptr) << "no title built while hidden";
    }
    flickable->setProperty("contentY", 120.5);
    EXPECT_TRUE(bar->property("shown").toBool());
    ASSERT_TRUE(test::processEventsUntil([&] { return find(scene, u"recallTitle"_s) != nullptr; }));
    EXPECT_EQ(find(scene, u"recallTitle"_s)->property("text").toString(), u"Psaume 23"_s);
    // `shown` follows the offset in both directions and is read at once, with no wait for an
    // animation.
    flickable->setProperty("contentY", 40);
    EXPECT_FALSE(bar->property("shown").toBool());
}

TEST(FlowText, LinesBesideTheAreaFitBesideItAndTooLittleRoomLeavesAGap)
{
    QStringList paragraphs;
    for (int i = 0; i < 12; ++i)
        paragraphs.append(u"Paragraphe %1 : et la lumière luit dans les ténèbres, et les ténèbres ne l'ont point "
                          "reçue. Il y eut un homme envoyé de Dieu : son nom était Jean. Il vint pour servir de "
                          "témoin, pour rendre témoignage à la lumière, afin que tous crussent par lui."_s.arg(i));
    auto scene = test::renderQml(R"(
        import QtQuick
        import LaSorel.Ui
        SelectableTextView { leftPadding: 20; rightPadding: 20; topPadding: 0 }
    )", {620, 700}, {{u"paragraphs"_s, paragraphs}});
    ASSERT_TRUE(scene.root());
    auto* list = scene.root()->property("list").value<QQuickItem*>();
    // The list creates items only for rows near the view, so this is null for a row without one,
    // and `flowOf` passes that null on.
    auto paragraph = [&](int index) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
        return item;
    };
    auto flowOf = [&](int index) { return paragraph(index) ? paragraph(index)->findChild<ui::FlowText*>() : nullptr; };
    ASSERT_TRUE(test::processEventsUntil([&] { return flowOf(1) != nullptr; }));
    ui::FlowText* flow = flowOf(1);
    EXPECT_FALSE(flow->hasCut()) << "nothing floats";

    // An area over the right 250 px of the text, from 50 px below the second paragraph's top: the cut's top snaps
    // to 48, and the lines from there to the area's bottom are laid out in the width less the cut.
    const QPointF origin = flow->mapToScene(QPointF(0, 0));
    const qreal textWidth = flow->width();
    // The area is given in scene coordinates, hence the origin. It starts 250 px before the right
    // edge of the text and runs 50 px past it; only the part over the text counts, so the right
    // margin is 250 and not 300.
    ui::ExclusionArea::instance().set(QRectF(origin.x() + textWidth - 250, origin.y() + 50, 300, 40));
    ASSERT_TRUE(test::processEventsUntil([&] { return flow->hasCut(); }));
    EXPECT_EQ(flow->rightMargin(), 250);
    EXPECT_EQ(flow->gap(), 0);
    EXPECT_GT(flow->middleEnd(), flow->headEnd());
    // The shown pieces in their order, however deep the row keeps them.
    QList<QQuickItem*> pieces;
    // The search stops at each visible text piece and otherwise goes down into the children. Child
    // order is kept, so the pieces come out as head, middle and tail.
    const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == u"readingEdit"_s && child->isVisible())
                pieces.append(child);
            else
                collect(child);
        }
    };
    collect(paragraph(1));
    ASSERT_EQ(pieces.size(), 3) << "head, middle and tail: " << flow->headEnd() << " " << flow->middleEnd() << " of "
                                << paragraphs[1].size();
    EXPECT_LE(pieces[1]->property("contentWidth").toReal(), textWidth - 250);
    // One pixel is allowed for rounding of the line heights.
    EXPECT_LE(pieces[0]->height(), 48 + 1) << "the head ends where the lines reach the cut";
    const QString shown = pieces[0]->property("text").toString() + pieces[1]->property("text").toString()
        + pieces[2]->property("text").toString();
    // Joining the pieces shows that no character is lost or repeated where the text is cut.
    EXPECT_EQ(shown, paragraphs[1]) << "the pieces together are the paragraph";

    // Less than 120 px left beside the area: no squeezed lines, a gap down to its bottom instead.
    ui::ExclusionArea::instance().set(QRectF(origin.x() + 100, origin.y() + 50, 900, 60));
    ASSERT_TRUE(test::processEventsUntil([&] { return flow->gap() > 0; }));
    EXPECT_EQ(flow->headEnd(), flow->middleEnd());

    // The preview goes: the paragraph is one piece again.
    ui::ExclusionArea::instance().clear();
    ASSERT_TRUE(test::processEventsUntil([&] { return !flow->hasCut(); }));
    EXPECT_EQ(flow->headEnd(), paragraphs[1].size());
    EXPECT_EQ(flow->gap(), 0);
}
