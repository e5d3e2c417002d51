// The media players' shared controls and the audio player bar, drawn: a drag seeks once, on release; the speed
// shows muted at normal speed and in the accent colour otherwise; the repeat button walks the three modes; the
// player bar stands in one row from 1100 wide.
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace sorel {
namespace {

using namespace Qt::StringLiterals;

// Uses EXPECT because ASSERT can't stand in a function that returns a value. A missing item is
// reported by name and comes back null, so callers check it before relying on it.
QQuickItem* item(const test::RenderedScene& scene, const char* name)
{
    QQuickItem* found = test::findItem(scene.view->contentItem(), QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
}

// xShare runs from 0 at the left edge to 1 at the right, at half the item's height. The result is
// in scene coordinates, which the QTest mouse calls take as positions in the window.
QPoint pointIn(QQuickItem* item, double xShare)
{
    return item->mapToScene(QPointF(item->width() * xShare, item->height() / 2)).toPoint();
}

TEST(MediaControls, ADragSeeksOnceOnRelease)
{
    auto scene = test::renderQml(R"(
        import QtQuick
        import LaSorel.Ui
        Item {
            id: root
            property var seeks: []
            MediaSeekBar {
                objectName: "bar"; width: 500; position: 10000; duration: 100000
                onSeek: (ms) => root.seeks = root.seeks.concat([ms])
            }
        })", {520, 60});
    ASSERT_TRUE(scene.root());
    QQuickItem* slider = item(scene, "seekSlider");
    ASSERT_TRUE(slider);
    // The bar starts at 10000 of 100000, a tenth of the way; pressing at 0.2 and moving on to 0.6
    // gives several positions that could each have caused a seek.
    QTest::mousePress(scene.view.get(), Qt::LeftButton, {}, pointIn(slider, 0.2));
    for (double share : {0.3, 0.4, 0.5, 0.6})
        QTest::mouseMove(scene.view.get(), pointIn(slider, share));
    EXPECT_TRUE(scene.root()->property("seeks").toList().isEmpty()) << "nothing seeks while dragging";
    // The position property still holds 10000, which would read "0:10", so any other text must
    // come from the handle being dragged.
    EXPECT_NE(item(scene, "seekElapsed")->property("text").toString(), "0:10") << "the label follows the handle";
    QTest::mouseRelease(scene.view.get(), Qt::LeftButton, {}, pointIn(slider, 0.6));
    const QVariantList seeks = scene.root()->property("seeks").toList();
    ASSERT_EQ(seeks.size(), 1);
    // 0.6 of 100000 is 60000; the margin of 6000 allows for the handle's width and the rounding to
    // whole pixels.
    EXPECT_NEAR(seeks.first().toDouble(), 60000, 6000);
}

TEST(MediaControls, RateShowsMutedAtNormalSpeedAndRepeatCycles)
{
    // The root exposes the two theme colours so that the test compares with the theme itself and
    // not with fixed values. The repeat handler stores the mode it was asked for; without that,
    // every click would start from the same mode and the cycle would not advance.
    auto scene = test::renderQml(R"(
        import QtQuick
        import LaSorel.Ui
        Row {
            id: root
            property color accent: Theme.accent
            property color muted: Theme.muted
            property var asked: []
            RateMenu { objectName: "rate"; rate: 1 }
            RepeatButton {
                objectName: "repeat"; label: "Répéter : non"
                onModeAsked: (m) => { root.asked = root.asked.concat([m]); mode = m }
            }
        })", {300, 60});
    ASSERT_TRUE(scene.root());
    QQuickItem* rateText = item(scene, "rateText");
    ASSERT_TRUE(rateText);
    EXPECT_EQ(rateText->property("text").toString(), u"×1"_s);
    EXPECT_EQ(rateText->property("color"), scene.root()->property("muted"));
    item(scene, "rate")->setProperty("rate", 0.75);
    // The rate is written with a decimal comma, as in French.
    EXPECT_EQ(rateText->property("text").toString(), u"×0,75"_s);
    EXPECT_EQ(rateText->property("color"), scene.root()->property("accent"));

    QQuickItem* repeat = item(scene, "repeat");
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(scene.view.get(), Qt::LeftButton, {}, pointIn(repeat, 0.5));
    const QVariantList asked = scene.root()->property("asked").toList();
    // Three clicks from the starting mode ask for 1, then 2, then 0, back at the beginning.
    EXPECT_EQ(asked, (QVariantList{1, 2, 0}));
}

// Stands in for the application with plain QML objects, so the bar is drawn without a real player.
// Its tr function returns the text unchanged, and barWidth lets the test resize the bar without
// touching the window.
const QByteArray kPlayerBar = R"(
    import QtQuick
    import LaSorel
    import LaSorel.Ui
    Item {
        id: root
        property real barWidth: 1100
        // The library audio player's model as the bar reads it.
        QtObject {
            id: player
            property bool loaded: true
            property string title: "Kyrie eleison"
            property string status: "3 / 12"
            property bool errorShown: false
            property bool playing: true
            property real position: 12000
            property real duration: 180000
            property real volume: 80
            property bool muted: false
            property real rate: 1
            property int repeat: 0
            property string repeatLabel: "Répéter : non"
            property bool shuffle: false
            property bool preListen: false
            property bool hasNext: true
        }
        QtObject {
            id: app
            property int textRevision: 0
            property var libraryAudio: player
            function tr(text, revision) { return text }
        }
        AudioPlayerBar { objectName: "bar"; width: root.barWidth; app: app }
    })";

TEST(MediaControls, ThePlayerBarStandsInOneRowFrom1100Wide)
{
    auto scene = test::renderQml(kPlayerBar, {1300, 200});
    ASSERT_TRUE(scene.root());
    QQuickItem* title = item(scene, "playerTitleBlock");
    QQuickItem* transport = item(scene, "playerTransport");
    QQuickItem* settings = item(scene, "playerSettings");
    ASSERT_TRUE(title && transport && settings);
    struct Case {
        double width;
        bool oneRow;
    };
    // 1100 and 1099 sit on either side of the limit. The cases alternate, so from the second on
    // each one must flip the layout, and a layout left over from the previous width can't pass.
    // 1400 is wider than the 1300 view, which does no harm as only positions are read.
    for (const Case& c : {Case{1100, true}, Case{1099, false}, Case{1400, true}, Case{700, false}}) {
        scene.root()->setProperty("barWidth", c.width);
        // Stops here if the bar never takes the width, as the checks below would then measure
        // another case.
        ASSERT_TRUE(test::processEventsUntil([&] {
            QCoreApplication::processEvents();
            return item(scene, "bar")->width() == c.width;
        }));
        // The rows are told apart by overlap: a transport that begins above the title's bottom
        // edge stands beside it, one that begins at or below that edge has wrapped. With the title
        // ending at 50, a top of 20 means one row and a top of 56 means two. Positions are read
        // afresh on each call, so it can be polled.
        const auto sameRow = [&] {
            return transport->mapToScene({0, 0}).y() < title->mapToScene({0, title->height()}).y();
        };
        // The layout places its items at the next polish.
        EXPECT_TRUE(test::processEventsUntil([&] { return sameRow() == c.oneRow; }, 3000)) << c.width;
        // Read only after the wait, once the title has its final place for this width.
        const double titleBottom = title->mapToScene({0, title->height()}).y();
        // The bar's own flag must agree with the positions measured above.
        EXPECT_EQ(item(scene, "bar")->property("oneRow").toBool(), c.oneRow) << c.width;
        // The settings always share the title's row.
        EXPECT_LT(settings->mapToScene({0, 0}).y(), titleBottom) << c.width;
    }
    // Checked after the last case, 700 wide, so the model's title and status must still be there
    // in the narrow layout.
    EXPECT_EQ(item(scene, "playerTitle")->property("text").toString(), "Kyrie eleison");
    EXPECT_EQ(item(scene, "playerStatus")->property("text").toString(), "3 / 12");
}

} // namespace
} // namespace sorel
