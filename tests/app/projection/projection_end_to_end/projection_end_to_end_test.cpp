// The whole way from the projection controller to the pixels of a real output window on the virtual display:
// controller, output synchronisation, projector windows, the output-window application and its projection screen.
#include "app/app/multi_window.h"
#include "app/app/output_window_app.h"
#include "app/services/displays.h"
#include "app/services/projection/projector_windows.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/agendas/agenda_projection.h"
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/bibles/bible_controller.h"
#include "core/controllers/bibles/bible_projection.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/scores/score_projection.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/songbooks/song_slides.h"
#include "core/models/scores/projected_score.h"
#include "core/models/scores/score_entry.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/projection/output_synchronizer.h"
#include "tests/core/bibles/bibles/bible_fixture.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QAnimationDriver>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QVariantAnimation>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

using namespace sorel;
using namespace sorel::app;

namespace {

using test::brightShare;
using test::ManualClock;
using test::sameColour;
using test::visibleItemsNamed;

// The test clock drives animations only in the render loop of the GUI thread, which is chosen once per process
// when the first window renders, so it is chosen before anything starts.
const bool guiThreadRenderLoop = [] {
    qputenv("QSG_RENDER_LOOP", "basic");
    return true;
}();

constexpr QRgb background = qRgb(0x20, 0x30, 0x80);
const QString outputId = QStringLiteral("ecran-1");

// A linear fade of one second: at half time both verses are half there, which no default transition gives.
ProjectionSettings settings()
{
    ProjectionSettings s;
    s.bgColor = 0xFF203080;
    s.shadow = false;
    s.animation = ProjectionAnimation::fade;
    s.durationSec = 1.0;
    s.transitionCurve = ProjectionCurve::linear;
    return s;
}

ProjectedContent verse(const QString& key, const QStringList& texts)
{
    ProjectedContent c;
    c.layer = ProjectionLayer::bible;
    c.key = key;
    c.title = key;
    const QStringList languages{QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("de")};
    for (int i = 0; i < texts.size(); ++i)
        c.bands.push_back(ProjectedBand{languages.value(i), texts[i], false, {}, false});
    return c;
}

ProjectedContent john316()
{
    return verse(QStringLiteral("jn3-16"),
        {QStringLiteral("Car Dieu a tant aimé le monde qu'il a donné son Fils unique"),
            QStringLiteral("For God so loved the world that he gave his only Son"),
            QStringLiteral("Also hat Gott die Welt geliebt, dass er seinen Sohn gab")});
}

ProjectedContent john317()
{
    return verse(QStringLiteral("jn3-17"),
        {QStringLiteral("Dieu n'a pas envoyé son Fils dans le monde pour juger le monde"),
            QStringLiteral("God sent not his Son into the world to condemn the world"),
            QStringLiteral("Gott hat seinen Sohn nicht gesandt, dass er die Welt richte")});
}

int brightest(const QImage& image, const QRect& rect)
{
    const QRect r = rect.intersected(image.rect());
    int most = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            most = std::max(most, qGray(image.pixel(x, y)));
    return most;
}

// The horizontal extent of the bright pixels of `rect`; empty when there are none.
std::pair<int, int> brightColumns(const QImage& image, const QRect& rect)
{
    const QRect r = rect.intersected(image.rect());
    int left = r.right() + 1, right = r.left() - 1;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (test::isBright(image.pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

// Pixels of `rect` whose grey level differs by more than a rounding step between the two images.
int differingPixels(const QImage& a, const QImage& b, const QRect& rect)
{
    const QRect r = rect.intersected(a.rect()).intersected(b.rect());
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 8;
    return count;
}

// One display output on the virtual screen, fed by the real controller and synchroniser.
class ProjectionEndToEndTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(guiThreadRenderLoop);
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    }

    void SetUp() override
    {
        clock_.install();
        MultiWindow::instance().setEntryPoint({});
        ASSERT_TRUE(mainSide_.open());
        main_ = mainSide_.controller;

        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_TRUE(screen);
        windows_ = std::make_shared<ProjectorWindows>(main_);
        screens_ = std::make_unique<ScreensController>(nullptr, screen->name());
        OutputSynchronizer::Sources sources;
        sources.displays = [] {
            std::vector<OutputDisplay> displays;
            for (const DisplayInfo& info : Displays::all())
                displays.push_back(OutputDisplay{info.id, info.rect, info.primary, info.number});
            return displays;
        };
        sync_ = std::make_unique<OutputSynchronizer>(windows_, screens_.get(), sources);
        controller_ = std::make_unique<ProjectionController>(settings(), *sync_, [] { return true; }, screens_.get());
        sync_->attach(controller_.get());
        screenRect_ = QRect(QPoint(0, 0), screen->geometry().size() * screen->devicePixelRatio());
    }

    void TearDown() override
    {
        controller_.reset();
        sync_.reset();
        windows_.reset();
        screens_.reset();
        mainSide_.close();
        clock_.uninstall();
    }

    QQuickWindow* outputWindow() const
    {
        const auto id = windows_->windowOf(OutputWindowType::projection, outputId);
        WindowController* window = id ? MultiWindow::instance().window(*id) : nullptr;
        return window ? window->window() : nullptr;
    }
    ProjectorApp* app() const
    {
        const auto id = windows_->windowOf(OutputWindowType::projection, outputId);
        WindowController* window = id ? MultiWindow::instance().window(*id) : nullptr;
        return window ? window->engine()->findChild<ProjectorApp*>() : nullptr;
    }
    QQuickItem* screenItem() const
    {
        return visibleItemsNamed(outputWindow()->contentItem(), QStringLiteral("projectionScreen")).value(0);
    }
    QQuickItem* bibleLayer() const
    {
        QQuickItem* screen = screenItem();
        return screen ? visibleItemsNamed(screen, QStringLiteral("layer-bible")).value(0) : nullptr;
    }

    // Waits until the output window holds a frame that `done` accepts and covers its display.
    bool reached(const std::function<bool(const OutputPayload&)>& done)
    {
        return test::processEventsUntil([&] {
            ProjectorApp* a = app();
            QQuickWindow* w = outputWindow();
            return a && w && a->isShown() && done(a->payload()) && w->isExposed()
                && QRect(QPoint(0, 0), w->size() * w->devicePixelRatio()) == screenRect_;
        }, 10000);
    }
    bool reachedVerse(const QString& key)
    {
        return reached([&](const OutputPayload& p) { return p.frame.content && p.frame.content->key == key; });
    }

    QImage grab() { return outputWindow()->grabWindow().convertToFormat(QImage::Format_ARGB32); }

    // Shows the verse live and lets its entry transition end.
    void goLiveWith(const ProjectedContent& content)
    {
        controller_->show(content);
        controller_->start();
        ASSERT_TRUE(reachedVerse(content.key));
        clock_.step(1100);
    }

    // The band rectangles of the projected text, in window pixels.
    std::vector<QRect> bands() const
    {
        std::vector<QRect> out;
        const QList<QQuickItem*> texts = visibleItemsNamed(screenItem(), QStringLiteral("projectedText"));
        if (texts.size() != 1)
            return out;
        const qreal ratio = outputWindow()->devicePixelRatio();
        for (const QVariant& band : texts[0]->property("bandRects").toList()) {
            const QRectF r = texts[0]->mapRectToScene(band.toRectF());
            out.push_back(QRectF(r.topLeft() * ratio, r.size() * ratio).toAlignedRect());
        }
        return out;
    }

    // Where the template's text element lies on the window: templates are drawn on a 1920-wide canvas.
    QRectF zoneOf(const SlideTemplate& slideTemplate) const
    {
        return zoneOf(slideTemplate, QStringLiteral("{bible.texte}"));
    }

    // The text zone of the output's template for a layer: the element that draws `field`.
    QRect templateZone(ProjectionLayer layer, const QString& field) const
    {
        const auto slideTemplate = screens_->state().templateFor(outputId, layer);
        return slideTemplate ? zoneOf(*slideTemplate, field).toAlignedRect() : QRect();
    }
    QRectF zoneOf(const SlideTemplate& slideTemplate, const QString& field) const
    {
        const double s = screenRect_.width() / 1920.0;
        for (const TemplateElement& element : slideTemplate.elements)
            if (element.type == ElementType::text && element.text == field)
                return QRectF(element.rect.topLeft() * s, element.rect.size() * s);
        return {};
    }
    bool reachedAgendaText(const QString& text)
    {
        return reached([&](const OutputPayload& p) {
            const auto layers = p.frame.layers();
            const auto agenda = layers.find(ProjectionLayer::agenda);
            return agenda != layers.end() && !agenda->second.bands.isEmpty() && agenda->second.bands[0].text == text;
        });
    }

    ManualClock clock_;
    test::AdoptedMainWindow mainSide_;
    WindowController* main_ = nullptr;
    std::shared_ptr<ProjectorWindows> windows_;
    std::unique_ptr<ScreensController> screens_;
    std::unique_ptr<OutputSynchronizer> sync_;
    std::unique_ptr<ProjectionController> controller_;
    QRect screenRect_;
};

} // namespace

TEST_F(ProjectionEndToEndTest, ShownVerseAppearsInItsBandsWithTheStandardTemplate)
{
    ASSERT_NO_FATAL_FAILURE(goLiveWith(john316()));
    EXPECT_FALSE(controller_->state().error);
    const QImage shown = grab();
    shown.save(QStringLiteral(SOREL_BINARY_DIR "/projection_end_to_end_verse.png"));
    ASSERT_EQ(shown.rect(), screenRect_);

    // The layer shows the output's standard Bible template, the one the screens controller made.
    const auto standard = screens_->state().templateFor(outputId, ProjectionLayer::bible);
    ASSERT_TRUE(standard);
    ASSERT_TRUE(bibleLayer());
    EXPECT_TRUE(bibleLayer()->property("presentKey").toString().startsWith(QStringLiteral("bible:") + standard->id + ":"))
        << bibleLayer()->property("presentKey").toString().toStdString();

    // Three bands, top to bottom, inside the template's text zone, each with its text centred in the zone.
    const std::vector<QRect> rects = bands();
    ASSERT_EQ(rects.size(), 3u);
    const QRectF zone = zoneOf(*standard);
    ASSERT_FALSE(zone.isEmpty());
    // The standard zone keeps 5 % of the width clear on each side.
    EXPECT_NEAR(zone.left(), 0.05 * screenRect_.width(), 1);
    EXPECT_NEAR(zone.right(), 0.95 * screenRect_.width(), 1);
    int previousBottom = -1;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE(i);
        const QRect band = rects[i];
        EXPECT_GT(band.top(), previousBottom);
        previousBottom = band.bottom();
        EXPECT_TRUE(zone.adjusted(-2, -2, 2, 2).contains(QRectF(band)));
        EXPECT_GT(brightShare(shown, band), 0.03);
        const auto [left, right] = brightColumns(shown, band);
        ASSERT_LT(left, right);
        EXPECT_NEAR((left + right) / 2.0, zone.center().x(), 0.02 * zone.width());
    }
    // Above each band its language code; outside the block of labels and bands nothing but the background: no
    // text in the margins, above or below.
    const int label = int(30 * screenRect_.width() / 1920.0);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const QRect strip(rects[i].left(), rects[i].top() - label, rects[i].width(), label);
        EXPECT_GT(brightest(shown, strip), qGray(background) + 60) << i;
    }
    const QRect block = QRect(rects.front().topLeft() - QPoint(0, label + 2), rects.back().bottomRight());
    for (int y = 0; y < shown.height(); y += 5)
        for (int x = 0; x < shown.width(); x += 5) {
            if (!block.contains(x, y)) {
                ASSERT_TRUE(sameColour(shown.pixel(x, y), background)) << x << "," << y;
            }
        }
}

TEST_F(ProjectionEndToEndTest, ChosenSongSlideAppearsOnTheSongLayer)
{
    Songbook book = Songbook::create(QStringLiteral("Recueil"), {}, [] { return QStringLiteral("G"); });
    SongContent chosen;
    chosen.title = QStringLiteral("Grâce infinie");
    chosen.number = 12;
    chosen.verses = {{VerseTag::verse, 1, QStringLiteral("Grâce infinie de Dieu\nqui m'a sauvé")},
                     {VerseTag::verse, 2, QStringLiteral("Second couplet")}};
    const Song& song = book.addSongFrom(chosen);
    const auto slide = songSlide(song, 12, QStringLiteral("recueil"), songSlidesOf(song, controller_->state().settings),
                                 0, controller_->state().settings.songLines);
    ASSERT_TRUE(slide);
    ASSERT_NO_FATAL_FAILURE(goLiveWith(*slide));
    EXPECT_FALSE(controller_->state().error);
    const QImage shown = grab();
    shown.save(QStringLiteral(SOREL_BINARY_DIR "/projection_end_to_end_song.png"));
    ASSERT_EQ(shown.rect(), screenRect_);

    const auto standard = screens_->state().templateFor(outputId, ProjectionLayer::cantiques);
    ASSERT_TRUE(standard);
    QQuickItem* layer = visibleItemsNamed(screenItem(), QStringLiteral("layer-cantiques")).value(0);
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->property("presentKey").toString().startsWith(QStringLiteral("cantiques:") + standard->id + ":"))
        << layer->property("presentKey").toString().toStdString();

    // The lyrics in one band, everything around it the background.
    const std::vector<QRect> rects = bands();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_GT(brightShare(shown, rects[0]), 0.03);
    const QRect around = rects[0].adjusted(-4, -4, 4, 4);
    for (int y = 0; y < shown.height(); y += 5)
        for (int x = 0; x < shown.width(); x += 5)
            if (!around.contains(x, y)) {
                ASSERT_TRUE(sameColour(shown.pixel(x, y), background)) << x << "," << y;
            }
}

TEST_F(ProjectionEndToEndTest, SecondVerseCrossesWithTheSettingsTransition)
{
    ASSERT_NO_FATAL_FAILURE(goLiveWith(john316()));
    QQuickItem* layer = bibleLayer();
    ASSERT_TRUE(layer);
    ASSERT_EQ(test::layerSwitchHolders(layer).size(), 1);
    QQuickItem* old = test::layerSwitchHolders(layer)[0];
    const std::vector<QRect> oldBands = bands();
    ASSERT_EQ(oldBands.size(), 3u);

    controller_->show(john317());
    ASSERT_TRUE(reachedVerse(QStringLiteral("jn3-17")));
    // Half of the one-second linear fade: both verses at half opacity, so no text pixel is full white.
    clock_.step(500);
    QList<QQuickItem*> holders = test::layerSwitchHolders(layer);
    ASSERT_EQ(holders.size(), 2);
    QQuickItem* entering = holders[0] == old ? holders[1] : holders[0];
    EXPECT_NEAR(entering->opacity(), 0.5, 0.06);
    EXPECT_NEAR(old->opacity(), 0.5, 0.06);
    EXPECT_GT(entering->z(), old->z());
    const QImage middle = grab();
    for (std::size_t i = 0; i < oldBands.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(brightest(middle, oldBands[i]), 235);
        EXPECT_GT(brightest(middle, oldBands[i]), 120);
    }

    clock_.step(600);
    holders = test::layerSwitchHolders(layer);
    ASSERT_EQ(holders.size(), 1);
    EXPECT_EQ(holders[0], entering);
    const QImage end = grab();
    const std::vector<QRect> newBands = bands();
    ASSERT_EQ(newBands.size(), 3u);
    for (std::size_t i = 0; i < newBands.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(brightShare(end, newBands[i]), 0.03);
        EXPECT_GE(brightest(end, newBands[i]), 245);
    }
}

TEST_F(ProjectionEndToEndTest, BlackCoversEverythingAndLiftsAgain)
{
    ASSERT_NO_FATAL_FAILURE(goLiveWith(john316()));
    const QImage before = grab();

    controller_->toggleBlack();
    ASSERT_TRUE(reached([](const OutputPayload& p) { return p.frame.black; }));
    clock_.step(500);
    // The curtain falls with the default transition: halfway, the background shows darkened.
    const QImage falling = grab();
    EXPECT_FALSE(sameColour(falling.pixel(5, 5), qRgb(0, 0, 0)));
    EXPECT_FALSE(sameColour(falling.pixel(5, 5), background));
    clock_.step(600);
    const QImage covered = grab();
    for (int y = 0; y < covered.height(); y += 6)
        for (int x = 0; x < covered.width(); x += 6)
            ASSERT_TRUE(sameColour(covered.pixel(x, y), qRgb(0, 0, 0), 1)) << x << "," << y;

    controller_->toggleBlack();
    ASSERT_TRUE(reached([](const OutputPayload& p) { return !p.frame.black && p.frame.content; }));
    clock_.step(1100);
    const QImage lifted = grab();
    EXPECT_TRUE(sameColour(lifted.pixel(5, 5), background));
    const std::vector<QRect> rects = bands();
    ASSERT_EQ(rects.size(), 3u);
    for (const QRect& band : rects)
        EXPECT_LT(differingPixels(before, lifted, band), band.width() * band.height() / 100);
}

TEST_F(ProjectionEndToEndTest, FreezeHoldsTheScreenUntilUnfrozen)
{
    ASSERT_NO_FATAL_FAILURE(goLiveWith(john316()));
    const QImage first = grab();
    const std::vector<QRect> firstBands = bands();
    ASSERT_EQ(firstBands.size(), 3u);
    QRect textArea;
    for (const QRect& band : firstBands)
        textArea |= band;

    controller_->toggleFreeze();
    controller_->show(john317());
    EXPECT_EQ(controller_->state().content()->key.toStdString(), "jn3-17");
    // Whatever reaches the window meanwhile, it keeps the first verse, and its pixels stay those of the first.
    test::processEventsUntil([] { return false; }, 300);
    clock_.step(1100);
    EXPECT_EQ(app()->payload().frame.content->key.toStdString(), "jn3-16");
    const QImage frozen = grab();
    EXPECT_EQ(differingPixels(first, frozen, screenRect_), 0);

    controller_->toggleFreeze();
    ASSERT_TRUE(reachedVerse(QStringLiteral("jn3-17")));
    clock_.step(1100);
    const QImage unfrozen = grab();
    EXPECT_GT(differingPixels(first, unfrozen, textArea), textArea.width() * textArea.height() / 50);
    const std::vector<QRect> rects = bands();
    ASSERT_EQ(rects.size(), 3u);
    for (const QRect& band : rects)
        EXPECT_GT(brightShare(unfrozen, band), 0.03);

    // Black asked while frozen waits for the unfreezing too.
    controller_->toggleFreeze();
    controller_->toggleBlack();
    test::processEventsUntil([] { return false; }, 300);
    clock_.step(1100);
    EXPECT_EQ(differingPixels(unfrozen, grab(), screenRect_), 0);
    controller_->toggleFreeze();
    ASSERT_TRUE(reached([](const OutputPayload& p) { return p.frame.black; }));
    clock_.step(1100);
    EXPECT_EQ(brightest(grab(), screenRect_), 0);
}

TEST_F(ProjectionEndToEndTest, AnAgendaItemShownThroughItsControllerIsDrawnAndFollowsItsEdits)
{
    AgendaController agendas(nullptr, controller_.get());
    const QString id = agendas.create(QStringLiteral("Culte"), AgendaKind::chorale, false).id;
    agendas.setBlocks(id, {QStringLiteral("Grâce infinie"), QStringLiteral("Quel ami fidèle")});
    controller_->present(*agendaContent(*agendas.state().find(id), 0));
    ASSERT_TRUE(reachedAgendaText(QStringLiteral("Grâce infinie")));
    clock_.step(1100);
    const QRect zone = templateZone(ProjectionLayer::agenda, QStringLiteral("{agendas.tous.texte}"));
    ASSERT_FALSE(zone.isEmpty());
    const QImage first = grab();
    first.save(QStringLiteral(SOREL_BINARY_DIR "/projection_end_to_end_agenda.png"));
    // The item's text in white inside the template's zone, nothing but the background around it.
    EXPECT_GT(brightShare(first, zone), 0.001);
    for (int y = 0; y < first.height(); y += 8)
        for (int x = 0; x < first.width(); x += 8)
            if (!zone.contains(x, y)) {
                ASSERT_TRUE(sameColour(first.pixel(x, y), background)) << x << "," << y;
            }

    // The operator edits the item on screen: the output shows the new text without being asked again.
    agendas.setBlocks(id, {QStringLiteral("Grâce infinie, ô joie parfaite du salut"), QStringLiteral("Quel ami fidèle")});
    ASSERT_TRUE(reachedAgendaText(QStringLiteral("Grâce infinie, ô joie parfaite du salut")));
    clock_.step(1100);
    const QImage edited = grab();
    EXPECT_GT(differingPixels(first, edited, zone), zone.width() * zone.height() / 200);
    EXPECT_GT(brightShare(edited, zone), brightShare(first, zone));
}

TEST_F(ProjectionEndToEndTest, AnAnnouncementOfTheProfileIsDrawnOnItsLayerAndTakenAway)
{
    constexpr QRgb red = qRgb(0xE0, 0x20, 0x20);
    SlideTemplate announcement;
    announcement.id = QStringLiteral("annonce1");
    announcement.name = QStringLiteral("Repas fraternel");
    TemplateElement panel;
    panel.id = QStringLiteral("panneau");
    panel.type = ElementType::rect;
    panel.rect = QRectF(480, 270, 960, 540);
    panel.fill = 0xFFE02020;
    announcement.elements = {panel};
    AnnouncementsController announcements(nullptr);
    announcements.save(announcement);
    announcements.select(announcement.id);

    controller_->showAnnouncement(announcements.state().byId(*announcements.state().selected)->toJson());
    controller_->ensureLive();
    ASSERT_TRUE(reached([](const OutputPayload& p) { return p.frame.announcement.has_value(); }));
    clock_.step(1100);
    const QPoint centre = screenRect_.center();
    const QImage shown = grab();
    shown.save(QStringLiteral(SOREL_BINARY_DIR "/projection_end_to_end_announcement.png"));
    EXPECT_TRUE(sameColour(shown.pixel(centre), red, 8));
    // The panel covers the middle quarter of the canvas only.
    EXPECT_TRUE(sameColour(shown.pixel(screenRect_.width() / 5, screenRect_.height() / 5), background));
    EXPECT_TRUE(sameColour(shown.pixel(screenRect_.width() * 3 / 10, centre.y()), red, 8));

    controller_->clearAnnouncement();
    ASSERT_TRUE(reached([](const OutputPayload& p) { return !p.frame.announcement; }));
    clock_.step(1100);
    EXPECT_TRUE(sameColour(grab().pixel(centre), background));
}

TEST_F(ProjectionEndToEndTest, AVerseOpenedOnTheBiblePageReachesTheOutput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto bibles = std::make_shared<BibleRepository>(dir.filePath(QStringLiteral("bibles")));
    test::await(bibles->importBytes(test::frenchBibleBytes(3, 3, [](int book, int chapter, int verse) {
        return book == 43 && chapter == 3 && verse == 2 ? QStringLiteral("Car Dieu a tant aimé le monde")
                                                        : QStringLiteral("Parole");
    }), QStringLiteral("lsg"), QStringLiteral("bibles")));
    BibleSources sources;
    sources.repository = bibles;
    const auto page = BibleController::create(QStringLiteral("bibles"), sources);
    test::await(page->search(QStringLiteral("Jean 3:2")));
    const BibleState opened = page->current();
    ASSERT_EQ(opened.selectedVerse, 2);

    const auto content = bibleVerseContent(bibleChapterView(opened), opened.selectedVerse, settings(), {});
    ASSERT_TRUE(content);
    EXPECT_EQ(content->key, QStringLiteral("lsg:43:3:2"));
    ASSERT_NO_FATAL_FAILURE(goLiveWith(*content));
    const QImage shown = grab();
    shown.save(QStringLiteral(SOREL_BINARY_DIR "/projection_end_to_end_bible_page.png"));
    const std::vector<QRect> rects = bands();
    ASSERT_EQ(rects.size(), 1u) << "one band, in the open Bible's language";
    EXPECT_GT(brightShare(shown, rects.front()), 0.03);
    EXPECT_TRUE(sameColour(shown.pixel(4, 4), background));
}

TEST_F(ProjectionEndToEndTest, VersesChosenOnTheBiblePageReachTheOutputTogether)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto bibles = std::make_shared<BibleRepository>(dir.filePath(QStringLiteral("bibles")));
    test::await(bibles->importBytes(test::frenchBibleBytes(3, 3, [](int, int, int verse) {
        return QStringLiteral("Verset %1 de lumière").arg(verse);
    }), QStringLiteral("lsg"), QStringLiteral("bibles")));
    BibleSources sources;
    sources.repository = bibles;
    const auto page = BibleController::create(QStringLiteral("bibles"), sources);
    test::await(page->search(QStringLiteral("Jean 3:1")));

    const auto content = bibleChosenVersesContent(bibleChapterView(page->current()), {1, 2, 3}, settings(), {});
    ASSERT_TRUE(content);
    ASSERT_EQ(content->bands.size(), 1);
    EXPECT_TRUE(content->bands.front().text.contains(QStringLiteral("Verset 3"))) << "the three verses in one band";
    ASSERT_NO_FATAL_FAILURE(goLiveWith(*content));
    const QImage shown = grab();
    shown.save(QStringLiteral(SOREL_BINARY_DIR "/projection_end_to_end_chosen_verses.png"));
    const std::vector<QRect> rects = bands();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_GT(brightShare(shown, rects.front()), 0.03);
    EXPECT_TRUE(sameColour(shown.pixel(4, 4), background));
}

// A projected score reaches the real output window with its document once per id and revision: beats, a new zoom
// and other layers' changes arrive without it and are resolved from what the window received; the next revision
// brings its own document once; a window that replaces a lost one is sent the document again, and a window that
// lost the document it was sent answers "score-missing" and is sent it again.
TEST_F(ProjectionEndToEndTest, AScoreDocumentGoesOncePerRevisionAndAgainToAWindowOpenedLater)
{
    ScoreEntry entry;
    entry.id = QStringLiteral("gloire");
    entry.doc = SolfaDoc::empty(QStringLiteral("Gloire"));
    projectScoreEntry(*controller_, entry, 1000);
    const auto scoreShown = [&](const std::function<bool(const ProjectedScore&)>& done) {
        return reached([&](const OutputPayload& p) { return p.frame.score && p.frame.score->doc && done(*p.frame.score); });
    };
    ASSERT_TRUE(scoreShown([](const ProjectedScore& s) { return s.doc->title == QStringLiteral("Gloire"); }));
    EXPECT_FALSE(app()->payload().scoreMissing);
    ProjectorApp* first = app();
    const SolfaDoc* received = first->payload().frame.score->doc.get();

    // A beat, a zoom and a verse: each reaches the window, whose score keeps the very document it received.
    controller_->setScoreBeat(ScoreBeat{0, 1, 2});
    ASSERT_TRUE(scoreShown([](const ProjectedScore& s) { return s.beat == ScoreBeat{0, 1, 2}; }));
    controller_->updateScore([](const ProjectedScore& s) {
        ProjectedScore zoomed = s;
        zoomed.zoom = 1.5;
        return zoomed;
    });
    ASSERT_TRUE(scoreShown([](const ProjectedScore& s) { return s.zoom == 1.5; }));
    controller_->show(john316());
    ASSERT_TRUE(reachedVerse(QStringLiteral("jn3-16")));
    EXPECT_EQ(app(), first);
    ASSERT_TRUE(app()->payload().frame.score);
    EXPECT_EQ(app()->payload().frame.score->doc.get(), received) << "the document was sent again";
    EXPECT_EQ(app()->payload().frame.score->beat, (ScoreBeat{0, 1, 2}));
    EXPECT_FALSE(app()->payload().scoreMissing);

    // An edit of the projected document is a new revision, sent once.
    controller_->updateScore([](const ProjectedScore& s) {
        ProjectedScore edited = s;
        std::shared_ptr<SolfaDoc> doc = s.doc->copy();
        doc->title = QStringLiteral("Gloire à Dieu");
        edited.doc = std::move(doc);
        edited.rev = s.rev + 1;
        return edited;
    });
    ASSERT_TRUE(scoreShown([](const ProjectedScore& s) { return s.rev == 1001 && s.doc->title == QStringLiteral("Gloire à Dieu"); }));
    const SolfaDoc* edited = app()->payload().frame.score->doc.get();
    EXPECT_NE(edited, received);
    controller_->setScoreBeat(ScoreBeat{1, 0, 0});
    ASSERT_TRUE(scoreShown([](const ProjectedScore& s) { return s.beat == ScoreBeat{1, 0, 0}; }));
    EXPECT_EQ(app()->payload().frame.score->doc.get(), edited);

    // The window is lost; the next beat finds no window to move, and the window opened in its place is given the
    // whole score, document and beat.
    const auto lost = windows_->windowOf(OutputWindowType::projection, outputId);
    ASSERT_TRUE(lost);
    MultiWindow::instance().window(*lost)->close();
    controller_->setScoreBeat(ScoreBeat{1, 2, 0});
    ASSERT_TRUE(test::processEventsUntil([&] {
        const auto now = windows_->windowOf(OutputWindowType::projection, outputId);
        return now && *now != *lost;
    }, 10000));
    ASSERT_TRUE(scoreShown([](const ProjectedScore& s) {
        return s.rev == 1001 && s.doc->title == QStringLiteral("Gloire à Dieu") && s.beat == ScoreBeat{1, 2, 0};
    }));
    EXPECT_FALSE(app()->payload().scoreMissing);

    // The new window is given another score's document behind the controller's back: it holds that document
    // alone now, so it answers the next beat of ours "score-missing", and the full push that follows brings our
    // document back to it.
    ProjectedScore other;
    other.id = QStringLiteral("autre");
    other.rev = 5;
    other.doc = SolfaDoc::empty(QStringLiteral("Autre"));
    Json frame = app()->payload().frame.toJson();
    frame["score"] = other.toJson(true);
    Json stale = Json::object();
    stale["frame"] = std::move(frame);
    const Json taken =
        test::await(windows_->send(OutputWindowType::projection, outputId, QStringLiteral("update"), stale));
    EXPECT_EQ(taken, Json(true));
    ASSERT_TRUE(app()->payload().frame.score);
    EXPECT_EQ(app()->payload().frame.score->id, QStringLiteral("autre"));
    ASSERT_TRUE(controller_->projectionState().score);
    ProjectedScore ours = *controller_->projectionState().score;
    ours.beat = ScoreBeat{1, 2, 0};
    const Json missing = test::await(
        windows_->send(OutputWindowType::projection, outputId, QStringLiteral("score-beat"), ours.beatJson()));
    EXPECT_EQ(missing, Json("score-missing"));
    controller_->setScoreBeat(ScoreBeat{1, 3, 0});
    ASSERT_TRUE(scoreShown([](const ProjectedScore& s) {
        return s.id == QStringLiteral("gloire") && s.rev == 1001 && s.doc->title == QStringLiteral("Gloire à Dieu")
            && s.beat == ScoreBeat{1, 3, 0};
    }));
    EXPECT_FALSE(app()->payload().scoreMissing);
    EXPECT_TRUE(controller_->state().live);
    EXPECT_FALSE(controller_->state().error);
}

namespace {

// A song of three two-line couplets, cut one slide per couplet.
std::vector<ProjectedContent> threeCouplets(const ProjectionSettings& settings)
{
    Songbook book = Songbook::create(QStringLiteral("Recueil"), {}, [] { return QStringLiteral("P"); });
    SongContent chosen;
    chosen.title = QStringLiteral("Paix du soir");
    chosen.number = 7;
    chosen.verses = {{VerseTag::verse, 1, QStringLiteral("Ô combien est grand ton amour\nQui me garde nuit et jour")},
        {VerseTag::verse, 2, QStringLiteral("Tu ne lâches rien de ma main\nTu m'accompagnes en chemin")},
        {VerseTag::verse, 3, QStringLiteral("Gloire à toi\nAmen")}};
    const Song& song = book.addSongFrom(chosen);
    const std::vector<SongSlide> slides = songSlidesOf(song, settings);
    std::vector<ProjectedContent> contents;
    for (qsizetype i = 0; i < qsizetype(slides.size()); ++i)
        contents.push_back(*songSlide(song, 7, QStringLiteral("recueil"), slides, i, settings.songLines));
    return contents;
}

QString shotPath(const char* name)
{
    const QString folder = QDir(QStringLiteral(SOREL_BINARY_DIR)).filePath(QStringLiteral("test_output"));
    QDir().mkpath(folder);
    return QDir(folder).filePath(QString::fromUtf8(name));
}

} // namespace

// The audience reads one text: a verse shown after a song slide takes the song off in the same step, unless the
// operator asked for texts to stack.
TEST_F(ProjectionEndToEndTest, AVerseAfterASongLeavesTheVerseAloneUnlessTextsStack)
{
    const ProjectedContent song = threeCouplets(controller_->state().settings).front();
    const auto stacking = [this](bool on) {
        controller_->updateSettings([on](const ProjectionSettings& s) {
            ProjectionSettings next = s;
            next.stackTextLayers = on;
            return next;
        });
    };
    // The verse alone, as the outputs show it once its transition has ended.
    ASSERT_NO_FATAL_FAILURE(goLiveWith(john316()));
    const QImage alone = grab();
    controller_->blank();

    std::map<bool, QImage> after;
    for (const bool stack : {false, true}) {
        SCOPED_TRACE(stack ? "stacked" : "one text");
        stacking(stack);
        controller_->show(song);
        ASSERT_TRUE(reached([&](const OutputPayload& p) { return p.frame.content && p.frame.content->key == song.key; }));
        clock_.step(1100);
        const QImage withSong = grab();
        controller_->show(john316());
        ASSERT_TRUE(reached([&](const OutputPayload& p) {
            return p.frame.content && p.frame.content->key == QStringLiteral("jn3-16")
                && p.frame.layers().size() == (stack ? 2u : 1u);
        }));
        // The one-second fade, then its last frame.
        clock_.step(1100);
        after[stack] = grab();
        ASSERT_GT(differingPixels(withSong, alone, screenRect_), 5000) << "the song and the verse look apart";
        controller_->blank();
        clock_.step(1100);
    }
    after[false].save(shotPath("song_then_verse_one_text.png"));
    after[true].save(shotPath("song_then_verse_stacked.png"));
    // No glyph pixel of the song is left: the picture is the verse alone, to the rounding of the fade's end.
    EXPECT_LT(differingPixels(after[false], alone, screenRect_), 200);
    EXPECT_GT(differingPixels(after[true], alone, screenRect_), 5000) << "stacked, the song stays under the verse";
}

// Stepping through a song on a real output keeps the type size; the three slides side by side show it.
TEST_F(ProjectionEndToEndTest, StepsThroughASongKeepOneTypeSize)
{
    const std::vector<ProjectedContent> slides = threeCouplets(controller_->state().settings);
    ASSERT_EQ(slides.size(), 3u);
    const int w = screenRect_.width() / 3, h = screenRect_.height() / 3;
    QImage sideBySide(w * 3, h, QImage::Format_ARGB32);
    QPainter painter(&sideBySide);
    std::vector<double> sizes;
    for (std::size_t i = 0; i < slides.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == 0)
            ASSERT_NO_FATAL_FAILURE(goLiveWith(slides[i]));
        else {
            controller_->show(slides[i]);
            ASSERT_TRUE(reached([&](const OutputPayload& p) { return p.frame.content && p.frame.content->key == slides[i].key; }));
        }
        // Inside one song only the text changes: the template layer fades the new text in by itself.
        QList<QQuickItem*> texts;
        ASSERT_TRUE(test::processEventsUntil([&] {
            clock_.step(100);
            texts = visibleItemsNamed(screenItem(), QStringLiteral("projectedText"));
            return texts.size() == 1
                && texts[0]->property("content").toMap().value(QStringLiteral("key")).toString() == slides[i].key
                && texts[0]->property("fontSize").toDouble() > 0;
        }, 10000));
        QImage shown;
        ASSERT_TRUE(test::processEventsUntil([&] {
            clock_.step(100);
            shown = grab();
            const std::vector<QRect> rects = bands();
            return rects.size() == 1 && brightest(shown, rects[0]) >= 245;
        }, 10000)) << "the new text is drawn in full";
        sizes.push_back(texts[0]->property("fontSize").toDouble());
        painter.drawImage(QRect(int(i) * w, 0, w, h), shown);
    }
    painter.end();
    sideBySide.save(shotPath("song_three_slides_one_size.png"));
    EXPECT_GE(sizes[0], 56 * screenRect_.width() / 1920.0);
    EXPECT_EQ(sizes[1], sizes[0]);
    EXPECT_EQ(sizes[2], sizes[0]) << "a short last couplet is drawn at the song's size, not larger";
}
