// The real screens dialog over a real screens controller and output store in a temporary profile folder, with
// the projection controller and synchroniser that drive real output windows: each control's change reaches
// "ecrans.json" (or the projection settings) at once, and the preview draws what a real output window shows.
#include "app/app/multi_window.h"
#include "app/app/output_window_app.h"
#include "app/services/displays.h"
#include "app/services/projection/projector_windows.h"
#include "app/controllers/screens/screens_dialog_model.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/io/atomic_file.h"
#include "core/services/projection/output_synchronizer.h"
#include "core/services/projection/output_store.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <limits>

using namespace sorel;
using namespace sorel::app;

namespace {

// The smallest scene that holds the dialog. The tests call open() with the model and find the
// dialog by its object name.
const QByteArray kScene = R"(
import QtQuick
import QtQuick.Controls
import LaSorel
Item {
    ScreensDialog { id: dialog; objectName: "dialogUnderTest" }
    function open(state) { dialog.show(state) }
}
)";

// The item's centre in scene coordinates, as the whole pixels that mouse events take.
QPoint centreOf(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Builds the chain from the stored file to the dialog: store, screens controller, output windows,
// synchroniser, projection controller, model, scene. A test calls openDialog first, works the
// controls by object name, then reads the result back from disk or from the controllers.
class ScreensDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(profile_.isValid());
        MultiWindow::instance().setEntryPoint({});
        // The main side has to be open before openDialog, which hands its controller to the output
        // windows.
        ASSERT_TRUE(mainSide_.open());
        screenName_ = QGuiApplication::primaryScreen()->name();
    }

    // Takes things down in the reverse order of their use, since the model, the synchroniser and
    // the controllers hold plain pointers or references to one another. The scene goes first
    // because its QML reads the model, and the view goes before its engine. Queued writes are
    // waited for once the controller that makes them is gone and before the store goes.
    void TearDown() override
    {
        scene_.view.reset();
        scene_.engine.reset();
        model_.reset();
        projection_.reset();
        sync_.reset();
        windows_.reset();
        screens_.reset();
        FileWriteChain::waitForAll();
        store_.reset();
        mainSide_.close();
    }

    // Opens the dialog on the stored setup `ecrans` (none: the profile has no outputs) in a window of `size`.
    void openDialog(const QByteArray& ecrans, QSize size = {1100, 760})
    {
        const QString folder = profile_.filePath(QStringLiteral("projection"));
        // Written before the store is made and preloaded, so that the controllers start from this
        // setup.
        test::writeFile(folder + QStringLiteral("/ecrans.json"), ecrans);
        store_ = std::make_unique<OutputStore>(folder);
        store_->preload();
        screens_ = std::make_unique<ScreensController>(store_.get(), screenName_);
        windows_ = std::make_shared<ProjectorWindows>(mainSide_.controller);
        OutputSynchronizer::Sources sources;
        // Asked through a function, so the synchroniser reads the monitors when it needs them.
        sources.displays = [] { return outputDisplays(Displays::all()); };
        sync_ = std::make_unique<OutputSynchronizer>(windows_, screens_.get(), sources);
        ProjectionSettings settings;
        // Without an animation the projected picture doesn't pass through in-between states while
        // it is compared with the preview.
        settings.animation = ProjectionAnimation::none;
        // A colour unlike black, so that a window that draws nothing can be told from one that
        // draws its background.
        settings.bgColor = 0xFF203080;
        // The controller and the synchroniser need each other: the controller takes the
        // synchroniser when built, and attach() then gives the synchroniser its controller.
        projection_ = std::make_unique<ProjectionController>(settings, *sync_, [] { return true; }, screens_.get());
        sync_->attach(projection_.get());
        model_ = std::make_unique<ScreensDialogModel>(screens_.get(), projection_.get(), Displays::all());

        scene_ = test::renderQml(kScene, size);
        ASSERT_TRUE(scene_.root());
        // A function written in QML takes its untyped arguments as QVariant, so the model is
        // wrapped in one.
        QMetaObject::invokeMethod(scene_.root(), "open", Q_ARG(QVariant, QVariant::fromValue<QObject*>(model_.get())));
        // Waits until the dialog says it has opened, so that no click is sent to one still on its
        // way in.
        ASSERT_TRUE(test::processEventsUntil([&] { return dialog()->property("opened").toBool(); }));
    }

    QObject* dialog() const { return scene_.root()->findChild<QObject*>(QStringLiteral("dialogUnderTest")); }
    QQuickItem* item(const QString& name) const { return test::findItem(scene_.view->contentItem(), name); }
    // The first visible item of that name, or null when there is none, so that callers can poll it
    // until the item appears.
    QQuickItem* shownItem(const QString& name) const
    {
        return test::visibleItemsNamed(scene_.view->contentItem(), name).value(0);
    }

    // Waits for the next frame, so that a layout changed by the last step is in place, then clicks the item.
    void click(const QString& name)
    {
        waitForFrame();
        QQuickItem* target = shownItem(name);
        // A missing item fails the test but returns from this helper alone; the calling test goes
        // on.
        ASSERT_TRUE(target) << name.toStdString();
        QTest::mouseClick(scene_.view.get(), Qt::LeftButton, Qt::NoModifier, centreOf(target));
    }
    void waitForFrame()
    {
        int frames = 0;
        const auto connection = QObject::connect(scene_.view.get(), &QQuickWindow::frameSwapped, [&] { ++frames; });
        // An idle window may draw nothing more, so a frame is asked for; without this the wait
        // could run to its limit.
        scene_.view->update();
        test::processEventsUntil([&] { return frames > 0; });
        // The lambda refers to a local counter, so it must be disconnected before the function
        // returns.
        QObject::disconnect(connection);
    }
    // Replaces the field's text with real key presses, so that the field's own input handling
    // applies. An empty text just clears it. The characters have to fit Latin-1. Nothing is
    // confirmed here: the caller presses Return or clicks a button.
    void type(const QString& field, const QString& text)
    {
        QQuickItem* target = shownItem(field);
        ASSERT_TRUE(target) << field.toStdString();
        target->forceActiveFocus();
        target->setProperty("text", QString());
        for (QChar c : text)
            QTest::keyClick(scene_.view.get(), c.toLatin1());
    }

    // The setup on disk once every queued write has landed; the test fails when it never equals the controller's.
    ScreenSetup stored() const
    {
        const QString path = store_->pathOf(QStringLiteral("ecrans"));
        // Taken once, before the wait: the file has to catch up with the setup as it was when the
        // test asked.
        const Json expected = screens_->state().setup.toJson();
        test::processEventsUntil([&] {
            // Inside the polled condition, because handling events may queue further writes.
            FileWriteChain::waitForAll();
            // Both sides go through ScreenSetup and back to JSON, so spacing or members left out
            // of the file make no difference.
            return QFile::exists(path) && ScreenSetup::fromJson(json::parse(test::readFile(path))).toJson() == expected;
        });
        const Json onDisk = ScreenSetup::fromJson(json::parse(test::readFile(path))).toJson();
        EXPECT_EQ(onDisk, expected) << "ecrans.json does not match the controller's setup";
        return ScreenSetup::fromJson(onDisk);
    }

    // Saves a picture of the window when SOREL_SHOTS names a folder, and does nothing otherwise,
    // so no check depends on it.
    void shoot(const char* name, QQuickWindow* window)
    {
        const QString folder = qEnvironmentVariable("SOREL_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        window->grabWindow().save(QDir(folder).filePath(QString::fromUtf8(name)));
    }

    QTemporaryDir profile_;
    test::AdoptedMainWindow mainSide_;
    // The name of the primary monitor, which the tests use as a display id and to find the
    // monitor's drawing.
    QString screenName_;
    std::unique_ptr<OutputStore> store_;
    std::unique_ptr<ScreensController> screens_;
    std::shared_ptr<ProjectorWindows> windows_;
    std::unique_ptr<OutputSynchronizer> sync_;
    std::unique_ptr<ProjectionController> projection_;
    std::unique_ptr<ScreensDialogModel> model_;
    test::RenderedScene scene_;
};

} // namespace

TEST_F(ScreensDialogTest, AnEmptySetupAddsAndSelectsTheFirstScreenAndClosingTurnsTestPatternsOff)
{
    openDialog(R"({"screens": []})");
    ASSERT_TRUE(shownItem(QStringLiteral("screensEmptyState")));
    // Opening the dialog on an empty setup must not add a screen by itself.
    EXPECT_TRUE(stored().screens.empty());

    click(QStringLiteral("addFirstScreen"));
    const ScreenSetup added = stored();
    ASSERT_EQ(added.screens.size(), 1u);
    EXPECT_EQ(added.screens[0].name, QStringLiteral("Écran 1"));
    EXPECT_EQ(added.screens[0].role, ScreenRole::audience);
    // The new screen is selected at once, which is why its name field appears without another
    // click.
    EXPECT_EQ(model_->selectedId(), added.screens[0].id);
    ASSERT_TRUE(test::processEventsUntil([&] { return shownItem(QStringLiteral("screenNameField")) != nullptr; }));
    EXPECT_EQ(shownItem(QStringLiteral("screenNameField"))->property("text").toString(), QStringLiteral("Écran 1"));
    EXPECT_FALSE(shownItem(QStringLiteral("screensEmptyState")));

    // The connected monitor is drawn, naming the output put on it by its role.
    model_->chooseDisplay(0);
    QQuickItem* monitor = nullptr;
    ASSERT_TRUE(test::processEventsUntil([&] {
        monitor = shownItem(QStringLiteral("monitor_") + screenName_);
        // The item can exist before it is laid out, so its size is waited for as well.
        return monitor && monitor->width() > 20 && monitor->height() > 20;
    }));
    const QQuickItem* desk = shownItem(QStringLiteral("detectedMonitors"));
    ASSERT_TRUE(desk);
    EXPECT_TRUE(QRectF(0, 0, desk->width(), desk->height()).contains(QRectF(monitor->x(), monitor->y(), monitor->width(), monitor->height())));
    // Looks for the label in the whole subtree of the monitor. It is a std::function because a
    // lambda held by auto could not call itself by name.
    std::function<bool(const QQuickItem*)> names = [&](const QQuickItem* root) {
        const QList<QQuickItem*> children = root->childItems();
        return std::any_of(children.begin(), children.end(), [&](const QQuickItem* child) {
            return child->property("text").toString() == QStringLiteral("Public : Écran 1") || names(child);
        });
    };
    EXPECT_TRUE(test::processEventsUntil([&] { return names(monitor); }));

    // "Mires" lights the test patterns on every output and in the preview; closing puts them out.
    click(QStringLiteral("testPatternToggle"));
    ASSERT_TRUE(screens_->state().testPattern);
    EXPECT_TRUE(model_->preview().value(QStringLiteral("test")).toBool());
    click(QStringLiteral("closeScreensDialog"));
    // Closing is not immediate: the test patterns are checked once the dialog is no longer
    // visible.
    ASSERT_TRUE(test::processEventsUntil([&] { return !dialog()->property("visible").toBool(); }));
    EXPECT_FALSE(screens_->state().testPattern);
    // Closing puts out the patterns but keeps the screen that was added.
    EXPECT_EQ(stored().screens.size(), 1u);
}

// Each value typed lies outside its range and is stored at the nearest bound: a width of 10000 as
// 7680, a height of 20 as 64, a rate of 0 as 1.
TEST_F(ScreensDialogTest, TheCustomSizeIsStoredWithinItsBounds)
{
    openDialog(R"({"screens": [{"id": "e1", "name": "Écran 2", "kind": "none"}]})");
    QQuickItem* tab = nullptr;
    ASSERT_TRUE(test::processEventsUntil([&] { return (tab = shownItem(QStringLiteral("destinationButton"))) != nullptr; }));
    // The output tab's own entry point of the "Taille personnalisée…" menu entry.
    QQuickItem* outputTab = tab;
    // Climbs from the button to the nearest ancestor that has the function, so the test doesn't
    // depend on how deeply the button is nested.
    while (outputTab && outputTab->metaObject()->indexOfMethod("openCustomSize()") < 0)
        outputTab = outputTab->parentItem();
    ASSERT_TRUE(outputTab);
    QMetaObject::invokeMethod(outputTab, "openCustomSize");
    ASSERT_TRUE(test::processEventsUntil([&] { return shownItem(QStringLiteral("customWidth")) != nullptr; }));
    // The fields open on a width already filled in, although the output has no destination yet.
    EXPECT_EQ(shownItem(QStringLiteral("customWidth"))->property("text").toString(), QStringLiteral("1920"));
    type(QStringLiteral("customWidth"), QStringLiteral("10000"));
    type(QStringLiteral("customHeight"), QStringLiteral("20"));
    type(QStringLiteral("customFps"), QStringLiteral("0"));
    click(QStringLiteral("customSizeOk"));

    const OutputScreen screen = stored().screens.at(0);
    // Confirming a custom size also turns the output from "none" into an NDI one and names it
    // after the screen.
    EXPECT_EQ(screen.kind, OutputKind::ndi);
    EXPECT_EQ(screen.width, 7680);
    EXPECT_EQ(screen.height, 64);
    // The rate is stored as a fraction, here 1 / 1.
    EXPECT_EQ(screen.rateN, 1);
    EXPECT_EQ(screen.rateD, 1);
    EXPECT_EQ(screen.ndiName, QStringLiteral("SOREL (Écran 2)"));
}

TEST_F(ScreensDialogTest, DraggingACornerHandleFiftyPixelsInA250PixelPreviewMovesItByAFifth)
{
    // An editor between 600 and 800 px wide puts the preview in a 250 px column.
    openDialog(R"({"screens": [{"id": "e1", "name": "Écran 1", "kind": "display", "displayId": "auto"}]})",
               {900, 760});
    click(QStringLiteral("advancedRow"));
    QQuickItem* handle = nullptr;
    ASSERT_TRUE(test::processEventsUntil([&] { return (handle = shownItem(QStringLiteral("cornerHandle0"))) != nullptr; }));
    QQuickItem* box = shownItem(QStringLiteral("previewBox"));
    ASSERT_TRUE(box);
    // Fatal, because the expected 50 / 250 = 0.2 holds at this width alone.
    ASSERT_DOUBLE_EQ(box->width(), 250.0);
    waitForFrame();

    const QPoint start = centreOf(handle);
    QTest::mousePress(scene_.view.get(), Qt::LeftButton, Qt::NoModifier, start);
    // Moves in steps of 10 px up to 50, so the release at the same point adds no movement.
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(scene_.view.get(), start + QPoint(10 * step, 0));
    QTest::mouseRelease(scene_.view.get(), Qt::LeftButton, Qt::NoModifier, start + QPoint(50, 0));

    const CornerPin pin = stored().screens.at(0).cornerPin;
    // Corner positions are fractions of the picture: 50 px of 250 give 0.2 across, and the level
    // drag leaves the height at 0.
    EXPECT_NEAR(pin.corners[0].x, 0.2, 1e-6);
    EXPECT_NEAR(pin.corners[0].y, 0.0, 1e-6);
    // The other three corners must keep their default places: a drag moves its own corner alone.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(pin.corners[std::size_t(i)], CornerPin{}.corners[std::size_t(i)]) << i;
    // The handle follows the stored pin.
    waitForFrame();
    EXPECT_NEAR(centreOf(shownItem(QStringLiteral("cornerHandle0"))).x(), start.x() + 50, 1.0);

    click(QStringLiteral("resetCorners"));
    // The reset is checked on disk, so it must have gone through the controller and not just moved
    // the handles.
    EXPECT_TRUE(stored().screens.at(0).cornerPin.isIdentity());
}

TEST_F(ScreensDialogTest, TypedVerseCountsAreStoredWithinOneToFifty)
{
    openDialog(R"({"screens": [{"id": "e1", "name": "Écran 1", "kind": "display", "displayId": "auto"}]})");
    // The verse count sits in the options of the Bible layer, on the editor's second tab; each
    // click has to show its part before the next one can find its target.
    click(QStringLiteral("editorTabs_1"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shownItem(QStringLiteral("layerOptions_bible")) != nullptr; }));
    click(QStringLiteral("layerOptions_bible"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shownItem(QStringLiteral("versesField_input")) != nullptr; }));

    struct Case {
        const char* typed;
        std::int64_t stored;
    };
    // Sets a character limit beforehand, so that the loop can see it drop to 0 once a verse count
    // is entered.
    projection_->updateSettings([](const ProjectionSettings& s) {
        ProjectionSettings next = s;
        next.maxChars = 400;
        return next;
    });
    // 99 is stored as 50 and 0 as 1, the nearest bounds. The order counts: the empty entry comes
    // after 7 and must leave that 7 in place.
    for (const Case& c : {Case{"99", 50}, Case{"0", 1}, Case{"7", 7}, Case{"", 7}}) {
        type(QStringLiteral("versesField_input"), QString::fromLatin1(c.typed));
        // Return confirms the entry; the settings are read straight after, without waiting.
        QTest::keyClick(scene_.view.get(), Qt::Key_Return);
        EXPECT_EQ(projection_->state().settings.maxVerses, c.stored) << c.typed;
        EXPECT_EQ(projection_->state().settings.maxChars, 0) << c.typed;
    }
    // The splitting counts are projection settings: the output setup is left as it was.
    EXPECT_EQ(stored().screens.size(), 1u);
}

TEST_F(ScreensDialogTest, ThePreviewShowsWhatARealOutputWindowShows)
{
    // The later pieces use the delimiter j because the text contains )" after "Diffusion", which
    // would end a plain raw string there.
    openDialog(QByteArray(R"({"audienceEnabled": true, "stageEnabled": true, "screens": [)"
                          R"({"id": "e1", "name": "Salle", "kind": "display", "displayId": ")")
                   + screenName_.toUtf8()
                   + R"j("}, {"id": "e2", "name": "Diffusion", "kind": "ndi", "ndiName": "SOREL (Diffusion)"},)j"
                     R"j({"id": "s1", "name": "Scène 1", "role": "stage", "kind": "none"}]})j");
    // The first group holds the two audience outputs; the stage screen is not among them.
    ASSERT_EQ(model_->groups().at(0).toMap().value(QStringLiteral("tiles")).toList().size(), 2);
    shoot("screens-dialog.png", scene_.view.get());
    // The NDI output's editor tells whether the runtime is installed.
    model_->select(QStringLiteral("e2"));
    ASSERT_TRUE(test::processEventsUntil([&] { return shownItem(QStringLiteral("ndiStatus")) != nullptr; }));
    waitForFrame();
    shoot("screens-dialog-ndi.png", scene_.view.get());
    // Back to the display output, since the comparison below needs the preview of the window that
    // is opened for e1.
    model_->select(QStringLiteral("e1"));

    ProjectedContent verse;
    verse.layer = ProjectionLayer::bible;
    verse.key = QStringLiteral("jn3-16");
    verse.title = QStringLiteral("Jean 3:16");
    verse.bands.push_back(ProjectedBand{QStringLiteral("fr"), QStringLiteral("Car Dieu a tant aimé le monde"), false, {}, false});
    // The content is set before projection starts, so the output window has the verse to draw from
    // the beginning.
    projection_->show(verse);
    projection_->start();

    QQuickWindow* output = nullptr;
    // The window may not have an id yet, may not have been created, or may not be on screen; each
    // of these keeps the wait going. Grabbing its picture makes sense once it is exposed.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const auto id = windows_->windowOf(OutputWindowType::projection, QStringLiteral("e1"));
        WindowController* window = id ? MultiWindow::instance().window(*id) : nullptr;
        output = window ? window->window() : nullptr;
        return output && output->isExposed();
    }, 15000));
    // With real content projected, the preview no longer shows its sample.
    EXPECT_FALSE(model_->sampleMode());

    // Both pictures at 48 x 27: the same layout and colours, but for a few pixels on the edges of the text.
    const QSize reduced(48, 27);
    const auto compare = [&] {
        QQuickItem* box = shownItem(QStringLiteral("previewBox"));
        // The largest count stands for "not comparable yet" and keeps the wait below going.
        if (!box)
            return std::numeric_limits<int>::max();
        const QImage window = scene_.grab();
        const qreal ratio = scene_.view->devicePixelRatio();
        const QRectF r = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        // The grab is in device pixels and the item's rectangle in logical ones, hence the ratio:
        // at 1.5, a box 250 wide is cut out 375 wide. One pixel is then taken off each side, so
        // that the edge of the box is not compared.
        const QImage previewFull = window.copy(QRectF(r.topLeft() * ratio, r.size() * ratio).toAlignedRect().adjusted(1, 1, -1, -1));
        const QImage realFull = output->grabWindow().convertToFormat(QImage::Format_ARGB32);
        // Until both show the white verse, a match of two plain backgrounds proves nothing.
        if (test::brightShare(previewFull, previewFull.rect()) < 0.002 || test::brightShare(realFull, realFull.rect()) < 0.002)
            return std::numeric_limits<int>::max();
        const QImage preview = previewFull.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage real = realFull.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        int differing = 0;
        for (int y = 0; y < reduced.height(); ++y)
            for (int x = 0; x < reduced.width(); ++x) {
                const QRgb a = preview.pixel(x, y), b = real.pixel(x, y);
                // A pixel counts as different when its three channel differences add up to more
                // than 90: 30 + 30 + 30 still passes, 31 + 30 + 30 does not.
                differing += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 90;
            }
        return differing;
    };
    // Both sides render on their own turn; the comparison waits until both show the verse.
    int differing = compare();
    // 48 x 27 is 1296 pixels and a twenty-fifth of that, rounded down, is 51, so up to 51 may
    // differ. The last count is kept for the check that follows.
    test::processEventsUntil([&] { return (differing = compare()) <= reduced.width() * reduced.height() / 25; }, 10000);
    EXPECT_LE(differing, reduced.width() * reduced.height() / 25);
    shoot("screens-preview.png", scene_.view.get());
    shoot("screens-output.png", output);
    // The preview lays its text out at the output's own size, then scales it into its box, so its lines break
    // where the output's break.
    {
        QQuickItem* preview = shownItem(QStringLiteral("previewOutput"));
        QQuickItem* box = shownItem(QStringLiteral("previewBox"));
        ASSERT_TRUE(preview && box);
        const QVariantMap selected = model_->selected();
        // The item's own width is the output's, not the one seen in the dialog; its scale does the
        // shrinking.
        EXPECT_EQ(preview->width(), selected.value(QStringLiteral("width")).toDouble());
        EXPECT_EQ(preview->height(), selected.value(QStringLiteral("height")).toDouble());
        // Makes sure the preview really is scaled down: if the two widths were close, the checks
        // around this one would prove little.
        EXPECT_GT(preview->width(), box->width() * 2);
        EXPECT_NEAR(preview->width() * preview->scale(), box->width(), 0.5);
    }

    // The projected picture has the background colour, not black, where no text is.
    const QImage real = output->grabWindow().convertToFormat(QImage::Format_ARGB32);
    // A pixel near the corner, away from the verse, against the bgColor set in openDialog, with a
    // tolerance of 8.
    EXPECT_TRUE(test::sameColour(real.pixel(4, 4), qRgb(0x20, 0x30, 0x80), 8));
    projection_->stop();
}
