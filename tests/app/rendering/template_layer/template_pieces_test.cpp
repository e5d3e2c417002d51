// Templates drawn as an output draws them, by their pixels: a zone keeps a long text inside its box, a ticker
// draws at any speed, a text or an icon stands on its decorated box, pictures take rounded corners, an agenda
// zone shows only its kind, a video without a file shows its placeholder, and a zone draws its element's own
// outline, shadow and line fill.
#include "app/services/rendering/template_layer_item.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace sorel;
using namespace sorel::app;

namespace {

// Drawn at half size: 960 x 540 pixels for the 1920 x 1080 canvas, so canvas lengths are halved.
const QSize half(960, 540);

// Long enough to overflow the shrinking test's zone at full size: three lines of 72 units alone
// take 216 of its 200 units.
const QString longVerse = QStringLiteral(
    "Car Dieu a tant aimé le monde qu'il a donné son Fils unique, afin que quiconque croit en lui ne périsse point, "
    "mais qu'il ait la vie éternelle. Dieu, en effet, n'a pas envoyé son Fils dans le monde pour qu'il juge le "
    "monde, mais pour que le monde soit sauvé par lui. Celui qui croit en lui n'est point jugé.");

// Makes content with a single band, which is why the shrinking test expects one band rectangle. An
// empty `type` leaves the field out altogether; the agenda test is the one that sets it, to match
// content against the kind a zone asks for.
ProjectedContent contentOf(ProjectionLayer layer, const QString& text, const QString& type = {})
{
    ProjectedContent c;
    c.layer = layer;
    c.key = QStringLiteral("k");
    c.bands.push_back(ProjectedBand{QStringLiteral("fr"), text, false, {}, false});
    if (!type.isEmpty())
        c.fields.insert(QStringLiteral("type"), type);
    return c;
}

// Everything but the text and the box keeps the element's defaults, including the size and the fit
// that the shrinking test relies on. The text may be a placeholder such as {bible.texte}, filled
// from the scene's content.
TemplateElement zoneOf(const QString& text, QRectF rect)
{
    TemplateElement zone(QStringLiteral("zone"), ElementType::text, rect);
    zone.text = text;
    return zone;
}

// Without `content` the scene keeps its default layer and has nothing to fill placeholders with,
// which suits elements with a text of their own. `preview` marks the scene as showing sample data.
QVariant sceneOf(std::vector<TemplateElement> elements, std::optional<ProjectedContent> content = {},
    bool preview = false)
{
    auto scene = std::make_shared<TemplateScene>();
    scene->slideTemplate.id = QStringLiteral("t");
    scene->slideTemplate.elements = std::move(elements);
    // The layer has to agree with the content it carries, and it is read before the content is
    // moved into the scene.
    if (content)
        scene->layer = content->layer;
    scene->content = std::move(content);
    scene->data.preview = preview;
    return QVariant::fromValue(TemplateSceneHandle{std::move(scene)});
}

// Entries of `more` replace the defaults that have the same key; the ticker test turns `animate`
// back on this way.
test::RenderedScene showLayer(const QVariant& scene, const QVariantMap& more = {})
{
    QVariantMap properties{{QStringLiteral("scene"), scene}, {QStringLiteral("animate"), false}};
    properties.insert(more);
    return test::renderQml("import LaSorel\nTemplateLayer {}", half, properties);
}

// Counts the pixels of `rect` that pass `test`. The rectangle is first cut to the image, since
// QImage::pixel must not be asked for a point outside it; a rectangle wholly outside counts 0.
int countPixels(const QImage& image, const QRect& rect, const std::function<bool(QColor)>& test)
{
    int n = 0;
    const QRect inside = rect.intersected(image.rect());
    // QRect's bottom and right are the last row and column inside it, hence the <= in both loops.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += test(QColor(image.pixel(x, y)));
    return n;
}

// The three colour tests exclude one another, so a pixel is counted for one colour at most. The
// wide limits accept slightly blended pixels, while dark edge pixels and mixtures such as yellow
// match none.
bool reddish(QColor c) { return c.red() > 150 && c.green() < 90 && c.blue() < 90; }
bool greenish(QColor c) { return c.green() > 150 && c.red() < 90 && c.blue() < 90; }
bool whitish(QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; }

} // namespace

TEST(TemplatePieces, AShrinkingZoneKeepsALongVerseInsideItsBox)
{
    // A 72-unit verse in a zone 200 units high, as an element of a new template: it shrinks until it fits.
    const QRectF box(160, 440, 1600, 200);
    const auto scene = showLayer(sceneOf({zoneOf(QStringLiteral("{bible.texte}"), box)},
        contentOf(ProjectionLayer::bible, longVerse)));
    QQuickItem* text = test::findItem(scene.root(), QStringLiteral("projectedText"));
    ASSERT_TRUE(text);
    // The font size stays at 0 until the text is laid out, and the band rectangles are read only
    // after that.
    ASSERT_TRUE(test::processEventsUntil([&] { return text->property("fontSize").toDouble() > 0; }));
    EXPECT_LT(text->property("fontSize").toDouble(), 36) << "below the element's 72 units at half size";
    const QVariantList bands = text->property("bandRects").toList();
    ASSERT_EQ(bands.size(), 1);
    const QRectF laidOut = bands.front().toRectF();
    // The band rectangles are measured from the item's own top, so a text that fits lies between 0
    // and the item's height.
    EXPECT_GE(laidOut.top(), 0);
    EXPECT_LE(laidOut.bottom(), text->height());

    const QImage image = scene.grab();
    // The box at half size: x from 80 to 879 and y from 220 to 319.
    const QRect zone(80, 220, 800, 100);
    EXPECT_GT(test::brightShare(image, zone), 0.02) << "the verse is drawn";
    // The zone's first and last rows stay clear: no line is cut at its edges.
    EXPECT_EQ(countPixels(image, QRect(80, 220, 800, 1), whitish), 0);
    EXPECT_EQ(countPixels(image, QRect(80, 319, 800, 1), whitish), 0);
    // These two areas cover everything above and below the zone except rows 219 and 320, which
    // touch it.
    EXPECT_EQ(test::brightShare(image, QRect(0, 0, 960, 219)), 0.0);
    EXPECT_EQ(test::brightShare(image, QRect(0, 321, 960, 219)), 0.0);
}

// At this speed a position is far beyond the range of an integer, and a loop that moved copies
// back one width at a time would practically never end. The test passes by getting through its
// frames.
TEST(TemplatePieces, ATickerAtAHugeSpeedStillDrawsItsFrames)
{
    TemplateElement ticker(QStringLiteral("bandeau"), ElementType::text, QRectF(0, 900, 1920, 180));
    ticker.text = QStringLiteral("Bienvenue à tous");
    ticker.scroll = true;
    ticker.scrollSpeed = 1e300;
    // The ticker only moves when animation is on, so the default of `showLayer` is overridden.
    const auto scene = showLayer(sceneOf({ticker}), {{QStringLiteral("animate"), true}});
    QQuickItem* text = test::findItem(scene.root(), QStringLiteral("textElement"));
    ASSERT_TRUE(text);
    // Frames come and go: each one places the copies and returns.
    for (int frame = 0; frame < 3; ++frame)
        scene.grab();
    // Adds no check of its own: arriving here is the result, since a frame that never returned
    // would stop the test above.
    SUCCEED();
}

// Each case is probed just inside two opposite corners of its 400 x 200 pixel box, where neither
// the text nor the icon reaches. The colour there tells whether a box was drawn.
TEST(TemplatePieces, ATextOrAnIconStandsOnItsDecoratedBox)
{
    struct Case {
        const char* what;
        TemplateElement element;
        QRgb corner;
    };
    TemplateElement filled(QStringLiteral("a"), ElementType::text, QRectF(0, 0, 800, 400));
    filled.text = QStringLiteral("Annonce");
    filled.size = 40;
    filled.fill = 0xFFFF0000;
    TemplateElement bordered(QStringLiteral("b"), ElementType::icon, QRectF(0, 0, 800, 400));
    // The border is 10 pixels wide at half size, enough to cover the probes 3 pixels from the
    // corner, and the padding of 100 keeps the icon 50 pixels away from the edges.
    bordered.strokeWidth = 20;
    bordered.stroke = 0xFF0000FF;
    bordered.padding = 100;
    TemplateElement banded = filled;
    banded.lineFill = true;
    TemplateElement shadowed = filled;
    // The red fill copied from `filled` has to go, or it would draw a box and hide what the shadow
    // does alone.
    shadowed.fill = 0;
    shadowed.shadow = true;
    shadowed.shadowColor = 0xFF00FF00;
    const Case cases[] = {
        {"a red-filled text", filled, qRgb(255, 0, 0)},
        {"a blue-bordered icon", bordered, qRgb(0, 0, 255)},
        {"a line-filled text: bands behind its lines, no box", banded, qRgb(0, 0, 0)},
        {"a shadow alone makes no box", shadowed, qRgb(0, 0, 0)},
    };
    for (const Case& c : cases) {
        const auto scene = showLayer(sceneOf({c.element}));
        const QImage image = scene.grab();
        EXPECT_TRUE(test::sameColour(image.pixel(3, 3), c.corner, 6)) << c.what;
        EXPECT_TRUE(test::sameColour(image.pixel(396, 196), c.corner, 6)) << c.what;
        // The box ends at x = 400, so this point is 20 pixels to its right.
        EXPECT_TRUE(test::sameColour(image.pixel(420, 100), qRgb(0, 0, 0), 3)) << c.what << ": outside the box";
    }
}

TEST(TemplatePieces, PicturesTakeTheElementsRoundedCorners)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    QImage red(400, 400, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(photo));
    TemplateElement image(QStringLiteral("i"), ElementType::image, QRectF(0, 0, 800, 800));
    image.imagePath = photo;
    image.cover = true;
    image.radius = 200;
    const auto scene = showLayer(sceneOf({image}));
    // 400 x 400 pixels with corners of 100.
    ASSERT_TRUE(test::processEventsUntil([&] { return test::sameColour(scene.grab().pixel(200, 200), qRgb(255, 0, 0), 6); }));
    // The probes follow from the corner circle centred on (100, 100) with radius 100. Point (4, 4)
    // is about 136 from the centre and so cut off; (40, 40) is about 85 away and so kept. The left
    // edge is straight from y = 100 to y = 300, which includes (2, 200).
    const QImage shot = scene.grab();
    EXPECT_TRUE(test::sameColour(shot.pixel(4, 4), qRgb(0, 0, 0), 6)) << "the corner is cut";
    EXPECT_TRUE(test::sameColour(shot.pixel(395, 395), qRgb(0, 0, 0), 6)) << "the far corner too";
    EXPECT_TRUE(test::sameColour(shot.pixel(2, 200), qRgb(255, 0, 0), 6)) << "the straight edge is not";
    EXPECT_TRUE(test::sameColour(shot.pixel(40, 40), qRgb(255, 0, 0), 6)) << "inside the curve";
}

// A zone names a kind in its placeholder and the content carries one in its `type` field. The
// cases cover a mismatch, a match, a mismatch with sample data, and "tous", which accepts content
// of another kind.
TEST(TemplatePieces, AnAgendaZoneOfOneKindShowsOnlyThatKindExceptWithSampleData)
{
    struct Case {
        const char* zone;
        const char* type;
        bool preview;
        bool shown;
    };
    const Case cases[] = {
        {"{agendas.chorale.texte}", "versets", false, false},
        {"{agendas.chorale.texte}", "chorale", false, true},
        {"{agendas.chorale.texte}", "versets", true, true},
        {"{agendas.tous.texte}", "versets", false, true},
    };
    for (const Case& c : cases) {
        const auto scene = showLayer(sceneOf({zoneOf(QString::fromLatin1(c.zone), QRectF(0, 0, 1920, 1080))},
            contentOf(ProjectionLayer::agenda, QStringLiteral("Au commencement était la Parole"),
                QString::fromLatin1(c.type)),
            c.preview));
        // The wait ends as soon as something bright appears. When nothing should, the whole limit
        // is spent, so it is kept short there; a zone that should draw gets much longer.
        const bool drawn = test::processEventsUntil(
            [&] { return test::brightShare(scene.grab(), QRect(QPoint(0, 0), half)) > 0.001; }, c.shown ? 5000 : 300);
        EXPECT_EQ(drawn, c.shown) << c.zone << " " << c.type << " preview " << c.preview;
    }
}

// The layer is live and asked to play, so the empty path is the one reason left for having no
// player. The placeholder is the same as in still renders: the icon measures 96 x 0.5 + 8 = 56,
// and the gradient starts dark blue on the left.
TEST(TemplatePieces, ALiveVideoWithoutAFileShowsThePlaceholder)
{
    TemplateElement video(QStringLiteral("v"), ElementType::video, QRectF(0, 0, 800, 450));
    const auto scene = showLayer(sceneOf({video}), {{QStringLiteral("still"), false}, {QStringLiteral("playVideo"), true}});
    EXPECT_EQ(test::findItem(scene.root(), QStringLiteral("videoElement")), nullptr) << "no player for no file";
    const QList<QQuickItem*> icons = test::visibleItemsNamed(scene.root(), QStringLiteral("videoPlaceholderIcon"));
    ASSERT_EQ(icons.size(), 1);
    EXPECT_EQ(icons.front()->property("size").toDouble(), 96 * 0.5 + 8);
    EXPECT_TRUE(test::sameColour(scene.grab().pixel(2, 5), qRgb(0x1b, 0x1f, 0x3b), 6));
}

TEST(TemplatePieces, AZoneDrawsItsElementsOwnOutlineAndShadow)
{
    TemplateElement plain = zoneOf(QStringLiteral("{bible.texte}"), QRectF(0, 0, 1920, 1080));
    // Without fitting, the letters keep their size of 300 units, 150 pixels here, which leaves
    // hundreds of pixels to count for each colour.
    plain.fit = TextFit::none;
    plain.size = 300;
    plain.bold = true;
    TemplateElement styled = plain;
    styled.textStroke = 0xFFFF0000;
    styled.textStrokeWidth = 8;
    styled.shadow = true;
    styled.shadowColor = 0xFF00FF00;
    // The shadow falls 30 pixels to the right at half size, far enough to show beside the letters.
    // Without blur it keeps its pure green, which `greenish` needs.
    styled.shadowDx = 60;
    styled.shadowDy = 0;
    styled.shadowBlur = 0;
    TemplateElement hollow = styled;
    // The text colour has an alpha of 0, so the fill vanishes while the outline, which has its own
    // colour, stays.
    hollow.color = 0x00FFFFFF;
    hollow.shadow = false;
    struct Case {
        const char* what;
        TemplateElement zone;
        bool outline, shadow, fill;
    };
    const Case cases[] = {
        {"the text alone", plain, false, false, true},
        {"outlined, with a green shadow to the right", styled, true, true, true},
        {"hollow: the outline alone", hollow, true, false, false},
    };
    for (const Case& c : cases) {
        const auto scene = showLayer(sceneOf({c.zone}, contentOf(ProjectionLayer::bible, QStringLiteral("HH"))));
        QImage image;
        // The lambda stores each grab in `image`, so the checks below read the very frame that
        // ended the wait.
        ASSERT_TRUE(test::processEventsUntil([&] {
            image = scene.grab();
            return countPixels(image, image.rect(), [](QColor p) { return p != Qt::black; }) > 500;
        })) << c.what;
        const QRect all = image.rect();
        // Comparing the count with the flag checks presence and absence in one line: up to 300
        // stray pixels still count as absent.
        EXPECT_EQ(countPixels(image, all, reddish) > 300, c.outline) << c.what;
        EXPECT_EQ(countPixels(image, all, greenish) > 300, c.shadow) << c.what;
        EXPECT_EQ(countPixels(image, all, whitish) > 300, c.fill) << c.what;
    }
}

// The same blue fill is drawn in three ways, told apart by three areas: the middle around the
// letters, the leftmost 40 columns, and the top 60 rows. A whole box reaches all three, a
// full-width band the first two, and a band as wide as its line the first alone.
TEST(TemplatePieces, AZoneDrawsItsElementsLineFillBehindEachLine)
{
    TemplateElement zone = zoneOf(QStringLiteral("{bible.texte}"), QRectF(0, 0, 1920, 1080));
    // The size stays at 200 units, so the single line is about 100 pixels high around row 270,
    // well clear of the top 60 rows.
    zone.fit = TextFit::none;
    zone.size = 200;
    zone.fill = 0xFF0000FF;
    zone.lineFill = true;
    TemplateElement full = zone;
    full.lineFillWidth = LineFillWidth::full;
    TemplateElement box = zone;
    // `fill` is still set, so with line fill off it colours the zone's whole box.
    box.lineFill = false;
    // The white letters fail the limits on red and green, so only the fill is counted, even in the
    // area that the text crosses.
    const auto blueish = [](QColor c) { return c.blue() > 150 && c.red() < 90 && c.green() < 90; };
    struct Case {
        const char* what;
        TemplateElement zone;
        bool behindText, atTheEdges, aboveTheLine;
    };
    const Case cases[] = {
        {"no line fill: the fill is the zone's box", box, true, true, true},
        {"a band as wide as the line", zone, true, false, false},
        {"a band across the zone", full, true, true, false},
    };
    for (const Case& c : cases) {
        const auto scene = showLayer(sceneOf({c.zone}, contentOf(ProjectionLayer::bible, QStringLiteral("HH"))));
        QImage image;
        ASSERT_TRUE(test::processEventsUntil([&] {
            image = scene.grab();
            return countPixels(image, image.rect(), whitish) > 500;
        })) << c.what;
        // The text is centred: its line crosses the middle rows, and the outer columns are far from its letters.
        EXPECT_EQ(countPixels(image, QRect(380, 200, 200, 140), blueish) > 300, c.behindText) << c.what;
        EXPECT_EQ(countPixels(image, QRect(0, 200, 40, 140), blueish) > 300, c.atTheEdges) << c.what;
        EXPECT_EQ(countPixels(image, QRect(0, 0, 960, 60), blueish) > 300, c.aboveTheLine) << c.what;
    }
}
