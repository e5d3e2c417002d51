// Text elements of a template layer as drawn: line-fill bands from the real layout, hollow and outlined text, the
// gradient text, the typed reveal, live clock texts and the scrolling ticker.
#include "app/services/rendering/element_text_item.h"
#include "app/services/rendering/template_layer_item.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace sorel;
using namespace sorel::app;

namespace {


TemplateElement textOf(const QString& text, QRectF rect)
{
    TemplateElement e(QStringLiteral("texte"), ElementType::text, rect);
    e.text = text;
    e.font = QStringLiteral("DejaVu Sans");
    e.size = 80;
    e.fit = TextFit::none;
    return e;
}

test::RenderedScene showTexts(std::vector<TemplateElement> elements, const QVariantMap& more = {})
{
    auto scene = std::make_shared<TemplateScene>();
    scene->slideTemplate.id = QStringLiteral("textes");
    scene->slideTemplate.elements = std::move(elements);
    QVariantMap properties{{QStringLiteral("scene"), QVariant::fromValue(TemplateSceneHandle{std::move(scene)})},
        {QStringLiteral("animate"), false}};
    properties.insert(more);
    return test::renderQml("import LaSorel\nTemplateLayer {}", QSize(960, 540), properties);
}

ElementTextItem* shownText(const test::RenderedScene& scene, int index = 0)
{
    return qobject_cast<ElementTextItem*>(test::visibleItemsNamed(scene.root(), QStringLiteral("textElement")).value(index));
}

std::vector<QRectF> bandsOf(ElementTextItem* item)
{
    std::vector<QRectF> bands;
    for (const QVariant& band : item->bandRects())
        bands.push_back(band.toRectF().translated(item->mapToScene(QPointF(0, 0))));
    return bands;
}

bool isRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; }
bool isGreen(QRgb p) { return qGreen(p) > 150 && qRed(p) < 100 && qBlue(p) < 100; }
bool isWhite(QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200; }

int countPixels(const QImage& image, const std::function<bool(QRgb)>& kind)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += kind(image.pixel(x, y));
    return n;
}

// The columns where anything but black is drawn.
std::pair<int, int> inkColumns(const QImage& image, QRect area)
{
    int left = area.right() + 1;
    int right = area.left() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) > 40) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

// Big bold letters over the whole canvas.
TemplateElement bigLetters(const QString& text, double size)
{
    TemplateElement e = textOf(text, QRectF(0, 0, 1920, 1080));
    e.size = size;
    e.bold = true;
    return e;
}

// A wrapped paragraph of unequal lines and a short second paragraph, on red bands padded by 20 units.
TemplateElement banded(LineFillWidth width)
{
    TemplateElement e = textOf(QStringLiteral("Gloire à Dieu au plus haut des cieux, paix sur la terre aux hommes\nAmen"),
        QRectF(200, 100, 1200, 800));
    e.lineFill = true;
    e.lineFillWidth = width;
    e.fill = 0xFFFF0000;
    return e;
}

} // namespace

TEST(ElementTextView, LineBandsFromTheLaidOutLines)
{
    const auto lineScene = showTexts({banded(LineFillWidth::line)});
    const auto blockScene = showTexts({banded(LineFillWidth::block)});
    const auto fullScene = showTexts({banded(LineFillWidth::full)});
    const std::vector<QRectF> line = bandsOf(shownText(lineScene));
    const std::vector<QRectF> block = bandsOf(shownText(blockScene));
    const std::vector<QRectF> full = bandsOf(shownText(fullScene));
    ASSERT_GE(line.size(), 3u) << "the first paragraph wraps";
    ASSERT_EQ(block.size(), line.size());
    ASSERT_EQ(full.size(), line.size());
    const std::size_t last = line.size() - 1;

    // `line`: each band as wide as its line, so the first paragraph's lines differ.
    bool unequal = false;
    for (std::size_t i = 1; i < last; ++i)
        unequal = unequal || std::abs(line[i].width() - line[0].width()) > 20;
    EXPECT_TRUE(unequal) << line[0].width() << " " << line[1].width() << " " << line[last].width();
    // `block`: one width for the first paragraph, the widest of its lines; the second paragraph keeps its own.
    double widest = 0;
    for (std::size_t i = 0; i < last; ++i)
        widest = std::max(widest, line[i].width());
    for (std::size_t i = 0; i < last; ++i) {
        EXPECT_NEAR(block[i].width(), widest, 0.5) << i;
        EXPECT_NEAR(block[i].left(), block[0].left(), 0.5) << i;
    }
    EXPECT_NEAR(block[last].width(), line[last].width(), 0.5);
    EXPECT_LT(block[last].width(), widest / 2);
    // `full`: the wrapper's width plus the padding on both sides, however short the line.
    for (const QRectF& band : full) {
        EXPECT_NEAR(band.left(), 100 - 10, 0.5);
        EXPECT_NEAR(band.width(), 600 + 20, 0.5);
    }

    // The pixels follow the bands: beyond the end of the shortest line, red only where its band reaches.
    std::size_t shortest = 0;
    for (std::size_t i = 0; i < last; ++i)
        if (line[i].width() < line[shortest].width())
            shortest = i;
    const QPoint beyond(int(line[shortest].right()) + 6, int(line[shortest].center().y()));
    ASSERT_LT(beyond.x(), int(block[shortest].right()) - 2);
    EXPECT_FALSE(isRed(lineScene.grab().pixel(beyond)));
    EXPECT_TRUE(isRed(blockScene.grab().pixel(beyond)));
    const QImage fullImage = fullScene.grab();
    // The short last line's band reaches both edges of the box (which clips what lies beyond).
    EXPECT_TRUE(isRed(fullImage.pixel(102, int(full[last].center().y()))));
    EXPECT_TRUE(isRed(fullImage.pixel(697, int(full[last].center().y()))));
}

TEST(ElementTextView, AShiftMovesTheBandsAndNotTheText)
{
    TemplateElement shifted = banded(LineFillWidth::line);
    shifted.lineFillShiftH = 30;
    shifted.lineFillShiftV = 16;
    const auto still = showTexts({banded(LineFillWidth::line)});
    const auto moved = showTexts({shifted});
    const std::vector<QRectF> before = bandsOf(shownText(still));
    const std::vector<QRectF> after = bandsOf(shownText(moved));
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i].translated(15, 8)) << i;

    // The white text stands on the same pixels; the red bands have moved.
    const QImage a = still.grab();
    const QImage b = moved.grab();
    int white = 0;
    int whiteMoved = 0;
    int redMoved = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            white += isWhite(a.pixel(x, y));
            whiteMoved += isWhite(a.pixel(x, y)) != isWhite(b.pixel(x, y));
            redMoved += isRed(a.pixel(x, y)) != isRed(b.pixel(x, y));
        }
    ASSERT_GT(white, 1000);
    EXPECT_LT(whiteMoved, white / 50);
    EXPECT_GT(redMoved, 2000);
}

TEST(ElementTextView, HollowTextAgainstItsOutlinedForm)
{
    // The same big letters outlined in green: filled white with an eight-shadow outline, or the outline alone.
    TemplateElement outlined = bigLetters(QStringLiteral("MOI"), 500);
    outlined.textStroke = 0xFF00C000;
    outlined.textStrokeWidth = 8;
    TemplateElement hollow = outlined;
    hollow.color = 0x00FFFFFF;
    const QImage filled = showTexts({outlined}).grab();
    const QImage empty = showTexts({hollow}).grab();

    const int filledWhite = countPixels(filled, isWhite);
    const int filledGreen = countPixels(filled, isGreen);
    const int hollowGreen = countPixels(empty, isGreen);
    EXPECT_GT(filledWhite, 20000);
    EXPECT_GT(filledGreen, 2000);
    EXPECT_EQ(countPixels(empty, isWhite), 0);
    EXPECT_GT(hollowGreen, 2000);
    // The outline alone covers far less than the filled letters.
    EXPECT_LT(hollowGreen, (filledWhite + filledGreen) / 2);
    // Inside a stem of the M the hollow text is black, the filled one white.
    const QPoint stem(inkColumns(filled, filled.rect()).first + 30, 270);
    EXPECT_TRUE(isWhite(filled.pixel(stem)));
    EXPECT_LT(qGray(empty.pixel(stem)), 30);
}

TEST(ElementTextView, GradientTextRunsAcrossTheTextsOwnBounds)
{
    TemplateElement e = bigLetters(QStringLiteral("MMMMMM"), 300);
    e.color = 0xFFFF0000;
    e.color2 = 0xFF0000FF;
    e.gradientAngle = 0;
    const QImage image = showTexts({e}).grab();
    const auto [left, right] = inkColumns(image, image.rect());
    ASSERT_GT(right - left, 400);
    // Mean colour of the ink in the first and last eighth of the text.
    const auto mean = [&](int from, int to) {
        double red = 0, blue = 0;
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = from; x < to; ++x)
                if (const QRgb p = image.pixel(x, y); qGray(p) > 20 || qBlue(p) > 60) {
                    red += qRed(p);
                    blue += qBlue(p);
                    ++n;
                }
        return std::pair<double, double>(red / std::max(n, 1), blue / std::max(n, 1));
    };
    const int eighth = (right - left) / 8;
    const auto [startRed, startBlue] = mean(left, left + eighth);
    const auto [endRed, endBlue] = mean(right - eighth, right + 1);
    EXPECT_GT(startRed, 180);
    EXPECT_LT(startBlue, 70);
    EXPECT_GT(endBlue, 180);
    EXPECT_LT(endRed, 70);
}

TEST(ElementTextView, TypedRevealKeepsTheLayoutOfTheHiddenPart)
{
    TemplateElement e = textOf(QStringLiteral("Béni soit le nom"), QRectF(0, 0, 1920, 400));
    e.fit = TextFit::shrink;
    e.enter = ElementMotion{MotionKind::typewriter, 1000, 0, MotionEase::linear, 1.0};
    const auto half = showTexts({e}, {{QStringLiteral("animate"), true}, {QStringLiteral("timeMs"), 500.0}});
    const auto whole = showTexts({e}, {{QStringLiteral("animate"), true}, {QStringLiteral("timeMs"), 5000.0}});
    ElementTextItem* typing = shownText(half);
    ElementTextItem* typed = shownText(whole);
    ASSERT_TRUE(typing && typed);
    EXPECT_NEAR(typing->typed(), 0.5, 0.01);
    EXPECT_EQ(typed->typed(), 1);
    EXPECT_EQ(typing->fontSize(), typed->fontSize());
    // The shown half starts where the whole text starts (centred as a whole) and stops about halfway.
    const QImage a = half.grab();
    const QImage b = whole.grab();
    const auto [halfLeft, halfRight] = inkColumns(a, QRect(0, 0, 960, 200));
    const auto [wholeLeft, wholeRight] = inkColumns(b, QRect(0, 0, 960, 200));
    EXPECT_NEAR(halfLeft, wholeLeft, 2);
    EXPECT_NEAR(halfRight - halfLeft, (wholeRight - wholeLeft) / 2.0, (wholeRight - wholeLeft) / 8.0);
}

TEST(ElementTextView, ClockTextsFollowTheWallClock)
{
    TemplateElement clock = textOf(QString(), QRectF(0, 0, 1920, 200));
    clock.textFn = TextFn::clock;
    clock.timeFormat = TimeFmt::hms;
    const auto scene = showTexts({clock});
    ElementTextItem* text = shownText(scene);
    ASSERT_TRUE(text);
    const QString first = text->text();
    EXPECT_EQ(first.size(), 8) << first.toStdString();
    // The layer rebuilds it once a second.
    EXPECT_TRUE(test::processEventsUntil([&] { return text->text() != first; }, 4000));
}

TEST(ElementTextView, TickerCopiesTravelOnTheClockAndFadeAtTheEdges)
{
    // "Amen" crossing a 960-pixel box leftwards at 200 units (100 px) a second, repeated with a gap of 200 units.
    TemplateElement e = textOf(QStringLiteral("Amen\nAlléluia"), QRectF(0, 0, 1920, 200));
    e.scroll = true;
    e.scrollSpeed = 200;
    e.scrollGap = 200;
    const auto scene = showTexts({e});
    ElementTextItem* ticker = shownText(scene);
    ASSERT_TRUE(ticker);
    ASSERT_TRUE(ticker->scrolling());

    ticker->holdScrollAt(std::chrono::seconds(0));
    EXPECT_TRUE(ticker->scrollCopies().empty()) << "it starts just outside the right edge";
    ticker->holdScrollAt(std::chrono::seconds(30));
    // Moving left, the copies follow one another rightwards.
    const std::vector<double> copies = ticker->scrollCopies();
    ASSERT_GE(copies.size(), 2u);
    const double period = copies[1] - copies[0];
    EXPECT_GT(period, 100); // the text's width plus 100 px
    for (std::size_t i = 0; i < copies.size(); ++i) {
        EXPECT_LT(copies[i], 960);
        EXPECT_GT(copies[i], 100 - period);
        if (i > 0) {
            EXPECT_NEAR(copies[i] - copies[i - 1], period, 1e-9);
        }
    }
    // One line: the break became blanks. Ink starts at each copy and the gap after it stays black.
    const QImage image = scene.grab();
    const double extent = period - 100;
    for (const double p : copies) {
        if (p < 0 || p + extent > 960)
            continue;
        const auto [left, right] = inkColumns(image, QRect(int(p) - 4, 0, int(extent) + 8, 100));
        EXPECT_NEAR(left, p, 4);
        EXPECT_NEAR(right, p + extent, 6);
    }

    // Fades: 80 % is capped at half the box, so the left half ramps up and the right half is untouched.
    e.scrollFadeA = 80;
    e.scrollStart = ScrollStart::visible;
    e.align = TextAlign::left;
    e.text = QString(100, QLatin1Char('I'));
    const auto faded = showTexts({e});
    shownText(faded)->holdScrollAt(std::chrono::seconds(0));
    const QImage fadedImage = faded.grab();
    const auto brightest = [&](int from, int to) {
        int most = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = from; x < to; ++x)
                most = std::max(most, qGray(fadedImage.pixel(x, y)));
        return most;
    };
    EXPECT_LT(brightest(0, 40), 60);
    EXPECT_GT(brightest(200, 240), brightest(0, 40) + 60);
    EXPECT_LT(brightest(200, 240), 220);
    EXPECT_GT(brightest(500, 900), 235);

    // A still render shows the ticker at rest.
    const auto still = showTexts({e}, {{QStringLiteral("still"), true}});
    EXPECT_FALSE(shownText(still)->scrolling());
    EXPECT_TRUE(shownText(still)->scrollCopies().empty());
    const QImage stillImage = still.grab();
    EXPECT_LT(inkColumns(stillImage, QRect(0, 0, 960, 100)).first, 10) << "unfaded, at rest from the left";
}
