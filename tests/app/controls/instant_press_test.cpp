/*
 * Sends mouse and touch events to small QML scenes and counts what fires, to pin down when a
 * target acts on the press and when it waits for the release. Each scene holds an
 * InstantPressScope, and its targets add to counters on the root item, which the tests read
 * between the press and the release. The held state belongs to one InstantPress instance shared by
 * the tests, so each press needs its release before the next step. The scenes also cover controls
 * nested in tappable rows, tabs and check boxes, and popups lying over the page.
 */
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"
#include "ui/instant_press.h"

#include <QPointingDevice>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::ui;

namespace {

// Targets side by side, each counting how often it fired; the scope makes the window click on press.
const QByteArray kTargets = R"(
import QtQuick
import QtQuick.Controls
import LaSorel.Ui
Item {
    width: 600; height: 200
    property int button: 0
    property int row: 0
    property int longRow: 0
    property int longRowHeld: 0
    property int holdButton: 0
    property int excluded: 0
    property int pressTap: 0
    property point pressTapAt
    property int field: 0
    InstantPressScope { }
    Button { objectName: "button"; x: 0; y: 0; width: 90; height: 40; text: "Go"; onClicked: parent.button++ }
    Rectangle {
        objectName: "row"; x: 100; y: 0; width: 90; height: 40; color: "gray"
        Text { anchors.centerIn: parent; text: "row" }
        TapHandler { onTapped: parent.parent.row++ }
    }
    Rectangle {
        objectName: "longRow"; x: 200; y: 0; width: 90; height: 40; color: "gray"
        TapHandler { onTapped: parent.parent.longRow++; onLongPressed: parent.parent.longRowHeld++ }
    }
    Button { objectName: "holdButton"; x: 300; y: 0; width: 90; height: 40; onClicked: parent.holdButton++; onPressAndHold: {} }
    InstantPressExclude {
        x: 400; y: 0; width: 90; height: 40
        Button { objectName: "excluded"; anchors.fill: parent; onClicked: parent.parent.excluded++ }
    }
    PressTap {
        objectName: "pressTap"; x: 500; y: 0; width: 90; height: 40
        onTapped: (at) => { parent.pressTap++; parent.pressTapAt = at }
    }
    TextField { objectName: "field"; x: 0; y: 100; width: 200; height: 40; onPressed: parent.field++ }
}
)";

// Finds a target by its object name and gives its centre in window coordinates. A missing target
// is recorded as a failure and gives (0, 0), so the test goes on without dereferencing null.
QPoint centreOf(const test::RenderedScene& scene, const char* name)
{
    auto* item = test::findItem(scene.root(), QString::fromLatin1(name));
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
    // cannot be used in a function that returns one.
    EXPECT_TRUE(item) << name;
    return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint();
}

// Reads a counter from the root item. A misspelt property reads as 0, so a check for 0 proves
// something only if the name exists in the scene.
int count(const test::RenderedScene& scene, const char* property) { return scene.root()->property(property).toInt(); }

} // namespace

TEST(InstantPress, MouseTargetsFireOnPressOrKeepTheirUsualHandling)
{
    auto scene = test::renderQml(kTargets, {600, 200});
    ASSERT_TRUE(scene.root());
    // The two counts are running totals read after each half of a click: 1, 1 means fired on press
    // and not again on release, while 0, 1 means the release fired it.
    struct Case {
        const char* target;
        const char* counter;
        int afterPress;
        int afterRelease;
    };
    const Case cases[] = {
        {"button", "button", 1, 1},         // fires once, on press
        {"row", "row", 1, 1},               // a plain tap handler: on press
        {"longRow", "longRow", 0, 1},       // a long press handler keeps the usual tap
        {"holdButton", "holdButton", 0, 1}, // so does a button that answers holding
        {"excluded", "excluded", 0, 1},     // inside InstantPressExclude: on release
        {"pressTap", "pressTap", 1, 1},     // a PressTap fires itself, once
    };
    for (const auto& c : cases) {
        // Each case has a counter of its own, so it starts from 0 although the cases share one
        // scene.
        const QPoint at = centreOf(scene, c.target);
        QTest::mousePress(scene.view.get(), Qt::LeftButton, {}, at);
        EXPECT_EQ(count(scene, c.counter), c.afterPress) << c.target << " after the press";
        QTest::mouseRelease(scene.view.get(), Qt::LeftButton, {}, at);
        EXPECT_EQ(count(scene, c.counter), c.afterRelease) << c.target << " after the release";
        // The release must clear the shared held state, or the next case would start with a button
        // still counted as down.
        EXPECT_FALSE(InstantPress::instance().isHeld()) << c.target;
    }
    // The presses above are short, so the long press handler must not have run.
    EXPECT_EQ(count(scene, "longRowHeld"), 0);
    const QPoint pressTapAt = scene.root()->property("pressTapAt").toPoint();
    // PressTap reports the point in screen coordinates. Its centre is (545, 20) in the window,
    // from x = 500 and a size of 90 by 40, and mapToGlobal adds the window's position.
    EXPECT_EQ(pressTapAt, scene.view->mapToGlobal(centreOf(scene, "pressTap")));

    // A text field takes its press as usual.
    QTest::mouseClick(scene.view.get(), Qt::LeftButton, {}, centreOf(scene, "field"));
    EXPECT_EQ(count(scene, "field"), 1);
}

TEST(InstantPress, OtherButtonsAndTouchKeepTheUsualTap)
{
    auto scene = test::renderQml(kTargets, {600, 200});
    ASSERT_TRUE(scene.root());
    const QPoint button = centreOf(scene, "button");
    QTest::mouseClick(scene.view.get(), Qt::RightButton, {}, button);
    // Also leaves the button's counter at 0, which the touch cases below start from.
    EXPECT_EQ(count(scene, "button"), 0) << "a right click is no click on press";

    QPointingDevice* touch = QTest::createTouchDevice();
    // In these three targets the object name is also the name of the counter, so one string serves
    // for both.
    for (const char* target : {"button", "row", "pressTap"}) {
        const QPoint at = centreOf(scene, target);
        // The temporary sequence sends its event when it is destroyed at the end of the statement,
        // so the press has been delivered before the count is read. The release uses the same
        // point id, 0, to end this touch.
        QTest::touchEvent(scene.view.get(), touch).press(0, at);
        EXPECT_EQ(count(scene, target), 0) << target << " fired on a touch press";
        QTest::touchEvent(scene.view.get(), touch).release(0, at);
        EXPECT_EQ(count(scene, target), 1) << target << " after the touch ended";
    }
}

// A sidebar row that answers taps, with a button in its trailing slot, as the annotation categories have.
const QByteArray kRowWithAButton = R"(
import QtQuick
import QtQuick.Controls
import LaSorel.Ui
Item {
    id: root
    width: 400; height: 100
    property int row: 0
    property int button: 0
    InstantPressScope { }
    SidebarRow {
        width: root.width
        title: "Foi"
        trailing: Component {
            Button { objectName: "trailingButton"; text: "Supprimer"; onClicked: root.button++ }
        }
        onTapped: root.row++
    }
}
)";

// Clicks the row's title and the button inside the row, by mouse and by touch. A press on the
// button must raise the button's counter alone, even though the button lies within the row's own
// tap area.
TEST(InstantPress, ASidebarRowLeavesTheControlInItsTrailingSlotItsOwnPresses)
{
    auto scene = test::renderQml(kRowWithAButton, {400, 100});
    ASSERT_TRUE(scene.root());
    QPointingDevice* touch = QTest::createTouchDevice();
    struct Case {
        const char* target;
        bool byTouch;
        int row;
        int button;
    };
    // The counts are totals carried from one case to the next: (1, 0), then (1, 1), (1, 2) and (2,
    // 2). Each step raises exactly one of them, so the order of the cases matters.
    const Case cases[] = {
        {"rowTitle", false, 1, 0},
        {"trailingButton", false, 1, 1},
        {"trailingButton", true, 1, 2},
        {"rowTitle", true, 2, 2},
    };
    for (const auto& c : cases) {
        const QPoint at = centreOf(scene, c.target);
        if (c.byTouch) {
            QTest::touchEvent(scene.view.get(), touch).press(0, at);
            QTest::touchEvent(scene.view.get(), touch).release(0, at);
        } else {
            QTest::mouseClick(scene.view.get(), Qt::LeftButton, {}, at);
        }
        EXPECT_EQ(count(scene, "row"), c.row) << c.target << (c.byTouch ? " by touch" : " by mouse");
        EXPECT_EQ(count(scene, "button"), c.button) << c.target << (c.byTouch ? " by touch" : " by mouse");
    }
}

// Follows one press from start to end and checks when the futures from whenReleased() finish. Code
// that must not run while the button is down can wait on such a future.
TEST(InstantPress, WhenReleasedWaitsForTheHeldButton)
{
    auto scene = test::renderQml(kTargets, {600, 200});
    ASSERT_TRUE(scene.root());
    // With nothing held, the future is already finished, so a caller does not wait for a release
    // that may never come.
    EXPECT_TRUE(InstantPress::instance().whenReleased().isFinished()) << "nothing held";

    const QPoint at = centreOf(scene, "button");
    QTest::mousePress(scene.view.get(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(InstantPress::instance().isHeld());
    // Two waiters on the same press: the release has to finish both, not just the latest one.
    QFuture<void> first = InstantPress::instance().whenReleased();
    QFuture<void> second = InstantPress::instance().whenReleased();
    EXPECT_FALSE(first.isFinished());
    // The button is 90 wide with its centre at 45, so a move of 30 goes to x = 75, still inside
    // it.
    QTest::mouseMove(scene.view.get(), at + QPoint(30, 0));
    EXPECT_FALSE(first.isFinished()) << "moving is no release";
    QTest::mouseRelease(scene.view.get(), Qt::LeftButton, {}, at + QPoint(30, 0));
    // Checked straight after the release without running the event loop, so the futures must
    // finish while the release is being handled.
    EXPECT_TRUE(first.isFinished());
    EXPECT_TRUE(second.isFinished());
    // The click came with the press. Moving and then releasing over the button adds no second one.
    EXPECT_EQ(count(scene, "button"), 1);
}

// Uses one scene for the whole sequence, so each part has to leave it ready for the next: the
// combo box's list is closed before the menu opens, and the menu before the modal popup.
TEST(InstantPress, ControlsKeepTheirOwnRulesAndPopupsTheirsOverThePage)
{
    auto scene = test::renderQml(R"(
import QtQuick
import QtQuick.Controls
import LaSorel.Ui
Item {
    width: 600; height: 300
    property int row: 0
    property int button: 0
    InstantPressScope { }
    TabBar {
        objectName: "tabs"; x: 0; y: 0; width: 300; height: 40
        TabButton { objectName: "firstTab"; text: "Un" }
        TabButton { objectName: "secondTab"; text: "Deux" }
    }
    CheckBox { objectName: "check"; x: 320; y: 0; width: 120; height: 40; text: "Oui" }
    Rectangle {
        objectName: "row"; x: 0; y: 60; width: 400; height: 50; color: "gray"
        TapHandler { onTapped: parent.parent.row++ }
        ComboBox { objectName: "combo"; x: 200; y: 5; width: 180; height: 40; model: ["a", "b"] }
    }
    Button { objectName: "button"; x: 0; y: 140; width: 90; height: 40; text: "Go"; onClicked: parent.button++ }
    Menu { objectName: "menu"; x: 300; y: 140; MenuItem { text: "Entrée" } }
    Popup { objectName: "modal"; modal: true; x: 300; y: 200; width: 100; height: 60 }
}
)", {600, 300});
    ASSERT_TRUE(scene.root());
    // Sends the press and the release as two events, so that a control which toggled on both would
    // end up back where it began and fail the checks.
    auto click = [&](const char* target) {
        const QPoint at = centreOf(scene, target);
        QTest::mousePress(scene.view.get(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(scene.view.get(), Qt::LeftButton, {}, at);
    };
    auto flag = [&](const char* name, const char* property) {
        return test::findItem(scene.root(), QString::fromLatin1(name))->property(property).toBool();
    };

    // The current tab stays checked when clicked again; a check box flips at each click.
    ASSERT_TRUE(flag("firstTab", "checked"));
    // A tab that treated the press and the release as two toggles, or could be unchecked by a
    // click, would lose its mark here.
    click("firstTab");
    EXPECT_TRUE(flag("firstTab", "checked"));
    click("secondTab");
    EXPECT_TRUE(flag("secondTab", "checked"));
    EXPECT_FALSE(flag("firstTab", "checked"));
    click("check");
    EXPECT_TRUE(flag("check", "checked"));
    // The second click must undo the first, which shows that one click flips the box exactly once.
    click("check");
    EXPECT_FALSE(flag("check", "checked"));

    // A list inside a tappable row opens its own popup; the row does not take the press.
    click("combo");
    // The combo box's centre is at (290, 85), inside the row, which spans x 0 to 400 and y 60 to
    // 110. The row's tap handler therefore lies under the same press.
    auto* combo = test::findItem(scene.root(), QStringLiteral("combo"));
    EXPECT_TRUE(test::processEventsUntil([&] { return combo->property("popup").value<QObject*>()->property("visible").toBool(); }));
    EXPECT_EQ(count(scene, "row"), 0);
    QTest::keyClick(scene.view.get(), Qt::Key_Escape);
    ASSERT_TRUE(test::processEventsUntil([&] { return !combo->property("popup").value<QObject*>()->property("visible").toBool(); }));

    // With a menu open, a press on the page acts at once and closes the menu.
    QObject* menu = scene.root()->findChild<QObject*>(QStringLiteral("menu"));
    QMetaObject::invokeMethod(menu, "open");
    // Waits until the menu is fully open, so that the press below really meets an open popup.
    ASSERT_TRUE(test::processEventsUntil([&] { return menu->property("opened").toBool(); }));
    const QPoint button = centreOf(scene, "button");
    QTest::mousePress(scene.view.get(), Qt::LeftButton, {}, button);
    // Read before the release and without running events in between: the button must have fired
    // during the press itself.
    EXPECT_EQ(count(scene, "button"), 1) << "the press under the menu waited";
    QTest::mouseRelease(scene.view.get(), Qt::LeftButton, {}, button);
    EXPECT_EQ(count(scene, "button"), 1);
    // Closing may take some time, so it is waited for, and the modal popup below then opens on a
    // page without a menu.
    EXPECT_TRUE(test::processEventsUntil([&] { return !menu->property("visible").toBool(); }));

    // A modal popup keeps the page from every press outside it.
    QObject* modal = scene.root()->findChild<QObject*>(QStringLiteral("modal"));
    QMetaObject::invokeMethod(modal, "open");
    ASSERT_TRUE(test::processEventsUntil([&] { return modal->property("opened").toBool(); }));
    QTest::mousePress(scene.view.get(), Qt::LeftButton, {}, button);
    QTest::mouseRelease(scene.view.get(), Qt::LeftButton, {}, button);
    // The button's centre, (45, 160), lies outside the popup, which starts at x = 300 and y = 200.
    // The total stays at the 1 reached under the menu.
    EXPECT_EQ(count(scene, "button"), 1) << "a press went through the modal popup";
}
