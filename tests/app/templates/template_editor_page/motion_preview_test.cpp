// The motion preview opened from the motion tab of the announcement editor: a glass lower-third played over the
// projection background of the current settings, its glass refracting that background (a pixel at the glass
// element's centre follows the background's colour).
#include "app/services/rendering/glass_backdrop_item.h"
#include "core/app/router.h"
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/templates/template_editor.h"
#include "core/models/templates/announcement_presets.h"
#include "core/session/projection_providers.h"
#include "tests/app/templates/template_editor_page/panel_page.h"
#include "tests/support/test_support.h"

#include <QAbstractItemModel>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;
using namespace Qt::StringLiterals;

namespace {

// A lower-third on a glass band, with a clear glass pane above it, seen on the projection background.
SlideTemplate glassLowerThird()
{
    int n = 0;
    const auto ids = [&] { return u"el%1"_s.arg(++n); };
    SlideTemplate t;
    for (const SlideTemplate& preset : moreAnnouncementPresets(ids))
        if (preset.name == u"Noël — Bandeau (en ligne)"_s)
            t = preset;
    t.id = u"bandeau"_s;
    t.background = true;
    TemplateElement pane(u"verre"_s, ElementType::rect, QRectF(660, 250, 600, 300));
    pane.fill = 0x26FFFFFF;
    pane.glass = 24;
    pane.radius = 40;
    t.elements.push_back(pane);
    return t;
}

class MotionPreviewPage : public test::PanelPageTest {
protected:
    void setBackground(json::Argb colour)
    {
        scope()->read(projectionControllerProvider())->updateSettings([&](ProjectionSettings s) {
            s.background = ProjectionBackground::color;
            s.bgColor = colour;
            return s;
        });
    }
    // The preview opened from the motion tab, its glass pane drawn over the background picture.
    void openThePreview()
    {
        if (!page()) {
            scope()->read(announcementsControllerProvider())->save(glassLowerThird());
            router()->go(Routes::announcementEditor(u"bandeau"_s));
            ASSERT_TRUE(test::processEventsUntil([&] { return page() && page()->hasTemplate(); }, 10000));
        }
        editor().setSelected(u"verre"_s);
        editor().setTab(2);
        ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"previewMotion"_s); }, 10000));
        click(u"previewMotion"_s);
        ASSERT_TRUE(test::processEventsUntil([&] {
            QQuickItem* layer = item(u"motionPreviewLayer"_s);
            auto* glass = qobject_cast<GlassBackdropItem*>(item(u"motionPreviewGlass"_s));
            return layer && glass && glass->hasPicture() && glass->holdsGlass();
        }, 15000));
    }
    // The colour drawn at a point of the stage given in template pixels, after a frame drawn with it as it is.
    QColor onStage(QPointF at)
    {
        QQuickItem* stage = item(u"motionPreviewStage"_s);
        const QPointF inWindow = stage->mapToScene(QPointF(at.x() * stage->width() / 1920,
                                                           at.y() * stage->height() / 1080));
        return window_->grabWindow().pixelColor(inWindow.toPoint());
    }
    void closeThePreview()
    {
        click(u"closePreview"_s);
        ASSERT_TRUE(test::processEventsUntil([&] { return !item(u"motionPreviewLayer"_s); }, 10000));
    }
};

} // namespace

TEST_F(MotionPreviewPage, GlassOverTheProjectionBackgroundRefractsThatBackground)
{
    const QPointF glassCentre(960, 400);
    const QPointF bare(1700, 150);
    setBackground(0xFF000000);
    openThePreview();
    const QColor overBlack = onStage(glassCentre);
    EXPECT_LT(onStage(bare).blue(), 20);
    closeThePreview();

    // A blue background: drawn bare where nothing stands, and seen through the glass.
    setBackground(0xFF1E4DD8);
    openThePreview();
    ASSERT_TRUE(test::processEventsUntil([&] { return onStage(bare).blue() > 180; }, 10000));
    QColor overBlue;
    ASSERT_TRUE(test::processEventsUntil([&] {
        overBlue = onStage(glassCentre);
        return overBlue.blue() - overBlack.blue() > 60;
    }, 10000)) << "the glass shows " << overBlue.name().toStdString() << " as over black "
               << overBlack.name().toStdString();
    EXPECT_GT(overBlue.blue(), overBlue.red() + 40);
    EXPECT_EQ(item(u"motionPreviewCaption"_s)->property("text").toString(),
              u"Noël — Bandeau (en ligne) — entrée 1.7 s, sortie 0.7 s"_s);
    // Shot once the subtitle, the last to come, has faded in.
    const auto* rows = item(u"motionPreviewLayer"_s)->property("elements").value<QAbstractItemModel*>();
    ASSERT_TRUE(rows);
    const int poseRole = rows->roleNames().key("pose");
    ASSERT_TRUE(test::processEventsUntil([&] {
        const auto* pose = rows->index(3, 0).data(poseRole).value<QObject*>();
        return pose && pose->property("opacity").toDouble() == 1.0;
    }, 10000));
    shoot(window_, "motion-preview-lower-third.png");
    closeThePreview();
}
