#include "app/services/rendering/liquid_field_item.h"
#include "app/services/rendering/template_layer_item.h"
#include "app/services/rendering/template_thumbnail_item.h"
#include "core/models/rendering/effect_painter.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace sorel;
using namespace sorel::app;

namespace {

// Drawn at half size: 960 x 540 pixels for the 1920 x 1080 canvas, so canvas lengths are halved.
const QSize half(960, 540);

TemplateElement box(const QString& id, ElementType type, QRectF rect, json::Argb fill = 0xFFFFFFFF)
{
    TemplateElement e(id, type, rect);
    e.fill = fill;
    return e;
}

QVariant sceneOf(std::vector<TemplateElement> elements, const QString& id = QStringLiteral("t"))
{
    auto scene = std::make_shared<TemplateScene>();
    scene->slideTemplate.id = id;
    scene->slideTemplate.elements = std::move(elements);
    return QVariant::fromValue(TemplateSceneHandle{std::move(scene)});
}

test::RenderedScene showLayer(const QVariant& scene, const QVariantMap& more = {})
{
    QVariantMap properties{{QStringLiteral("scene"), scene}};
    properties.insert(more);
    return test::renderQml("import LaSorel\nTemplateLayer {}", half, properties);
}

int grey(QRgb pixel) { return qGray(pixel); }

} // namespace

TEST(TemplateLayer, ShapesAsRendered)
{
    // An ellipse in a 400 x 200 pixel box, a white box at opacity 0.5, and a box wiped halfway from the left.
    TemplateElement faded = box(QStringLiteral("demi"), ElementType::rect, QRectF(1000, 0, 400, 400));
    faded.opacity = 0.5;
    TemplateElement wiped = box(QStringLiteral("volet"), ElementType::rect, QRectF(1000, 600, 800, 400));
    wiped.enter = ElementMotion{MotionKind::wipeRight, 1000, 0, MotionEase::linear, 1.0};
    TemplateElement star = box(QStringLiteral("etoile"), ElementType::star, QRectF(0, 600, 400, 400));
    const auto scene = showLayer(sceneOf({box(QStringLiteral("cercle"), ElementType::ellipse, QRectF(0, 0, 800, 400)),
                                     faded, wiped, star}),
        {{QStringLiteral("timeMs"), 500.0}});
    const QImage image = scene.grab();
    struct Probe {
        QPoint at;
        int grey;
        const char* what;
    };
    const Probe probes[] = {
        {{200, 100}, 255, "circle centre"},
        {{200, 3}, 255, "circle top"},
        {{200, 196}, 255, "circle bottom"},
        {{104, 100}, 255, "circle left edge"},
        {{96, 100}, 0, "left of the circle"},
        {{304, 100}, 0, "right of the circle"},
        {{110, 10}, 0, "box corner outside the circle"},
        {{600, 100}, 128, "half opacity"},
        {{690, 400}, 255, "wiped box, shown half"},
        {{710, 400}, 0, "wiped box, hidden half"},
        {{100, 400}, 255, "star centre"},
        {{100, 305}, 255, "star top point"},
        {{30, 310}, 0, "between the star's points"},
    };
    for (const Probe& p : probes)
        EXPECT_NEAR(grey(image.pixel(p.at)), p.grey, 6) << p.what;
}

TEST(TemplateLayer, UpdatesKeepEachElementsView)
{
    const auto scene = showLayer(sceneOf({box(QStringLiteral("a"), ElementType::rect, QRectF(0, 0, 400, 400)),
        box(QStringLiteral("b"), ElementType::triangle, QRectF(400, 0, 400, 400))}));
    const QList<QQuickItem*> before = test::visibleItemsNamed(scene.root(), QStringLiteral("shapeElement"));
    ASSERT_EQ(before.size(), 2);
    // A new scene of the same template with another colour: the same views, repainted.
    scene.root()->setProperty("scene", sceneOf({box(QStringLiteral("a"), ElementType::rect, QRectF(0, 0, 400, 400), 0xFFFF0000),
        box(QStringLiteral("b"), ElementType::triangle, QRectF(400, 0, 400, 400))}));
    QCoreApplication::processEvents();
    EXPECT_EQ(test::visibleItemsNamed(scene.root(), QStringLiteral("shapeElement")), before);
    EXPECT_TRUE(test::processEventsUntil([&] { return QColor(scene.grab().pixel(100, 100)) == QColor(Qt::red); }));
}

TEST(TemplateLayer, StillTemplatesRequestNoFramesAndEffectsKeepTheClockUnlessAPlayHeadIsFollowed)
{
    const auto still = showLayer(sceneOf({box(QStringLiteral("a"), ElementType::rect, QRectF(0, 0, 400, 400))}));
    auto* layer = qobject_cast<TemplateLayerItem*>(still.root());
    ASSERT_TRUE(layer);
    int frames = 0;
    QObject::connect(still.view.get(), &QQuickWindow::frameSwapped, [&] { ++frames; });
    QSignalSpy running(layer, &TemplateLayerItem::runningChanged);
    // Whatever else the window draws, the layer never asks for a frame.
    still.grab();
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(layer->running());
    EXPECT_EQ(running.count(), 0);
    EXPECT_LE(frames, 1);

    const auto effect = showLayer(sceneOf({box(QStringLiteral("e"), ElementType::effect, QRectF(0, 0, 400, 400))}));
    auto* effectLayer = qobject_cast<TemplateLayerItem*>(effect.root());
    ASSERT_TRUE(effectLayer);
    int effectFrames = 0;
    QObject::connect(effect.view.get(), &QQuickWindow::frameSwapped, [&] { ++effectFrames; });
    EXPECT_TRUE(test::processEventsUntil([&] { return effectFrames >= 5; }));
    EXPECT_TRUE(effectLayer->running());
    EXPECT_GT(effectLayer->timeline().elapsedMs(), 0);
    const QImage before = effect.grab();
    EXPECT_TRUE(test::processEventsUntil([&] { return effect.grab() != before; })) << "the effect stands still";

    // Following a play head, the effect stands at the play head's time: no clock, no frames until it moves.
    effectLayer->setProperty("timeSource", 500.0);
    EXPECT_FALSE(effectLayer->running());
    const QImage atHead = effect.grab();
    effectFrames = 0;
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_LE(effectFrames, 1);
    EXPECT_EQ(effect.grab(), atHead);
    effectLayer->setProperty("timeSource", 900.0);
    EXPECT_NE(effect.grab(), atHead) << "the effect follows the play head";
    effectLayer->setProperty("timeSource", QVariant());
    EXPECT_TRUE(effectLayer->running()) << "let go, the clock runs again";
}

// A row's pose is one object for the row's life whose values follow the play head: a playback hands the views no
// new value to convert at each frame (which the script heap would have to collect), and the drawing follows.
TEST(TemplateLayer, APlayedElementKeepsOnePoseWhoseValuesFollowThePlayHead)
{
    TemplateElement fading = box(QStringLiteral("f"), ElementType::rect, QRectF(0, 0, 400, 400));
    fading.enter = ElementMotion{MotionKind::fade, 1000, 0, MotionEase::linear, 1.0};
    const auto scene = showLayer(sceneOf({fading}), {{QStringLiteral("timeSource"), 0.0}});
    auto* layer = qobject_cast<TemplateLayerItem*>(scene.root());
    ASSERT_TRUE(layer);
    QAbstractItemModel* rows = layer->elements();
    const int poseRole = rows->roleNames().key("pose");
    const QObject* pose = rows->index(0, 0).data(poseRole).value<QObject*>();
    ASSERT_TRUE(pose);
    QSignalSpy rowsChanged(rows, &QAbstractItemModel::dataChanged);
    for (const double ms : {250.0, 500.0, 750.0}) {
        layer->setProperty("timeSource", ms);
        EXPECT_EQ(rows->index(0, 0).data(poseRole).value<QObject*>(), pose) << ms;
        EXPECT_NEAR(pose->property("opacity").toDouble(), ms / 1000, 0.01) << ms;
        EXPECT_NEAR(grey(scene.grab().pixel(100, 100)), 255 * ms / 1000, 8) << ms;
    }
    EXPECT_EQ(rowsChanged.count(), 0);
}

TEST(TemplateLayer, AStillEffectShowsItsStillMoment)
{
    TemplateElement stars = box(QStringLiteral("e"), ElementType::effect, QRectF(0, 0, 800, 400), 0xFFFFD040);
    stars.effect = QStringLiteral("etoiles");
    const auto scene = showLayer(sceneOf({stars}), {{QStringLiteral("animate"), false}});
    ASSERT_EQ(test::visibleItemsNamed(scene.root(), QStringLiteral("effectElement")).size(), 1);

    QImage expected(400, 200, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        EffectPainter{stars, stillEffectMs, 0.5}.paint(painter, expected.size());
    }
    const QImage shown = scene.grab().copy(0, 0, 400, 200);
    // The shown picture lies over the window's black: compare against the expected one over black too.
    QImage over(expected.size(), QImage::Format_ARGB32);
    over.fill(Qt::black);
    QPainter(&over).drawImage(0, 0, expected);
    int differing = 0;
    for (int y = 0; y < over.height(); ++y)
        for (int x = 0; x < over.width(); ++x)
            differing += std::abs(qGray(over.pixel(x, y)) - qGray(shown.pixel(x, y))) > 24;
    EXPECT_LT(differing, over.width() * over.height() / 100);
}

// The picture an effect element paints of `element` at `ms` in a box of `size`, clipped to its rounded corners,
// over the window's black.
QImage paintedEffectOverBlack(const TemplateElement& element, double ms, QSize size, double unit)
{
    QImage expected(size, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        if (element.radius > 0) {
            QPainterPath corners;
            corners.addRoundedRect(QRectF(QPointF(0, 0), size), element.radius * unit, element.radius * unit);
            painter.setClipPath(corners);
        }
        EffectPainter{element, ms, unit}.paint(painter, size);
    }
    QImage over(size, QImage::Format_ARGB32);
    over.fill(Qt::black);
    QPainter(&over).drawImage(0, 0, expected);
    return over;
}

int pixelsDifferingInGrey(const QImage& a, const QImage& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 24;
    return differing;
}

// An effect drawn by the scene graph, as the painted effect draws it: each moment one picture, clipped to the
// element's rounded corners.
struct FieldCase {
    const char* type;
    QString effect;
    json::Argb fill;
    json::Argb fill2;
    json::Argb stroke;
    double density;
    // Pixels differing in grey by more than 24 from the painted picture, in thousandths at most.
    int differingPerMille;
    // The largest difference of a colour channel from the painted picture without rounded corners.
    int squareWorst;
};

int largestChannelDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

class EffectFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(EffectFields, DrawnAsThePaintedMomentClippedToTheRoundedCorners)
{
    const FieldCase& c = GetParam();
    const QSize size(400, 200);
    TemplateElement effect = box(QStringLiteral("e"), ElementType::effect, QRectF(0, 0, 400, 200), c.fill);
    effect.effect = c.effect;
    effect.density = c.density;
    effect.fill2 = c.fill2;
    effect.stroke = c.stroke;
    auto scene = test::renderQml(QByteArray("import LaSorel\n") + c.type + " {}", size,
        {{QStringLiteral("element"), QVariant::fromValue(effect)}, {QStringLiteral("effectMs"), 1234.0},
            {QStringLiteral("unit"), 1.0}});
    QQuickItem* field = scene.root();
    ASSERT_TRUE(field);
    auto show = [&](const TemplateElement& element, double ms) {
        field->setProperty("element", QVariant::fromValue(element));
        field->setProperty("effectMs", ms);
        return scene.grab();
    };

    // One moment gives one picture; another moment moves it.
    const QImage first = show(effect, 1234);
    EXPECT_NE(show(effect, 2500), first);
    EXPECT_EQ(show(effect, 1234), first);

    // As the painted effect draws it, at two moments, with and without rounded corners.
    TemplateElement rounded = effect;
    rounded.radius = 80;
    for (const TemplateElement& element : {effect, rounded})
        for (double ms : {600.0, 4200.0}) {
            const QImage expected = paintedEffectOverBlack(element, ms, size, 1);
            const QImage shown = show(element, ms);
            EXPECT_LE(pixelsDifferingInGrey(expected, shown), size.width() * size.height() * c.differingPerMille / 1000)
                << "radius " << element.radius << " at " << ms << " ms";
            if (element.radius == 0) {
                EXPECT_LE(largestChannelDifference(expected, shown), c.squareWorst) << "at " << ms << " ms";
            }
        }

    // Outside the rounded corners nothing is lit; without them the effect lies there.
    auto litInCorners = [&](const QImage& image) {
        int lit = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const double dx = std::max({80.0 - x - 0.5, x + 0.5 - (size.width() - 80.0), 0.0});
                const double dy = std::max({80.0 - y - 0.5, y + 0.5 - (size.height() - 80.0), 0.0});
                lit += std::hypot(dx, dy) > 81 && qGray(image.pixel(x, y)) > 0;
            }
        return lit;
    };
    EXPECT_GT(litInCorners(show(effect, 1234)), 100);
    EXPECT_EQ(litInCorners(show(rounded, 1234)), 0);
}

// Stars: small discs and a streak, their rims antialiased otherwise than the painter's. The liquid blobs, over the
// default colours and over a half transparent second colour with the most blobs: smooth shades, so that every
// pixel matches but for rounding, and the rounded corners' rim.
INSTANTIATE_TEST_SUITE_P(TemplateLayer, EffectFields,
    ::testing::Values(FieldCase{"StarField", QStringLiteral("etoiles"), 0xFFFFD040, 0xFFFFFFFF, 0xFF40C0FF, 3.75, 10, 255},
        FieldCase{"LiquidField", QString(), 0, 0, 0, 1, 2, 4},
        FieldCase{"LiquidField", QStringLiteral("liquide"), 0xFF1E6A3D, 0x80FF4F9A, 0xFFFFE040, 2.5, 2, 4}));

TEST(TemplateLayer, EveryKindHasItsView)
{
    std::vector<TemplateElement> elements;
    for (ElementType type : {ElementType::effect, ElementType::spectrum})
        elements.push_back(box(QStringLiteral("k%1").arg(elements.size()), type, QRectF(elements.size() * 300.0, 0, 280, 200)));
    const auto scene = showLayer(sceneOf(elements), {{QStringLiteral("animate"), false}});
    EXPECT_TRUE(test::visibleItemsNamed(scene.root(), QStringLiteral("elementPlaceholder")).isEmpty());
    const auto effects = test::visibleItemsNamed(scene.root(), QStringLiteral("effectElement"));
    ASSERT_EQ(effects.size(), 1);
    EXPECT_TRUE(qobject_cast<LiquidFieldItem*>(effects.front())) << "liquid blobs are drawn by the scene graph";
    EXPECT_EQ(test::visibleItemsNamed(scene.root(), QStringLiteral("spectrumBox")).size(), 1);
    EXPECT_EQ(elementViewName(ElementType::star), QStringLiteral("shape"));
    EXPECT_EQ(elementViewName(ElementType::line), QStringLiteral("line"));
    EXPECT_EQ(elementViewName(ElementType::video), QStringLiteral("video"));
}

TEST(TemplateLayer, AFixedTimeShowsInClockTexts)
{
    TemplateElement clock(QStringLiteral("heure"), ElementType::text, QRectF(0, 0, 1920, 400));
    clock.text = QStringLiteral("Il est {heure}");
    const QDateTime fixed(QDate(2026, 3, 1), QTime(10, 30));
    const auto scene = showLayer(sceneOf({clock}), {{QStringLiteral("now"), fixed}});
    const QQuickItem* text = test::visibleItemsNamed(scene.root(), QStringLiteral("textElement")).value(0);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->property("text").toString().contains(QLatin1String("10:30"))) << text->property("text").toString().toStdString();
}

TEST(TemplateThumbnail, CapturedOnceThenReadBackAndReplacedAfterAnEdit)
{
    QTemporaryDir profile;
    const QString dir = profile.filePath(QStringLiteral("miniatures_modeles"));
    auto thumbnailOf = [&](json::Argb fill) {
        return test::renderQml("import LaSorel\nTemplateThumbnail {}", QSize(320, 180),
            {{QStringLiteral("scene"), sceneOf({box(QStringLiteral("fond"), ElementType::rect, QRectF(0, 0, 1920, 1080), fill)},
                  QStringLiteral("chant"))},
                {QStringLiteral("dir"), dir}});
    };
    auto pictureOf = [](const test::RenderedScene& scene) {
        return test::processEventsUntil([&] { return scene.root()->property("hasPicture").toBool(); });
    };

    QString firstFile;
    {
        const auto first = thumbnailOf(0xFFFF0000);
        ASSERT_TRUE(pictureOf(first));
        EXPECT_FALSE(first.root()->property("capturing").toBool());
        EXPECT_EQ(QColor(first.grab().pixel(160, 90)), QColor(Qt::red));
        firstFile = qobject_cast<TemplateThumbnailItem*>(first.root())->cacheFile();
        EXPECT_TRUE(test::processEventsUntil([&] { return QFileInfo::exists(firstFile); }));
    }
    {
        // Other data of the same template without a key: read back from its file, never rendered live.
        const auto again = thumbnailOf(0xFFFF0000);
        QSignalSpy capturing(again.root(), SIGNAL(capturingChanged()));
        ASSERT_TRUE(pictureOf(again));
        EXPECT_EQ(capturing.count(), 0);
    }
    // The edited template gets a new picture; the old one is deleted.
    const auto edited = thumbnailOf(0xFF0000FF);
    ASSERT_TRUE(pictureOf(edited));
    const QString editedFile = qobject_cast<TemplateThumbnailItem*>(edited.root())->cacheFile();
    EXPECT_NE(editedFile, firstFile);
    EXPECT_TRUE(test::processEventsUntil([&] { return QFileInfo::exists(editedFile) && !QFileInfo::exists(firstFile); }));
    EXPECT_EQ(QColor(edited.grab().pixel(160, 90)), QColor(Qt::blue));
}

TEST(TemplateThumbnail, GlassBlursTheElementsBeneathIt)
{
    // A frosted pane without a fill of its own over the edge between a red and a blue half.
    QTemporaryDir profile;
    TemplateElement pane = box(QStringLiteral("vitre"), ElementType::rect, QRectF(480, 270, 960, 540), 0x00000000);
    pane.glass = 40;
    const auto thumbnail = test::renderQml("import LaSorel\nTemplateThumbnail {}", QSize(320, 180),
        {{QStringLiteral("scene"),
             sceneOf({box(QStringLiteral("rouge"), ElementType::rect, QRectF(0, 0, 960, 1080), 0xFFFF0000),
                         box(QStringLiteral("bleu"), ElementType::rect, QRectF(960, 0, 960, 1080), 0xFF0000FF), pane},
                 QStringLiteral("givre"))},
            {QStringLiteral("dir"), profile.filePath(QStringLiteral("miniatures_modeles"))}});
    ASSERT_TRUE(test::processEventsUntil([&] { return thumbnail.root()->property("hasPicture").toBool(); }));
    const QImage picture = thumbnail.grab();
    // Under the pane the edge is blurred; above it, it stays sharp.
    const QColor edge(picture.pixel(160, 90));
    EXPECT_GT(edge.red(), 60);
    EXPECT_GT(edge.blue(), 60);
    EXPECT_EQ(QColor(picture.pixel(156, 20)), QColor(Qt::red));
    EXPECT_EQ(QColor(picture.pixel(164, 20)), QColor(Qt::blue));
}
