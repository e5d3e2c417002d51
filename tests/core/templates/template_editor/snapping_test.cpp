// Snapping on the canvas: the candidate lines and their order, the inclusive threshold of 6 screen pixels, the
// nearest anchor winning, the elements that attract or not, the grid alone, the densest grid's lines, and a
// snapped resize that keeps its least size.
#include "core/models/templates/resize.h"
#include "core/models/templates/snapping.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sorel;

namespace {

using Lines = std::vector<double>;

SnapInput inputWith(std::vector<SnapElement> elements, double scale = 1)
{
    SnapInput in;
    in.elements = std::move(elements);
    in.dragged = QStringLiteral("me");
    in.chosen = {QStringLiteral("me")};
    in.scale = scale;
    return in;
}

} // namespace

TEST(Snapping, SnapToKeepsTheFirstWithinReachUnlessALaterOneIsStrictlyNearer)
{
    EXPECT_EQ(snapTo(100, {90, 110, 104}, 10).candidate, 104);
    EXPECT_EQ(snapTo(100, {90, 110}, 10).candidate, 90); // a tie: the earlier one
    EXPECT_EQ(snapTo(100, {88, 112}, 10).candidate, std::nullopt);
    EXPECT_EQ(snapTo(100, {88, 112}, 10).value, 100);
    EXPECT_EQ(snapTo(100, {112}, 12).candidate, 112); // inclusive
}

TEST(Snapping, EachCaseGivesItsRectangleAndItsGuides)
{
    const SnapElement other{QStringLiteral("o"), QRectF(1303, 500, 100, 100), false};
    struct Case {
        const char* name;
        SnapInput input;
        QRectF proposed;
        QRectF expected;
        Lines guidesX;
        Lines guidesY;
    };
    std::vector<Case> cases;
    {
        SnapInput off = inputWith({other});
        off.snap = false;
        cases.push_back({"snap off, grid off", off, QRectF(957, 3, 50, 50), QRectF(957, 3, 50, 50), {}, {}});
    }
    // At scale 0.5 the threshold is 12: a left edge exactly 12 from 960 snaps, 12.5 does not.
    cases.push_back({"scale 0.5, distance 12", inputWith({}, 0.5), QRectF(948, 300, 50, 50),
                     QRectF(960, 300, 50, 50), {960}, {}});
    cases.push_back({"scale 0.5, distance 12.5", inputWith({}, 0.5), QRectF(947.5, 300, 50, 50),
                     QRectF(947.5, 300, 50, 50), {}, {}});
    // Left 4 from 960, right 3 from the other element's left (1303): the nearer one wins.
    cases.push_back({"nearer anchor", inputWith({other}), QRectF(964, 300, 336, 50), QRectF(967, 300, 336, 50),
                     {1303}, {}});
    // A moved selection: its own members never attract.
    {
        SnapInput three = inputWith({{QStringLiteral("a"), QRectF(402, 300, 100, 100), false},
                                     {QStringLiteral("b"), QRectF(600, 302, 100, 100), false},
                                     {QStringLiteral("me"), QRectF(400, 100, 100, 100), false}});
        three.chosen = {QStringLiteral("me"), QStringLiteral("a"), QStringLiteral("b")};
        cases.push_back({"three chosen", three, QRectF(401, 299, 100, 100), QRectF(401, 299, 100, 100), {}, {}});
        // The same others attract a resize of one of them.
        SnapInput resize = three;
        resize.move = false;
        resize.edges = QStringLiteral("l");
        cases.push_back({"resize, chosen attract", resize, QRectF(401, 299, 100, 100), QRectF(402, 299, 99, 100),
                         {402}, {}});
    }
    cases.push_back({"hidden does not attract", inputWith({{QStringLiteral("h"), QRectF(703, 150, 10, 10), true}}),
                     QRectF(700, 150 + 200, 50, 50), QRectF(700, 350, 50, 50), {}, {}});
    cases.push_back({"locked attracts", inputWith({{QStringLiteral("k"), QRectF(703, 150, 10, 10), false}}),
                     QRectF(700, 350, 50, 50), QRectF(703, 350, 50, 50), {703}, {}});
    // Centred on the canvas by its middle.
    cases.push_back({"centre", inputWith({}), QRectF(757, 700, 400, 10), QRectF(760, 700, 400, 10), {960}, {}});
    {
        SnapInput grid = inputWith({other});
        grid.snap = false;
        grid.grid.on = true;
        cases.push_back({"grid alone", grid, QRectF(957, 3, 50, 50), QRectF(960, 0, 50, 50), {}, {}});
    }
    {
        SnapInput corner = inputWith({});
        corner.move = false;
        corner.edges = QStringLiteral("br");
        cases.push_back({"resize br, two guides", corner, QRectF(100, 100, 857, 437), QRectF(100, 100, 860, 440),
                         {960}, {540}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SnapResult got = snapRect(c.input, c.proposed);
        EXPECT_EQ(got.rect, c.expected);
        EXPECT_EQ(got.guidesX, c.guidesX);
        EXPECT_EQ(got.guidesY, c.guidesY);
    }
}

TEST(Snapping, TheGridLinesEndOnTheCanvasEdgesAndAreTheLinesDrawn)
{
    struct Case {
        double spacing;
        int subdivisions;
        std::size_t xCount;
        double beforeLastX;
    };
    const Case cases[] = {
        {120, 3, 49, 1880},          // every 40, 1920 itself a line
        {100, 1, 21, 1900},          // 1920 added after 1900
        {10, 12, 2305, 2303 * 10.0 / 12},
    };
    for (const Case& c : cases) {
        EditorGrid grid;
        grid.on = true;
        grid.spacing = c.spacing;
        grid.subdivisions = c.subdivisions;
        SCOPED_TRACE(c.spacing);
        const Lines xs = grid.lines(1920), ys = grid.lines(1080);
        ASSERT_EQ(xs.size(), c.xCount);
        EXPECT_EQ(xs.back(), 1920);
        EXPECT_EQ(ys.back(), 1080);
        EXPECT_DOUBLE_EQ(xs[xs.size() - 2], c.beforeLastX);
        // Line i lies at i x step exactly: what is drawn is what is snapped to.
        for (std::size_t i = 0; i + 1 < xs.size(); ++i)
            ASSERT_EQ(xs[i], double(i) * grid.step());
    }
}

TEST(Snapping, ASnappedResizeKeepsItsLeastSizeAndALineMayStayFlat)
{
    // At 0.3 the threshold is 20 template pixels: the right edge of a 10-wide box drawn past its left edge, onto
    // another element's right edge at 490.
    SnapInput in = inputWith({{QStringLiteral("o"), QRectF(470, 0, 20, 1), false}}, 0.3);
    in.move = false;
    in.edges = QStringLiteral("r");
    const QRectF start(495, 400, 100, 50);
    const QRectF proposed = resizedRect(start, QStringLiteral("r"), {-200, 0}, false, false);
    ASSERT_EQ(proposed, QRectF(495, 400, 10, 50));
    const SnapResult snapped = snapRect(in, proposed);
    EXPECT_EQ(snapped.rect.right(), 490);
    EXPECT_EQ(snapped.guidesX, Lines{490});
    const QRectF kept = withLeastSize(snapped.rect, in.edges, false);
    EXPECT_EQ(kept.left(), 495);
    EXPECT_EQ(kept.width(), 10);

    // A line dragged by "b" (its frame has none, but the sum holds) keeps a height of 0.
    in.edges = QStringLiteral("b");
    const QRectF line(100, 540, 800, 0);
    EXPECT_EQ(withLeastSize(snapRect(in, line).rect, in.edges, true).height(), 0);
}

TEST(EditorGrid, TypedValuesAreClampedAndTextThatIsNoNumberChangesNothing)
{
    const EditorGrid grid;
    struct Case {
        const char* typed;
        double spacing;
        int subdivisions;
    };
    const Case cases[] = {
        {"60", 60, 12}, {"2,5", 10, 3}, {"5", 10, 5}, {"2000", 960, 12}, {"0", 10, 1}, {"2.6", 10, 3},
        {"20", 20, 12}, {",", 120, 3}, {"1e5", 120, 3}, {"—", 120, 3}, {"", 120, 3}, {"-4", 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(grid.withTypedSpacing(QString::fromUtf8(c.typed)).spacing, c.spacing);
        EXPECT_EQ(grid.withTypedSubdivisions(QString::fromUtf8(c.typed)).subdivisions, c.subdivisions);
    }
}

TEST(EditorGrid, RulersAreGraduatedByHundredsFromThirtyPixelsElseByTwoHundreds)
{
    struct Case {
        double scale;
        double extent;
        std::size_t ticks;
        double last;
        std::vector<int> labels;
    };
    const Case cases[] = {
        {0.52, 1920, 77, 1900, {0, 200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800}},
        {0.3, 1080, 44, 1075, {0, 200, 400, 600, 800, 1000}},
        {0.26, 1920, 39, 1900, {0, 400, 800, 1200, 1600}},
        {0.26, 1080, 22, 1050, {0, 400, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const std::vector<RulerTick> ticks = rulerTicks(c.scale, c.extent);
        ASSERT_EQ(ticks.size(), c.ticks);
        EXPECT_EQ(ticks.back().at, c.last);
        std::vector<int> labels;
        for (const RulerTick& t : ticks) {
            if (t.label)
                labels.push_back(*t.label);
            EXPECT_EQ(t.major, std::fmod(t.at, rulerMajorStep(c.scale)) == 0);
        }
        EXPECT_EQ(labels, c.labels);
    }
}
