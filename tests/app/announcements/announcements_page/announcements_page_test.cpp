// The announcements page in the real main window on a new data folder: folders and their counts, tiles with
// their thumbnails, a press that prepares an announcement while projection is stopped, "Projeter" that starts
// projection with it, the menu's moves, and the folder shown kept across a visit of another page.
#include "app/controllers/announcements/announcements_page_model.h"
#include "core/app/router.h"
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/announcements/announcements_page.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/session/projection_providers.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;
using namespace Qt::StringLiterals;

namespace {

class AnnouncementsPage : public test::MainWindowTest {
protected:
    AnnouncementsPageModel* page() const
    {
        QQuickItem* view = item(u"announcementsView"_s);
        return view ? qobject_cast<AnnouncementsPageModel*>(view->property("model").value<QObject*>()) : nullptr;
    }
    std::shared_ptr<AnnouncementsController> announcements() const
    {
        return scope()->read(announcementsControllerProvider());
    }
    void openThePage()
    {
        router()->go(u"/annonces"_s);
        ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr; }, 10000));
    }
    SlideTemplate made(const QString& name, const QString& folder)
    {
        return newAnnouncement(folder, {name, u"Fond"_s, name});
    }
};

} // namespace

TEST_F(AnnouncementsPage, TilesShowTheirPicturesAPressPreparesAnAnnouncementAndProjeterStartsProjection)
{
    openThePage();
    // Nothing yet: all at 0, no "Hors dossier", the empty panel.
    EXPECT_EQ(page()->sidebar().value(u"all"_s).toInt(), 0);
    EXPECT_FALSE(item(u"outsideAnnouncements"_s)->isVisible());
    EXPECT_TRUE(page()->empty());

    const SlideTemplate loose = made(u"Bienvenue"_s, QString());
    const SlideTemplate feast = made(u"Fête de Noël"_s, u"Fêtes"_s);
    announcements()->save(loose);
    announcements()->save(feast);
    announcements()->save(made(u"Repas"_s, u"Fêtes"_s));
    announcements()->addFolder(u"Vide"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"tile:"_s + feast.id) != nullptr; }));
    EXPECT_EQ(page()->sidebar().value(u"outside"_s).toInt(), 1);
    ASSERT_EQ(page()->groups().size(), 2);
    EXPECT_EQ(page()->groups()[1].toMap().value(u"tiles"_s).toList()[1].toMap().value(u"number"_s).toInt(), 2);
    // Every thumbnail is drawn from its still render.
    ASSERT_TRUE(test::processEventsUntil([&] {
        for (const QString& id : {loose.id, feast.id})
            if (!item(u"thumbnail:"_s + id) || !item(u"thumbnail:"_s + id)->property("hasPicture").toBool())
                return false;
        return true;
    }, 20000));

    // With projection stopped in projection mode, a press selects and prepares the announcement.
    auto projection = scope()->read(projectionControllerProvider());
    ASSERT_FALSE(projection->state().live);
    click(u"tile:"_s + feast.id);
    ASSERT_TRUE(test::processEventsUntil([&] { return announcements()->state().selected == feast.id; }));
    EXPECT_TRUE(projection->state().announcement);
    EXPECT_FALSE(projection->state().live);
    EXPECT_EQ(page()->title(), u"Toutes les annonces  ·  Fête de Noël"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"clearAnnouncement"_s)->property("actionable").toBool(); }));
    shoot(window_, "announcements-page.png");

    // "Projeter" starts projection with the selected one; the eye takes it off.
    click(u"projectAnnouncement"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return projection->state().live; }));
    click(u"clearAnnouncement"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !projection->state().announcement; }));
}

TEST_F(AnnouncementsPage, TheMenuMovesAnAnnouncementAndTheFolderShownSurvivesAnotherPage)
{
    const SlideTemplate loose = made(u"Bienvenue"_s, QString());
    announcements()->save(loose);
    announcements()->save(made(u"Repas"_s, u"Fêtes"_s));
    announcements()->addFolder(u"Vide"_s);
    openThePage();

    const auto actions = [&](const QString& id) {
        QStringList out;
        for (const QVariant& e : page()->menu(id))
            out << e.toMap().value(u"action"_s).toString();
        return out;
    };
    // In no folder: no way out, one move per folder.
    EXPECT_EQ(actions(loose.id), (QStringList{u"project"_s, u"edit"_s, u"preview"_s, u"duplicate"_s, u"rename"_s, u""_s,
                                              u"move:Fêtes"_s, u"move:Vide"_s, u""_s, u"remove"_s}));
    page()->runMenu(loose.id, u"move:Fêtes"_s);
    EXPECT_EQ(announcements()->state().byId(loose.id)->folder, u"Fêtes"_s);
    EXPECT_EQ(actions(loose.id), (QStringList{u"project"_s, u"edit"_s, u"preview"_s, u"duplicate"_s, u"rename"_s, u""_s, u"move:"_s,
                                              u"move:Vide"_s, u""_s, u"remove"_s}));
    // "Dupliquer" selects the copy and stays on the page.
    page()->runMenu(loose.id, u"duplicate"_s);
    ASSERT_EQ(announcements()->state().items.size(), 3u);
    EXPECT_EQ(announcements()->state().selected, announcements()->state().items[1].id);
    EXPECT_EQ(router()->location(), u"/annonces"_s);

    click(u"folder:Vide"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->empty(); }));
    router()->go(u"/agenda"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"agendaView"_s) != nullptr; }, 10000));
    openThePage();
    EXPECT_EQ(page()->title(), u"Vide  ·  Bienvenue (copie)"_s);
    EXPECT_TRUE(page()->empty());
}

TEST_F(AnnouncementsPage, ThePreviewPlaysTheEntryReplaysItAndPlaysTheExitOnce)
{
    SlideTemplate moving = made(u"Bienvenue"_s, QString());
    moving.elements.back().enter.kind = MotionKind::fade;
    moving.elements.back().enter.durationMs = 400;
    announcements()->save(moving);
    openThePage();
    // Nothing selected: the header's preview waits for a selection.
    EXPECT_FALSE(item(u"previewAnnouncement"_s)->property("actionable").toBool());
    announcements()->select(moving.id);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"previewAnnouncement"_s)->property("actionable").toBool(); }));
    click(u"previewAnnouncement"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"motionPreviewLayer"_s) != nullptr; }));
    EXPECT_EQ(item(u"motionPreviewCaption"_s)->property("text").toString(), u"Bienvenue — entrée 0.4 s, sortie 0.0 s"_s);

    // The entry ends with the white text drawn on the stage.
    QQuickItem* stage = item(u"motionPreviewStage"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !item(u"motionPreviewLayer"_s)->property("running").toBool(); }, 10000));
    const QRectF area = stage->mapRectToScene(QRectF(0, 0, stage->width(), stage->height()));
    ASSERT_TRUE(test::processEventsUntil([&] {
        const QImage shown = window_->grabWindow().convertToFormat(QImage::Format_ARGB32);
        return test::brightShare(shown, area.toAlignedRect()) > 0.002;
    }, 10000));
    shoot(window_, "announcement-preview.png");

    // The exit once, then a new layer for the entry, after which the exit can be played again.
    QPointer<QQuickItem> first = item(u"motionPreviewLayer"_s);
    click(u"playExit"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return first->property("exiting").toBool(); }));
    EXPECT_FALSE(item(u"playExit"_s)->isEnabled());
    click(u"replayEntry"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !first && item(u"motionPreviewLayer"_s); }));
    EXPECT_FALSE(item(u"motionPreviewLayer"_s)->property("exiting").toBool());
    EXPECT_TRUE(item(u"playExit"_s)->isEnabled());
    click(u"closePreview"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !item(u"motionPreviewLayer"_s); }));
}
