/*
 * Runs the ProjectionScreen QML item in a real window and checks what it draws and which items it
 * keeps, along with its planner and text items on their own. Settings, frame and templates go
 * through JSON into one "inputs" map, which the fixture sets on the screen before stepping a
 * manual clock, so a transition can be stopped at a known moment. The tests then look at item
 * properties such as opacity, z and "exiting", or at pixels of a grabbed image. The
 * ScreenPlannerTemplates tests drive a planner without a window and follow the scenes and
 * templates it shares or rebuilds. The last test covers the process-wide cache of fitted sizes.
 */
#include "app/services/projection/output_view_map.h"
#include "app/services/rendering/glass_backdrop_item.h"
#include "app/services/rendering/liquid_glass_item.h"
#include "app/services/rendering/projected_text_item.h"
#include "app/services/rendering/screen_json.h"
#include "app/services/rendering/screen_planner.h"
#include "app/services/rendering/template_layer_item.h"
#include "core/models/projection/output_payload.h"
#include "core/models/projection/projected_content.h"
#include "core/models/projection/projection_settings.h"
#include "core/models/templates/slide_template.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QAnimationDriver>
#include <QImage>
#include <QJsonDocument>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace sorel;

namespace {

using test::brightShare;
using test::ManualClock;
using test::sameColour;

// The test clock drives animations only in the render loop of the GUI thread, which is chosen once per process
// when the first window renders, so it is chosen before anything starts.
const bool guiThreadRenderLoop = [] {
    // Set while the program's static objects are initialised, before a test can open a window;
    // once the first window has rendered, a change would have no effect. The value returned lets
    // SetUpTestSuite assert that this has run.
    qputenv("QSG_RENDER_LOOP", "basic");
    return true;
}();

// Goes through JSON text, because the two sides use different JSON types: the value is dumped and
// parsed again by Qt, which yields the variant maps and lists that QML properties take.
QVariant variantOf(const Json& json) { return QJsonDocument::fromJson(json::dump(json)).toVariant(); }

// Opaque, with red 0x20, green 0x30 and blue 0x80; tests that expect a mixed colour calculate from
// these three values.
constexpr json::Argb background = 0xFF203080;

// The linear curve over 0.4 s makes the expected numbers simple: 200 ms after a change the
// transition is exactly half done. The shadow is off so that pixels hold only text, background and
// template.
ProjectionSettings settingsFor(ProjectionAnimation animation = ProjectionAnimation::fade)
{
    ProjectionSettings s;
    s.bgColor = background;
    s.animation = animation;
    s.durationSec = 0.4;
    s.transitionCurve = ProjectionCurve::linear;
    s.shadow = false;
    return s;
}

// The key is the only thing that differs between two verses made here; the three texts stay the
// same. A test that needs another picture changes a band's text itself.
ProjectedContent threeLanguageVerse(const QString& key)
{
    ProjectedContent c;
    c.layer = ProjectionLayer::bible;
    c.key = key;
    c.title = QStringLiteral("Jean 3:16");
    c.bands = {
        ProjectedBand{QStringLiteral("fr"), QStringLiteral("Car Dieu a tant aimé le monde qu'il a donné son Fils unique"), false, {}, false},
        ProjectedBand{QStringLiteral("en"), QStringLiteral("For God so loved the world that he gave his only Son"), false, {}, false},
        ProjectedBand{QStringLiteral("de"), QStringLiteral("Also hat Gott die Welt geliebt, dass er seinen Sohn gab"), false, {}, false},
    };
    return c;
}

// The "layers" entry is left out when no list is given, which the screen can tell from a list that
// names no layer. The serial stays 1 unless a test raises it.
QVariantMap inputsOf(const ProjectionSettings& settings, const ScreenFrame& frame, std::uint64_t serial = 1,
    std::optional<QStringList> layers = std::nullopt, std::int64_t replay = 0, const Json& templates = Json::object())
{
    QVariantMap in{{QStringLiteral("settings"), variantOf(settings.toJson())},
        {QStringLiteral("settingsSerial"), QVariant::fromValue(serial)},
        {QStringLiteral("frame"), variantOf(frame.toJson())},
        {QStringLiteral("replay"), QVariant::fromValue(replay)},
        {QStringLiteral("templates"), variantOf(templates)}};
    if (layers)
        in.insert(QStringLiteral("layers"), *layers);
    return in;
}

// Owns the clock, the QML engine and the window for one test. A test calls show() once for the
// screen item, then update() for each change, which leaves the screen at a chosen moment of its
// transition for grab() to photograph.
class ProjectionScreenTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(guiThreadRenderLoop);
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    }

    void SetUp() override
    {
        // The clock goes in before the engine and the window exist, so no animation can start on
        // real time.
        clock_.install();
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view_ = std::make_unique<QQuickView>(engine_.get(), nullptr);
        view_->setResizeMode(QQuickView::SizeRootObjectToView);
        // A colour no test expects: a part of the window the screen fails to cover shows up as
        // magenta instead of passing for background.
        view_->setColor(Qt::magenta);
    }

    void TearDown() override
    {
        // The window goes before the engine its items run in, and the clock is removed last, when
        // nothing is left to animate.
        view_.reset();
        engine_.reset();
        clock_.uninstall();
    }

    // Creates the screen with its inputs already set, so its first plan is made from them and not
    // from an empty map. Returns null when the QML cannot be created, after recording the error,
    // which is why each test asserts the result before using it.
    QQuickItem* show(const QVariantMap& inputs, QSize size = {960, 540})
    {
        QQmlComponent component(engine_.get());
        component.setData("import LaSorel\nProjectionScreen { animate: true }", QUrl(QStringLiteral("file:///screen.qml")));
        auto* item = qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{QStringLiteral("inputs"), inputs}}, engine_->rootContext()));
        EXPECT_TRUE(item) << component.errorString().toStdString();
        if (!item)
            return nullptr;
        view_->setContent(QUrl(), &component, item);
        view_->resize(size);
        view_->show();
        // A window that is not exposed does not render, so a grab or an animation before this
        // point would show nothing useful.
        EXPECT_TRUE(test::processEventsUntil([&] { return view_->isExposed(); }));
        return item;
    }

    // The inputs go in first so that the transition they start is already waiting when the clock
    // moves; stepping first would spend the time on the old state. Events are handled last to let
    // the changes settle.
    void update(QQuickItem* screen, const QVariantMap& inputs, int advanceMs)
    {
        screen->setProperty("inputs", inputs);
        clock_.step(advanceMs);
        QCoreApplication::processEvents();
    }

    QImage grab() { return view_->grabWindow().convertToFormat(QImage::Format_ARGB32); }

    ManualClock clock_;
    // Declared before view_, so the members' reverse destruction also takes the window down first.
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickView> view_;
};

// The look's Bible template: a frosted pane of a quarter white over the background, then the text zone.
SlideTemplate frostedBibleTemplate()
{
    SlideTemplate glassy;
    glassy.id = QStringLiteral("givre");
    // Template coordinates are for 1920 × 1080. In the window of 960 × 540 they are halved, so the
    // pane covers x 0 to 480 and y 300 to 540, clear of the text zone that ends at y 248.
    TemplateElement pane(QStringLiteral("vitre"), ElementType::rect, QRectF(0, 600, 960, 480));
    // Alpha 0x40 is 64 of 255, the quarter of white that the tests mix into the background.
    pane.fill = 0x40FFFFFF;
    pane.glass = 20;
    TemplateElement zone(QStringLiteral("zone"), ElementType::text, QRectF(96, 96, 1728, 400));
    zone.text = QStringLiteral("{bible.texte}");
    // The order matters to callers: one test takes the text zone out again by its index 1.
    glassy.elements = {pane, zone};
    return glassy;
}

} // namespace

TEST_F(ProjectionScreenTest, ThreeLanguageVerseShowsTextInEachBand)
{
    ScreenFrame frame;
    frame.content = threeLanguageVerse(QStringLiteral("jn3-16"));
    frame.content->fields.insert(QStringLiteral("reference"), QStringLiteral("Jean 3:16"));
    QQuickItem* screen = show(inputsOf(settingsFor(), frame));
    ASSERT_TRUE(screen);
    const QImage image = grab();
    // Kept in the build directory to look at by eye; no check depends on the saved file.
    image.save(QStringLiteral(SOREL_BINARY_DIR "/projection_screen_three_languages.png"));
    // With the grab exactly as large as the window, scene coordinates can be used as pixel
    // coordinates below.
    ASSERT_EQ(image.size(), QSize(960, 540));

    const QList<QQuickItem*> texts = test::visibleItemsNamed(screen, QStringLiteral("projectedText"));
    ASSERT_EQ(texts.size(), 1);
    const QVariantList bands = texts[0]->property("bandRects").toList();
    ASSERT_EQ(bands.size(), 3);
    double previousBottom = -1;
    for (int i = 0; i < 3; ++i) {
        const QRectF band = texts[0]->mapRectToScene(bands[i].toRectF());
        SCOPED_TRACE(i);
        // Each band must start below the end of the one before. Starting from -1 lets the first
        // band stand at the very top.
        EXPECT_GT(band.top(), previousBottom);
        previousBottom = band.bottom();
        EXPECT_GT(brightShare(image, band.toAlignedRect()), 0.03);
    }
    // Around the text: the background colour, and the template's reference line above the first band.
    EXPECT_TRUE(sameColour(image.pixel(5, 5), background));
    EXPECT_TRUE(sameColour(image.pixel(955, 535), background));
    const QRectF first = texts[0]->mapRectToScene(bands[0].toRectF());
    // Only the strip above the first band is examined, so the bands' own letters cannot count for
    // the reference line. The share is small because the line is short and the strip spans the
    // full width.
    EXPECT_GT(brightShare(image, QRect(0, 0, 960, int(first.top()) - 2)), 0.001);
    // No template holds glass: the screen keeps no picture of its background for it.
    const QList<QQuickItem*> backdrops = test::visibleItemsNamed(screen, QStringLiteral("glassBackdrop"));
    ASSERT_EQ(backdrops.size(), 1);
    EXPECT_TRUE(backdrops[0]->property("backdropId").isNull());
}

TEST_F(ProjectionScreenTest, BlackCurtainCoversAfterItsTransition)
{
    ScreenFrame frame;
    frame.content = threeLanguageVerse(QStringLiteral("jn3-16"));
    QQuickItem* screen = show(inputsOf(settingsFor(), frame));
    ASSERT_TRUE(screen);
    clock_.step(50);
    frame.black = true;
    // 200 of the 400 ms: the curtain is half drawn, so the corner is neither black nor plain
    // background.
    update(screen, inputsOf(settingsFor(), frame), 200);
    const QImage middle = grab();
    // Halfway, the background shows darkened.
    EXPECT_FALSE(sameColour(middle.pixel(5, 5), qRgb(0, 0, 0)));
    EXPECT_FALSE(sameColour(middle.pixel(5, 5), background));
    clock_.step(300);
    QCoreApplication::processEvents();
    const QImage covered = grab();
    // 500 ms have passed by now, more than the transition lasts. Every seventh pixel in both
    // directions is tested, and the ASSERT stops at the first bad one rather than reporting
    // thousands.
    for (int y = 0; y < covered.height(); y += 7)
        for (int x = 0; x < covered.width(); x += 7)
            ASSERT_TRUE(sameColour(covered.pixel(x, y), qRgb(0, 0, 0), 1)) << x << "," << y;
}

TEST_F(ProjectionScreenTest, ACrossFadeRefillsTheHolderThatLeftWithTheNewVerseFromItsStart)
{
    // The holder of a template that has left is kept hidden and holds the next verse: it enters from its start
    // (not exiting, half faded in halfway), on top, and only the new verse is seen. The key it showed last gets a
    // holder of its own, whose time does not go on where the old one stood.
    ScreenFrame frame;
    frame.content = threeLanguageVerse(QStringLiteral("jn3-16"));
    QQuickItem* screen = show(inputsOf(settingsFor(ProjectionAnimation::fade), frame));
    ASSERT_TRUE(screen);
    QQuickItem* bible = test::visibleItemsNamed(screen, QStringLiteral("layer-bible")).value(0);
    ASSERT_TRUE(bible);
    ASSERT_EQ(test::layerSwitchHolders(bible).size(), 1);
    QQuickItem* first = test::layerSwitchHolders(bible)[0];
    // Shows the given verse and stops 200 ms into the 400 ms fade, when the leaving and the
    // entering holder are both present. The same settings go in each time, so only the content's
    // key starts the change.
    const auto crossHalfwayTo = [&](const QString& key) {
        frame.content = threeLanguageVerse(key);
        update(screen, inputsOf(settingsFor(ProjectionAnimation::fade), frame), 200);
        const QList<QQuickItem*> holders = test::layerSwitchHolders(bible);
        EXPECT_EQ(holders.size(), 2);
        return holders;
    };
    // 200 + 260 ms takes the fade past its end. Deferred deletions are sent by hand because
    // processEvents() alone does not carry them out here, and a holder due for deletion would
    // still be counted.
    const auto finish = [&] {
        clock_.step(260);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Collects the key of each visible text view. The hidden holder's text is not visible, so a
    // second key in this list means an old verse can still be seen.
    const auto shownKeys = [&] {
        QStringList keys;
        for (QQuickItem* text : test::visibleItemsNamed(screen, QStringLiteral("projectedText")))
            keys.append(text->property("content").toMap().value(QStringLiteral("key")).toString());
        return keys;
    };

    crossHalfwayTo(QStringLiteral("jn3-17"));
    finish();
    // The holder that left is still kept, but being hidden it is not counted, so the one found
    // here is the second.
    ASSERT_EQ(test::layerSwitchHolders(bible).size(), 1);
    QQuickItem* second = test::layerSwitchHolders(bible)[0];
    ASSERT_NE(second, first);

    QList<QQuickItem*> holders = crossHalfwayTo(QStringLiteral("jn3-18"));
    ASSERT_EQ(holders.size(), 2);
    // The order of the holders is not relied on: the one that is not the known leaving holder must
    // be entering.
    QQuickItem* entering = holders[0] == second ? holders[1] : holders[0];
    EXPECT_EQ(entering, first) << "the holder that left holds the new verse";
    EXPECT_FALSE(entering->property("exiting").toBool());
    EXPECT_NEAR(entering->opacity(), 0.5, 0.06);
    // The entering holder must be on top although it is the older of the two items, so its z has
    // to be raised when it is used again.
    EXPECT_GT(entering->z(), second->z());
    finish();
    ASSERT_EQ(test::layerSwitchHolders(bible).size(), 1);
    EXPECT_DOUBLE_EQ(entering->opacity(), 1);
    EXPECT_EQ(shownKeys(), QStringList{QStringLiteral("jn3-18")});
    const QList<QQuickItem*> texts = test::visibleItemsNamed(screen, QStringLiteral("projectedText"));
    ASSERT_EQ(texts.size(), 1);
    const QVariantList bands = texts[0]->property("bandRects").toList();
    ASSERT_FALSE(bands.isEmpty());
    EXPECT_GT(brightShare(grab(), texts[0]->mapRectToScene(bands[0].toRectF()).toAlignedRect()), 0.03);

    // Back to the verse the hidden holder showed last.
    holders = crossHalfwayTo(QStringLiteral("jn3-17"));
    ASSERT_EQ(holders.size(), 2);
    QQuickItem* again = holders[0] == entering ? holders[1] : holders[0];
    // The second holder last showed this very key. Taking it back would go on from the time its
    // template had reached, so a different holder must fade in from the start.
    EXPECT_NE(again, second);
    EXPECT_NEAR(again->opacity(), 0.5, 0.06);
    finish();
    EXPECT_EQ(shownKeys(), QStringList{QStringLiteral("jn3-17")});
}

TEST_F(ProjectionScreenTest, NewVerseCrossesWithTheSettingsTransition)
{
    ScreenFrame frame;
    frame.content = threeLanguageVerse(QStringLiteral("jn3-16"));
    QQuickItem* screen = show(inputsOf(settingsFor(ProjectionAnimation::fade), frame));
    ASSERT_TRUE(screen);
    QQuickItem* bible = test::visibleItemsNamed(screen, QStringLiteral("layer-bible")).value(0);
    ASSERT_TRUE(bible);
    ASSERT_EQ(test::layerSwitchHolders(bible).size(), 1);
    QQuickItem* old = test::layerSwitchHolders(bible)[0];
    const QList<QQuickItem*> texts = test::visibleItemsNamed(screen, QStringLiteral("projectedText"));
    ASSERT_EQ(texts.size(), 1);
    const QVariantList bands = texts[0]->property("bandRects").toList();
    ASSERT_FALSE(bands.isEmpty());
    const QRectF oldBand = texts[0]->mapRectToScene(bands[0].toRectF());
    // Taken before the change as a yardstick: checked at the end, it shows that the old band's
    // place did hold bright text.
    const double before = brightShare(grab(), oldBand.toAlignedRect());

    ProjectedContent next = threeLanguageVerse(QStringLiteral("jn3-17"));
    // A different first band, so that old and new letters do not lie exactly over each other
    // during the fade.
    next.bands[0].text = QStringLiteral("Dieu, en effet, n'a pas envoyé son Fils dans le monde pour juger le monde");
    frame.content = next;
    // Halfway through the 400 ms linear fade: both templates, each at half opacity.
    update(screen, inputsOf(settingsFor(ProjectionAnimation::fade), frame, 2), 200);
    QList<QQuickItem*> holders = test::layerSwitchHolders(bible);
    ASSERT_EQ(holders.size(), 2);
    QQuickItem* entering = holders[0] == old ? holders[1] : holders[0];
    EXPECT_NEAR(entering->opacity(), 0.5, 0.06);
    EXPECT_NEAR(old->opacity(), 0.5, 0.06);
    EXPECT_TRUE(old->property("exiting").toBool());
    EXPECT_GT(entering->z(), old->z());
    const QImage middle = grab();
    // No pixel is as bright as full white text while both fade.
    int brightest = 0;
    // Cut to the image, because the band's rectangle is rounded outward and reading a pixel
    // outside is not allowed.
    const QRect area = oldBand.toAlignedRect().intersected(middle.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            brightest = std::max(brightest, qGray(middle.pixel(x, y)));
    // The background's grey value is 55. White at half opacity over it gives about 155, and two
    // such letters crossing about 205, so the brightest pixel lies between the limits. A holder at
    // full opacity would reach 255.
    EXPECT_LT(brightest, 235);
    EXPECT_GT(brightest, 120);

    // At the end: only the new template, fully shown.
    clock_.step(260);
    QCoreApplication::processEvents();
    // The old holder may only be waiting for its deletion; sending the event now makes the count
    // below final.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    holders = test::layerSwitchHolders(bible);
    ASSERT_EQ(holders.size(), 1);
    EXPECT_EQ(holders[0], entering);
    EXPECT_DOUBLE_EQ(entering->opacity(), 1);
    EXPECT_GT(before, 0.03);
    EXPECT_GT(brightShare(grab(), oldBand.toAlignedRect()), 0.03);
}

TEST_F(ProjectionScreenTest, ALeavingTemplateFadesAsOnePicture)
{
    // The look's Bible template: the text zone over a red box.
    SlideTemplate boxed;
    boxed.id = QStringLiteral("encadre");
    TemplateElement panel(QStringLiteral("panneau"), ElementType::rect, QRectF(0, 0, 1920, 1080));
    // Opaque red over the whole screen, so any of it showing through the letters changes their
    // colour strongly.
    panel.fill = 0xFFFF0000;
    TemplateElement zone(QStringLiteral("zone"), ElementType::text, QRectF(96, 96, 1728, 888));
    zone.text = QStringLiteral("{bible.texte}");
    boxed.elements = {panel, zone};
    const Json templates{{"bible", boxed.toJson()}};
    const ProjectionSettings settings = settingsFor(ProjectionAnimation::fade);

    ScreenFrame frame;
    frame.content = threeLanguageVerse(QStringLiteral("jn3-16"));
    QQuickItem* screen = show(inputsOf(settings, frame, 1, std::nullopt, 0, templates));
    ASSERT_TRUE(screen);
    const QImage full = grab();
    // Collects the points where the letters are fully white. The blended edges of the letters are
    // left out, since they show some of the box even at rest.
    QList<QPoint> text;
    for (int y = 0; y < full.height(); y += 2)
        for (int x = 0; x < full.width(); x += 2)
            if (qRed(full.pixel(x, y)) > 250 && qGreen(full.pixel(x, y)) > 250 && qBlue(full.pixel(x, y)) > 250)
                text << QPoint(x, y);
    ASSERT_GT(text.size(), 200);

    // The verse is taken away: halfway through the 400 ms linear fade, each pixel of the text is half text and
    // half background, with nothing of the box beneath it.
    frame.content.reset();
    update(screen, inputsOf(settings, frame, 1, std::nullopt, 0, templates), 200);
    const QImage middle = grab();
    // Half white and half background gives (143, 151, 191). If text and box were faded separately,
    // half of the box would remain beneath the text and the same pixel would be about (199, 139,
    // 159), well outside the tolerance of 10.
    const QRgb expected = qRgb((255 + 0x20) / 2, (255 + 0x30) / 2, (255 + 0x80) / 2);
    int boxShowsThrough = 0;
    for (const QPoint& p : text)
        boxShowsThrough += !sameColour(middle.pixel(p), expected, 10);
    // Up to one point in twenty may differ, so a few pixels at the rim of a letter do not fail the
    // test.
    EXPECT_LT(boxShowsThrough, text.size() / 20) << text.size();
}

TEST_F(ProjectionScreenTest, SameSceneWithTextSceneChangeKeepsTheTemplate)
{
    ScreenFrame frame;
    ProjectedContent verse = threeLanguageVerse(QStringLiteral("jn3-16"));
    // The verses have different keys but share this scene, which is what must keep the template in
    // place while its text changes.
    verse.scene = QStringLiteral("jean3");
    frame.content = verse;
    QQuickItem* screen = show(inputsOf(settingsFor(), frame));
    ASSERT_TRUE(screen);
    QQuickItem* bible = test::visibleItemsNamed(screen, QStringLiteral("layer-bible")).value(0);
    ASSERT_TRUE(bible);
    const QString key = bible->property("presentKey").toString();
    QQuickItem* holder = test::layerSwitchHolders(bible).value(0);
    const auto* text = qobject_cast<app::ProjectedTextItem*>(test::visibleItemsNamed(screen, QStringLiteral("projectedText")).value(0));
    ASSERT_TRUE(text);

    // Each content the text view is given from here on, by its key.
    QStringList given;
    // The text item is both sender and context, so the connection ends with it. The handler
    // records the current key at each change of inputs, including one that would hand over the old
    // verse again.
    QObject::connect(text, &app::ProjectedTextItem::inputsChanged, text,
                     [&] { given << text->content().toMap().value(QStringLiteral("key")).toString(); });
    verse.key = QStringLiteral("jn3-17");
    verse.bands[0].text = QStringLiteral("Dieu n'a pas envoyé son Fils pour juger le monde");
    frame.content = verse;
    update(screen, inputsOf(settingsFor(), frame, 2), 100);
    // The layer's key is unchanged and the holder is the same item, so no cross-fade of the
    // template has started.
    EXPECT_EQ(bible->property("presentKey").toString(), key);
    ASSERT_EQ(test::layerSwitchHolders(bible).size(), 1);
    EXPECT_EQ(test::layerSwitchHolders(bible)[0], holder);
    // The same text view swaps to the new verse once the old one has left; while it leaves, the old verse is
    // neither given again nor laid out and painted anew.
    EXPECT_TRUE(test::processEventsUntil(
        [&] { return text->content().toMap().value(QStringLiteral("key")).toString() == QStringLiteral("jn3-17"); }));
    EXPECT_EQ(test::visibleItemsNamed(screen, QStringLiteral("projectedText")).value(0), text);
    // Exactly one entry: the list would be longer if the old verse had been given again during its
    // exit, or the new one twice.
    EXPECT_EQ(given, QStringList{QStringLiteral("jn3-17")});
}

TEST_F(ProjectionScreenTest, OnlyTheBackgroundLayerDrawsBackgroundAndCurtain)
{
    ScreenFrame frame;
    frame.content = threeLanguageVerse(QStringLiteral("jn3-16"));
    // A message is set as well, so that the uniform image below shows it is not drawn either.
    frame.message = QStringLiteral("Bienvenue");
    // Only the background layer is listed; the content still arrives in the frame but must make no
    // holder in any of the four content layers.
    QQuickItem* screen = show(inputsOf(settingsFor(), frame, 1, QStringList{QStringLiteral("fond")}));
    ASSERT_TRUE(screen);
    EXPECT_TRUE(test::visibleItemsNamed(screen, QStringLiteral("projectedText")).isEmpty());
    for (const char* layer : {"layer-agenda", "layer-cantiques", "layer-bible", "layer-citations"})
        EXPECT_TRUE(test::layerSwitchHolders(test::visibleItemsNamed(screen, QString::fromLatin1(layer)).value(0)).isEmpty()) << layer;
    const QImage image = grab();
    for (int y = 0; y < image.height(); y += 9)
        for (int x = 0; x < image.width(); x += 9)
            ASSERT_TRUE(sameColour(image.pixel(x, y), background)) << x << "," << y;
    // The curtain is there although the frame is not black: it belongs to the background layer and
    // must be ready without hiding anything, as the pixels just checked show.
    EXPECT_EQ(test::visibleItemsNamed(screen, QStringLiteral("curtain")).size(), 1);
}

TEST_F(ProjectionScreenTest, WithoutAnimationTheOldTemplateStaysBeneathForItsExit)
{
    // The look's Bible template: a text zone whose exit motion lasts 800 ms.
    SlideTemplate withExit;
    withExit.id = QStringLiteral("sortie");
    TemplateElement zone(QStringLiteral("zone"), ElementType::text, QRectF(96, 96, 1728, 888));
    zone.text = QStringLiteral("{bible.texte}");
    // The element's exit lasts 800 ms, longer than the settings' 400, and is the only motion left
    // once the settings' animation is set to none.
    zone.exit = ElementMotion{MotionKind::fade, 800, 0, MotionEase::linear, 1.0};
    withExit.elements.push_back(zone);
    const Json templates{{"bible", withExit.toJson()}};

    ScreenFrame frame;
    frame.content = threeLanguageVerse(QStringLiteral("jn3-16"));
    const ProjectionSettings settings = settingsFor(ProjectionAnimation::none);
    QQuickItem* screen = show(inputsOf(settings, frame, 1, std::nullopt, 0, templates));
    ASSERT_TRUE(screen);
    QQuickItem* bible = test::visibleItemsNamed(screen, QStringLiteral("layer-bible")).value(0);
    ASSERT_TRUE(bible);
    QQuickItem* old = test::layerSwitchHolders(bible).value(0);
    ASSERT_TRUE(old);

    frame.content = threeLanguageVerse(QStringLiteral("jn3-17"));
    // Halfway through the exit, so the old holder must still be there while the new one is already
    // complete.
    update(screen, inputsOf(settings, frame, 1, std::nullopt, 0, templates), 400);
    QList<QQuickItem*> holders = test::layerSwitchHolders(bible);
    ASSERT_EQ(holders.size(), 2);
    QQuickItem* entering = holders[0] == old ? holders[1] : holders[0];
    // The new template is fully there at once, on top; the old one is unchanged beneath while it exits.
    EXPECT_DOUBLE_EQ(entering->opacity(), 1);
    // The holder's own opacity stays at 1 because the exit motion belongs to the element inside
    // it; fading the holder as well would darken the text twice.
    EXPECT_DOUBLE_EQ(old->opacity(), 1);
    EXPECT_GT(entering->z(), old->z());
    EXPECT_TRUE(old->property("exiting").toBool());

    // 850 ms in all, just past the exit, after which the old holder has no reason to stay.
    clock_.step(450);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(test::layerSwitchHolders(bible).size(), 1);
    EXPECT_EQ(test::layerSwitchHolders(bible)[0], entering);
}

TEST(ScreenPlannerTemplates, ScreensWithoutSerialKeepTheirOwnSettings)
{
    // Two previews side by side, each with its own settings and no payload serial: each one's standard Bible
    // template is built from its own settings.
    ScreenFrame frame;
    frame.content = threeLanguageVerse(QStringLiteral("jn3-16"));
    std::vector<std::unique_ptr<app::ScreenPlanner>> planners;
    const QStringList fonts{QStringLiteral("Police Une"), QStringLiteral("Police Deux")};
    for (const QString& font : fonts) {
        ProjectionSettings settings = settingsFor();
        settings.font = font;
        QVariantMap inputs = inputsOf(settings, frame);
        // Without a serial nothing tells the two settings apart but their contents, so a template
        // remembered for one planner must not be handed to the other.
        inputs.remove(QStringLiteral("settingsSerial"));
        // Made without QML, so the test makes the calls the engine would: classBegin(), then the
        // properties, then componentComplete(). Both planners stay alive together, as two previews
        // would.
        auto planner = std::make_unique<app::ScreenPlanner>();
        planner->classBegin();
        planner->setInputs(inputs);
        planner->componentComplete();
        planners.push_back(std::move(planner));
    }
    for (std::size_t i = 0; i < planners.size(); ++i) {
        SCOPED_TRACE(i);
        const QVariantMap bible = planners[i]->plan().value(QStringLiteral("layers")).toMap().value(QStringLiteral("bible")).toMap();
        QStringList zoneFonts;
        const auto scene = bible.value(QStringLiteral("scene")).value<app::TemplateSceneHandle>().scene;
        ASSERT_TRUE(scene);
        for (const TemplateElement& element : scene->slideTemplate.elements) {
            const PlacedElement placed = placeElement(element, *scene);
            // Only zones that draw content carry settings of their own to compare; other elements
            // are passed over.
            if (placed.kind == PlacedKind::content)
                zoneFonts << placed.zoneSettings.font;
        }
        // With no zone found, the loop below would check nothing and the test would pass.
        ASSERT_FALSE(zoneFonts.isEmpty());
        for (const QString& font : zoneFonts)
            EXPECT_EQ(font.toStdString(), fonts[int(i)].toStdString());
    }
}

TEST(ScreenPlannerTemplates, ATemplateIsReadOncePerPayloadAndANewOneIsSeen)
{
    // A window's payload decodes settings and templates once; the slide changes under them hand the screen the
    // same view of them, and only a payload with new templates changes what the screen draws around the text.
    const auto templateNamed = [](const QString& name) {
        SlideTemplate slideTemplate;
        slideTemplate.name = name;
        return slideTemplate;
    };
    // With a template name the payload carries settings and templates too, as for a change of
    // look. Without one it holds only the frame, as for a change of slide.
    const auto payloadJson = [&](const QString& key, std::optional<QString> templateName) {
        ScreenFrame frame;
        frame.content = threeLanguageVerse(key);
        Json payload{{"frame", frame.toJson()}};
        if (templateName) {
            payload["settings"] = settingsFor().toJson();
            payload["templates"] = Json{{"bible", templateNamed(*templateName).toJson()}};
        }
        return payload;
    };
    // Gives an empty name when the Bible layer has no scene, so a missing scene fails the
    // comparison instead of being dereferenced.
    const auto shownTemplate = [](const app::ScreenPlanner& planner) {
        const QVariantMap bible =
            planner.plan().value(QStringLiteral("layers")).toMap().value(QStringLiteral("bible")).toMap();
        const auto scene = bible.value(QStringLiteral("scene")).value<app::TemplateSceneHandle>().scene;
        return scene ? scene->slideTemplate.name : QString();
    };
    const auto contentKey = [](const app::ScreenPlanner& planner) {
        const QVariantMap bible =
            planner.plan().value(QStringLiteral("layers")).toMap().value(QStringLiteral("bible")).toMap();
        const auto scene = bible.value(QStringLiteral("scene")).value<app::TemplateSceneHandle>().scene;
        return scene && scene->content ? scene->content->key : QString();
    };

    OutputPayload payload;
    payload.apply(payloadJson(QStringLiteral("jn3-16"), QStringLiteral("Premier")));
    app::ScreenPlanner planner;
    planner.classBegin();
    const QVariantMap first = app::outputViewMap(payload).value(QStringLiteral("projection")).toMap();
    planner.setInputs(first);
    planner.componentComplete();
    EXPECT_EQ(shownTemplate(planner).toStdString(), "Premier");

    // The same OutputPayload takes the second update, so what the first one decoded is still in
    // it.
    payload.apply(payloadJson(QStringLiteral("jn3-17"), std::nullopt));
    const QVariantMap second = app::outputViewMap(payload).value(QStringLiteral("projection")).toMap();
    const auto templatesOf = [](const QVariantMap& inputs) {
        return inputs.value(QStringLiteral("templates")).value<app::SharedScreenTemplates>().value;
    };
    // Two empty pointers would be equal as well; the first must hold templates for the comparison
    // to mean anything.
    ASSERT_TRUE(templatesOf(first));
    EXPECT_EQ(templatesOf(second), templatesOf(first)) << "the templates are handed over once decoded";
    planner.setInputs(second);
    // The content must follow the new frame while the template's name stays, so sharing the
    // templates does not hold back the rest of the plan.
    EXPECT_EQ(contentKey(planner).toStdString(), "jn3-17");
    EXPECT_EQ(shownTemplate(planner).toStdString(), "Premier");

    payload.apply(payloadJson(QStringLiteral("jn3-18"), QStringLiteral("Second")));
    planner.setInputs(app::outputViewMap(payload).value(QStringLiteral("projection")).toMap());
    EXPECT_EQ(contentKey(planner).toStdString(), "jn3-18");
    EXPECT_EQ(shownTemplate(planner).toStdString(), "Second");
}

TEST(ScreenPlannerTemplates, ALayerWhoseSceneDidNotChangeKeepsItsHandle)
{
    // The template layer refreshes its elements only for a new scene handle: a rebuild that leaves a layer's
    // scene as it was hands that layer the handle it already holds.
    const auto bibleScene = [](const app::ScreenPlanner& planner) {
        return planner.plan()
            .value(QStringLiteral("layers")).toMap()
            .value(QStringLiteral("bible")).toMap()
            .value(QStringLiteral("scene")).value<app::TemplateSceneHandle>().scene;
    };
    ScreenFrame frame;
    frame.content = threeLanguageVerse(QStringLiteral("jn3-16"));
    // Bible and cantiques are both shown at first, so the first case can hide one and look at the
    // other.
    const QStringList both{QStringLiteral("fond"), QStringLiteral("bible"), QStringLiteral("cantiques")};
    app::ScreenPlanner planner;
    planner.classBegin();
    planner.setInputs(inputsOf(settingsFor(), frame, 1, both));
    planner.componentComplete();
    const auto first = bibleScene(planner);
    ASSERT_TRUE(first);

    struct Case {
        const char* what;
        QVariantMap inputs;
        // Whether the Bible layer must still hold the very same scene object, not just an equal
        // one.
        bool kept;
    };
    ScreenFrame next = frame;
    next.content = threeLanguageVerse(QStringLiteral("jn3-17"));
    ProjectionSettings larger = settingsFor();
    larger.size = 90;
    // The cases run in order on one planner, and each is compared with the one before. "new
    // settings" therefore repeats the new verse, so that the size of 90 is the only difference
    // that can account for a new scene.
    const std::vector<Case> cases{
        {"another layer hidden", inputsOf(settingsFor(), frame, 1, QStringList{QStringLiteral("fond"), QStringLiteral("bible")}), true},
        {"the same frame and settings under new serials", inputsOf(settingsFor(), frame, 2, both), true},
        {"a new verse", inputsOf(settingsFor(), next, 2, both), false},
        {"new settings", inputsOf(larger, next, 3, both), false},
    };
    auto previous = first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        planner.setInputs(c.inputs);
        const auto scene = bibleScene(planner);
        ASSERT_TRUE(scene);
        EXPECT_EQ(scene == previous, c.kept);
        // Moves on to the scene just seen, so a case that replaces it becomes the starting point
        // of the next.
        previous = scene;
    }
}

TEST_F(ProjectionScreenTest, GlassTemplateSeesTheBackgroundAndFadesThroughItsPanes)
{
    const SlideTemplate glassy = frostedBibleTemplate();
    const Json templates{{"bible", glassy.toJson()}};
    const ProjectionSettings settings = settingsFor(ProjectionAnimation::fade);
    ScreenFrame frame;
    frame.content = threeLanguageVerse(QStringLiteral("jn3-16"));
    QQuickItem* screen = show(inputsOf(settings, frame, 1, std::nullopt, 0, templates));
    ASSERT_TRUE(screen);

    // The screen's glass box holds the background's picture, which the pane samples.
    auto* box = qobject_cast<app::GlassBackdropItem*>(test::findItem(screen, QStringLiteral("glassBackdrop")));
    ASSERT_TRUE(box);
    // The picture is made while rendering, so it is waited for; so is the pane's link to it below.
    ASSERT_TRUE(test::processEventsUntil([&] { return box->hasPicture(); }));
    const QList<QQuickItem*> panes = test::visibleItemsNamed(screen, QStringLiteral("liquidGlass"));
    ASSERT_EQ(panes.size(), 1);
    auto* glass = qobject_cast<app::LiquidGlassItem*>(panes.first());
    ASSERT_TRUE(test::processEventsUntil([&] { return glass->backdropSource() != nullptr; }));
    // Blends the background towards white by the given share. For 0.25 it gives (88, 100, 160):
    // red, for instance, is 32 × 0.75 + 255 × 0.25 = 87.75, rounded to 88.
    auto mixed = [](double white) {
        auto channel = [&](int c) { return int(std::lround(c * (1 - white) + 255 * white)); };
        return qRgb(channel(0x20), channel(0x30), channel(0x80));
    };
    // The point (240, 400) lies in the middle of the pane's area and away from the text. It is
    // grabbed again until the glass has been drawn.
    ASSERT_TRUE(test::processEventsUntil([&] { return sameColour(grab().pixel(240, 400), mixed(0.25), 8); }));

    // The verse is taken away: halfway through the 400 ms fade the pane is faded by its glass fade, not by a layer.
    frame.content.reset();
    update(screen, inputsOf(settings, frame, 1, std::nullopt, 0, templates), 200);
    EXPECT_NEAR(glass->fade(), 0.5, 0.05);
    // The blur fades with the pane: the template's 20, halved for a window of half size, times the
    // fade of about 0.5, gives about 5.
    EXPECT_NEAR(glass->sigma(), 20 * 0.5 * glass->fade(), 0.01);
    // Half of a quarter white leaves 0.125, so the pixel should be near (60, 74, 144).
    EXPECT_TRUE(sameColour(grab().pixel(240, 400), mixed(0.125), 10));
}

TEST_F(ProjectionScreenTest, LeavingGlassTemplateKeepsTheBackgroundPictureUntilItIsGone)
{
    // A glass template on the Bible layer gives way to one without glass, with the 400 ms fade.
    const SlideTemplate glassy = frostedBibleTemplate();
    // The same text zone is used in both templates, so the pane is the only thing that goes.
    const TemplateElement zone = glassy.elements.at(1);
    SlideTemplate plain;
    plain.id = QStringLiteral("simple");
    plain.elements = {zone};
    const ProjectionSettings settings = settingsFor(ProjectionAnimation::fade);
    ScreenFrame frame;
    frame.content = threeLanguageVerse(QStringLiteral("jn3-16"));
    QQuickItem* screen = show(inputsOf(settings, frame, 1, std::nullopt, 0, Json{{"bible", glassy.toJson()}}));
    ASSERT_TRUE(screen);
    auto* box = qobject_cast<app::GlassBackdropItem*>(test::findItem(screen, QStringLiteral("glassBackdrop")));
    ASSERT_TRUE(box);
    ASSERT_TRUE(test::processEventsUntil([&] { return box->hasPicture(); }));
    // A QPointer turns null when the item is deleted, which makes it possible to wait for the end
    // of the pane without touching a dead object.
    const QPointer<app::LiquidGlassItem> glass =
        qobject_cast<app::LiquidGlassItem*>(test::visibleItemsNamed(screen, QStringLiteral("liquidGlass")).value(0));
    ASSERT_TRUE(glass);

    frame.content = threeLanguageVerse(QStringLiteral("jn3-17"));
    update(screen, inputsOf(settings, frame, 1, std::nullopt, 0, Json{{"bible", plain.toJson()}}), 200);
    ASSERT_TRUE(glass) << "the glass template is still leaving";
    EXPECT_NEAR(glass->fade(), 0.5, 0.05);
    // The new template has no glass, but the leaving pane still samples the picture; dropping it
    // now would change the pane's look in the middle of its fade.
    EXPECT_TRUE(box->hasPicture());
    EXPECT_TRUE(glass->backdropSource() != nullptr);

    // Once it is gone no template holds glass and the picture goes.
    update(screen, inputsOf(settings, frame, 1, std::nullopt, 0, Json{{"bible", plain.toJson()}}), 300);
    // 500 ms have passed since the change, so the fade is over; the deletion itself comes with the
    // event loop and is waited for. Only then may the picture be dropped.
    ASSERT_TRUE(test::processEventsUntil([&] { return !glass; }));
    EXPECT_TRUE(test::processEventsUntil([&] { return !box->hasPicture(); }));
}

// Two outputs of one size lay the same text out once; the shared layout serves only while the fitted sizes it
// was chosen against stand, so a size fitted anew in between (a song's lines settling at a smaller size) is
// what the next item draws, as a layout of its own would.
TEST(ProjectedTextSharing, AnItemTakesAnotherOnesLayoutOnlyWhileTheFittedSizesStand)
{
    const ProjectionSettings settings = settingsFor();
    const ProjectedContent content = threeLanguageVerse(QStringLiteral("jn3-16"));
    const QSizeF zone(800, 420);
    // Makes an item without a window or a parent; each call uses the same size, settings and
    // content, so the items could all share one layout.
    const auto item = [&] {
        auto text = std::make_unique<app::ProjectedTextItem>();
        text->setSize(zone);
        text->setSettings(variantOf(settings.toJson()));
        text->setContent(variantOf(content.toJson()));
        return text;
    };
    const auto first = item();
    const double fitted = first->fontSize();
    // The test later puts 20 in the cache, so the fitted size must be larger for the change to
    // show.
    ASSERT_GT(fitted, 20);
    const auto second = item();
    EXPECT_EQ(second->fontSize(), fitted);
    EXPECT_EQ(second->bandRects(), first->bandRects());

    // The same inputs as the items' own layout, for its size key.
    ProjectedTextInputs in;
    // The settings go through JSON here as they do on their way into the items, so any value
    // changed by the conversion is the same on both sides and the size keys agree.
    in.settings = ProjectionSettings::fromJson(settings.toJson());
    in.content = content;
    in.size = zone;
    // A cache of its own keeps this layout from reading or changing the shared one; only its text
    // key and its size are wanted.
    FittedSizes scratch;
    const ProjectedTextLayout own(in, scratch);
    ASSERT_EQ(own.fontSize(), fitted);
    // Stands in for a fit that settled at a smaller size: the entry the first layout was chosen
    // against no longer holds, so the third item may not take that layout.
    FittedSizes::shared().store(own.textKey(), 20);
    const auto third = item();
    EXPECT_EQ(third->fontSize(), 20);
    EXPECT_EQ(first->fontSize(), fitted) << "a layout made is kept by the items that hold it";
    // The cache lasts as long as the process; left in place, the size of 20 would reach any later
    // test that lays out this verse in the same zone.
    FittedSizes::shared().clear();
}
