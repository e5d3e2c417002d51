// A text element's reveal, fitting, fitted-size cache, scroll travel and line bands, as numbers.
#include "core/models/rendering/element_text.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sorel;

namespace {

TemplateElement textElement()
{
    return TemplateElement(QStringLiteral("t"), ElementType::text, QRectF(0, 0, 1000, 200));
}

// How much of each code unit shows.
std::vector<double> shownPerUnit(const QString& text, double typed, TypeMode mode)
{
    std::vector<double> shown;
    int next = 0;
    for (const TypedSpan& span : typedSpans(text, typed, mode)) {
        EXPECT_EQ(span.from, next) << "spans cover the text in order";
        next = span.from + span.length;
        shown.insert(shown.end(), std::size_t(span.length), span.shown);
    }
    EXPECT_EQ(next, text.size());
    return shown;
}

} // namespace

TEST(ElementText, TypedSpans)
{
    struct Row {
        const char* text;
        double typed;
        TypeMode mode;
        std::vector<double> shown;
    };
    const Row rows[] = {
        {"abcdefghij", 0.5, TypeMode::typewriter, {1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {"abcdefghij", 0.5, TypeMode::letters, {1, 1, 7.0 / 8, 6.0 / 8, 5.0 / 8, 4.0 / 8, 3.0 / 8, 2.0 / 8, 1.0 / 8, 0}},
        {"abcdefghij", 1.7, TypeMode::letters, std::vector<double>(10, 1.0)},
        {"abc", -1, TypeMode::typewriter, {0, 0, 0}},
        // Three words, each with the blanks after it: progress = 0.5 x (3 + 1) = 2.
        {"un deux  trois", 0.5, TypeMode::words, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {"un deux", 0.25, TypeMode::words, {0.75, 0.75, 0.75, 0, 0, 0, 0}},
        {"", 0.5, TypeMode::letters, {}},
    };
    for (const Row& row : rows) {
        const std::vector<double> shown = shownPerUnit(QString::fromUtf8(row.text), row.typed, row.mode);
        ASSERT_EQ(shown.size(), row.shown.size()) << row.text;
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_DOUBLE_EQ(shown[i], row.shown[i]) << row.text << " at " << i << " typed " << row.typed;
    }
}

TEST(ElementText, FittedSizes)
{
    // The text fits up to a given size; every layout asked is counted.
    struct Row {
        TextFit fit;
        QString text;
        double nominal;
        double boxHeight;
        double scale;
        double fitsUpTo;
        double expected;
        int layouts;
    };
    const Row rows[] = {
        {TextFit::shrink, QStringLiteral("x"), 40, 20, 1, 20, 20, 15},   // shrinks from [8, 40]
        {TextFit::shrink, QStringLiteral("x"), 40, 20, 1, 50, 40, 1},    // fits at once: never grows
        {TextFit::both, QStringLiteral("x"), 40, 500, 1, 10000, 1000, 14}, // grows to twice the box height at most
        {TextFit::both, QStringLiteral("x"), 40, 500, 1, 300, 300, 14},
        {TextFit::shrink, QStringLiteral("x"), 10, 5, 0.25, 0, 4, 15},     // the smallest size is max(8 x 0.25, 4)
        {TextFit::none, QStringLiteral("x"), 40, 20, 1, 20, 40, 0},
        {TextFit::shrink, QString(), 40, 20, 1, 20, 40, 0},              // an empty text is never fitted
    };
    for (const Row& row : rows) {
        int layouts = 0;
        const double size = fittedTextSize(row.fit, row.text, row.nominal, QSizeF(1000, row.boxHeight), row.scale,
            [&](double at) {
                ++layouts;
                return at <= row.fitsUpTo;
            });
        const double tolerance = 1000 * std::pow(2.0, -14); // the widest search interval after fourteen halvings
        EXPECT_NEAR(size, row.expected, tolerance) << int(row.fit) << " up to " << row.fitsUpTo;
        if (row.layouts > 0) // a fitted size never overflows, unless even the smallest size does
            EXPECT_LE(size, std::max(row.fitsUpTo, std::max(row.scale * 8, 4.0)) + 1e-9);
        EXPECT_EQ(layouts, row.layouts) << int(row.fit) << " up to " << row.fitsUpTo;
    }
}

TEST(ElementText, FittedSizeCacheKeysAndBound)
{
    TemplateElement e = textElement();
    const QString key = fittedSizeKey(e, QStringLiteral("Amen"), 0.5, QSizeF(400, 100));
    TemplateElement bolder = e;
    bolder.bold = true;
    EXPECT_NE(fittedSizeKey(bolder, QStringLiteral("Amen"), 0.5, QSizeF(400, 100)), key);
    EXPECT_NE(fittedSizeKey(e, QStringLiteral("Amen"), 0.5, QSizeF(400, 101)), key);
    EXPECT_NE(fittedSizeKey(e, QStringLiteral("Amen"), 1, QSizeF(400, 100)), key);

    ElementTextFits fits;
    for (std::size_t i = 0; i < ElementTextFits::limit; ++i)
        fits.store(QString::number(i), double(i));
    EXPECT_EQ(fits.size(), ElementTextFits::limit);
    EXPECT_EQ(fits.find(QStringLiteral("7")), 7.0);
    fits.store(QStringLiteral("7"), 8.0); // a replaced entry adds nothing
    EXPECT_EQ(fits.size(), ElementTextFits::limit);
    fits.store(QStringLiteral("one more"), 1.0);
    EXPECT_EQ(fits.size(), 0u);
    EXPECT_FALSE(fits.find(QStringLiteral("7")));
}

TEST(ElementText, ScrollTravel)
{
    // A 300-pixel text in a 1000-pixel box at 100 pixels a second, gap 100, scale 1: period 400.
    struct Row {
        ScrollDir dir;
        ScrollStart start;
        bool repeat;
        double seconds;
        std::vector<double> copies;
    };
    const Row rows[] = {
        {ScrollDir::left, ScrollStart::auto_, true, 0, {}},               // just outside the far edge
        {ScrollDir::left, ScrollStart::auto_, true, 1, {900}},
        {ScrollDir::left, ScrollStart::auto_, true, 10, {0, 400, 800}},
        {ScrollDir::left, ScrollStart::auto_, true, 12.5, {-250, 150, 550, 950}},
        {ScrollDir::left, ScrollStart::auto_, false, 12.5, {-250}},
        {ScrollDir::left, ScrollStart::auto_, false, 14, {}},           // crossed once, then nothing
        {ScrollDir::right, ScrollStart::auto_, true, 1, {-200}},
        {ScrollDir::right, ScrollStart::auto_, true, 10, {700, 300, -100}},
        {ScrollDir::left, ScrollStart::visible, true, 0, {0, 400, 800}}, // starts at rest, visible
        // Days later the copies stand where they stood a whole number of periods before.
        {ScrollDir::left, ScrollStart::auto_, true, 10 + 4e6, {0, 400, 800}},
        {ScrollDir::right, ScrollStart::auto_, true, 10 + 4e6, {700, 300, -100}},
    };
    for (const Row& row : rows) {
        TemplateElement e = textElement();
        e.scrollDir = row.dir;
        e.scrollStart = row.start;
        e.scrollRepeat = row.repeat;
        e.scrollSpeed = 100;
        e.scrollGap = 100;
        const ScrollTrack track = ScrollTrack::of(e, 1, 300, 1000, 0);
        const std::vector<double> copies = track.copiesAt(row.seconds);
        EXPECT_EQ(copies, row.copies) << int(row.dir) << " at " << row.seconds << "s repeat " << row.repeat;
        for (double p : copies) {
            EXPECT_GT(p, -300.0);
            EXPECT_LT(p, 1000.0);
        }
    }
    TemplateElement e = textElement();
    // Past 2^53 pixels a double no longer counts copies one by one: the copies are still a handful, inside.
    for (const double speed : {1e300, -1e300, 1e308})
        for (const ScrollDir dir : {ScrollDir::left, ScrollDir::right}) {
            e.scrollDir = dir;
            e.scrollSpeed = speed;
            const std::vector<double> copies = ScrollTrack::of(e, 1, 300, 1000, 0).copiesAt(1.5);
            EXPECT_LE(copies.size(), 4u) << speed;
            for (double p : copies)
                EXPECT_TRUE(p > -300 && p < 1000) << speed << " " << p;
        }
    e = textElement();
    e.scrollGap = -50;
    EXPECT_EQ(ScrollTrack::of(e, 1, 300, 1000, 0).period, 300);
    EXPECT_EQ(ScrollTrack::of(e, 1, 0.2, 1000, 0).period, 1);
    e.scrollStart = ScrollStart::visible;
    EXPECT_EQ(ScrollTrack::of(e, 1, 300, 1000, 0.5).start, 350);
}

TEST(ElementText, ScrollLayoutChoices)
{
    TemplateElement e = textElement();
    EXPECT_EQ(scrollingText(e, QStringLiteral("a\nb\r\nc")), QStringLiteral("a   b   c"));
    e.scrollDir = ScrollDir::up;
    EXPECT_EQ(scrollingText(e, QStringLiteral("a\nb")), QStringLiteral("a\nb"));
    e.vAlign = 3;
    EXPECT_EQ(scrollResting(e), 1);

    EXPECT_FALSE(scrollFades(e));
    const struct { double a, b, leading, trailing; } fades[] = {{10, 0, 0.1, 0}, {80, 20, 0.5, 0.2}, {-5, 30, 0, 0.3}};
    for (const auto& row : fades) {
        e.scrollFadeA = row.a;
        e.scrollFadeB = row.b;
        ASSERT_TRUE(scrollFades(e));
        EXPECT_DOUBLE_EQ(scrollFades(e)->leading, row.leading);
        EXPECT_DOUBLE_EQ(scrollFades(e)->trailing, row.trailing);
    }
}

TEST(ElementText, LinesAndBands)
{
    // Two boxes of one line in different sizes merge; a zero-width box and the next line's box do not.
    const std::vector<QRectF> lines = mergedLines({QRectF(10, 0, 100, 40), QRectF(110, 10, 50, 20),
        QRectF(300, 0, 0.2, 40), QRectF(20, 45, 60, 40)});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], QRectF(10, 0, 150, 40));
    EXPECT_EQ(lines[1], QRectF(20, 45, 60, 40));

    const std::vector<std::vector<QRectF>> groups{lines, {QRectF(200, 100, 40, 40)}};
    TemplateElement e = textElement();
    e.lineFillPadH = 5;
    e.lineFillPadV = 2;
    struct Row {
        LineFillWidth width;
        std::vector<QRectF> bands;
    };
    const Row rows[] = {
        {LineFillWidth::line, {QRectF(5, -2, 160, 44), QRectF(15, 43, 70, 44), QRectF(195, 98, 50, 44)}},
        {LineFillWidth::block, {QRectF(5, -2, 160, 44), QRectF(5, 43, 160, 44), QRectF(195, 98, 50, 44)}},
        {LineFillWidth::full, {QRectF(-5, -2, 510, 44), QRectF(-5, 43, 510, 44), QRectF(-5, 98, 510, 44)}},
    };
    for (const Row& row : rows) {
        e.lineFillWidth = row.width;
        EXPECT_EQ(lineBands(groups, e, 1, 500), row.bands) << int(row.width);
    }
    // Shifts and paddings are canvas units.
    e.lineFillWidth = LineFillWidth::line;
    e.lineFillShiftH = 10;
    e.lineFillShiftV = -4;
    EXPECT_EQ(lineBands({{QRectF(0, 0, 10, 10)}}, e, 2, 500), std::vector<QRectF>{QRectF(10, -12, 30, 18)});

    EXPECT_FALSE(drawsLineFill(e));
    e.lineFill = true;
    EXPECT_FALSE(drawsLineFill(e));
    e.strokeWidth = 1; // the width alone counts, whatever the stroke colour
    EXPECT_TRUE(drawsLineFill(e));
}
