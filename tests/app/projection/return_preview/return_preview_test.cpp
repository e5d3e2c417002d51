// The real main window on a new data folder, in projection mode, with a real output window on the virtual
// display: the return preview over the page panel shows what the output shows, docked it keeps its area free for
// flowing text, its toggles and layer bar act on the outputs; and the projection page of the settings changes
// the projection settings, which reach "projection.json".
#include "app/app/la_sorel_app.h"
#include "app/app/multi_window.h"
#include "app/services/rendering/screen_json.h"
#include "core/app/router.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/io/atomic_file.h"
#include "core/services/projection/projection_store.h"
#include "core/session/profile_session.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "ui/exclusion_area.h"
#include "tests/support/main_window_test.h"
#include "tests/support/projected_verse.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>
#include <cstdio>

using namespace sorel;
using namespace sorel::app;

namespace {

// The id of the first output in a new data folder; SetUp asserts this before any test relies on
// it.
const QString outputId = QStringLiteral("ecran-1");

// The mean difference of the grey levels of two pictures of one size, and the share of pixels that differ by more
// than a quarter of the range.
std::pair<double, double> greyDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    int far = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
            sum += d;
            // A quarter of 256 levels is 64, so a difference of 64 is not counted and one of 65
            // is.
            far += d > 64;
        }
    // A double, since far divided by an integer count would come out as 0 for any share below one.
    const double count = double(a.width()) * a.height();
    return {sum / count, far / count};
}

// The text lines of a picture of light text on a dark background: the first and last row of each run of rows that
// hold a light pixel, in shares of the picture's height.
std::vector<std::pair<double, double>> textLines(const QImage& image)
{
    std::vector<std::pair<double, double>> lines;
    std::optional<int> top;
    // Goes one row past the end on purpose: there the inner loop does not run, the row counts as
    // dark, and a line touching the bottom edge is closed like the others.
    for (int y = 0; y <= image.height(); ++y) {
        bool inked = false;
        // The tests' background 0x203080 has the grey level (32*11 + 48*16 + 128*5) / 32 = 55,
        // well below the limit of 150, so only the text counts as light.
        for (int x = 0; y < image.height() && x < image.width() && !inked; ++x)
            inked = qGray(image.pixel(x, y)) > 150;
        if (inked && !top)
            top = y;
        if (!inked && top) {
            // Here y is the first dark row after the run, so the last light one is y - 1: rows 10
            // to 19 of 100 give 0.10 and 0.19.
            lines.emplace_back(double(*top) / image.height(), double(y - 1) / image.height());
            top.reset();
        }
    }
    return lines;
}

// Output windows are real windows of the multi-window layer, opened from the main window.
class ReturnPreview : public test::MainWindowTest {
protected:
    void SetUp() override
    {
        // An ASSERT that fails in the base class returns from that function only, so its failure
        // has to be asked for before going on.
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(app());
        window_->resize(1280, 800);
        // The new size reaches the QML root through later events; a position measured before that
        // would belong to the old layout.
        ASSERT_TRUE(test::processEventsUntil([&] {
            const QQuickItem* root = item(QStringLiteral("applicationLoader"));
            return root && root->height() == 800 && root->width() == 1280;
        }));
        projection_ = scope()->read(projectionControllerProvider());
        screens_ = scope()->read(screensControllerProvider());
        store_ = scope()->read(projectionStoreProvider());
        ASSERT_TRUE(projection_ && screens_ && store_);
        OutputScreen output = screens_->state().setup.screens.front();
        ASSERT_EQ(output.id, outputId);
        // Ties the output to the display the test runs on, so that starting the projection can
        // open its window there.
        output.displayId = QGuiApplication::primaryScreen()->name();
        screens_->updateScreen(output);
        // The library, inside the frame.
        router()->go(QStringLiteral("/"));
        ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("navRail")); }));
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp stopped early, and the controller may then never have been
        // read.
        if (projection_)
            projection_->stop();
        // The references are given up before the base class takes the application down, so the
        // fixture does not keep these objects alive beyond it.
        projection_.reset();
        screens_.reset();
        store_.reset();
        MainWindowTest::TearDown();
    }

    // False as well for an item that does not exist yet, so it can be polled while QML is still
    // loading. An item inside a hidden parent counts as hidden.
    bool shown(const QString& name) const
    {
        const QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    void waitForFrame(QQuickWindow* window)
    {
        // The spy is in place before the frame is asked for, so that frame cannot slip by
        // uncounted. A failed ASSERT ends this helper only, and the calling test goes on.
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        window->update();
        ASSERT_TRUE(test::processEventsUntil([&] { return frames.count() > 0; }));
    }
    // Looks the window up afresh at each call and gives null while no window other than the main
    // one is visible, so callers can poll it.
    QQuickWindow* outputWindow() const
    {
        for (const WindowInfo& info : MultiWindow::instance().windows()) {
            WindowController* w = MultiWindow::instance().window(info.id);
            if (w && w->window() && w->window() != window_ && w->window()->isVisible())
                return w->window();
        }
        return nullptr;
    }
    // Shows the verse live, without transition, on a blue background; the return window is docked.
    void goLive()
    {
        // The function gets the current settings and returns the changed copy; whatever it does
        // not name keeps its value.
        projection_->updateSettings([](const ProjectionSettings& s) {
            ProjectionSettings next = s;
            next.animation = ProjectionAnimation::none;
            next.shadow = false;
            // Alpha first, then red, green and blue: the docked test looks for the same 0x20,
            // 0x30, 0x80 in the preview's corner.
            next.bgColor = 0xFF203080;
            return next;
        });
        projection_->show(test::verse());
        projection_->start();
        // Exposed and not merely created, because the tests grab this window's picture afterwards.
        // Opening it gets a longer limit than the other waits.
        ASSERT_TRUE(test::processEventsUntil([&] { return outputWindow() && outputWindow()->isExposed(); }, 10000));
        ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("returnScreen")); }));
    }
    // Scrolls the flickable around `target` until the target stands inside it, laid out.
    void scrollIntoView(QQuickItem* target)
    {
        QQuickItem* flickable = target->parentItem();
        // The flickable is recognised by its class name and used through its properties, without
        // need of its C++ type.
        while (flickable && !flickable->inherits("QQuickFlickable"))
            flickable = flickable->parentItem();
        ASSERT_TRUE(flickable);
        auto* content = flickable->property("contentItem").value<QQuickItem*>();
        // Tried again frame by frame, since the content can still change its height while it is
        // laid out, which moves the target after a scroll that was right a moment ago.
        ASSERT_TRUE(test::processEventsUntil([&] {
            waitForFrame(window_);
            const double y = target->mapToItem(content, QPointF(0, 0)).y();
            // Content shorter than the view would give a negative limit, and std::clamp needs its
            // lower bound not to exceed the upper one.
            const double most = std::max(0.0, flickable->property("contentHeight").toDouble() - flickable->height());
            // Aims at a third of the view from its top. In a view of 600 over content of 1200, a
            // target at 900 asks for 700, is held at 600 and so stands 300 down.
            flickable->setProperty("contentY", std::clamp(y - flickable->height() / 3, 0.0, most));
            const double top = target->mapToItem(flickable, QPointF(0, 0)).y();
            return top >= 0 && top + target->height() <= flickable->height();
        }));
        // One more frame, so that a click or a press that follows meets the final position.
        waitForFrame(window_);
    }
    QObject* model() const { return item(QStringLiteral("returnWindowOverlay"))->property("model").value<QObject*>(); }
    QVariantMap picture() const { return model()->property("picture").toMap(); }
    // May be null, so the tests check the pointer before they read the frame.
    const ScreenFrame* previewFrame() const { return sharedScreenValue<ScreenFrame>(picture().value(QStringLiteral("frame"))); }
    // In logical window coordinates, not device pixels. The item must exist, for the pointer is
    // not checked here.
    QRectF sceneRect(const QString& name) const
    {
        const QQuickItem* found = item(name);
        return found->mapRectToScene(QRectF(0, 0, found->width(), found->height()));
    }

    std::shared_ptr<ProjectionController> projection_;
    std::shared_ptr<ScreensController> screens_;
    std::shared_ptr<ProjectionStore> store_;
};

} // namespace

// Passes through four stages: not live, floating, docked and hidden. The area for flowing text
// must be reserved in the docked stage alone.
TEST_F(ReturnPreview, TheDockedPreviewShowsWhatTheOutputShowsAndKeepsItsAreaFreeUntilItIsHidden)
{
    auto& exclusion = ui::ExclusionArea::instance();
    // With a frame drawn first, the two checks below speak of a settled window and not of one
    // still loading.
    waitForFrame(window_);
    EXPECT_FALSE(shown(QStringLiteral("returnWindow"))) << "not live";
    EXPECT_FALSE(exclusion.present());

    goLive();
    ASSERT_FALSE(model()->property("pinned").toBool()) << "every start begins floating";
    waitForFrame(window_);
    EXPECT_FALSE(exclusion.present()) << "a floating window reserves nothing";

    click(QStringLiteral("pinButton"));
    ASSERT_TRUE(test::processEventsUntil([&] { return exclusion.present(); }));
    ASSERT_TRUE(model()->property("pinned").toBool());
    const QRectF box = sceneRect(QStringLiteral("returnWindow"));
    // The margins are uneven: a box from (900, 500) to (1260, 780) reserves (884, 488) to (1276,
    // 808). As the box stands 16 inside the panel, the area ends level with the panel's right edge
    // and 12 below its bottom.
    EXPECT_EQ(exclusion.rect(), box.adjusted(-16, -12, 16, 28));
    const QRectF panel = sceneRect(QStringLiteral("pagePanel"));
    EXPECT_DOUBLE_EQ(panel.right() - box.right(), 16);
    EXPECT_DOUBLE_EQ(panel.bottom() - box.bottom(), 16);

    // The layer bar: the verse above the background, then the clear-all button.
    EXPECT_TRUE(shown(QStringLiteral("layerButton:bible")));
    EXPECT_TRUE(shown(QStringLiteral("layerButton:fond")));
    EXPECT_TRUE(shown(QStringLiteral("clearAllLayers")));

    // The preview's picture is the output's at a reduced scale.
    QQuickWindow* output = outputWindow();
    ASSERT_TRUE(output);
    // Scene rectangles are in logical units while grabWindow gives device pixels: at a ratio of 2,
    // a picture at (100, 50) begins at pixel (200, 100) of the grab.
    const qreal ratio = window_->devicePixelRatio();
    const QRectF picture = sceneRect(QStringLiteral("returnScreen"));
    // The picture has the shape of the audience display, whatever that display's shape.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_NEAR(picture.width() / picture.height(), double(screen.width()) / screen.height(), 0.02)
        << "picture " << picture.width() << "x" << picture.height() << " on a screen of " << screen.width() << "x"
        << screen.height();
    const QRect crop(QRectF(picture.topLeft() * ratio, picture.size() * ratio).toAlignedRect());
    QImage preview, projected;
    // The two windows draw at their own pace, so both are grabbed again until light text covers
    // more than 0.2 % of each picture.
    ASSERT_TRUE(test::processEventsUntil([&] {
        preview = window_->grabWindow().convertToFormat(QImage::Format_ARGB32).copy(crop);
        projected = output->grabWindow().convertToFormat(QImage::Format_ARGB32);
        return test::brightShare(preview, preview.rect()) > 0.002 && test::brightShare(projected, projected.rect()) > 0.002;
    })) << "the verse shows in both";
    // Both at 96 px wide: text drawn small and text drawn large then reduced agree once the strokes are averaged.
    const QSize compared(96, qRound(96.0 * preview.height() / preview.width()));
    // Ignoring the aspect ratio brings both pictures to exactly the same size, which
    // greyDifference needs as it reads them pixel by pixel. A preview of 320 by 180 is compared at
    // 96 by 54.
    const auto reduce = [&](const QImage& image) {
        return image.scaled(compared, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const auto [mean, far] = greyDifference(reduce(preview), reduce(projected));
    // Printed on success too, so the log shows how near the measured values come to the limits
    // below.
    std::printf("Aperçu %dx%d contre sortie %dx%d, comparés en %dx%d : écart moyen %.2f niveaux de gris, "
                "%.2f %% de pixels éloignés\n",
        preview.width(), preview.height(), projected.width(), projected.height(), compared.width(), compared.height(),
        mean, 100 * far);
    EXPECT_LT(mean, 8.0);
    // At 96 by 54 there are 5184 pixels, so at most 155 of them may differ strongly.
    EXPECT_LT(far, 0.03);
    // Taken two pixels inside the corner, because toAlignedRect rounds outwards and the very edge
    // of the crop can hold part of what surrounds the picture.
    EXPECT_TRUE(test::sameColour(preview.pixel(2, 2), qRgb(0x20, 0x30, 0x80), 6)) << "the background";
    shoot(window_, "retour-projection-fixe.png");
    EXPECT_TRUE(engine_->findChild<QObject*>(QStringLiteral("sorelElementTextFits"), Qt::FindDirectChildrenOnly))
        << "the main window keeps one cache of fitted text sizes, though its render loop paints on its own thread";

    click(QStringLiteral("hideButton"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(QStringLiteral("returnWindow")); }));
    // The button acts through the projection settings, so the preview goes by its setting while
    // the outputs stay live.
    EXPECT_FALSE(projection_->state().settings.showReturnWindow);
    EXPECT_TRUE(projection_->state().live) << "projection goes on";
    ASSERT_TRUE(test::processEventsUntil([&] { return !exclusion.present(); }));
}

// In its corner, docked or floating where it first appeared, the window keeps a column at the right of the page
// and the player bars to itself: the page (here the switches of the projection settings) lies beside it, never
// under it. Placed by the operator elsewhere it floats over the page, which takes its whole width again.
TEST_F(ReturnPreview, InItsCornerThePreviewKeepsAColumnOfThePageAndPlacedItFloatsOverIt)
{
    router()->go(Routes::settingsPage(QStringLiteral("projection")));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("songKeepLinesSwitch")); }));
    // Measured before the projection starts, while no preview takes a column; the placed window
    // must give back exactly this width.
    const double fullWidth = sceneRect(QStringLiteral("page")).width();
    goLive();
    // The rectangles below are read without a null check, so a missing item has to stop the test
    // here.
    for (const char* name : {"page", "returnWindow", "songKeepLinesSwitch", "returnWindowSwitch"})
        ASSERT_TRUE(item(QString::fromLatin1(name))) << name;
    // Draws a frame before measuring, so each try sees the current layout. The page must end at
    // least 16 to the left of the preview, and neither switch may reach under it.
    const auto pageClear = [&] {
        waitForFrame(window_);
        const QRectF box = sceneRect(QStringLiteral("returnWindow"));
        const QRectF page = sceneRect(QStringLiteral("page"));
        return page.right() <= box.left() - 16 && !sceneRect(QStringLiteral("songKeepLinesSwitch")).intersects(box)
            && !sceneRect(QStringLiteral("returnWindowSwitch")).intersects(box);
    };
    ASSERT_FALSE(model()->property("pinned").toBool());
    ASSERT_TRUE(test::processEventsUntil(pageClear)) << "floating where it first appeared";
    shoot(window_, "retour-projection-colonne.png");

    // Dragged by its header, it is placed: the page takes its whole width again.
    QMetaObject::invokeMethod(model(), "begin");
    // Works on the model directly, in the order begin, move, end of a drag, with no mouse events
    // involved.
    QMetaObject::invokeMethod(model(), "move", Q_ARG(double, -400), Q_ARG(double, -200));
    QMetaObject::invokeMethod(model(), "end");
    ASSERT_TRUE(test::processEventsUntil([&] { return sceneRect(QStringLiteral("page")).width() == fullWidth; }));
    EXPECT_FALSE(ui::ExclusionArea::instance().present());

    // Docked, it takes its column back, and flowing text keeps clear of it too.
    click(QStringLiteral("pinButton"));
    ASSERT_TRUE(test::processEventsUntil([&] { return model()->property("pinned").toBool(); }));
    ASSERT_TRUE(test::processEventsUntil(pageClear)) << "docked";
    EXPECT_TRUE(test::processEventsUntil([&] { return ui::ExclusionArea::instance().present(); }));
}

TEST_F(ReturnPreview, ALongLineBreaksInThePreviewWhereItBreaksOnTheOutput)
{
    projection_->updateSettings([](const ProjectionSettings& s) {
        ProjectionSettings next = s;
        next.animation = ProjectionAnimation::none;
        next.shadow = false;
        // textLines takes any row with light pixels for text, so the title is kept out of the
        // picture to leave the verse's own lines.
        next.showTitle = false;
        next.bgColor = 0xFF203080;
        return next;
    });
    ProjectedContent line = test::verse();
    line.key = QStringLiteral("long-line");
    line.bands.front().text = QStringLiteral("Et mon cœur s'éveille en chantant les louanges de Celui qui me garde, "
                                             "et mon âme se réjouit de sa bonté jusqu'au matin");
    projection_->show(line);
    projection_->start();
    ASSERT_TRUE(test::processEventsUntil([&] { return outputWindow() && outputWindow()->isExposed(); }, 10000));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("returnScreen")); }));
    QQuickWindow* output = outputWindow();
    // The output picture is scaled below without regard to its aspect ratio, so its shape has to
    // be the display's for the line positions to be comparable.
    ASSERT_EQ(output->size(), output->screen()->geometry().size()) << "the output fills the display";
    const qreal ratio = window_->devicePixelRatio();
    const QRectF picture = sceneRect(QStringLiteral("returnScreen"));
    const QRect crop(QRectF(picture.topLeft() * ratio, picture.size() * ratio).toAlignedRect());
    QImage preview, projected;
    std::vector<std::pair<double, double>> inPreview, onOutput;
    // The output picture is scaled down to the preview's size, then both are cut into their text lines.
    ASSERT_TRUE(test::processEventsUntil([&] {
        preview = window_->grabWindow().convertToFormat(QImage::Format_ARGB32).copy(crop);
        projected = output->grabWindow().convertToFormat(QImage::Format_ARGB32)
                        .scaled(preview.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        inPreview = textLines(preview);
        onOutput = textLines(projected);
        // At least two lines, because a text that fits on one would agree without showing anything
        // about where it breaks.
        return onOutput.size() >= 2 && inPreview.size() == onOutput.size();
    }, 10000)) << inPreview.size() << " lines in the preview, " << onOutput.size() << " on the output";
    for (std::size_t i = 0; i < onOutput.size(); ++i) {
        SCOPED_TRACE(i);
        // Positions are shares of the height: in a preview of 180 rows, 0.02 allows a shift of 3.6
        // rows.
        EXPECT_NEAR(inPreview[i].first, onOutput[i].first, 0.02);
        EXPECT_NEAR(inPreview[i].second, onOutput[i].second, 0.02);
    }
    shoot(window_, "retour-projection-ligne-longue.png");
}

// The preview's screen reads again only what changed: its planner decodes settings and templates once per serial.
TEST_F(ReturnPreview, ASlideChangeGivesThePreviewItsNewFrameAloneAndNewSettingsANewSerial)
{
    goLive();
    // A missing key reads as 0, which is why both serials are first checked to be something else.
    const auto serial = [&](const char* key) { return picture().value(QLatin1String(key)).toULongLong(); };
    const std::uint64_t settings = serial("settingsSerial");
    const std::uint64_t templates = serial("templatesSerial");
    ASSERT_NE(settings, 0u);
    ASSERT_NE(templates, 0u);
    // The model is known here as a plain QObject, so its signals are named by text.
    QSignalSpy pictures(model(), SIGNAL(pictureChanged()));
    QSignalSpy toggles(model(), SIGNAL(togglesChanged()));

    ProjectedContent next = test::verse();
    next.key = QStringLiteral("jn3-17");
    next.bands.front().text = QStringLiteral("Dieu, en effet, n'a pas envoyé son Fils dans le monde pour juger le monde");
    projection_->show(next);
    // Checked without waiting: the change has to be announced within the call to show, and once
    // only.
    ASSERT_EQ(pictures.count(), 1);
    ASSERT_TRUE(previewFrame() && previewFrame()->content);
    EXPECT_EQ(previewFrame()->content->key, next.key);
    EXPECT_EQ(serial("settingsSerial"), settings);
    EXPECT_EQ(serial("templatesSerial"), templates);
    EXPECT_EQ(toggles.count(), 0) << "the outputs' squares did not change";

    // An output error changes nothing the screen draws.
    projection_->setOutputError(QStringLiteral("Écran « Écran 1 » indisponible"));
    EXPECT_EQ(pictures.count(), 1);

    // A copy of the old settings value. A new serial over unchanged settings would make the
    // planner decode the same thing again, so both are compared.
    const QVariant settingsForm = picture().value(QStringLiteral("settings"));
    projection_->updateSettings([](const ProjectionSettings& s) {
        ProjectionSettings changed = s;
        changed.bgColor = 0xFF802030;
        return changed;
    });
    EXPECT_EQ(pictures.count(), 2);
    EXPECT_NE(serial("settingsSerial"), settings);
    EXPECT_NE(picture().value(QStringLiteral("settings")), settingsForm) << "the new settings go with the new serial";
    EXPECT_EQ(serial("templatesSerial"), templates);

    // Masking the previewed output takes its texts off the picture and lights its square off.
    screens_->setMasked(outputId, true);
    // The spy counts from the start of the test, so a total of 1 leaves room for the masking
    // alone.
    EXPECT_EQ(toggles.count(), 1);
    ASSERT_TRUE(previewFrame());
    // The frame itself stays, without content, so that the background can still be drawn.
    EXPECT_FALSE(previewFrame()->content);
}

TEST_F(ReturnPreview, AToggleSwitchesAnOutputBackOnOrHidesItsTextsAndClearAllLeavesTheBackground)
{
    goLive();
    const auto active = [&] { return !screens_->state().setup.active().empty(); };
    const auto masked = [&] { return screens_->state().masked.contains(outputId); };
    // A frame can carry its texts in either of two fields, and counts as empty only when both are.
    const auto previewContent = [&] {
        const ScreenFrame* frame = previewFrame();
        return frame && (frame->content || !frame->contents.empty());
    };
    ASSERT_TRUE(previewContent());
    // Masked and off at once, so the single click below has two states to undo.
    screens_->setMasked(outputId, true);
    screens_->setScreenOn(outputId, false);
    ASSERT_FALSE(active());
    // An output off in the active look: the click switches it on and shows its texts.
    click(QStringLiteral("screenToggle:") + outputId);
    ASSERT_TRUE(test::processEventsUntil([&] { return active(); }));
    EXPECT_FALSE(masked());
    // An active output: the click hides its texts, and the preview of that output draws its background alone;
    // the next click shows them again.
    click(QStringLiteral("screenToggle:") + outputId);
    ASSERT_TRUE(test::processEventsUntil(masked));
    // Masking hides the texts without taking the output out of the active look.
    EXPECT_TRUE(active());
    EXPECT_FALSE(previewContent());
    click(QStringLiteral("screenToggle:") + outputId);
    ASSERT_TRUE(test::processEventsUntil([&] { return !masked(); }));
    EXPECT_TRUE(previewContent());

    // activeLayers is a set of bits, one for each layer, at the position given by the layer's enum
    // value; this is the set holding the background alone.
    const std::uint32_t background = 1u << int(ProjectionLayer::fond);
    // Without this check the wait after the click could succeed before the click had done
    // anything.
    ASSERT_NE(projection_->state().activeLayers(), background);
    click(QStringLiteral("clearAllLayers"));
    ASSERT_TRUE(test::processEventsUntil([&] { return projection_->state().activeLayers() == background; }));
    waitForFrame(window_);
    EXPECT_TRUE(shown(QStringLiteral("layerButton:fond")));
    EXPECT_FALSE(shown(QStringLiteral("layerButton:bible")));
    EXPECT_FALSE(shown(QStringLiteral("clearAllLayers"))) << "only the background is left";
}

TEST_F(ReturnPreview, TheSquaresAndLayerButtonsSpeakTheInterfaceLanguageAndAReservedSquareStillShowsItsTooltip)
{
    // addScreen returns a copy, so its new kind only counts once updateScreen has handed it back.
    OutputScreen reserved = screens_->addScreen(ScreenRole::audience);
    reserved.kind = OutputKind::none;
    screens_->updateScreen(reserved);
    goLive();
    // Reads the texts from the model's rows, in the order of the squares or buttons, so no tooltip
    // has to be opened.
    const auto tooltips = [&](const char* list, const char* key) {
        QStringList texts;
        for (const QVariant& row : model()->property(list).toList())
            texts << row.toMap().value(QString::fromLatin1(key)).toString();
        return texts;
    };
    const QString name = screens_->state().setup.screens.front().name;
    EXPECT_EQ(tooltips("toggles", "tooltip"), QStringList({name + QStringLiteral(" : affiché (cliquer pour masquer les textes)"),
                                                  reserved.name + QStringLiteral(" : aucune sortie configurée")}));
    // A reserved output's square takes the pointer, so its tooltip can show, but a click changes nothing.
    QQuickItem* square = item(QStringLiteral("screenToggle:") + reserved.id);
    ASSERT_TRUE(square);
    EXPECT_TRUE(square->isEnabled());
    // The whole setup is kept and compared as JSON, so a change to any stored field of any output
    // would show.
    const ScreenSetup before = screens_->state().setup;
    click(QStringLiteral("screenToggle:") + reserved.id);
    // No change is expected that could be waited for, so one round of events gives an unwanted one
    // its chance to appear.
    QCoreApplication::processEvents();
    EXPECT_EQ(screens_->state().setup.toJson(), before.toJson());
    EXPECT_FALSE(screens_->state().masked.contains(reserved.id));

    auto settings = scope()->read(settingsControllerProvider());
    // The lambda is a temporary and its coroutine uses the captures, which live to the end of this
    // statement; that is enough because test::await finishes within it.
    test::await([&]() -> QCoro::Task<void> { co_await settings->setLanguage(QStringLiteral("en")); }());
    ASSERT_TRUE(test::processEventsUntil([&] {
        return tooltips("toggles", "tooltip")
            == QStringList({name + QStringLiteral(" : shown (click to hide the texts)"),
                reserved.name + QStringLiteral(" : no output configured")});
    })) << tooltips("toggles", "tooltip").join(u'|').toStdString();
    // The layer's name in the interface language, then the title of what it shows.
    EXPECT_FALSE(tooltips("layers", "tooltip").filter(QRegularExpression(QStringLiteral("^Clear: Bible( — .+)?$"))).isEmpty())
        << tooltips("layers", "tooltip").join(u'|').toStdString();
    // Goes back to the French in which the test began.
    test::await([&]() -> QCoro::Task<void> { co_await settings->setLanguage(QStringLiteral("fr")); }());
}

TEST_F(ReturnPreview, TheProjectionPageStoresADraggedDurationOnReleaseAndItsResetKeepsTheSlotsAndTheDisplay)
{
    router()->go(Routes::settingsPage(QStringLiteral("projection")));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(QStringLiteral("durationSlider")); }));
    EXPECT_EQ(test::findItem(item(QStringLiteral("outputsRow")), QStringLiteral("explanation"))->property("text"),
        QStringLiteral("Écran 1 · look « Standard »"));
    const QString file = store_->filePath();
    // Both steps are needed: flush passes on what the store still holds back, and waitForAll lets
    // the queued file writes finish. Without them the file read could be an older one.
    const auto stored = [&] {
        store_->flush();
        FileWriteChain::waitForAll();
        return json::parse(test::readFile(file));
    };

    QQuickItem* slider = item(QStringLiteral("durationSlider"));
    shoot(window_, "parametres-projection.png");
    scrollIntoView(slider);
    QQuickItem* handle = slider->property("handle").value<QQuickItem*>();
    ASSERT_TRUE(handle);
    // Inverts the slider's scale, which runs from 100 to 3000 ms over the path of the handle's
    // centre. With an available width of 306, a handle of 16 and a padding of 6, the travel is 290
    // and 500 ms lies at 6 + 8 + 40 = 54.
    const auto pointAt = [&](double ms) {
        const double travel = slider->property("availableWidth").toDouble() - handle->width();
        const double x = slider->property("leftPadding").toDouble() + handle->width() / 2 + (ms - 100) / 2900 * travel;
        return slider->mapToScene(QPointF(x, slider->height() / 2)).toPoint();
    };
    ASSERT_EQ(projection_->state().settings.defaultTransition().durationMs, 500);
    waitForFrame(window_);
    // Pressed where the handle already stands, at the current 500 ms, so the press alone changes
    // no value.
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, pointAt(500));
    // Several steps, so the slider sees a drag and not one jump; the last step sets the value
    // expected on release.
    for (double ms : {700.0, 1000.0, 1250.0})
        QTest::mouseMove(window_, pointAt(ms));
    QQuickItem* text = item(QStringLiteral("durationText"));
    // The text follows the handle during the drag, with the decimal comma of the French interface.
    ASSERT_TRUE(test::processEventsUntil([&] { return text->property("text").toString() == QStringLiteral("1,25 s"); }));
    EXPECT_EQ(projection_->state().settings.defaultTransition().durationMs, 500) << "nothing is stored while dragging";
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, pointAt(1250));
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return projection_->state().settings.defaultTransition().durationMs == 1250; }));
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("1,25 s"));
    // The file holds seconds where the settings hold milliseconds: 1250 becomes 1.25.
    EXPECT_DOUBLE_EQ(stored().value("durationSec", 0.0), 1.25);

    // Two kinds of change: the language slots and the display must survive the reset, while the
    // annotations, the verse count and the layer's transition must go back to their defaults.
    projection_->updateSettings([](const ProjectionSettings& s) {
        ProjectionSettings next = s;
        next.languageSlots = {QStringLiteral("en"), QStringLiteral("fr"), QString()};
        next.display = QStringLiteral("HDMI-2");
        next.showAnnotations = true;
        next.maxVerses = 3;
        return next.withTransition(ProjectionLayer::bible, ProjectionTransition{ProjectionAnimation::zoom, 900});
    });
    scrollIntoView(item(QStringLiteral("resetProjection")));
    click(QStringLiteral("resetProjection"));
    // The transition set above is what makes this list non-empty, so its disappearance marks the
    // reset as done.
    ASSERT_TRUE(test::processEventsUntil([&] { return projection_->state().settings.transitions.empty(); }));
    const ProjectionSettings& now = projection_->state().settings;
    EXPECT_EQ(now.languageSlots, QStringList({QStringLiteral("en"), QStringLiteral("fr"), QString()}));
    EXPECT_EQ(now.display, QStringLiteral("HDMI-2"));
    EXPECT_FALSE(now.showAnnotations);
    EXPECT_EQ(now.maxVerses, 1);
    // The reset also takes back the 1250 ms stored by the drag.
    EXPECT_EQ(now.defaultTransition().durationMs, 500);
    const Json onDisk = stored();
    EXPECT_EQ(onDisk.value("slots", Json()), Json::array({"en", "fr", ""}));
    EXPECT_EQ(onDisk.value("display", std::string()), "HDMI-2");
    EXPECT_DOUBLE_EQ(onDisk.value("durationSec", 0.0), 0.5);
    // The fallback is the wrong value on purpose: a key missing from the file fails the check
    // instead of passing unnoticed.
    EXPECT_FALSE(onDisk.value("showAnnotations", true));
    EXPECT_TRUE(onDisk.value("transitions", Json::object()).empty());
}
