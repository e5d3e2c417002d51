// The songbook page in the real main window on a new data folder with one book installed: the rail leads to it,
// the search field finds songs by number and by a word of the title, a press on a slide picture shows that slide
// on a real output window, the play-order bar reorders by dragging and the book's file follows, and an edit of a
// block gives its slide a new picture.
#include "app/app/la_sorel_app.h"
#include "app/app/main_application.h"
#include "app/app/multi_window.h"
#include "app/app/output_window_app.h"
#include "app/controllers/songbooks/songbook_pages.h"
#include "app/controllers/songbooks/song_linked_scores_model.h"
#include "core/app/open_file_queue.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/controllers/songbooks/songbook_page_model.h"
#include "core/models/markup/markup.h"
#include "core/models/settings/app_settings.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/session/profile_host.h"
#include "core/session/profile_providers.h"
#include "core/services/scores/score_store.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/songbooks/songbook_store.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/server_address.h"
#include "tests/support/test_support.h"
#include "ui/icon_catalog.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>

using namespace sorel;
using namespace sorel::app;
using namespace Qt::StringLiterals;

namespace {

// Songs numbered 1, 2 and 12; the first has a verse, a chorus and a second verse.
QByteArray pageBook()
{
    const auto block = [](int id, const char* text, Json tag = nullptr) {
        Json b{{"ID", id}, {"Text", text}};
        if (!tag.is_null())
            b["Tag"] = tag;
        return b;
    };
    const Json songs = Json::array({
        Json{{"ID", 1}, {"Guid", "eternel"}, {"Text", "Éternel, tu es bon"},
             {"Verses", Json::array({block(1, "Éternel, tu es bon\nTa grâce dure à toujours"),
                                     block(1, "Alléluia, alléluia", 1), block(2, "Ta fidélité\nDemeure à jamais")})}},
        Json{{"ID", 2}, {"Guid", "roi"}, {"Text", "Louange au Roi"},
             {"Verses", Json::array({block(1, "Louange au Roi des rois")})}},
        Json{{"ID", 12}, {"Guid", "douze"}, {"Text", "Chant du soir"},
             {"Verses", Json::array({block(1, "Le soir descend")})}},
    });
    return VideoPsalm::encodeBytes(Json{{"Text", "Chants de fête"}, {"Songs", songs}});
}

class SongbookPage : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data_.isValid());
        qputenv("LASOREL_DATA", data_.path().toUtf8());
        test::giveServerAddress(data_.path(), closedPort_.origin());
        application_ = new MainApplication(EngineHost{&engine_, {}, nullptr, nullptr}, &queue_);
        MultiWindow::instance().setEntryPoint({});
        window_ = application_->start();
        ASSERT_TRUE(window_);
        // Adopted as the runner adopts it, before the profile opens: its output windows are made from it.
        MultiWindow::instance().adoptWindow(&engine_, window_);
        ASSERT_TRUE(test::processEventsUntil([&] { return application_->isRevealed(); }, 30000));
        SongbookStore::InstallOptions options;
        options.category = u"cantiques"_s;
        test::await(scope()->read(songbookStoreProvider())->install(u"fete"_s, pageBook(), options));
        router()->go(u"/"_s);
        ASSERT_TRUE(test::processEventsUntil([&] { return item(u"rail:/categorie/cantiques"_s) != nullptr; }, 10000));
    }
    void TearDown() override
    {
        // The output windows go first, as the program's quit sequence hides them before the main window closes.
        auto& layer = MultiWindow::instance();
        WindowController* main = WindowController::of(&engine_);
        for (const WindowInfo& info : layer.windows())
            if (!main || info.id != main->id())
                layer.window(info.id)->close();
        test::processEventsUntil([&] { return layer.windows().size() <= 1; });
        delete window_;
        delete application_;
        qunsetenv("LASOREL_DATA");
    }

    ProviderScope* scope() const { return application_->profileHost()->scope(); }
    LaSorelApp* app() const { return application_->shell(); }
    Router* router() const { return app()->router(); }
    QQuickItem* item(const QString& name) const { return test::findItem(window_->contentItem(), name); }
    SongbookPageModel* page() const
    {
        return qobject_cast<SongbookPages*>(app()->songbooksObject())->pageModel(u"cantiques"_s);
    }

    // Waits for the next frame, so that what changed is laid out, then presses and releases in the middle of
    // the item.
    QPoint centreOf(const QString& name)
    {
        QSignalSpy frames(window_, &QQuickWindow::frameSwapped);
        window_->update();
        EXPECT_TRUE(test::processEventsUntil([&] { return frames.count() > 0; }));
        QQuickItem* target = item(name);
        EXPECT_TRUE(target) << name.toStdString();
        return target ? target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint() : QPoint();
    }
    void click(const QString& name) { QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centreOf(name)); }
    void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(window_, c.toLatin1());
    }

    void openThePage()
    {
        bool arrived = false;
        for (int attempt = 0; attempt < 5 && !arrived; ++attempt) {
            click(u"rail:/categorie/cantiques"_s);
            arrived = test::processEventsUntil([&] { return item(u"songbookView"_s) != nullptr; }, 10000);
        }
        ASSERT_TRUE(arrived) << router()->location().toStdString() << " " << (item(u"categoryView"_s) != nullptr)
                             << " " << app()->categoryKind(u"cantiques"_s).toStdString();
        ASSERT_TRUE(test::processEventsUntil([&] { return item(u"songView"_s) != nullptr; }, 10000));
    }

    QString hitTitle() const
    {
        auto* bar = qobject_cast<SongbookPages*>(app()->songbooksObject())->searchBar(u"cantiques"_s);
        const QVariantList hits = bar->property("hits").toList();
        return hits.isEmpty() ? QString() : hits[0].toMap().value(u"title"_s).toString();
    }

    ProjectorApp* outputShowing(const QString& key) const
    {
        for (const WindowInfo& info : MultiWindow::instance().windows()) {
            WindowController* window = MultiWindow::instance().window(info.id);
            auto* output = window && window->engine() ? window->engine()->findChild<ProjectorApp*>() : nullptr;
            if (output && output->isShown() && output->payload().frame.layers().count(ProjectionLayer::cantiques)
                && output->payload().frame.layers().at(ProjectionLayer::cantiques).key == key)
                return output;
        }
        return nullptr;
    }
    // What each output shows now, for a failure's message.
    std::string outputsNow() const
    {
        std::string out;
        for (const WindowInfo& info : MultiWindow::instance().windows()) {
            WindowController* window = MultiWindow::instance().window(info.id);
            auto* output = window && window->engine() ? window->engine()->findChild<ProjectorApp*>() : nullptr;
            if (!output)
                continue;
            const auto& layers = output->payload().frame.layers();
            const auto songs = layers.find(ProjectionLayer::cantiques);
            out += info.id.toStdString() + (output->isShown() ? " shown " : " not shown ")
                + (songs == layers.end() ? std::string("without songs") : songs->second.key.toStdString()) + "; ";
        }
        return out.empty() ? "no output" : out;
    }
    QQuickWindow* windowOf(ProjectorApp* output) const
    {
        for (const WindowInfo& info : MultiWindow::instance().windows()) {
            WindowController* window = MultiWindow::instance().window(info.id);
            if (window && window->engine() && window->engine()->findChild<ProjectorApp*>() == output)
                return window->window();
        }
        return nullptr;
    }

    void shoot(QQuickWindow* window, const char* name)
    {
        const QString folder = qEnvironmentVariable("SOREL_SHOTS");
        if (folder.isEmpty() || !window)
            return;
        QDir().mkpath(folder);
        window->grabWindow().save(QDir(folder).filePath(QString::fromUtf8(name)));
    }

    // The pixels of an item of the main window as drawn now.
    QImage picture(const QString& name)
    {
        QSignalSpy frames(window_, &QQuickWindow::frameSwapped);
        window_->update();
        EXPECT_TRUE(test::processEventsUntil([&] { return frames.count() > 0; }));
        QQuickItem* target = item(name);
        if (!target)
            return {};
        const qreal ratio = window_->devicePixelRatio();
        const QRectF r = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
        return window_->grabWindow().copy(QRectF(r.topLeft() * ratio, r.size() * ratio).toAlignedRect());
    }

    // The audience output goes to the display, as the set-up's screens step would have it, and projection starts.
    void startProjecting()
    {
        ASSERT_NO_FATAL_FAILURE(test::audienceToTheFirstDisplay(*scope()));
        scope()->read(projectionControllerProvider())->start();
    }

    // Where the character `offset` of paragraph `paragraph` of the preview's text lies in the window.
    QPoint previewPoint(int paragraph, int offset)
    {
        QQuickItem* text = item(u"songPreviewText"_s);
        auto* list = text ? text->property("list").value<QQuickItem*>() : nullptr;
        QQuickItem* row = nullptr;
        if (list)
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, paragraph));
        EXPECT_TRUE(row) << paragraph;
        if (!row)
            return {};
        QVariant rect;
        QMetaObject::invokeMethod(row, "rectangleAt", Q_RETURN_ARG(QVariant, rect), Q_ARG(QVariant, offset));
        const QRectF r = rect.toRectF();
        return row->mapToScene(QPointF(r.x() + 1, r.y() + r.height() / 2)).toPoint();
    }

    QTemporaryDir data_;
    test::ClosedPort closedPort_;
    QQmlEngine engine_;
    OpenFileQueue queue_;
    MainApplication* application_ = nullptr;
    QQuickWindow* window_ = nullptr;
};

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 24;
    return count;
}

// Whether something is drawn on the picture's background: pixels that differ from one near its top edge.
bool withDrawing(const QImage& image)
{
    if (image.isNull())
        return false;
    QImage corner = image.copy();
    corner.fill(image.pixel(image.width() / 2, 4));
    return differingPixels(image, corner) > 20;
}

} // namespace

TEST_F(SongbookPage, TheRailLeadsToTheBookTheSearchFindsSongsAndASlidePressShowsItOnTheOutput)
{
    openThePage();
    EXPECT_EQ(page()->openName(), u"Chants de fête"_s);
    EXPECT_EQ(page()->songs()->rowCount(), 3);
    shoot(window_, "songbook-page.png");

    // A number, entered at once, opens its song.
    click(u"songSearchField"_s);
    type(u"12"_s);
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->songTitle() == u"Chant du soir"_s; }));

    // A word of the title without its accent, picked from the drop-down.
    click(u"songSearchField"_s);
    type(u"eternel"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return hitTitle() == u"Éternel, tu es bon"_s && item(u"hit:0"_s); }));
    shoot(window_, "songbook-search.png");
    click(u"hit:0"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->songTitle() == u"Éternel, tu es bon"_s; }));

    // Opening the song prepared its first slide; the operator starts projecting, then presses the second slide.
    ASSERT_NO_FATAL_FAILURE(test::audienceToTheFirstDisplay(*scope()));
    auto projection = scope()->read(projectionControllerProvider());
    ASSERT_TRUE(projection->state().staged);
    EXPECT_EQ(projection->state().staged->key, u"fete:eternel:0"_s);
    projection->start();
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"slide:1"_s) != nullptr; }));
    click(u"slide:1"_s);
    ProjectorApp* output = nullptr;
    // An output window is a window of its own, with its own engine: as slow to make on a busy machine as the main one.
    ASSERT_TRUE(test::processEventsUntil([&] { return (output = outputShowing(u"fete:eternel:1"_s)) != nullptr; }, 30000))
        << outputsNow() << " projected slide " << page()->projectedSlide();
    QQuickWindow* outputWindow = windowOf(output);
    ASSERT_TRUE(outputWindow);
    // The chorus is drawn in light text over the dark background.
    ASSERT_TRUE(test::waitForBrightPicture(outputWindow));
    EXPECT_EQ(page()->projectedSlide(), 1);
    EXPECT_TRUE(page()->previewBlocks()[1].toMap().value(u"shown"_s).toBool());
    shoot(outputWindow, "songbook-output.png");
    shoot(window_, "songbook-projected.png");
}

TEST_F(SongbookPage, WhileLiveTheArrowKeysAndSpaceStepTheSongsSlides)
{
    openThePage();
    ASSERT_TRUE(item(u"songReadingToolbar"_s)) << "the song view has the reading toolbar";
    click(u"songSearchField"_s);
    type(u"eternel"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return hitTitle() == u"Éternel, tu es bon"_s && item(u"hit:0"_s); }));
    click(u"hit:0"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->songTitle() == u"Éternel, tu es bon"_s; }));
    ASSERT_NO_FATAL_FAILURE(startProjecting());
    auto projection = scope()->read(projectionControllerProvider());
    ASSERT_TRUE(test::processEventsUntil([&] { return projection->state().live && page()->live(); }));
    // While the search field holds the focus, the keys are the field's.
    const int before = page()->projectedSlide();
    click(u"songSearchField"_s);
    QTest::keyClick(window_, Qt::Key_Down);
    test::processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(page()->projectedSlide(), before) << "Down in the search field stepped";
    // The focus on a button of the toolbar, as after clicking it: the keys step, Space does not press it again.
    QQuickItem* focused = item(u"readingTool_toggleFreeze"_s);
    ASSERT_TRUE(focused);
    focused->forceActiveFocus();
    const struct {
        Qt::Key key;
        int slide;
    } steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Space, 2}, {Qt::Key_Up, 1}, {Qt::Key_Up, 0}, {Qt::Key_Up, 0},
        {Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        QTest::keyClick(window_, step.key);
        EXPECT_TRUE(test::processEventsUntil([&] { return page()->projectedSlide() == step.slide; }))
            << "projected slide " << page()->projectedSlide();
    }
    EXPECT_FALSE(projection->state().frozen) << "Space pressed the focused button";
    // The toolbar's switches drive the projection too.
    click(u"readingTool_toggleFreeze"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return projection->state().frozen && page()->frozen(); }));
}

TEST_F(SongbookPage, DraggingABadgeReordersThePlayOrderAndTheBookFileFollows)
{
    openThePage();
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->songTitle() == u"Éternel, tu es bon"_s; }));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"sequenceDrag:2"_s) != nullptr; }));
    const QPoint from = centreOf(u"sequenceDrag:2"_s);
    const QPoint to = centreOf(u"sequenceDrag:0"_s) - QPoint(4, 0);
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(window_, from + (to - from) * step / 10);
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, to);

    QStringList shown;
    for (const QVariant& entry : page()->sequence())
        shown << entry.toMap().value(u"token"_s).toString();
    EXPECT_EQ(shown, (QStringList{u"V2"_s, u"V1"_s, u"C1"_s}));
    auto store = scope()->read(songbookStoreProvider());
    ASSERT_TRUE(test::processEventsUntil([&] {
        const std::shared_ptr<Songbook> book = test::await(store->load(u"fete"_s));
        const Json& raw = book->song(0).raw();
        return raw.contains("Sequence") && raw["Sequence"] == "V2 V1 C1";
    }, 5000));
    // The write ends with the book's side-car record; the controller goes only after it.
    EXPECT_TRUE(test::processEventsUntil([&] { return page()->controller()->state().saveStatus == SaveStatus::saved; }));
}

TEST_F(SongbookPage, AnEditOfABlockRedrawsItsSlidePicture)
{
    // Each slide fitted on its own, so that the short chorus fills its picture.
    scope()->read(projectionControllerProvider())->updateSettings([](const ProjectionSettings& s) {
        ProjectionSettings next = s;
        next.songKeepLines = false;
        return next;
    });
    openThePage();
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"slide:1"_s) != nullptr; }));
    QImage before;
    // The picture settles once its output view has drawn the slide.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const QImage now = picture(u"slide:1"_s);
        const bool settled = !before.isNull() && differingPixels(before, now) == 0 && withDrawing(now);
        before = now;
        return settled;
    }, 10000));
    // The picture is the slide as the output draws it: light lyrics over the dark background.
    EXPECT_GT(test::brightShare(before, before.rect()), 0.01);
    page()->controller()->replaceVerses(0, {{VerseTag::verse, 1, u"Éternel, tu es bon\nTa grâce dure à toujours"_s},
                                            {VerseTag::chorus, 0, u"Gloire à Dieu au plus haut des cieux"_s},
                                            {VerseTag::verse, 2, u"Ta fidélité\nDemeure à jamais"_s}});
    EXPECT_TRUE(test::processEventsUntil([&] { return differingPixels(before, picture(u"slide:1"_s)) > 20; }, 10000));
}

TEST_F(SongbookPage, APressInThePreviewShowsItsBlockAndASelectionShowsTheSelectedWords)
{
    openThePage();
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->songTitle() == u"Éternel, tu es bon"_s; }));
    startProjecting();
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"songPreviewText"_s) != nullptr; }));
    auto projection = scope()->read(projectionControllerProvider());
    const auto onSongLayer = [&] {
        const auto content = projection->state().contentOf(ProjectionLayer::cantiques);
        return content ? content->key : QString();
    };

    // A press on the second verse (the third paragraph after the title) shows its slide.
    centreOf(u"songPreviewText"_s);
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, previewPoint(3, 2));
    ASSERT_TRUE(test::processEventsUntil([&] { return onSongLayer() == u"fete:eternel:2"_s; }));
    EXPECT_EQ(page()->projectedSlide(), 2);

    // Words dragged over from the first verse into the chorus go to the outputs as they are, without the title.
    const QPoint from = previewPoint(1, 0);
    const QPoint to = previewPoint(2, 8);
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(window_, from + (to - from) * step / 10);
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_TRUE(test::processEventsUntil([&] { return onSongLayer() == u"fete:eternel:sélection"_s; }));
    const ProjectedContent selected = *projection->state().contentOf(ProjectionLayer::cantiques);
    ASSERT_EQ(selected.bands.size(), 1);
    EXPECT_EQ(selected.bands[0].text, u"Éternel, tu es bon\nTa grâce dure à toujours\n\nAlléluia"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return outputShowing(u"fete:eternel:sélection"_s) != nullptr; }, 15000));
    shoot(window_, "songbook-selection.png");

    // A plain click clears the selection: the block under it shows again.
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, previewPoint(2, 3));
    ASSERT_TRUE(test::processEventsUntil([&] { return onSongLayer() == u"fete:eternel:1"_s; }));

    // A click in the empty space below the lyrics projects nothing, not the last block.
    const QQuickItem* text = item(u"songPreviewText"_s);
    const QPoint below = text->mapToScene(QPointF(text->width() / 2, text->height() - 6)).toPoint();
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, below);
    test::processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(onSongLayer(), u"fete:eternel:1"_s);
}

TEST_F(SongbookPage, ARightClickOnASongOpensItsMenuWhoseCopyPutsTheLyricsOnTheClipboard)
{
    openThePage();
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"song:1"_s) != nullptr; }));
    QTest::mouseClick(window_, Qt::RightButton, Qt::NoModifier, centreOf(u"song:1"_s));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"songMenu:copy"_s) != nullptr; }));
    // The profile starts in projection mode; the agenda module is shown.
    EXPECT_TRUE(item(u"songMenu:project"_s));
    EXPECT_TRUE(item(u"songMenu:newAgenda"_s));
    shoot(window_, "songbook-song-menu.png");
    QSignalSpy snacks(page(), &SongbookPageModel::message);
    click(u"songMenu:copy"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !snacks.isEmpty(); }));
    EXPECT_EQ(snacks[0][0].toString(), u"« 2. Louange au Roi » copié."_s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"2. Louange au Roi\n\nLouange au Roi des rois"_s);
    EXPECT_EQ(page()->selectedSong(), 0) << "the menu acts on its song without selecting it";
}

TEST_F(SongbookPage, TheSongMenusNewAgendaOffersTheKindsThatTakeSongsWithoutADefaultSwitch)
{
    openThePage();
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"song:1"_s) != nullptr; }));
    QTest::mouseClick(window_, Qt::RightButton, Qt::NoModifier, centreOf(u"song:1"_s));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"songMenu:newAgenda"_s) != nullptr; }));
    click(u"songMenu:newAgenda"_s);
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* kind = item(u"newAgendaKind"_s);
        return kind && kind->isVisible();
    }));
    QQuickItem* kind = item(u"newAgendaKind"_s);
    EXPECT_EQ(kind->property("count").toInt(), 3);
    EXPECT_EQ(kind->property("currentText").toString(), u"Chorale"_s);
    QQuickItem* makeDefault = item(u"newAgendaDefault"_s);
    EXPECT_TRUE(!makeDefault || !makeDefault->isVisible()) << "no song agenda is a default one";
    shoot(window_, "songbook-new-agenda.png");
}

TEST_F(SongbookPage, TheSongbookMenuTellsWhereTheOpenBookIsKept)
{
    openThePage();
    click(u"songbookMenuButton"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"songbookMenu:location"_s) != nullptr; }));
    // Without the server's list, what needs the server's file is disabled.
    ASSERT_TRUE(item(u"songbookMenu:restore"_s));
    EXPECT_FALSE(item(u"songbookMenu:restore"_s)->isEnabled());
    EXPECT_TRUE(item(u"songbookMenu:upload"_s)->isEnabled());
    // Each entry of the book's and of a song's menu draws an icon of the tables.
    for (const QVariant& entry : page()->songbookMenu() + page()->songMenu(0)) {
        const QString icon = entry.toMap().value(u"icon"_s).toString();
        EXPECT_TRUE(icon.isEmpty() || ui::findIcon(icon)) << icon.toStdString();
    }
    EXPECT_FALSE(page()->songMenu(0).isEmpty());
    QSignalSpy snacks(page(), &SongbookPageModel::message);
    click(u"songbookMenu:location"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !snacks.isEmpty(); }));
    EXPECT_EQ(snacks[0][0].toString(),
              u"Fichier : "_s + scope()->read(songbookStoreProvider())->pathOf(u"fete"_s));
}

TEST_F(SongbookPage, ReadingModeShowsTheSongsTextWithoutItsSlidePictures)
{
    openThePage();
    auto settings = scope()->read(settingsControllerProvider());
    for (const AppMode mode : {AppMode::lecture, AppMode::projection}) {
        SCOPED_TRACE(mode == AppMode::lecture ? "reading" : "projection");
        settings->setMode(mode).waitForFinished();
        ASSERT_TRUE(test::processEventsUntil([&] { return page()->projectionMode() == (mode == AppMode::projection); }));
        QQuickItem* pictures = item(u"slidesColumn"_s);
        ASSERT_TRUE(pictures);
        EXPECT_TRUE(test::processEventsUntil([&] { return pictures->isVisible() == (mode == AppMode::projection); }));
        ASSERT_TRUE(item(u"songPreview"_s));
        EXPECT_TRUE(item(u"songPreview"_s)->isVisible());
    }
}

TEST_F(SongbookPage, ABookOpenedOutOfSightIsBroughtIntoTheBooksList)
{
    SongbookStore::InstallOptions options;
    options.category = u"cantiques"_s;
    for (int n = 1; n <= 40; ++n)
        test::await(scope()->read(songbookStoreProvider())->install(u"livre%1"_s.arg(n, 2, 10, QLatin1Char('0')), pageBook(),
            options));
    openThePage();
    QQuickItem* list = item(u"booksList"_s);
    ASSERT_TRUE(list);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->books().size() == 41; }));
    ASSERT_GT(list->property("contentHeight").toReal(), list->height() * 2) << "the list must scroll";
    // The first and the last book, as a search hit or a restored place opens them.
    for (const QString& code : {u"livre40"_s, u"fete"_s, u"livre20"_s}) {
        SCOPED_TRACE(code.toStdString());
        page()->open(code);
        ASSERT_TRUE(test::processEventsUntil([&] { return page()->openBookRow() >= 0 && page()->books()
            .at(page()->openBookRow()).toMap().value(u"code"_s).toString() == code; }));
        EXPECT_TRUE(test::processEventsUntil([&] {
            QQuickItem* row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, page()->openBookRow()));
            const qreal top = list->property("contentY").toReal();
            return row && row->y() >= top - 0.5 && row->y() + row->height() <= top + list->height() + 0.5;
        })) << "the open book's row is in sight";
    }
}

TEST_F(SongbookPage, TheEditorTakesTypingIntoTheSongAndASecondEnterOpensAVerse)
{
    // A picture background, large enough that decoding it takes a while.
    const QString backdrop = data_.filePath(u"fond-vert.png"_s);
    QImage green(3200, 1800, QImage::Format_RGB32);
    green.fill(QColor(20, 200, 40));
    ASSERT_TRUE(green.save(backdrop));
    scope()->read(projectionControllerProvider())->updateSettings([&](ProjectionSettings s) {
        s.background = ProjectionBackground::image;
        s.bgImage = backdrop;
        return s;
    });
    openThePage();
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->songTitle() == u"Éternel, tu es bon"_s; }));
    click(u"modeEdit"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"songTextField"_s) != nullptr; }));
    QQuickItem* field = item(u"songTextField"_s);
    // In projection mode, a wide enough panel shows the slide pictures beside the text.
    window_->resize(1800, 1000);
    EXPECT_TRUE(test::processEventsUntil([&] {
        const QQuickItem* column = item(u"slidesColumn"_s);
        return column && column->isVisible() && column->width() >= 279
            && column->mapToScene(QPointF(0, 0)).x() >= field->mapToScene(QPointF(field->width(), 0)).x();
    }));
    // Every slide's picture shows the background, the first one too: a corner of each is the picture's green.
    const auto cornerOf = [&](int slide) {
        QQuickItem* entry = item(u"slide:"_s + QString::number(slide));
        QQuickItem* picture = entry ? test::findItem(entry, u"slidePicture"_s) : nullptr;
        if (!picture || !picture->property("drawn").toBool())
            return QColor();
        const qreal ratio = window_->devicePixelRatio();
        const QPointF corner = picture->mapToScene(QPointF(6, 6)) * ratio;
        return window_->grabWindow().pixelColor(corner.toPoint());
    };
    const auto green_ = [](const QColor& c) { return c.isValid() && c.green() > 120 && c.red() < 90 && c.blue() < 110; };
    EXPECT_TRUE(test::processEventsUntil([&] { return green_(cornerOf(0)) && green_(cornerOf(1)); }, 20000))
        << "first " << cornerOf(0).name().toStdString() << ", second " << cornerOf(1).name().toStdString();
    const auto lyrics = [&](int block) {
        const Song& song = page()->controller()->state().songbook->song(0);
        return int(song.verses().size()) > block ? song.verses()[size_t(block)].text() : QString();
    };
    field->forceActiveFocus();
    const int end = int(field->property("text").toString().indexOf(u"toujours"_s)) + 8;
    field->setProperty("cursorPosition", end);
    field->forceActiveFocus();
    type(u"!"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return lyrics(0).endsWith(u"toujours!"_s); }))
        << field->property("text").toString().toStdString();

    QTest::keyClick(window_, Qt::Key_Return);
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(test::processEventsUntil([&] {
        return page()->controller()->state().songbook->song(0).verses().size() == 4;
    }));
    EXPECT_TRUE(field->property("text").toString().contains(u"toujours!\n\nStrophe 2\n"_s));
    type(u"Neuf"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return lyrics(1) == u"Neuf"_s; }));
    shoot(window_, "song-editor.png");
}

// Two scores linked to the first song: the editor counts them and its button carries a badge; linking a score of
// another song asks before moving it, and removing a chip unlinks at once; each change rewrites the score's file.
TEST_F(SongbookPage, TheEditorListsTheLinkedScoresAndMovesAndRemovesLinks)
{
    auto scores = scope()->read(scoresControllerProvider());
    const auto linkedTo = [&](const QString& title, const QString& number, const QString& guid) {
        NewScore fields;
        fields.title = title;
        fields.number = number;
        fields.songbook = u"fete"_s;
        fields.songGuid = guid;
        return scores->create(fields);
    };
    const auto gloire = linkedTo(u"Gloire"_s, u"3"_s, u"eternel"_s);
    const auto hosanna = linkedTo(u"Hosanna"_s, QString(), u"eternel"_s);
    const auto roi = linkedTo(u"Au Roi"_s, u"7"_s, u"roi"_s);
    const QString folder = scope()->read(scoreStoreProvider())->folder();
    const auto stored = [&](const QString& id) {
        const QByteArray bytes = test::readFile(QDir(folder).filePath(id + u".json"_s));
        return bytes.isEmpty() ? Json::object() : json::parse(bytes);
    };
    const auto linkOf = [&](const QString& id) {
        const Json doc = stored(id).value("doc", Json::object());
        return QString::fromStdString(doc.value("songbook", std::string()) + "/" + doc.value("songGuid", std::string()));
    };
    ASSERT_TRUE(test::processEventsUntil([&] { return linkOf(roi->id) == u"fete/roi"_s; }));

    openThePage();
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->songTitle() == u"Éternel, tu es bon"_s; }));
    click(u"modeEdit"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"linkedScoresHeader"_s) != nullptr; }));
    // Read anew each time, so that a page taken away fails the test instead of crashing it.
    const auto header = [&] {
        QQuickItem* shown = item(u"linkedScoresHeader"_s);
        return shown ? shown->property("text").toString() : QString();
    };
    ASSERT_TRUE(test::processEventsUntil([&] { return header() == u"Partitions liées (2)"_s; })) << header().toStdString();
    QQuickItem* badge = item(u"linkedScoreBadge"_s);
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(item(u"linkedScoreBadgeText"_s)->property("text").toString(), u"2"_s);
    EXPECT_TRUE(item(u"linkedScoreChip:"_s + gloire->id));
    EXPECT_TRUE(item(u"linkedScoreChip:"_s + hosanna->id));
    // The badge is drawn: its accent colour stands out of the header row.
    EXPECT_TRUE(withDrawing(picture(u"linkedScoreBadge"_s)));
    shoot(window_, "song-linked-scores.png");

    // The score of "Louange au Roi" moves here after the question.
    click(u"linkScoresButton"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"linkScoreTick:"_s + roi->id) != nullptr; }));
    EXPECT_FALSE(item(u"linkScoreTick:"_s + gloire->id)->isEnabled()) << "already linked here";
    click(u"linkScoreTick:"_s + roi->id);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"linkScoresAccept"_s)->isEnabled(); }));
    EXPECT_EQ(item(u"linkScoresAccept"_s)->property("text").toString(), u"Lier (1)"_s);
    click(u"linkScoresAccept"_s);
    shoot(window_, "song-link-question.png");
    // The question names the score and the song it leaves.
    const std::function<QString(QQuickItem*, const QString&)> shownText = [&](QQuickItem* root, const QString& part) {
        if (root->isVisible() && root->property("text").toString().contains(part))
            return root->property("text").toString();
        for (QQuickItem* child : root->childItems())
            if (const QString found = shownText(child, part); !found.isEmpty())
                return found;
        return QString();
    };
    ASSERT_TRUE(test::processEventsUntil([&] { return !shownText(window_->contentItem(), u"Déplacer le lien ?"_s).isEmpty(); }));
    EXPECT_TRUE(shownText(window_->contentItem(), u"Cette partition est déjà liée"_s)
                    .endsWith(u"• 7. Au Roi (« 2. Louange au Roi »)"_s))
        << shownText(window_->contentItem(), u"Cette partition est déjà liée"_s).toStdString();
    EXPECT_EQ(item(u"confirmAccept"_s)->property("text").toString(), u"Déplacer"_s);
    click(u"confirmAccept"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return header() == u"Partitions liées (3)"_s; })) << header().toStdString();
    EXPECT_TRUE(test::processEventsUntil([&] { return linkOf(roi->id) == u"fete/eternel"_s; })) << linkOf(roi->id).toStdString();

    // The chip's cross unlinks at once.
    click(u"removeScoreLink:"_s + hosanna->id);
    EXPECT_TRUE(test::processEventsUntil([&] { return header() == u"Partitions liées (2)"_s; })) << header().toStdString();
    EXPECT_TRUE(test::processEventsUntil([&] { return linkOf(hosanna->id) == u"/"_s; })) << linkOf(hosanna->id).toStdString();
    EXPECT_FALSE(item(u"linkedScoreChip:"_s + hosanna->id));
}

// A song without a Guid has no key for a link: its editor offers no linking, and a link asked all the same
// changes no score (it would have unlinked the chosen scores while saying they were linked).
TEST_F(SongbookPage, ASongWithoutAGuidCannotBeLinked)
{
    const Json songs = Json::array({Json{{"ID", 1}, {"Text", "Sans identifiant"},
                                         {"Verses", Json::array({Json{{"ID", 1}, {"Text", "Un chant venu d'ailleurs"}}})}}});
    SongbookStore::InstallOptions options;
    options.category = u"cantiques"_s;
    test::await(scope()->read(songbookStoreProvider())->install(
        u"ailleurs"_s, VideoPsalm::encodeBytes(Json{{"Text", "Chants d'ailleurs"}, {"Songs", songs}}), options));
    auto scores = scope()->read(scoresControllerProvider());
    NewScore fields;
    fields.title = u"Gloire"_s;
    fields.songbook = u"fete"_s;
    fields.songGuid = u"eternel"_s;
    const auto linked = scores->create(fields);
    const int version = linked->version;

    openThePage();
    page()->open(u"ailleurs"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->songTitle() == u"Sans identifiant"_s; }));
    click(u"modeEdit"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"linkedScoresHeader"_s) != nullptr; }));
    EXPECT_EQ(item(u"linkedScoresHeader"_s)->property("text").toString(), u"Partitions liées : aucune"_s);
    EXPECT_FALSE(item(u"linkScoresButton"_s)->isEnabled());

    auto* links = qobject_cast<SongLinkedScoresModel*>(item(u"linkedScoresSection"_s)->property("links").value<QObject*>());
    ASSERT_TRUE(links);
    EXPECT_FALSE(links->canLink());
    links->startLinking();
    links->toggle(linked->id);
    EXPECT_EQ(links->link(), 0);
    EXPECT_EQ(linked->doc->songGuid, u"eternel"_s);
    EXPECT_EQ(linked->version, version);
}

// A first run: the operator names a second songbook like the first, and the dialog refuses the name and says why;
// a free name creates it, and the list has two distinct names.
TEST_F(SongbookPage, ANewSongbookNamedLikeAnInstalledOneIsRefusedWithItsReason)
{
    openThePage();
    click(u"songbookMenuButton"_s);
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* entry = item(u"songbookMenu:newSongbook"_s);
        return entry && entry->isVisible();
    }));
    shoot(window_, "songbook-menu.png");
    click(u"songbookMenu:newSongbook"_s);
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* field = item(u"newSongbookName"_s);
        return field && field->isVisible() && field->hasActiveFocus();
    }));
    QQuickItem* create = item(u"newSongbookCreate"_s);
    EXPECT_FALSE(create->isEnabled()) << "a blank name creates nothing";
    for (const QChar c : u"chants de FÊTE "_s)
        QTest::sendKeyEvent(QTest::Click, window_, Qt::Key_unknown, QString(c), Qt::NoModifier);
    ASSERT_TRUE(test::processEventsUntil([&] { return !item(u"newSongbookCreate"_s)->isEnabled(); }));
    QQuickItem* problem = item(u"newSongbookProblem"_s);
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->property("text").toString(), u"Un recueil « Chants de fête » existe déjà."_s);
    shoot(window_, "songbook-new-refused.png");
    // Enter does not create it either.
    QTest::keyClick(window_, Qt::Key_Return);
    EXPECT_TRUE(item(u"newSongbookName"_s)->isVisible());
    EXPECT_EQ(page()->controller()->state().installed.size(), 1u);

    item(u"newSongbookName"_s)->setProperty("text", QString());
    type(u"Louanges"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"newSongbookCreate"_s)->isEnabled(); }));
    EXPECT_FALSE(item(u"newSongbookProblem"_s)->isVisible());
    click(u"newSongbookCreate"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->controller()->state().installed.size() == 2; }));
    QStringList names;
    for (const QVariant& book : page()->books())
        names << book.toMap().value(u"name"_s).toString();
    names.sort();
    EXPECT_EQ(names, (QStringList{u"Chants de fête"_s, u"Louanges"_s}));
}

// Markup typed as text in the editor ("<i>x</i>") is saved so that it reads back as the characters typed.
TEST_F(SongbookPage, TypedTagsAreStillTheTypedCharactersAfterARestart)
{
    openThePage();
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->songTitle() == u"Éternel, tu es bon"_s; }));
    click(u"modeEdit"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"songTextField"_s) != nullptr; }));
    QQuickItem* field = item(u"songTextField"_s);
    field->forceActiveFocus();
    const int end = int(field->property("text").toString().indexOf(u"toujours"_s)) + 8;
    field->setProperty("cursorPosition", end);
    type(u" <i>x</i> 3<4"_s);
    const auto firstBlock = [&] { return page()->controller()->state().songbook->song(0).verses()[0].text(); };
    ASSERT_TRUE(test::processEventsUntil([&] { return stripMarkup(firstBlock()).endsWith(u"toujours <i>x</i> 3<4"_s); }))
        << firstBlock().toStdString();
    test::await(page()->controller()->flush());

    // The program ends and starts again on the same data folder.
    TearDown();
    qputenv("LASOREL_DATA", data_.path().toUtf8());
    application_ = new MainApplication(EngineHost{&engine_, {}, nullptr, nullptr}, &queue_);
    window_ = application_->start();
    ASSERT_TRUE(window_);
    MultiWindow::instance().adoptWindow(&engine_, window_);
    ASSERT_TRUE(test::processEventsUntil([&] { return application_->isRevealed(); }, 30000));
    router()->go(u"/"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"rail:/categorie/cantiques"_s) != nullptr; }, 10000));
    openThePage();
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->songTitle() == u"Éternel, tu es bon"_s; }));
    const StyledText read = styledFromMarkup(firstBlock());
    EXPECT_TRUE(read.text.endsWith(u"toujours <i>x</i> 3<4"_s)) << read.text.toStdString();
    EXPECT_TRUE(std::all_of(read.styles.begin(), read.styles.end(), [](const MarkStyle& s) { return s == MarkStyle::plain(); }));
    click(u"modeEdit"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"songTextField"_s) != nullptr; }));
    EXPECT_TRUE(item(u"songTextField"_s)->property("text").toString().contains(u"toujours <i>x</i> 3<4\n"_s));
}

// The guided tour says a double click on a song projects it, and a press on a slide projects it before projection
// was started: both start projection, as the Bible page's project button does.
TEST_F(SongbookPage, ADoubleClickOnASongAndAPressOnASlideProjectBeforeProjectionStarted)
{
    openThePage();
    ASSERT_NO_FATAL_FAILURE(test::audienceToTheFirstDisplay(*scope()));
    auto projection = scope()->read(projectionControllerProvider());
    ASSERT_FALSE(projection->state().live);
    const QPoint song = centreOf(u"song:1"_s);
    QTest::mouseDClick(window_, Qt::LeftButton, Qt::NoModifier, song);
    ASSERT_TRUE(test::processEventsUntil([&] { return projection->state().live; }));
    ASSERT_TRUE(test::processEventsUntil([&] { return outputShowing(u"fete:roi:0"_s) != nullptr; }, 30000))
        << outputsNow();
    EXPECT_EQ(page()->songTitle(), u"Louange au Roi"_s);

    projection->stop();
    ASSERT_TRUE(test::processEventsUntil([&] { return !projection->state().live; }));
    click(u"song:0"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->songTitle() == u"Éternel, tu es bon"_s; }));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"slide:1"_s) != nullptr; }));
    EXPECT_FALSE(projection->state().live) << "a single click only opens the song";
    click(u"slide:1"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return projection->state().live; }));
    ASSERT_TRUE(test::processEventsUntil([&] { return outputShowing(u"fete:eternel:1"_s) != nullptr; }, 30000))
        << outputsNow();
}

namespace {

double luminance(QRgb c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// How readable a picture of text on a plain ground is: the contrast ratio between its commonest colour (the
// ground) and the pixel that stands out most from it (1 for a blank picture, 21 for black on white).
double textContrast(const QImage& picture)
{
    const double g = luminance(test::commonestColour(picture, picture.rect()));
    double best = 1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const double l = luminance(picture.pixel(x, y) | 0xFF000000u);
            best = std::max(best, (std::max(l, g) + 0.05) / (std::min(l, g) + 0.05));
        }
    return best;
}

} // namespace

// The songbook menu, a song's menu, the new-songbook dialog and the shortcuts help are drawn in the theme's
// colours in both modes: their texts stand out from their grounds.
TEST_F(SongbookPage, MenusAndDialogsAreReadableInTheDarkAndTheLightTheme)
{
    openThePage();
    const auto region = [&](QQuickItem* target) {
        QSignalSpy frames(window_, &QQuickWindow::frameSwapped);
        window_->update();
        EXPECT_TRUE(test::processEventsUntil([&] { return frames.count() > 0; }));
        const qreal ratio = window_->devicePixelRatio();
        const QRectF r = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
        return window_->grabWindow().convertToFormat(QImage::Format_RGB32)
            .copy(QRectF(r.topLeft() * ratio, r.size() * ratio).toAlignedRect());
    };
    const auto shown = [&](const QString& name) {
        return test::processEventsUntil([&] {
            QQuickItem* found = item(name);
            return found && found->isVisible() && found->width() > 0 && found->opacity() > 0.99;
        });
    };
    const auto shownNow = [&](const QString& name) {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    };
    for (const bool dark : {true, false}) {
        if (app()->dark() != dark)
            app()->toggleTheme();
        ASSERT_TRUE(test::processEventsUntil([&] { return app()->dark() == dark; }));
        const std::string mode = dark ? "dark" : "light";
        const auto shot = [&](const char* what) { shoot(window_, (mode + "-" + what + ".png").c_str()); };

        click(u"songbookMenuButton"_s);
        ASSERT_TRUE(shown(u"songbookMenu:newSongbook"_s)) << mode;
        EXPECT_GT(textContrast(region(item(u"songbookMenu:newSongbook"_s))), 4.5) << mode << " songbook menu";
        shot("songbook-menu");
        QTest::keyClick(window_, Qt::Key_Escape);
        ASSERT_TRUE(test::processEventsUntil([&] { return !shownNow(u"songbookMenu:newSongbook"_s); }));

        QTest::mouseClick(window_, Qt::RightButton, Qt::NoModifier, centreOf(u"song:1"_s));
        ASSERT_TRUE(shown(u"songMenu:copy"_s)) << mode;
        EXPECT_GT(textContrast(region(item(u"songMenu:copy"_s))), 4.5) << mode << " song menu";
        shot("song-menu");
        QTest::keyClick(window_, Qt::Key_Escape);
        ASSERT_TRUE(test::processEventsUntil([&] { return !shownNow(u"songMenu:copy"_s); }));

        app()->actions()->run(u"shortcutsHelp"_s, QString());
        ASSERT_TRUE(shown(u"shortcutsList"_s)) << mode;
        EXPECT_GT(textContrast(region(item(u"shortcutsList"_s))), 4.5) << mode << " shortcuts";
        shot("shortcuts");
        QTest::keyClick(window_, Qt::Key_Escape);
        ASSERT_TRUE(test::processEventsUntil([&] { return !shownNow(u"shortcutsList"_s); }));

        click(u"songbookMenuButton"_s);
        ASSERT_TRUE(shown(u"songbookMenu:newSongbook"_s));
        click(u"songbookMenu:newSongbook"_s);
        ASSERT_TRUE(shown(u"newSongbookName"_s));
        type(u"Chants"_s);
        EXPECT_GT(textContrast(region(item(u"newSongbookName"_s))), 4.5) << mode << " new songbook field";
        EXPECT_GT(textContrast(region(item(u"newSongbookCancel"_s))), 4.5) << mode << " cancel button";
        shot("new-songbook");
        QTest::keyClick(window_, Qt::Key_Escape);
        ASSERT_TRUE(test::processEventsUntil([&] { return !shownNow(u"newSongbookName"_s); }));
    }
}

// Two song files taken in one selection of the import dialog: its title names the import, the folder typed in its
// path field is shown, Ctrl adds the second file, and both songs land in the open book; the next import opens
// where these were taken from.
TEST_F(SongbookPage, TwoSongsImportedAtOnceThroughTheFileDialog)
{
    QTemporaryDir incoming;
    test::writeFile(incoming.filePath(u"grace.cho"_s), "{title: Grâce infinie}\n[C]Grâce infinie, ô doux chant\n");
    test::writeFile(incoming.filePath(u"lumiere.cho"_s), "{title: Lumière du monde}\n[G]Lumière du monde\n");
    test::writeFile(incoming.filePath(u"notes.pdf"_s), "%PDF-1.4\n");
    openThePage();
    const qsizetype before = page()->controller()->state().songbook->songCount();
    const auto openTheImport = [&] {
        click(u"songbookMenuButton"_s);
        ASSERT_TRUE(test::processEventsUntil([&] {
            QQuickItem* entry = item(u"songbookMenu:importSongs"_s);
            return entry && entry->isVisible();
        }));
        click(u"songbookMenu:importSongs"_s);
        ASSERT_TRUE(test::processEventsUntil([&] {
            QQuickItem* path = item(u"fileDialogPath"_s);
            return path && path->isVisible() && path->width() > 0;
        }));
    };
    ASSERT_NO_FATAL_FAILURE(openTheImport());
    QObject* dialog = window_->findChild<QObject*>(u"songFileDialog"_s);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->property("title").toString(), u"Importer des chants ou un recueil"_s);
    click(u"fileDialogPath"_s);
    QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
    type(incoming.path());
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* second = item(u"entry:lumiere.cho"_s);
        return second && second->width() > 0 && item(u"entry:grace.cho"_s);
    }));
    EXPECT_FALSE(item(u"entry:notes.pdf"_s)) << "the songs' filter keeps other files out";
    click(u"entry:grace.cho"_s);
    QTest::mouseClick(window_, Qt::LeftButton, Qt::ControlModifier, centreOf(u"entry:lumiere.cho"_s));
    ASSERT_TRUE(test::processEventsUntil([&] {
        return item(u"fileDialogSelection"_s)->property("text").toString()
            == u"2 fichiers choisis : grace.cho, lumiere.cho"_s;
    })) << item(u"fileDialogSelection"_s)->property("text").toString().toStdString();
    shoot(window_, "song-import-dialog.png");
    click(u"fileDialogOpen"_s);

    // A book is open: the songs go into it.
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* into = item(u"importIntoOpen"_s);
        return into && into->isVisible();
    }));
    EXPECT_EQ(window_->findChild<QObject*>(u"importTargetDialog"_s)->property("title").toString(), u"Importer 2 fichiers"_s);
    click(u"importIntoOpen"_s);
    ASSERT_TRUE(test::processEventsUntil([&] {
        const auto& book = page()->controller()->state().songbook;
        return book && book->songCount() == before + 2;
    }));
    const auto& book = page()->controller()->state().songbook;
    QStringList titles;
    for (qsizetype k = before; k < book->songCount(); ++k)
        titles << book->song(k).title();
    EXPECT_EQ(titles, (QStringList{u"Grâce infinie"_s, u"Lumière du monde"_s}));

    // The next song import opens in that folder.
    ASSERT_NO_FATAL_FAILURE(openTheImport());
    EXPECT_EQ(item(u"fileDialogPath"_s)->property("text").toString(), QDir::cleanPath(incoming.path()));
    QTest::keyClick(window_, Qt::Key_Escape);
    EXPECT_TRUE(test::processEventsUntil([&] { return !dialog->property("visible").toBool(); }));
}
