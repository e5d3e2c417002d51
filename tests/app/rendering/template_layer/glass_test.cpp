// Glass elements on screen: a frosted pane shows the background picture under it blurred, and the layers and
// elements drawn before it, a liquid pane adds its light and keeps blur and light when its shader cannot be loaded,
// glass fades multiply down the tree, and a pane follows an ancestor that moves it without announcing a new look.
#include "app/services/rendering/glass_backdrop_item.h"
#include "app/services/rendering/glass_fade_item.h"
#include "app/services/rendering/liquid_glass_item.h"
#include "app/services/rendering/template_layer_item.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtGui/private/qwindow_p.h>
#include <QtQuick/private/qquickitem_p.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

using namespace sorel;
using namespace sorel::app;

namespace {

// 960 x 540 pixels for the 1920 x 1080 canvas: canvas lengths are halved on screen.
const QSize paneView(960, 540);

// The background: red on the left half, white on the right, with a sharp edge at x = 480 on screen.
QString splitPicture(const QTemporaryDir& dir)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(0, 0, 960, 1080, Qt::red);
    const QString path = dir.filePath(QStringLiteral("fond.png"));
    EXPECT_TRUE(image.save(path));
    return path;
}

QVariant glassTemplate(std::vector<TemplateElement> elements)
{
    auto scene = std::make_shared<TemplateScene>();
    scene->slideTemplate.id = QStringLiteral("verre");
    scene->slideTemplate.elements = std::move(elements);
    return QVariant::fromValue(TemplateSceneHandle{std::move(scene)});
}

// A pane over the edge of the background: 480 x 270 pixels from (240, 135), without a fill of its own.
TemplateElement pane(const QString& id, double glass, double liquid, QRectF rect = QRectF(480, 270, 960, 540))
{
    TemplateElement e(id, ElementType::rect, rect);
    e.fill = 0x00000000u;
    e.glass = glass;
    e.liquid = liquid;
    return e;
}

// The background drawn as the projection screen draws it, its picture for the panes, and the template above,
// under a glass fade of `fadeValue`.
const QByteArray glassScene = R"(
import QtQuick
import LaSorel
GlassBackdrop {
    id: box
    property url picture
    property var scene: null
    property real fadeValue: 1
    aspect: width / height
    Image { anchors.fill: parent; source: box.picture }
    GlassFadeIn {
        objectName: "fade"
        anchors.fill: parent
        value: box.fadeValue
        TemplateLayer { objectName: "layer"; anchors.fill: parent; scene: box.scene }
    }
}
)";

struct GlassScene {
    QTemporaryDir dir;
    test::RenderedScene rendered;
    GlassBackdropItem* box = nullptr;

    explicit GlassScene(std::vector<TemplateElement> elements, const QByteArray& qml = glassScene,
        const QVariantMap& more = {})
    {
        const QString picture = splitPicture(dir);
        QVariantMap properties{{QStringLiteral("picture"), QUrl::fromLocalFile(picture)},
            {QStringLiteral("scene"), glassTemplate(std::move(elements))},
            {QStringLiteral("settings"), QVariantMap{{QStringLiteral("background"), QStringLiteral("image")},
                                              {QStringLiteral("bgImage"), picture}, {QStringLiteral("dimPct"), 0}}},
            {QStringLiteral("backdropId"), QStringLiteral("fond")}};
        properties.insert(more);
        rendered = test::renderQml(qml, paneView, properties);
        box = qobject_cast<GlassBackdropItem*>(rendered.root());
    }
    bool pictureReady() const { return box && test::processEventsUntil([&] { return box->hasPicture(); }); }
    QList<LiquidGlassItem*> panes() const
    {
        QList<LiquidGlassItem*> out;
        for (QQuickItem* item : test::visibleItemsNamed(rendered.root(), QStringLiteral("liquidGlass")))
            out << qobject_cast<LiquidGlassItem*>(item);
        return out;
    }
    // The next frame drawn after the scene settled.
    QImage settled() const
    {
        QCoreApplication::processEvents();
        return rendered.grab();
    }
};

struct Rgb {
    int r, g, b;
};
Rgb rgbAt(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

// Catches the journal's warnings while it lives.
struct WarningLog {
    static inline QStringList* lines = nullptr;
    QStringList caught;
    QtMessageHandler previous;
    WarningLog()
    {
        lines = &caught;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg && lines)
                lines->append(text);
        });
    }
    ~WarningLog()
    {
        qInstallMessageHandler(previous);
        lines = nullptr;
    }
    int count(const QString& part) const { return int(caught.filter(part).size()); }
};

} // namespace

TEST(Glass, FrostedPaneShowsTheBackgroundBlurred)
{
    GlassScene scene({pane(QStringLiteral("vitre"), 20, 0)});
    ASSERT_TRUE(scene.pictureReady());
    ASSERT_EQ(scene.panes().size(), 1);
    LiquidGlassItem* glass = scene.panes().first();
    EXPECT_DOUBLE_EQ(glass->sigma(), 10) << "glass x scale x opacity x fade";
    EXPECT_EQ(glass->strength(), 0) << "a frosted pane has no liquid body or light";
    // Drawn once the pane mixes the two halves at the edge.
    ASSERT_TRUE(test::processEventsUntil([&] { return qGreen(scene.rendered.grab().pixel(480, 270)) < 200; }));
    const QImage image = scene.settled();

    const Rgb redSide = rgbAt(image, 300, 270);
    EXPECT_GT(redSide.r, 220);
    EXPECT_LT(redSide.g, 40) << "red-tinted over the red half";
    // At the edge the pane mixes both halves; outside the pane the edge stays sharp.
    const Rgb edge = rgbAt(image, 480, 270);
    EXPECT_GT(edge.r, 220);
    EXPECT_GT(edge.g, 70);
    EXPECT_LT(edge.g, 190);
    const Rgb nearEdge = rgbAt(image, 474, 270);
    EXPECT_GT(nearEdge.g, 20) << "white blurred a few pixels into the red";
    EXPECT_LT(rgbAt(image, 474, 60).g, 10) << "outside the pane";
    EXPECT_GT(rgbAt(image, 486, 60).g, 245) << "outside the pane";
}

// A blur under a texel takes the centre alone: the pane shows the edge beneath it as sharp as it is, drawn
// from its first pass alone.
TEST(Glass, PaneBlurredUnderATexelShowsWhatLiesBeneathAsItIs)
{
    GlassScene scene({pane(QStringLiteral("vitre"), 0.2, 0)});
    ASSERT_TRUE(scene.pictureReady());
    ASSERT_EQ(scene.panes().size(), 1);
    LiquidGlassItem* glass = scene.panes().first();
    ASSERT_FALSE(glass->blurs());
    ASSERT_TRUE(test::processEventsUntil([&] { return glass->seesBeneath(); }));
    const QImage image = scene.settled();
    for (const int y : {200, 270, 340}) {
        EXPECT_GT(rgbAt(image, 476, y).r, 245) << y;
        EXPECT_LT(rgbAt(image, 476, y).g, 10) << "red up to the edge under the pane, at " << y;
        EXPECT_GT(rgbAt(image, 484, y).g, 245) << "white from the edge under the pane, at " << y;
    }
}

// A box of one colour, drawn as an element of a template.
TemplateElement colouredBox(const QString& id, QRectF rect, quint32 colour)
{
    TemplateElement e(id, ElementType::rect, rect);
    e.fill = colour;
    return e;
}

TEST(Glass, PaneSeesTheLayersAndElementsBeneathItButNothingAbove)
{
    // The background picture stands for the image under the layers; a lower layer covers the red half in green.
    // Over the white half the template draws a blue box, then the pane (a quarter white, over the green edge and
    // the blue box's lower edge), then a yellow box over the pane's lower right corner.
    const QByteArray layered = R"(
import QtQuick
import LaSorel
GlassBackdrop {
    id: box
    property url picture
    property var scene: null
    property var lower: null
    aspect: width / height
    pictured: background
    Image { id: background; anchors.fill: parent; source: box.picture }
    Item { anchors.fill: parent; Item { anchors.fill: parent } }
    TemplateLayer { anchors.fill: parent; scene: box.lower }
    TemplateLayer { anchors.fill: parent; scene: box.scene }
}
)";
    TemplateElement glass = pane(QStringLiteral("vitre"), 20, 0);
    glass.fill = 0x40FFFFFFu;
    GlassScene scene({colouredBox(QStringLiteral("bleu"), QRectF(960, 0, 480, 540), 0xFF0000FFu), glass,
                         colouredBox(QStringLiteral("jaune"), QRectF(1200, 540, 240, 270), 0xFFFFFF00u)},
        layered, {{QStringLiteral("lower"), glassTemplate({colouredBox(QStringLiteral("vert"), QRectF(0, 0, 960, 1080), 0xFF00C000u)})}});
    ASSERT_TRUE(scene.pictureReady());
    ASSERT_EQ(scene.panes().size(), 1);
    LiquidGlassItem* glassPane = scene.panes().first();
    // Beneath the pane: the picture (in place of the image), the green box's layer, the blue box; not the empty
    // slot, which draws nothing.
    ASSERT_TRUE(test::processEventsUntil([&] { return glassPane->underlay().size() == 3; }));
    ASSERT_TRUE(test::processEventsUntil([&] { return qRed(scene.rendered.grab().pixel(300, 350)) < 100; }));
    const QImage image = scene.settled();

    // A quarter white over what lies beneath, blurred.
    auto quarterWhite = [](QRgb under) {
        auto channel = [](int c) { return int(std::lround(c * 0.75 + 255 * 0.25)); };
        return qRgb(channel(qRed(under)), channel(qGreen(under)), channel(qBlue(under)));
    };
    EXPECT_TRUE(test::sameColour(image.pixel(300, 350), quarterWhite(qRgb(0, 0xC0, 0)), 8))
        << "green from the lower layer, not the red of the background";
    EXPECT_TRUE(test::sameColour(image.pixel(650, 180), quarterWhite(qRgb(0, 0, 255)), 8)) << "the earlier box";
    // The edges under the pane are blurred, those outside stay sharp.
    const Rgb greenEdge = rgbAt(image, 480, 350);
    EXPECT_GT(greenEdge.r, 110);
    EXPECT_LT(greenEdge.r, 220);
    const Rgb blueEdge = rgbAt(image, 540, 270);
    EXPECT_GT(blueEdge.r, 110);
    EXPECT_LT(blueEdge.r, 220);
    EXPECT_GT(rgbAt(image, 700, 262).r, 85) << "blurred across the whole pane";
    EXPECT_LT(rgbAt(image, 474, 450).r, 10) << "outside the pane";
    EXPECT_GT(rgbAt(image, 486, 450).r, 245) << "outside the pane";
    // Nothing of the yellow box above bleeds into the pane beside it, and the pane never sees its own fill.
    EXPECT_GT(rgbAt(image, 590, 350).b, 245);
    EXPECT_TRUE(test::sameColour(image.pixel(650, 350), qRgb(255, 255, 0), 4));
    scene.rendered.view->update();
    int frames = 0;
    QObject::connect(scene.rendered.view.get(), &QQuickWindow::frameSwapped, [&] {
        if (++frames < 4)
            scene.rendered.view->update();
    });
    ASSERT_TRUE(test::processEventsUntil([&] { return frames >= 4; }));
    EXPECT_TRUE(test::sameColour(scene.rendered.grab().pixel(300, 350), image.pixel(300, 350), 2));
}

TEST(Glass, PaneOverStarsSeesThemBlurred)
{
    // White stars over the red half, the pane over their upper two thirds: 300 x 200 pixels from (60, 60).
    TemplateElement stars(QStringLiteral("etoiles"), ElementType::effect, QRectF(120, 120, 600, 600));
    stars.effect = QStringLiteral("etoiles");
    stars.density = 3.75;
    stars.fill = stars.fill2 = stars.stroke = 0xFFFFFFFFu;
    GlassScene scene({stars, pane(QStringLiteral("vitre"), 20, 0, QRectF(120, 120, 600, 400))});
    ASSERT_TRUE(scene.pictureReady());
    ASSERT_EQ(scene.panes().size(), 1);

    struct Greens {
        double mean = 0;
        int most = 0;
    };
    auto greensIn = [](const QImage& image, QRect area) {
        Greens g;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                g.mean += qGreen(image.pixel(x, y));
                g.most = std::max(g.most, qGreen(image.pixel(x, y)));
            }
        g.mean /= double(area.width() * area.height());
        return g;
    };
    // Inside the pane, away from its rim; below the pane, the stars it does not cover.
    const QRect underPane(80, 80, 260, 160);
    const QRect besidePane(60, 270, 300, 90);
    // Over red alone the pane stays without green: stars seen through it lift it, blurred into a haze.
    auto seesBlurredStars = [&](const QImage& image) {
        const Greens g = greensIn(image, underPane);
        return g.mean > 3 && g.most < 128 && qRed(image.pixel(210, 160)) > 200;
    };
    ASSERT_TRUE(test::processEventsUntil([&] { return seesBlurredStars(scene.rendered.grab()); }));
    const QImage image = scene.settled();
    EXPECT_TRUE(seesBlurredStars(image)) << greensIn(image, underPane).mean << " " << greensIn(image, underPane).most;
    EXPECT_GT(greensIn(image, besidePane).most, 200) << "the stars outside the pane stay sharp";
}

TEST(Glass, LiquidPaneKeepsBlurAndLightWithoutItsShader)
{
    WarningLog log;
    // Two liquid panes, one rectangle and one ellipse, over the edge.
    TemplateElement oval = pane(QStringLiteral("bulle"), 12, 1, QRectF(760, 700, 400, 300));
    oval.type = ElementType::ellipse;
    GlassScene scene({pane(QStringLiteral("vitre"), 12, 1, QRectF(480, 160, 960, 440)), oval});
    ASSERT_TRUE(scene.pictureReady());
    ASSERT_EQ(scene.panes().size(), 2);
    LiquidGlassItem* glass = scene.panes().first();
    ASSERT_TRUE(test::processEventsUntil([&] { return qGreen(scene.rendered.grab().pixel(480, 190)) < 210; }));
    EXPECT_TRUE(glass->liquidBody());
    const QImage withShader = scene.settled();
    EXPECT_EQ(log.count(QStringLiteral("Verre liquide")), 0);

    // The shader file is gone: the window draws both panes frosted, with one journal line.
    QTemporaryDir gone;
    LiquidGlassProgram::of(glass).setShaderUrl(QUrl::fromLocalFile(gone.filePath(QStringLiteral("liquid_glass.frag.qsb"))));
    ASSERT_TRUE(test::processEventsUntil([&] { return !glass->liquidBody(); }));
    const QImage frosted = scene.settled();
    EXPECT_EQ(log.count(QStringLiteral("Verre liquide")), 1) << log.caught.join(u'\n').toStdString();
    EXPECT_FALSE(scene.panes().last()->liquidBody());

    for (const QImage* image : {&withShader, &frosted}) {
        const char* what = image == &withShader ? "with the shader" : "without the shader";
        // The body: the background under the pane, blurred across the edge.
        const Rgb edge = rgbAt(*image, 480, 190);
        EXPECT_GT(edge.r, 220) << what;
        EXPECT_GT(edge.g, 60) << what;
        EXPECT_LT(edge.g, 210) << what;
        // The light: a sheen at the top of the pane over the red half, none in its lower part.
        EXPECT_GT(rgbAt(*image, 300, 84).g, 30) << what;
        EXPECT_LT(rgbAt(*image, 300, 270).g, 40) << what;
        // The ellipse is lit inside its outline only: its bounding box's corner shows the plain background.
        EXPECT_LT(rgbAt(*image, 383, 352).g, 10) << what;
    }

    // Another window keeps its own shader.
    GlassScene other({pane(QStringLiteral("vitre"), 12, 1)});
    ASSERT_TRUE(other.pictureReady());
    ASSERT_TRUE(test::processEventsUntil([&] { return other.panes().value(0) && other.panes().first()->liquidBody(); }));
    EXPECT_FALSE(glass->liquidBody());
}

TEST(Glass, LiquidBodyStaysInPlaceUpToItsOutline)
{
    // A liquid pane centred on the edge of the background, 480 x 220 pixels from (240, 80), its corners rounded by
    // 50 pixels. Its body is refracted into a small texture and stretched over the pane: the edge must stay where
    // it is, and the body must reach the pane's outline without darkening there.
    TemplateElement liquid = pane(QStringLiteral("vitre"), 40, 1, QRectF(480, 160, 960, 440));
    liquid.radius = 100;
    GlassScene scene({liquid});
    ASSERT_TRUE(scene.pictureReady());
    ASSERT_EQ(scene.panes().size(), 1);
    LiquidGlassItem* glass = scene.panes().first();
    ASSERT_TRUE(test::processEventsUntil([&] {
        return glass->liquidBody() && qGreen(scene.rendered.grab().pixel(480, 190)) < 210;
    }));
    EXPECT_LT(glass->refractionSize().width() * 3, int(glass->width())) << "a strong blur leaves no fine detail";
    const QImage image = scene.settled();

    // Nothing bends at the centre: the blurred edge (between pixels 479 and 480) is as bright on one side as it is
    // dark on the other, both lightened a little by the liquid (by 6 % of what is left to white at strength 1).
    for (int k : {2, 5, 10}) {
        const int left = qGreen(image.pixel(479 - k, 190));
        const int right = qGreen(image.pixel(480 + k, 190));
        EXPECT_NEAR(left + right, 255 * 1.06, 20) << k << " pixels from the edge: " << left << " + " << right;
        EXPECT_LT(left, right);
    }
    // Just inside the outline, over the red half, the body is red, not faded into what lies outside the pane.
    for (const QPoint at : {QPoint(241, 190), QPoint(300, 81), QPoint(300, 298), QPoint(257, 97), QPoint(257, 283)}) {
        const Rgb inside = rgbAt(image, at.x(), at.y());
        EXPECT_GT(inside.r, 200) << at.x() << ", " << at.y();
    }
}

TEST(Glass, FadesMultiplyAndFollowTheTree)
{
    const QByteArray nested = R"(
import QtQuick
import LaSorel
Item {
    property real outer: 0.5
    GlassFadeIn {
        objectName: "outer"
        value: parent.outer
        GlassFadeIn {
            objectName: "inner"
            value: 0.5
            LiquidGlassPane { objectName: "pane"; width: 100; height: 50; blur: 10; liquid: 1; unit: 0.5 }
        }
    }
}
)";
    test::RenderedScene scene = test::renderQml(nested, QSize(200, 100));
    auto* inner = scene.find<GlassFadeItem>("inner");
    auto* glass = scene.find<LiquidGlassItem>("pane");
    ASSERT_TRUE(inner && glass);
    EXPECT_DOUBLE_EQ(inner->fade(), 0.25);
    EXPECT_DOUBLE_EQ(glass->fade(), 0.25);
    EXPECT_DOUBLE_EQ(glass->sigma(), 10 * 0.5 * 0.25);
    EXPECT_DOUBLE_EQ(glass->strength(), 0.25);
    EXPECT_TRUE(glass->live());

    struct Step {
        double outer;
        double fade;
        bool live;
    };
    const Step steps[] = {{4, 0.5, true}, {0, 0, false}, {1, 0.5, true}};
    for (const Step& s : steps) {
        scene.root()->setProperty("outer", s.outer);
        EXPECT_DOUBLE_EQ(glass->fade(), s.fade) << "outer " << s.outer;
        EXPECT_EQ(glass->hidden(), s.fade == 0) << "outer " << s.outer;
        EXPECT_EQ(glass->live(), s.live) << "outer " << s.outer;
    }

    // A pane put under a fade after it was built follows that fade.
    auto* outer = scene.find<GlassFadeItem>("outer");
    glass->setParentItem(outer);
    EXPECT_DOUBLE_EQ(glass->fade(), 1);
    scene.root()->setProperty("outer", 0.2);
    EXPECT_DOUBLE_EQ(glass->fade(), 0.2);
}

TEST(Glass, FadeAboveAGlassTemplateFadesGlassAndOtherElements)
{
    TemplateElement plain(QStringLiteral("boite"), ElementType::rect, QRectF(0, 700, 300, 300));
    plain.fill = 0xFFFFFFFFu;
    GlassScene scene({pane(QStringLiteral("vitre"), 20, 0), plain});
    ASSERT_TRUE(scene.pictureReady());
    scene.rendered.root()->setProperty("fadeValue", 0.5);
    LiquidGlassItem* glass = scene.panes().first();
    EXPECT_DOUBLE_EQ(glass->fade(), 0.5);
    EXPECT_DOUBLE_EQ(glass->backdropOpacity(), 0.5);
    EXPECT_DOUBLE_EQ(glass->sigma(), 5);
    // The plain box over the red half follows the same fade: half white over red.
    ASSERT_TRUE(test::processEventsUntil([&] { return std::abs(qGreen(scene.rendered.grab().pixel(60, 420)) - 128) <= 8; }));
}

TEST(Glass, PaneFollowsAnAncestorThatMovesIt)
{
    const QByteArray moving = R"(
import QtQuick
import LaSorel
GlassBackdrop {
    id: box
    property url picture
    property var scene: null
    Image { anchors.fill: parent; source: box.picture }
    Item {
        objectName: "slide"
        LiquidGlass { objectName: "liquidGlass"; x: 200; y: 100; width: 200; height: 100; blur: 8; unit: 1 }
    }
}
)";
    GlassScene scene({}, moving);
    ASSERT_TRUE(scene.pictureReady());
    LiquidGlassItem* glass = scene.panes().value(0);
    ASSERT_TRUE(glass);
    ASSERT_TRUE(test::processEventsUntil([&] { return !glass->grabRect().isEmpty(); }));
    const QRectF before = glass->grabRect();
    const double sigma = glass->sigma();
    QSignalSpy looks(glass, &LiquidGlassItem::lookChanged);

    // Only the ancestor moves; the pane's own properties stay as they were.
    // A frame already on its way when the ancestor moved still shows the old place: the grab follows at the
    // next frame that is synchronised after the move.
    scene.rendered.find<QQuickItem>("slide")->setX(150);
    auto holdsPane = [&] {
        const double reach = 3 * glass->sigma();
        return glass->grabRect().contains(glass->mapRectToItem(scene.box, QRectF(0, 0, glass->width(), glass->height()))
                                              .adjusted(-reach, -reach, reach, reach));
    };
    ASSERT_TRUE(test::processEventsUntil(holdsPane));
    EXPECT_GT(glass->grabRect().left(), before.left() + 100);
    // The pane over the red half moved onto the white half and shows it.
    ASSERT_TRUE(test::processEventsUntil([&] { return qGreen(scene.rendered.grab().pixel(500, 150)) > 200; }));

    // Moved by less than the grab's lattice, the pane keeps its grab and its blur; only the map into them moves.
    const QRectF grabbed = glass->grabRect();
    const QVector3D mapped = glass->mapX();
    scene.rendered.find<QQuickItem>("slide")->setX(152);
    ASSERT_TRUE(test::processEventsUntil([&] { return glass->mapX() != mapped; }));
    EXPECT_EQ(glass->grabRect(), grabbed);
    EXPECT_TRUE(holdsPane());

    // Moving it changed where the pane stands, not how it looks: no look was announced. A new blur is.
    EXPECT_EQ(looks.count(), 0);
    glass->setProperty("blur", 16.0);
    EXPECT_EQ(looks.count(), 1);
    EXPECT_GT(glass->sigma(), sigma);
}

TEST(Glass, LineFillBandsAreGlass)
{
    TemplateElement text(QStringLiteral("texte"), ElementType::text, QRectF(400, 200, 1200, 600));
    text.text = QStringLiteral("Une ligne");
    text.size = 120;
    text.lineFill = true;
    text.fill = 0x00000000u;
    text.color = 0xFF000000u;
    text.glass = 16;
    GlassScene scene({text});
    ASSERT_TRUE(scene.pictureReady());
    const QList<QQuickItem*> bands = test::visibleItemsNamed(scene.rendered.root(), QStringLiteral("bandGlass"));
    auto* drawn = test::findItem(scene.rendered.root(), QStringLiteral("textElement"));
    ASSERT_TRUE(drawn);
    ASSERT_FALSE(bands.isEmpty());
    EXPECT_EQ(bands.size(), drawn->property("bandRects").toList().size());
    auto* band = qobject_cast<LiquidGlassItem*>(bands.first());
    ASSERT_TRUE(band);
    EXPECT_DOUBLE_EQ(band->sigma(), 8);
    EXPECT_TRUE(test::processEventsUntil([&] { return !band->grabRect().isEmpty(); }));
}

TEST(Glass, PaneOverThePictureAloneShowsItBlurred)
{
    // No image is drawn under the layer: all the pane can show is the box's picture of the background.
    const QByteArray pictureOnly = R"(
import QtQuick
import LaSorel
GlassBackdrop {
    id: box
    property url picture
    property var scene: null
    aspect: width / height
    TemplateLayer { anchors.fill: parent; scene: box.scene }
}
)";
    GlassScene scene({pane(QStringLiteral("vitre"), 20, 0)}, pictureOnly);
    ASSERT_TRUE(scene.pictureReady());
    ASSERT_TRUE(test::processEventsUntil([&] { return qRed(scene.rendered.grab().pixel(300, 270)) > 200; }));
    const QImage image = scene.settled();
    const Rgb edge = rgbAt(image, 480, 270);
    EXPECT_GT(edge.r, 220);
    EXPECT_GT(edge.g, 70);
    EXPECT_LT(edge.g, 190);
}

TEST(Glass, PaneSeesASingleItemBeneathItWhereItLies)
{
    // One half-transparent blue square between the picture (red left of x = 480) and the pane, under part of the
    // pane: upright, it is captured alone; turned, it goes through the pane's stack. Either way the pane shows it
    // where it lies and the picture around it, and the blur's unused slots for items warn of nothing.
    const WarningLog warnings;
    for (const QString& turn : {QString(), QStringLiteral("rotation: 90")}) {
        const QByteArray single = QStringLiteral(R"(
import QtQuick
import LaSorel
GlassBackdrop {
    id: box
    property url picture
    property var scene: null
    Rectangle { objectName: "square"; x: 100; y: 100; width: 200; height: 200; color: "#0000ff"; opacity: 0.5; %1 }
    LiquidGlass { objectName: "liquidGlass"; x: 50; y: 50; width: 400; height: 300; blur: 2; unit: 1 }
}
)").arg(turn).toUtf8();
        GlassScene scene({}, single);
        ASSERT_TRUE(scene.pictureReady());
        LiquidGlassItem* glass = scene.panes().value(0);
        ASSERT_TRUE(glass);
        ASSERT_TRUE(test::processEventsUntil([&] { return glass->underlay().size() == 2; }));
        EXPECT_EQ(glass->stacked(), !turn.isEmpty()) << turn.toStdString();
        ASSERT_TRUE(test::processEventsUntil([&] { return qBlue(scene.rendered.grab().pixel(200, 200)) > 100; }));
        const QImage image = scene.settled();
        for (const QPoint at : {QPoint(200, 200), QPoint(110, 120), QPoint(290, 290)})
            EXPECT_TRUE(test::sameColour(image.pixel(at), qRgb(128, 0, 128), 16))
                << turn.toStdString() << " under the square at " << at.x() << ", " << at.y();
        for (const QPoint at : {QPoint(90, 200), QPoint(310, 200), QPoint(200, 320)})
            EXPECT_TRUE(test::sameColour(image.pixel(at), qRgb(255, 0, 0), 16))
                << turn.toStdString() << " beside the square at " << at.x() << ", " << at.y();
        // The pane follows the square when it changes and when it moves.
        scene.rendered.find<QQuickItem>("square")->setProperty("color", QColor(0, 255, 0));
        EXPECT_TRUE(test::processEventsUntil([&] {
            return test::sameColour(scene.rendered.grab().pixel(200, 200), qRgb(128, 128, 0), 16);
        })) << turn.toStdString();
        scene.rendered.find<QQuickItem>("square")->setX(180);
        EXPECT_TRUE(test::processEventsUntil([&] {
            const QImage moved = scene.rendered.grab();
            return test::sameColour(moved.pixel(370, 200), qRgb(128, 128, 0), 16)
                && test::sameColour(moved.pixel(150, 200), qRgb(255, 0, 0), 16);
        })) << turn.toStdString() << " moved";
        // Moved out from under the pane, it is no longer seen there.
        scene.rendered.find<QQuickItem>("square")->setX(700);
        EXPECT_TRUE(test::processEventsUntil([&] {
            return test::sameColour(scene.rendered.grab().pixel(370, 200), qRgb(255, 0, 0), 16);
        })) << turn.toStdString() << " moved away";
    }
    EXPECT_EQ(warnings.count(QStringLiteral("texture provider")), 0) << warnings.caught.join(u'\n').toStdString();
}

TEST(Glass, StackedItemsKeepTheirDrawingWhileOthersComeAndGoBetweenThem)
{
    // Five boxes under a pane, more than its first blur pass lays itself, so they go through its stack; a green box
    // between the first two, over the right of the blue one and under the yellow one, comes and goes. The boxes that
    // stay keep their rows' drawings, and the pane shows the boxes in their order. The picture is red left of
    // x = 480, white right of it.
    const QByteArray boxes = R"(
import QtQuick
import LaSorel
GlassBackdrop {
    id: box
    property url picture
    property var scene: null
    Rectangle { objectName: "blue"; x: 100; y: 100; width: 120; height: 200; color: "#0000ff" }
    Rectangle { objectName: "green"; visible: false; x: 180; y: 100; width: 120; height: 200; color: "#00ff00" }
    Rectangle { objectName: "yellow"; x: 260; y: 100; width: 120; height: 200; color: "#ffff00" }
    Rectangle { objectName: "magenta"; x: 410; y: 100; width: 50; height: 200; color: "#ff00ff" }
    Rectangle { objectName: "cyan"; x: 520; y: 100; width: 50; height: 200; color: "#00ffff" }
    Rectangle { objectName: "grey"; x: 590; y: 100; width: 40; height: 200; color: "#808080" }
    LiquidGlass { objectName: "liquidGlass"; x: 50; y: 50; width: 600; height: 300; blur: 2; unit: 1 }
}
)";
    GlassScene scene({}, boxes);
    ASSERT_TRUE(scene.pictureReady());
    LiquidGlassItem* glass = scene.panes().value(0);
    ASSERT_TRUE(glass);
    auto* stack = test::findItem(scene.rendered.root(), QStringLiteral("underlayStack"));
    ASSERT_TRUE(stack);
    // Each row's drawing by the item its capture shows.
    using Drawings = std::map<QQuickItem*, QPointer<QQuickItem>>;
    auto drawings = [&] {
        Drawings out;
        for (int i = 0; i < stack->property("count").toInt(); ++i) {
            QQuickItem* row = nullptr;
            QMetaObject::invokeMethod(stack, "itemAt", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, i));
            auto* capture = row ? qvariant_cast<QQuickItem*>(row->property("layerCapture")) : nullptr;
            if (capture)
                out[qvariant_cast<QQuickItem*>(capture->property("sourceItem"))] = row;
        }
        return out;
    };
    auto shows = [&](std::initializer_list<std::pair<QPoint, QRgb>> colours) {
        return test::processEventsUntil([&] {
            const QImage image = scene.rendered.grab();
            return std::all_of(colours.begin(), colours.end(),
                [&](const auto& c) { return test::sameColour(image.pixel(c.first), c.second, 16); });
        });
    };
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), green = qRgb(0, 255, 0), yellow = qRgb(255, 255, 0);
    const QPoint blueAlone(150, 200), overlapBelow(200, 200), between(240, 200), overlapAbove(280, 200);
    ASSERT_TRUE(test::processEventsUntil([&] { return glass->stacked() && drawings().size() == 5; }));
    EXPECT_TRUE(shows({{blueAlone, blue}, {overlapBelow, blue}, {between, red}, {overlapAbove, yellow},
        {QPoint(435, 200), qRgb(255, 0, 255)}, {QPoint(545, 200), qRgb(0, 255, 255)},
        {QPoint(610, 200), qRgb(128, 128, 128)}}));
    const Drawings before = drawings();

    auto* greenBox = scene.rendered.find<QQuickItem>("green");
    greenBox->setVisible(true);
    ASSERT_TRUE(test::processEventsUntil([&] { return drawings().size() == 6; }));
    EXPECT_TRUE(shows({{blueAlone, blue}, {overlapBelow, green}, {between, green}, {overlapAbove, yellow}}))
        << "the green box between the blue one and the yellow one";
    Drawings now = drawings();
    for (const auto& [item, row] : before)
        EXPECT_TRUE(row && now[item] == row) << item->objectName().toStdString() << " kept its drawing";

    greenBox->setVisible(false);
    ASSERT_TRUE(test::processEventsUntil([&] { return drawings().size() == 5; }));
    EXPECT_TRUE(shows({{overlapBelow, blue}, {between, red}, {overlapAbove, yellow}})) << "the green box gone";
    now = drawings();
    for (const auto& [item, row] : before)
        EXPECT_TRUE(row && now[item] == row) << item->objectName().toStdString() << " kept its drawing";

    // The box drawn first goes: the rows above it stay too.
    scene.rendered.find<QQuickItem>("blue")->setVisible(false);
    ASSERT_TRUE(test::processEventsUntil([&] { return drawings().size() == 4; }));
    EXPECT_TRUE(shows({{blueAlone, red}, {overlapAbove, yellow}}));
    now = drawings();
    for (const auto& [item, row] : before) {
        if (item->objectName() != QLatin1String("blue")) {
            EXPECT_TRUE(row && now[item] == row) << item->objectName().toStdString() << " kept its drawing";
        }
    }
}

TEST(Glass, PaneSeesAnItemThroughItsLayerWhileTheLayerIsOn)
{
    // A half-transparent blue square drawn through a layer of its own: the pane takes the layer's item beside it in
    // the square's place, and the square itself once the layer is off; both times it shows the square.
    const QByteArray layered = R"(
import QtQuick
import LaSorel
GlassBackdrop {
    id: box
    property url picture
    property var scene: null
    Rectangle {
        objectName: "square"; x: 100; y: 100; width: 200; height: 200; color: "#0000ff"; opacity: 0.5
        layer.enabled: true
    }
    LiquidGlass { objectName: "liquidGlass"; x: 50; y: 50; width: 400; height: 300; blur: 2; unit: 1 }
}
)";
    GlassScene scene({}, layered);
    ASSERT_TRUE(scene.pictureReady());
    LiquidGlassItem* glass = scene.panes().value(0);
    ASSERT_TRUE(glass);
    auto* square = scene.rendered.find<QQuickItem>("square");
    auto beneath = [&] { return glass->underlay().size() == 2 ? glass->underlay()[1].source.data() : nullptr; };
    auto showsSquare = [&] {
        return test::processEventsUntil(
            [&] { return test::sameColour(scene.rendered.grab().pixel(200, 200), qRgb(128, 0, 128), 16); });
    };
    ASSERT_TRUE(test::processEventsUntil([&] { return beneath() && beneath() != square; }));
    EXPECT_EQ(beneath()->parentItem(), square->parentItem());
    EXPECT_TRUE(showsSquare()) << "through the layer";

    square->property("layer").value<QObject*>()->setProperty("enabled", false);
    EXPECT_TRUE(test::processEventsUntil([&] { return beneath() == square; }));
    EXPECT_TRUE(showsSquare()) << "without the layer";
}

TEST(Glass, PanesOverOneItemShareItsCapture)
{
    // One item under two panes of different blurs, over the picture (red left of x = 480, white right of it): a blue
    // stripe under each pane. Both lay the same capture, and the pane left still sees its stripe in place once the
    // other is gone.
    const QByteArray shared = R"(
import QtQuick
import LaSorel
GlassBackdrop {
    id: box
    property url picture
    property var scene: null
    Item {
        anchors.fill: parent
        Rectangle { x: 100; width: 100; height: 540; color: "#0000ff" }
        Rectangle { x: 650; width: 100; height: 540; color: "#0000ff" }
    }
    LiquidGlass { objectName: "liquidGlass"; x: 50; y: 50; width: 300; height: 200; blur: 2; unit: 1 }
    LiquidGlass { objectName: "liquidGlass"; x: 560; y: 260; width: 300; height: 200; blur: 8; unit: 1 }
}
)";
    GlassScene scene({}, shared);
    ASSERT_TRUE(scene.pictureReady());
    QList<LiquidGlassItem*> panes = scene.panes();
    ASSERT_EQ(panes.size(), 2);
    ASSERT_TRUE(test::processEventsUntil([&] { return panes[0]->overCapture(0) && panes[1]->overCapture(0); }));
    EXPECT_EQ(panes[0]->overCapture(0), panes[1]->overCapture(0));
    auto seen = [&](QPoint at, QRgb colour) {
        return test::processEventsUntil([&] { return test::sameColour(scene.rendered.grab().pixel(at), colour, 12); });
    };
    const QRgb blue = qRgb(0, 0, 255);
    EXPECT_TRUE(seen(QPoint(150, 150), blue));
    EXPECT_TRUE(seen(QPoint(300, 150), qRgb(255, 0, 0)));
    EXPECT_TRUE(seen(QPoint(700, 360), blue));
    EXPECT_TRUE(seen(QPoint(600, 360), qRgb(255, 255, 255)));

    delete panes[1];
    EXPECT_TRUE(seen(QPoint(150, 150), blue)) << "the capture shrinks to what the pane left wants";
    EXPECT_TRUE(seen(QPoint(90, 150), qRgb(255, 0, 0)));
    EXPECT_TRUE(seen(QPoint(300, 150), qRgb(255, 0, 0)));
}

TEST(Glass, ALiquidEffectIsCapturedAsCoarseAsItsBlobsAllow)
{
    // A liquid effect over the whole canvas and a pane over its middle: the effect shows no detail finer than its
    // blobs, so its capture is coarser than the pane's grab, yet the pane shows its colours, not the picture's.
    TemplateElement liquid(QStringLiteral("liquide"), ElementType::effect, QRectF(0, 0, 1920, 1080));
    liquid.effect = QStringLiteral("liquide");
    GlassScene scene({liquid, pane(QStringLiteral("vitre"), 20, 0)});
    ASSERT_TRUE(scene.pictureReady());
    ASSERT_EQ(scene.panes().size(), 1);
    const LiquidGlassItem* glass = scene.panes().front();
    const QList<QQuickItem*> fields = test::visibleItemsNamed(scene.rendered.root(), QStringLiteral("effectElement"));
    ASSERT_EQ(fields.size(), 1);
    GlassCaptures::Capture capture;
    ASSERT_TRUE(test::processEventsUntil([&] { return (capture = scene.box->captures().captureOf(fields[0])).texture; }));
    EXPECT_EQ(capture.part, QRectF(QPointF(0, 0), fields[0]->size()));
    const double texel = capture.part.width() / capture.texture->property("textureSize").toSize().width();
    const double grabTexel = glass->grabRect().width() / glass->grabSize().width(); // the field lies at the box's scale
    EXPECT_GT(texel, grabTexel * 1.5);

    const QImage image = scene.settled();
    for (const QRgb picture : {qRgb(255, 0, 0), qRgb(255, 255, 255)})
        EXPECT_FALSE(test::sameColour(image.pixel(480, 270), picture, 60)) << QColor(image.pixel(480, 270)).name().toStdString();
}

TEST(Glass, ACaptureFollowsTheItemWantedOfIt)
{
    // An item goes and another is wanted in its place: a new item is often made where the one gone stood. Once no
    // pane wants an item, its capture lets go of it and leaves the box at once, before the frame that no longer
    // draws it: done later, both would mark the scene changed after that frame and ask for one more.
    GlassScene scene({}, "import QtQuick\nimport LaSorel\nGlassBackdrop { property url picture; property var scene: null }");
    ASSERT_TRUE(scene.box);
    GlassCaptures& captures = scene.box->captures();
    const QObject pane;
    const QRectF part(0, 0, 100, 100);
    auto effectUses = [](QQuickItem* item) {
        const QQuickItemPrivate* d = QQuickItemPrivate::get(item);
        return d->extra.isAllocated() ? d->extra->effectRefCount : 0;
    };
    for (int round = 0; round < 3; ++round) {
        auto item = std::make_unique<QQuickItem>(scene.box);
        captures.want(&pane, {{item.get(), part, 0.5}});
        const GlassCaptures::Capture capture = captures.captureOf(item.get());
        ASSERT_TRUE(capture.texture) << round;
        EXPECT_EQ(qvariant_cast<QQuickItem*>(capture.texture->property("sourceItem")), item.get()) << round;
        EXPECT_EQ(capture.part, part);
        EXPECT_EQ(capture.texture->property("textureSize").toSize(), QSize(50, 50));
        EXPECT_EQ(effectUses(item.get()), 1) << round;

        if (round == 2) {
            const QPointer<QQuickItem> texture = capture.texture;
            captures.want(&pane, {});
            EXPECT_FALSE(captures.captureOf(item.get()).texture);
            ASSERT_TRUE(texture) << "still there for the panes that drew it";
            EXPECT_EQ(effectUses(item.get()), 0) << "the item is drawn as itself again";
            EXPECT_FALSE(texture->parentItem());
            EXPECT_FALSE(scene.box->childItems().contains(texture.data()));
        }
    }
}

TEST(Glass, PanesFollowWhatChangesBeneathThem)
{
    // Two panes over a box that changes colour, each in a container without a size of its own: the later pane
    // sees the box, the earlier pane's own blue box and the earlier pane over it, but never the box drawn after it.
    const QByteArray changing = R"(
import QtQuick
import LaSorel
GlassBackdrop {
    id: box
    property url picture
    property var scene: null
    Rectangle { objectName: "under"; x: 100; y: 100; width: 600; height: 300; color: "red" }
    Item {
        Rectangle { x: 140; y: 120; width: 120; height: 120; color: "#0000ff" }
        LiquidGlass { objectName: "liquidGlass"; x: 120; y: 110; width: 200; height: 140; blur: 4; unit: 1 }
    }
    Item {
        LiquidGlass { objectName: "liquidGlass"; x: 200; y: 200; width: 300; height: 150; blur: 4; unit: 1 }
        Rectangle { objectName: "over"; x: 450; y: 300; width: 100; height: 100; color: "#ffff00" }
    }
}
)";
    GlassScene scene({}, changing);
    const QList<LiquidGlassItem*> panes = scene.panes();
    ASSERT_EQ(panes.size(), 2);
    // Beneath the later pane: the picture, the red box, the blue box and the earlier pane.
    ASSERT_TRUE(scene.pictureReady());
    ASSERT_TRUE(test::processEventsUntil([&] { return panes[1]->underlay().size() == 4; }));
    auto settledAt = [&](int x, int y, QRgb colour) {
        return test::processEventsUntil([&] { return test::sameColour(scene.rendered.grab().pixel(x, y), colour, 24); });
    };
    EXPECT_TRUE(settledAt(400, 260, qRgb(255, 0, 0))) << "the later pane over the red box";
    EXPECT_TRUE(settledAt(210, 230, qRgb(0, 0, 255))) << "the later pane over the earlier one's blue box";
    EXPECT_TRUE(settledAt(130, 180, qRgb(255, 0, 0))) << "the earlier pane beside its blue box";

    scene.rendered.find<QQuickItem>("under")->setProperty("color", QColor(0, 255, 0));
    EXPECT_TRUE(settledAt(400, 260, qRgb(0, 255, 0))) << "the later pane follows the box beneath";
    EXPECT_TRUE(settledAt(130, 180, qRgb(0, 255, 0))) << "so does the earlier pane";
    EXPECT_TRUE(settledAt(210, 230, qRgb(0, 0, 255))) << "through the earlier pane, its blue box";
    // The yellow box after the later pane stays out of it: just beside the box, the pane shows green unmixed.
    const QImage image = scene.settled();
    EXPECT_TRUE(test::sameColour(image.pixel(447, 320), qRgb(0, 255, 0), 12));
}

TEST(Glass, PanesOfOneTemplateSeeTheirOwnEarlierElements)
{
    // Green under both panes, then pane A, a blue box, pane B over A's corner and the blue box, a yellow box over
    // B's corner. On screen (halved): green (0, 0, 480, 540), A (50, 50, 300, 200), blue (250, 150, 200, 200),
    // B (300, 200, 300, 200), yellow (550, 350, 100, 100); the picture is red left of x = 480, white right of it.
    GlassScene scene({colouredBox(QStringLiteral("vert"), QRectF(0, 0, 960, 1080), 0xFF00C000u),
        pane(QStringLiteral("a"), 8, 0, QRectF(100, 100, 600, 400)),
        colouredBox(QStringLiteral("bleu"), QRectF(500, 300, 400, 400), 0xFF0000FFu),
        pane(QStringLiteral("b"), 8, 0, QRectF(600, 400, 600, 400)),
        colouredBox(QStringLiteral("jaune"), QRectF(1100, 700, 200, 200), 0xFFFFFF00u)});
    ASSERT_TRUE(scene.pictureReady());
    const QList<LiquidGlassItem*> panes = scene.panes();
    ASSERT_EQ(panes.size(), 2);
    ASSERT_TRUE(test::processEventsUntil([&] { return qBlue(scene.rendered.grab().pixel(320, 225)) > 200; }));
    const QImage image = scene.settled();

    EXPECT_TRUE(test::sameColour(image.pixel(245, 200), qRgb(0, 0xC0, 0), 12)) << "A sees no blue drawn after it";
    EXPECT_TRUE(test::sameColour(image.pixel(320, 225), qRgb(0, 0, 255), 12)) << "B sees the blue box through A";
    EXPECT_TRUE(test::sameColour(image.pixel(400, 380), qRgb(0, 0xC0, 0), 12)) << "B sees the shared green";
    EXPECT_TRUE(test::sameColour(image.pixel(545, 380), qRgb(255, 255, 255), 12)) << "B sees no yellow drawn after it";
}

TEST(Glass, APlayedTimeAsksForOneFrame)
{
    // A liquid effect, a box moving and turning under a liquid pane, a box that enters under it at 600 ms, and a
    // second pane over the first one's corner that fades out and back from 1000 ms, followed at a play head. The
    // frame that draws a time asks for no other: the panes look at the new poses before it begins, and their
    // textures ask for no frame of their own while it draws them, the ones made then included (the entering box's
    // capture, the fading pane's picture of its drawing).
    TemplateElement effect(QStringLiteral("fond"), ElementType::effect, QRectF(0, 0, 1920, 1080));
    effect.effect = QStringLiteral("liquide");
    TemplateElement moving = colouredBox(QStringLiteral("boite"), QRectF(300, 300, 400, 300), 0xFF0000FFu);
    for (int k = 0; k < 3; ++k)
        moving.keys.push_back(MotionKey().copyWith(k * 1000, k * 150.0, 0, 1, k * 10.0));
    TemplateElement late = colouredBox(QStringLiteral("tard"), QRectF(450, 350, 200, 150), 0xFF00FF00u);
    late.enter = ElementMotion().copyWith(MotionKind::fade, 400, 600);
    TemplateElement fading = pane(QStringLiteral("b"), 8, 0.6, QRectF(900, 500, 700, 400));
    for (const auto& [at, opacity] : {std::pair{0, 1.0}, {1000, 1.0}, {1300, 0.5}, {1900, 1.0}})
        fading.keys.push_back(MotionKey().copyWith(at, 0.0, 0.0, 1.0, 0.0, opacity));
    GlassScene scene({effect, moving, late, pane(QStringLiteral("a"), 12, 0.6, QRectF(200, 200, 900, 500)), fading});
    ASSERT_TRUE(scene.pictureReady());
    ASSERT_EQ(scene.panes().size(), 2);
    QQuickWindow* window = scene.rendered.view.get();
    auto* layer = scene.rendered.find<QQuickItem>("layer");
    ASSERT_TRUE(layer);
    layer->setProperty("animate", true);

    // After each frame on screen, once the render loop has let it go: whether another frame is asked for.
    int swaps = 0;
    bool askedAfter = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        QTimer::singleShot(0, window, [&] {
            askedAfter = QWindowPrivate::get(window)->updateRequestPending;
            ++swaps;
        });
    });
    auto play = [&](double ms) {
        const int before = swaps;
        layer->setProperty("timeSource", ms);
        return test::processEventsUntil([&] { return swaps > before; });
    };
    // The first times load the shaders and make the captures.
    for (double ms : {0.0, 100.0, 200.0})
        ASSERT_TRUE(play(ms));
    // Beneath the second pane: the picture, the effect, the box and the first pane.
    ASSERT_TRUE(test::processEventsUntil([&] { return scene.panes()[1]->underlay().size() == 4; }));

    for (double ms : {700.0, 1300.0, 1900.0}) {
        ASSERT_TRUE(play(ms)) << ms;
        EXPECT_FALSE(askedAfter) << ms << " ms: a second frame was asked for";
    }
}
