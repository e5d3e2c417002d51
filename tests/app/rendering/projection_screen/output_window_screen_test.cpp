/*
 * Drives output windows from a main window and checks what they draw. The fixture opens the main
 * window, creates outputs through MultiWindow and sends them calls: show comes first with bounds,
 * screen and frame, and an update then carries only the parts that change. Pictures are grabbed
 * from the windows once they are exposed and compared with expected colours, with text laid out in
 * the test itself, or with a second window. Lookups by item name cover what pixels cannot tell,
 * such as which view is active or whether an item was reused.
 */
#include "app/app/multi_window.h"
#include "app/app/output_window_app.h"
#include "core/models/projection/stage_view_model.h"
#include "core/models/projection/projected_content.h"
#include "core/models/projection/projection_settings.h"
#include "core/models/rendering/projected_text_layout.h"
#include "core/models/rendering/screen_plan.h"
#include "core/models/templates/slide_template.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <set>

#include <gtest/gtest.h>

#include <memory>

using namespace sorel;
using namespace sorel::app;

namespace {

QVariant variantFromJson(const Json& json) { return QJsonDocument::fromJson(json::dump(json)).toVariant(); }

// A main window and the output windows it opens, as the main side of the protocol sees them.
class OutputWindowScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        MultiWindow::instance().setEntryPoint({});
        // `main` is taken only after open has succeeded. If this assertion fails, gtest skips the
        // test body but still runs TearDown, so close is called in that case too.
        ASSERT_TRUE(mainSide_.open());
        main = mainSide_.controller;
    }
    void TearDown() override
    {
        mainSide_.close();
    }

    WindowController* create()
    {
        // The main window's id travels in the argument, because createWindow is given nothing else
        // that links the output to it.
        const QString argument = QStringLiteral(R"({"type":"projection","main":"%1"})").arg(main->id());
        return MultiWindow::instance().createWindow(argument);
    }
    QVariant call(WindowController* output, const QString& method, const QVariantMap& arguments)
    {
        // Waits for the reply, so callers can test the method's result and not just that the call
        // was sent.
        return test::await(main->invokeMethod(output->id(), method, arguments));
    }
    QImage shownAt(WindowController* output, const QRect& rect)
    {
        QQuickWindow* window = output->window();
        // A grab made before the window is exposed at its final geometry could show an earlier
        // state. This is an EXPECT because ASSERT cannot be used in a function that returns a
        // value; after a timeout the grab is still made.
        EXPECT_TRUE(test::processEventsUntil(
            [&] { return window->isVisible() && window->geometry() == rect && window->isExposed(); }));
        return window->grabWindow().convertToFormat(QImage::Format_ARGB32);
    }

    test::AdoptedMainWindow mainSide_;
    // Null until SetUp has opened mainSide_, from which it is taken.
    WindowController* main = nullptr;
};

ProjectedContent verse()
{
    ProjectedContent c;
    c.layer = ProjectionLayer::bible;
    c.key = QStringLiteral("ps23-1");
    c.title = QStringLiteral("Psaume 23:1");
    // Three bands in one content, so that tests can look for text in three separate places and
    // count the bands of a layout.
    c.bands = {ProjectedBand{QStringLiteral("fr"), QStringLiteral("L'Éternel est mon berger: je ne manquerai de rien."), false, {}, false},
        ProjectedBand{QStringLiteral("en"), QStringLiteral("The LORD is my shepherd; I shall not want."), false, {}, false},
        ProjectedBand{QStringLiteral("de"), QStringLiteral("Der HERR ist mein Hirte; mir wird nichts mangeln."), false, {}, false}};
    return c;
}

// The "show" payload of a 960 x 540 audience output of the room.
QVariantMap roomPayload(const ProjectionSettings& settings, const ScreenFrame& frame)
{
    const QVariantMap screen{{"id", "salle"}, {"name", "Salle"}, {"backdrop", "projection"}};
    // The bounds are x, y, width and height. Both settings and frame are sent, so a window shown
    // with this payload needs no update before it is grabbed.
    return {{"bounds", QVariantList{0, 0, 960, 540}}, {"screen", screen},
        {"settings", variantFromJson(settings.toJson())}, {"frame", variantFromJson(frame.toJson())}};
}

int brightPixels(const QImage& image, const QRect& rect)
{
    int bright = 0;
    // The bottom and right of a QRect are the last row and column inside it, hence <=. Grey above
    // 160 counts as text; the blue background 0x203080 used below has a grey of 55 and does not.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            bright += qGray(image.pixel(x, y)) > 160;
    return bright;
}

// The text on screen as a stage zone of `size` pixels draws it in `font`, on black.
QImage stageTextReference(const ProjectedContent& content, const ProjectionSettings& settings, const QString& font,
    QSize size, double scale, int* bands)
{
    ProjectedTextInputs in;
    in.settings = zoneSettings(settings, stageTextZone(font, 80, 0xFFFFFFFF, false));
    in.settings.autoSize = true;
    in.content = content;
    in.scale = scale;
    // The limit is in output pixels: 80 on the canvas becomes 40 at scale 0.5. `size` is already
    // in output pixels and is not scaled here.
    in.maxSize = 80 * scale;
    in.size = size;
    FittedSizes sizes;
    // `in` is moved into the layout and must not be read after this line.
    const ProjectedTextLayout layout(std::move(in), sizes);
    *bands = int(layout.bandRects().size());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    layout.paint(painter);
    return image;
}

// Pixels of `rect` in `shown` whose grey differs from the reference's by more than a quarter.
int differingPixels(const QImage& shown, const QRect& rect, const QImage& reference)
{
    int differing = 0;
    // The reference starts at (0, 0) while `shown` is the whole window, so the corner of `rect` is
    // added on one side only.
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x)
            differing += std::abs(qGray(shown.pixel(rect.x() + x, rect.y() + y)) - qGray(reference.pixel(x, y))) > 64;
    return differing;
}

// Every item below `root` that draws into a texture of its own.
std::set<QQuickItem*> drawnItems(QQuickItem* root)
{
    std::set<QQuickItem*> items;
    // `root` itself counts too when it has contents. The set holds addresses, so two results are
    // equal only if the same items draw.
    if (root->flags() & QQuickItem::ItemHasContents)
        items.insert(root);
    for (QQuickItem* child : root->childItems())
        items.merge(drawnItems(child));
    return items;
}

// Pixels of `rect` whose grey differs between two pictures by more than a quarter.
int pixelsApart(const QImage& a, const QImage& b, const QRect& rect)
{
    int differing = 0;
    // Both pictures are whole windows, so one coordinate serves for both, unlike in
    // differingPixels.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            differing += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 64;
    return differing;
}

} // namespace

TEST_F(OutputWindowScreenTest, ShownVerseReachesTheScreenAndBlackCoversIt)
{
    ProjectionSettings settings;
    settings.bgColor = 0xFF203080;
    settings.shadow = false;
    // Without animation the curtain falls in the same frame.
    settings.animation = ProjectionAnimation::none;
    ScreenFrame frame;
    frame.content = verse();
    const QRect rect(0, 0, 960, 540);
    const QVariantMap payload = roomPayload(settings, frame);

    WindowController* output = create();
    ASSERT_TRUE(output->window());
    EXPECT_TRUE(call(output, "show", payload).toBool());
    const QImage shown = shownAt(output, rect);
    // The corner lies clear of the text, so it shows the plain background.
    EXPECT_EQ(QColor(shown.pixel(4, 4)).rgb(), qRgb(0x20, 0x30, 0x80));
    // Text in the upper, middle and lower thirds of the text zone: the three bands.
    for (int third = 0; third < 3; ++third)
        EXPECT_GT(brightPixels(shown, QRect(40, 60 + third * 150, 880, 130)), 200) << third;

    frame.black = true;
    // Only the frame is sent; bounds, screen and settings stay as the show call set them.
    EXPECT_TRUE(call(output, "update", {{"frame", variantFromJson(frame.toJson())}}).toBool());
    QCoreApplication::processEvents();
    const QImage black = output->window()->grabWindow().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(brightPixels(black, black.rect()), 0);
    // The bright count alone would also accept the bare blue background with its grey of 55. This
    // pixel shows that the background is covered as well.
    EXPECT_EQ(QColor(black.pixel(4, 4)).rgb(), qRgb(0, 0, 0));
}

TEST_F(OutputWindowScreenTest, StageOutputShowsTheStageView)
{
    ScreenFrame frame;
    frame.content = verse();
    // The role is what makes this a stage output; the room's screen in roomPayload has a backdrop
    // and no role.
    const QVariantMap screen{{"id", "scene"}, {"name", "Scène"}, {"role", "stage"}};
    WindowController* output = create();
    ASSERT_TRUE(output->window());
    EXPECT_TRUE(call(output, "show",
        {{"bounds", QVariantList{0, 0, 640, 360}}, {"screen", screen}, {"frame", variantFromJson(frame.toJson())}})
            .toBool());
    // Called for its wait only; the picture is not used.
    shownAt(output, QRect(0, 0, 640, 360));
    QQuickItem* root = output->window()->contentItem();
    auto* stage = qobject_cast<QQuickItem*>(test::findItem(root, QStringLiteral("stageLoader")));
    ASSERT_TRUE(stage);
    // The loader could be found by name even while empty, so the item it has loaded is checked
    // too.
    EXPECT_TRUE(stage->property("item").value<QQuickItem*>());
    EXPECT_FALSE(test::findItem(root, QStringLiteral("projectionScreen"))->isVisible());
}

TEST_F(OutputWindowScreenTest, StageOutputShowsTheVerseInItsBandsInTheProjectionFont)
{
    ProjectionSettings settings;
    settings.font = QStringLiteral("DejaVu Serif");
    ScreenFrame frame;
    frame.content = verse();
    // The audience output is black: the stage still shows the text on screen.
    frame.black = true;
    const QVariantMap screen{{"id", "scene"}, {"name", "Scène"}, {"role", "stage"}};
    WindowController* output = create();
    ASSERT_TRUE(output->window());
    EXPECT_TRUE(call(output, "show",
        {{"bounds", QVariantList{0, 0, 960, 540}}, {"screen", screen}, {"settings", variantFromJson(settings.toJson())},
            {"frame", variantFromJson(frame.toJson())}})
            .toBool());
    shownAt(output, QRect(0, 0, 960, 540));
    QQuickItem* root = output->window()->contentItem();
    QQuickItem* current = test::findItem(root, QStringLiteral("stageCurrentZone"));
    ASSERT_TRUE(current);
    // Searched below the current zone, because the name projectedText is not unique to it: the
    // layers of the audience view use it as well.
    QQuickItem* zone = test::findItem(current, QStringLiteral("projectedText"));
    ASSERT_TRUE(zone);
    // The current zone: (60, 220, 1800, 700) on the canvas, at half size.
    const QRect rect(30, 110, 900, 350);
    // Half of each canvas value, so 60, 220, 1800 and 700 become 30, 110, 900 and 350. The
    // reference pictures below are drawn at this size, so a zone placed elsewhere would make the
    // pixel comparison meaningless.
    EXPECT_EQ(zone->mapRectToScene(zone->boundingRect()).toRect(), rect);
    // Waits until the text has a font size, without which there is nothing to compare in the grab.
    ASSERT_TRUE(test::processEventsUntil([&] { return zone->property("fontSize").toDouble() > 0; }));
    const QImage shown = output->window()->grabWindow().convertToFormat(QImage::Format_ARGB32);

    int bands = 0;
    const QImage serif = stageTextReference(verse(), settings, settings.font, rect.size(), 0.5, &bands);
    EXPECT_EQ(bands, 3);
    int ink = 0;
    for (int y = 0; y < serif.height(); ++y)
        for (int x = 0; x < serif.width(); ++x)
            ink += qGray(serif.pixel(x, y)) > 128;
    // Keeps the tolerance below meaningful: with more than 3000 ink pixels, ink / 50 is at least
    // 60.
    ASSERT_GT(ink, 3000);
    int sansBands = 0;
    const QImage sans = stageTextReference(verse(), settings, QStringLiteral("DejaVu Sans"), rect.size(), 0.5, &sansBands);
    const int againstSerif = differingPixels(shown, rect, serif);
    const int againstSans = differingPixels(shown, rect, sans);
    EXPECT_LT(againstSerif, ink / 50) << "the stage draws the verse as the projection font does";
    // The floor of 50 keeps the bar from dropping to zero when the serif picture matches exactly:
    // the sans picture must always differ in more than 500 pixels.
    EXPECT_GT(againstSans, 10 * std::max(againstSerif, 50)) << "another font would look otherwise";
}

TEST_F(OutputWindowScreenTest, AnnouncementsLayerCarriesTheCountdownTickerAndStageUnlessTheLookGivesItATemplate)
{
    ProjectionSettings settings;
    settings.bgColor = 0xFF000000;
    settings.shadow = false;
    settings.tickerBackColor = 0xFF2040A0;
    SlideTemplate announcement;
    announcement.id = QStringLiteral("repas");
    // 480 x 480 on the canvas is 240 x 240 on screen, so the pixel (120, 120) tested below is its
    // centre.
    TemplateElement panel(QStringLiteral("panneau"), ElementType::rect, QRectF(0, 0, 480, 480));
    panel.fill = 0xFFE02020;
    announcement.elements = {panel};
    ScreenFrame frame;
    // Ten minutes ahead on real time, so the countdown is still running when it is looked for.
    frame.countdownTarget = QDateTime::currentDateTime().addSecs(600);
    frame.message = QStringLiteral("Bienvenue");
    frame.announcement = announcement.toJson();
    frame.announcementRev = 1;
    const QVariantMap screen{{"id", "salle"}, {"name", "Salle"}, {"backdrop", "projection"}};
    const QVariantMap payload{{"bounds", QVariantList{0, 0, 960, 540}}, {"screen", screen},
        {"settings", variantFromJson(settings.toJson())}, {"frame", variantFromJson(frame.toJson())}};

    WindowController* output = create();
    ASSERT_TRUE(output->window());
    EXPECT_TRUE(call(output, "show", payload).toBool());
    shownAt(output, QRect(0, 0, 960, 540));
    QQuickItem* root = output->window()->contentItem();
    // Counts visible items only, so a countdown that still exists but is hidden is taken as not
    // shown.
    const auto shows = [&](const char* name) { return !test::visibleItemsNamed(root, QString::fromLatin1(name)).isEmpty(); };
    EXPECT_TRUE(shows("countdown"));
    EXPECT_TRUE(shows("ticker"));
    // Both colours must be there in one and the same picture. The second pixel lies 10 rows above
    // the bottom edge, in the ticker's band.
    EXPECT_TRUE(test::processEventsUntil([&] {
        const QImage image = output->window()->grabWindow().convertToFormat(QImage::Format_ARGB32);
        return test::sameColour(image.pixel(120, 120), qRgb(0xE0, 0x20, 0x20), 6)
            && test::sameColour(image.pixel(20, 530), qRgb(0x20, 0x40, 0xA0), 4);
    }));

    // A template of the look on the layer stands in for the countdown and the ticker; the stage stays.
    SlideTemplate own;
    own.id = QStringLiteral("annonces-maison");
    Json templates = Json::object();
    // The template has an id but no elements: being present under the key of this layer is enough
    // to displace the built-in items.
    templates["annonces"] = own.toJson();
    // The frame is not sent again and still holds the countdown target, the message and the
    // announcement, so whatever disappears now does so because of the template.
    EXPECT_TRUE(call(output, "update", {{"templates", variantFromJson(templates)}}).toBool());
    EXPECT_TRUE(test::processEventsUntil([&] { return !shows("countdown") && !shows("ticker"); }));
    EXPECT_TRUE(shows("announcementStage"));
}

TEST_F(OutputWindowScreenTest, CutToTheNextVerseRepaintsTheShownTextInPlace)
{
    ProjectionSettings settings;
    settings.shadow = false;
    settings.animation = ProjectionAnimation::none;
    ScreenFrame frame;
    frame.content = verse();
    ProjectedContent next = verse();
    // The key changes along with the text; the wait after the update uses it to tell that the item
    // has taken the new content.
    next.key = QStringLiteral("ps23-2");
    next.title = QStringLiteral("Psaume 23:2");
    next.bands = {ProjectedBand{QStringLiteral("fr"),
        QStringLiteral("Il me fait reposer dans de verts pâturages, Il me dirige près des eaux paisibles."), false, {}, false}};
    const QRect rect(0, 0, 960, 540);
    const QVariantMap payload = roomPayload(settings, frame);

    WindowController* output = create();
    ASSERT_TRUE(output->window());
    EXPECT_TRUE(call(output, "show", payload).toBool());
    const QImage first = shownAt(output, rect);
    QQuickItem* root = output->window()->contentItem();
    QQuickItem* layer = test::findItem(root, QStringLiteral("layer-bible"));
    ASSERT_TRUE(layer);
    const QList<QQuickItem*> texts = test::visibleItemsNamed(layer, QStringLiteral("projectedText"));
    ASSERT_EQ(texts.size(), 1);
    // Taken before the update, so that the items' addresses can be compared afterwards.
    const std::set<QQuickItem*> drawn = drawnItems(layer);

    frame.content = next;
    EXPECT_TRUE(call(output, "update", {{"frame", variantFromJson(frame.toJson())}}).toBool());
    // Waits until a single text is visible and holds the new key. A change that overlapped two
    // texts would show both for a while and would not meet this until one had gone.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const QList<QQuickItem*> shown = test::visibleItemsNamed(layer, QStringLiteral("projectedText"));
        return shown.size() == 1
            && shown.front()->property("content").toMap().value(QStringLiteral("key")).toString() == next.key;
    }));
    // The same text item among the same drawn items: the cut repainted what was there.
    ASSERT_EQ(test::visibleItemsNamed(layer, QStringLiteral("projectedText")), texts);
    // A single holder means that the cut left no second one behind in the layer.
    EXPECT_EQ(test::layerSwitchHolders(layer).size(), 1);
    EXPECT_EQ(drawnItems(layer), drawn);
    const QImage cut = output->window()->grabWindow().convertToFormat(QImage::Format_ARGB32);

    // On screen the new verse, as a window that shows it from the start draws it.
    WindowController* fresh = create();
    ASSERT_TRUE(fresh->window());
    // `frame` already holds the next verse, so this window has never drawn the first one and
    // nothing of it can remain in the reference.
    EXPECT_TRUE(call(fresh, "show", roomPayload(settings, frame)).toBool());
    const QImage reference = shownAt(fresh, rect);
    const QRect zone(40, 40, 880, 460);
    // If the two verses looked alike, a cut that repainted nothing would pass the last comparison,
    // so their difference is asserted first.
    ASSERT_GT(pixelsApart(first, reference, zone), 2000) << "the two verses look apart";
    // Fewer than 40 of the zone's 880 x 460 = 404 800 pixels may differ, far below the more than
    // 2000 that separate the two verses.
    EXPECT_LT(pixelsApart(cut, reference, zone), 40);
}
