// The editing canvas in template and screen pixels: resizing by each handle, the least size kept after a snap, the
// stage laid out in the area offered, what a press hits, the selection frame, the selection rules of a press and
// what a double click edits.
#include "tests/core/templates/template_editor/editor_fixture.h"

#include "core/models/templates/canvas_geometry.h"
#include "core/models/templates/resize.h"

#include <gtest/gtest.h>

using namespace sorel;
using sorel::test::EditorFixture;

namespace {

TemplateElement elementOf(ElementType type, QRectF rect, const QString& id = QStringLiteral("e"))
{
    return TemplateElement(id, type, rect);
}

} // namespace

TEST(ResizedRect, EachHandleMovesItsOwnEdgesAndKeepsTheLeastSize)
{
    // A box 100,100 - 300,200 (200 x 100), a line 100,500 - 500,500.
    const QRectF box(100, 100, 200, 100);
    const QRectF line(100, 500, 400, 0);
    struct Case {
        const char* key;
        QPointF offset;
        bool keepRatio;
        bool isLine;
        QRectF expected;
    };
    const Case cases[] = {
        {"tl", {-20, -10}, false, false, QRectF(80, 90, 220, 110)},
        {"t", {30, -10}, false, false, QRectF(100, 90, 200, 110)},
        {"tr", {20, 10}, false, false, QRectF(100, 110, 220, 90)},
        {"r", {50, 40}, false, false, QRectF(100, 100, 250, 100)},
        {"br", {-50, 25}, false, false, QRectF(100, 100, 150, 125)},
        {"b", {9, 30}, false, false, QRectF(100, 100, 200, 130)},
        {"bl", {40, -20}, false, false, QRectF(140, 100, 160, 80)},
        {"l", {-100, 7}, false, false, QRectF(0, 100, 300, 100)},
        // Past the opposite edge: the least size, the opposite edge where it was.
        {"l", {500, 0}, false, false, QRectF(290, 100, 10, 100)},
        {"r", {-500, 0}, false, false, QRectF(100, 100, 10, 100)},
        {"t", {0, 300}, false, false, QRectF(100, 190, 200, 10)},
        {"b", {0, -300}, false, false, QRectF(100, 100, 200, 10)},
        {"br", {-400, -400}, false, false, QRectF(100, 100, 10, 10)},
        // The ratio on a corner: the width drives, the opposite corner stays.
        {"tl", {-100, 0}, true, false, QRectF(0, 50, 300, 150)},
        {"br", {100, -90}, true, false, QRectF(100, 100, 300, 150)},
        {"tr", {-100, 0}, true, false, QRectF(100, 150, 100, 50)},
        {"bl", {50, 0}, true, false, QRectF(150, 100, 150, 75)},
        // Not on a side handle.
        {"r", {100, 0}, true, false, QRectF(100, 100, 300, 100)},
        {"t", {0, -50}, true, false, QRectF(100, 50, 200, 150)},
        // A line: its width only, its height may stay 0; the ratio never applies.
        {"r", {100, 30}, false, true, QRectF(100, 500, 500, 0)},
        {"l", {1000, 0}, true, true, QRectF(490, 500, 10, 0)},
        {"br", {0, -20}, false, true, QRectF(100, 500, 400, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.keepRatio ? " ratio" : "") + (c.isLine ? " line" : ""));
        EXPECT_EQ(resizedRect(c.isLine ? line : box, QString::fromLatin1(c.key), c.offset, c.keepRatio, c.isLine),
                  c.expected);
    }
    // A start without height keeps no ratio (nothing to divide by).
    EXPECT_EQ(resizedRect(QRectF(0, 0, 100, 0), QStringLiteral("br"), {50, 0}, true, false), QRectF(0, 0, 150, 10));
}

TEST(ResizedRect, TheLeastSizeHoldsAgainAfterASnapMovedTheDraggedEdge)
{
    struct Case {
        QRectF snapped;
        const char* edges;
        bool isLine;
        QRectF expected;
    };
    const Case cases[] = {
        // A left edge snapped to 5 from the right one goes back to 10 from it; the right edge stays.
        {QRectF(295, 100, 5, 100), "l", false, QRectF(290, 100, 10, 100)},
        {QRectF(100, 100, 4, 100), "r", false, QRectF(100, 100, 10, 100)},
        {QRectF(100, 100, 200, 0), "t", false, QRectF(100, 90, 200, 10)},
        {QRectF(100, 100, 200, 3), "b", false, QRectF(100, 100, 200, 10)},
        {QRectF(100, 100, 2, 2), "tl", false, QRectF(92, 92, 10, 10)},
        // A line's height may be 0.
        {QRectF(100, 500, 300, 0), "b", true, QRectF(100, 500, 300, 0)},
        // Large enough: unchanged.
        {QRectF(10, 20, 30, 40), "br", false, QRectF(10, 20, 30, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edges);
        const QRectF got = withLeastSize(c.snapped, QString::fromLatin1(c.edges), c.isLine);
        EXPECT_EQ(got, c.expected);
        EXPECT_GE(got.width(), 10);
        EXPECT_GE(got.height(), c.isLine ? 0 : 10);
    }
}

TEST(CanvasGeometry, TheStageFitsTheAreaWithItsMarginsAndRulers)
{
    struct Case {
        double w, h;
        bool rulers;
        double zoom;
        double stageWidth;
    };
    const Case cases[] = {
        // Width-limited, then height-limited (1920 x 1080 area: (1080 - 70) x 16 / 9).
        {1000, 1000, true, 1, 1000 - 48 - 22},
        {1920, 1080, true, 1, (1080 - 48 - 22) * 16.0 / 9},
        {1000, 1000, false, 1, 1000 - 48},
        {1920, 1080, false, 1, (1080 - 48) * 16.0 / 9},
        // A tiny area still gives 100 pixels, times the zoom.
        {50, 50, true, 1, 100},
        {50, 50, true, 0.25, 25},
        {1000, 1000, true, 1.25, (1000 - 70) * 1.25},
    };
    for (const Case& c : cases) {
        const EditorStage s = editorStage(c.w, c.h, c.rulers, c.zoom);
        EXPECT_DOUBLE_EQ(s.width, c.stageWidth);
        EXPECT_DOUBLE_EQ(s.height, c.stageWidth * 9 / 16);
        EXPECT_DOUBLE_EQ(s.scale, c.stageWidth / 1920);
        const double r = c.rulers ? 22 : 0;
        EXPECT_EQ(s.origin, QPointF(r + 24, r + 24));
        EXPECT_DOUBLE_EQ(s.contentWidth, r + 2 + c.stageWidth + 44 + 2);
        EXPECT_DOUBLE_EQ(s.contentHeight, r + 2 + c.stageWidth * 9 / 16 + 44 + 2);
    }
}

TEST(CanvasGeometry, APressHitsTheFrontMostBoxAndALineHasABand)
{
    const std::vector<TemplateElement> elements{
        elementOf(ElementType::rect, {0, 0, 1000, 1000}, QStringLiteral("back")),
        elementOf(ElementType::rect, {500, 500, 1000, 400}, QStringLiteral("front")),
        elementOf(ElementType::line, {100, 540, 600, 0}, QStringLiteral("line")),
        elementOf(ElementType::rect, {1800, 100, 2, 2}, QStringLiteral("thin")),
    };
    const double scale = 0.5;
    struct Case {
        QPointF at; // screen pixels on the stage
        int expected;
    };
    const Case cases[] = {
        {{100, 100}, 0},
        {{300, 300}, 1},  // both boxes: the later one
        {{499, 449}, 1},
        {{749.9, 449.9}, 1},
        {{750, 449}, -1}, // its right edge belongs to what lies beyond
        {{200, 270}, 2},  // on the line
        {{200, 262}, 2},  // 8 above it
        {{200, 277.9}, 2},
        {{200, 278}, 0},  // 8 below is outside: the box behind
        {{900, 50}, 3},   // 1 template pixel wide at 0.5 still gets 4 screen pixels
        {{903.9, 53}, 3},
        {{1000, 530}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        EXPECT_EQ(elementAt(elements, c.at, scale), c.expected);
    }
}

TEST(CanvasGeometry, TheFrameOfALineIsTwelvePixelsHighWithTwoHandles)
{
    const TemplateElement line = elementOf(ElementType::line, {100, 540, 600, 0});
    EXPECT_EQ(selectionFrame(line, 0.5), QRectF(50, 264, 300, 12));
    const std::vector<FrameHandle> ends = frameHandles(line, 0.5);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].key, QStringLiteral("r"));
    EXPECT_EQ(ends[0].centre, QPointF(350, 270));
    EXPECT_EQ(ends[1].centre, QPointF(50, 270));
    EXPECT_EQ(outlineBox(line, 0.5), QRectF(49, 263, 302, 14));

    TemplateElement box = elementOf(ElementType::rect, {100, 100, 200, 100});
    const std::vector<FrameHandle> eight = frameHandles(box, 1);
    ASSERT_EQ(eight.size(), 8u);
    EXPECT_EQ(eight[0].centre, QPointF(100, 100));
    EXPECT_EQ(eight[4].key, QStringLiteral("br"));
    EXPECT_EQ(eight[4].centre, QPointF(300, 200));
    EXPECT_EQ(eight[5].centre, QPointF(200, 200));
    box.locked = true;
    EXPECT_TRUE(frameHandles(box, 1).empty());
}

TEST(CanvasSelection, APressChoosesAndShiftAddsOrTakesOut)
{
    EditorFixture f;
    auto editor = f.editor(false, QStringLiteral("A"));
    const QString a = QStringLiteral("A-1"), b = QStringLiteral("A-2"), c = QStringLiteral("A-3");
    using Ids = QStringList;
    struct Step {
        QString id;
        bool shift;
        Ids chosen; // primary first
        int tab;
    };
    editor->setTab(2);
    const Step steps[] = {
        {a, false, {a}, 1},          // a text: the text tab
        {a, false, {a}, 1},          // the primary again: nothing changes
        {b, true, {b, a}, 1},        // Shift adds as the primary, the tab stays
        {c, true, {c, a, b}, 1},
        {a, false, {a, b, c}, 1},    // a plain press on another chosen one makes it the primary, the set kept
        {b, true, {a, c}, 1},        // Shift on another chosen one takes it out
        {a, true, {c}, 1},           // Shift on the primary: the earliest other becomes primary
        {c, true, {}, 1},            // and the last one leaves nothing
        {b, true, {b}, 0},           // Shift with nothing chosen is a plain press
        {QStringLiteral("gone"), false, {b}, 0},
    };
    for (const Step& s : steps) {
        editor->pick(s.id, s.shift);
        SCOPED_TRACE(s.id.toStdString() + (s.shift ? " shift" : ""));
        EXPECT_EQ(editor->ids(), s.chosen);
        EXPECT_EQ(editor->tab(), s.tab);
    }
    editor->pick(a, true);
    editor->release(b);
    EXPECT_EQ(editor->ids(), (Ids{a, b}));
    editor->release(a);
    EXPECT_EQ(editor->ids(), (Ids{a}));
}

TEST(CanvasInPlace, ADoubleClickEditsATextOrATextOverAShapeAndNothingElse)
{
    EditorFixture f;
    auto editor = f.editor(false, QStringLiteral("A"));
    // A-1 a text, A-2 and A-3 rectangles; add a locked one, a line and an image.
    editor->edit([](const SlideTemplate& t) {
        SlideTemplate next = t;
        next.elements.emplace_back(QStringLiteral("lock"), ElementType::rect, QRectF(0, 0, 50, 50));
        next.elements.back().locked = true;
        next.elements.emplace_back(QStringLiteral("line"), ElementType::line, QRectF(0, 0, 50, 0));
        next.elements.emplace_back(QStringLiteral("pic"), ElementType::image, QRectF(0, 0, 50, 50));
        return next;
    });
    const std::size_t steps = editor->undoCount();
    for (const char* id : {"lock", "line", "pic", "gone"}) {
        editor->startEditing(QString::fromLatin1(id));
        EXPECT_FALSE(editor->editing()) << id;
    }
    EXPECT_EQ(editor->undoCount(), steps);

    // A rectangle: an empty text over it, padding 20, in front, chosen, on the text tab; Escape adds nothing more.
    editor->startEditing(QStringLiteral("A-2"));
    ASSERT_TRUE(editor->editing());
    const TemplateElement made = editor->workingCopy()->elements.back();
    EXPECT_EQ(*editor->editing(), made.id);
    EXPECT_EQ(made.type, ElementType::text);
    EXPECT_EQ(made.rect, QRectF(200, 100, 80, 60));
    EXPECT_EQ(made.text, QString());
    EXPECT_EQ(made.padding, 20);
    EXPECT_EQ(editor->ids(), QStringList{made.id});
    EXPECT_EQ(editor->tab(), 1);
    editor->endTextEditing();
    EXPECT_FALSE(editor->editing());
    EXPECT_EQ(editor->undoCount(), steps + 1);
    editor->undoRedo(true);
    EXPECT_EQ(editor->byId(made.id), nullptr);

    // A text is edited itself; what is typed is one step.
    editor->startEditing(QStringLiteral("A-1"));
    EXPECT_EQ(editor->editing(), QStringLiteral("A-1"));
    TemplateElement typed = *editor->byId(QStringLiteral("A-1"));
    typed.text = QStringLiteral("Béni");
    editor->editElement(typed, false);
    typed.text = QStringLiteral("Béni\nsoit");
    editor->editElement(typed, false);
    editor->endTextEditing();
    EXPECT_EQ(editor->undoCount(), steps + 1);
    EXPECT_EQ(editor->byId(QStringLiteral("A-1"))->text, QStringLiteral("Béni\nsoit"));
}
