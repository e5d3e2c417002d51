// The template editor page in the real main window on a new profile with its real stores: picking on the canvas,
// moving several elements as one step, locked elements, resizing by the frame's handles, the frame of a line,
// writing in place, leaving the page while typing, the zoom keys and the name dialog.
#include "app/controllers/templates/template_editor_page_model.h"
#include "core/app/router.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/templates/template_editor.h"
#include "core/session/projection_providers.h"
#include "tests/support/main_window_test.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QCursor>
#include <cmath>
#include <QJSEngine>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;
using namespace Qt::StringLiterals;

namespace {

// What the name dialog answered.
class Answers : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void take(const QVariant& answer) { answers << answer; }
    QVariantList answers;
};

TemplateElement boxOf(const QString& id, ElementType type, QRectF rect)
{
    return TemplateElement(id, type, rect);
}

// Back to front: two overlapping boxes, a hidden one, a locked one, a line and a text.
SlideTemplate canvasTemplate()
{
    SlideTemplate t;
    t.id = u"toile"_s;
    t.name = u"Toile"_s;
    t.category = u"bible"_s;
    t.elements.push_back(boxOf(u"back"_s, ElementType::rect, {200, 200, 600, 400}));
    t.elements.push_back(boxOf(u"front"_s, ElementType::rect, {400, 300, 600, 400}));
    t.elements.push_back(boxOf(u"hid"_s, ElementType::rect, {1300, 150, 300, 200}));
    t.elements.back().hidden = true;
    t.elements.push_back(boxOf(u"lock"_s, ElementType::rect, {1300, 450, 300, 200}));
    t.elements.back().locked = true;
    t.elements.push_back(boxOf(u"line"_s, ElementType::line, {200, 900, 800, 0}));
    t.elements.push_back(boxOf(u"txt"_s, ElementType::text, {1100, 750, 700, 250}));
    t.elements.back().text = u"Ancien"_s;
    for (TemplateElement& e : t.elements)
        if (e.type == ElementType::rect)
            e.fill = 0xFF2B5BCF;
    return t;
}

class TemplateEditorPage : public test::MainWindowTest {
protected:
    TemplateEditorPageModel* page() const
    {
        QQuickItem* view = item(u"templateEditorView"_s);
        return view ? qobject_cast<TemplateEditorPageModel*>(view->property("model").value<QObject*>()) : nullptr;
    }
    std::shared_ptr<ScreensController> screens() const { return scope()->read(screensControllerProvider()); }
    const SlideTemplate* stored() const
    {
        for (const SlideTemplate& t : screens()->state().templates)
            if (t.id == u"toile")
                return &t;
        return nullptr;
    }
    const TemplateElement* storedElement(const QString& id) const
    {
        for (const TemplateElement& e : stored()->elements)
            if (e.id == id)
                return &e;
        return nullptr;
    }
    const TemplateElement& working(const QString& id) const { return *page()->editor().byId(id); }

    void openTheCanvas()
    {
        screens()->saveTemplate(canvasTemplate());
        router()->go(u"/modeles"_s);
        ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr; }, 10000));
        page()->editor().open(u"toile"_s);
        ASSERT_TRUE(test::processEventsUntil([&] {
            return shown(u"element:txt"_s) && item(u"canvasStage"_s)->width() > 100;
        }, 10000));
        // Text written in place takes the keyboard, which only an active window hands out: on a loaded machine the
        // display server may tell the window it is active well after it is shown.
        ASSERT_TRUE(test::processEventsUntil([&] { return window_->isActive(); })) << "the window never became active";
    }
    // A double click as the display server would give it: the real pointer is first brought there, since the
    // display's own pointer events, flushed between the synthetic ones, reset the double click when they come from
    // elsewhere.
    void doubleClickAt(QPoint p)
    {
        const QPoint global = window_->mapToGlobal(p);
        QCursor::setPos(global);
        ASSERT_TRUE(test::processEventsUntil([&] { return QCursor::pos() == global; }));
        QTest::mouseDClick(window_, Qt::LeftButton, Qt::NoModifier, p);
    }
    // Why a field written in place has not taken the keyboard, for a failed wait.
    std::string inPlaceState() const
    {
        QQuickItem* field = item(u"inlineTextField"_s);
        return std::string(field ? "field shown" : "no field") + (window_->isActive() ? ", window active" : ", window inactive")
            + ", chosen " + page()->chosen().join(u',').toStdString();
    }
    // A point given in template pixels, in the window.
    QPoint at(QPointF templatePoint)
    {
        QQuickItem* stage = item(u"canvasStage"_s);
        const double scale = page()->stage().value(u"scale"_s).toDouble();
        return stage->mapToScene(templatePoint * scale).toPoint();
    }
    void pressAt(QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mousePress(window_, Qt::LeftButton, modifiers, p);
    }
    // Moves in `steps` even moves from `from` by `by` with the button held, then lets go.
    void dragFrom(QPoint from, QPoint by, int steps, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  bool release = true)
    {
        QTest::mousePress(window_, Qt::LeftButton, modifiers, from);
        // Each move carries the keys held, as a real pointer's does.
        for (int i = 1; i <= steps; ++i)
            QTest::mouseEvent(QTest::MouseMove, window_, Qt::NoButton, modifiers, from + by * i / steps);
        if (release)
            QTest::mouseRelease(window_, Qt::LeftButton, modifiers, from + by);
    }
    QPoint handle(const QString& key) { return centreOf(u"handle:"_s + key); }
    // Each character as the keyboard types it, accents included.
    void typeText(const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(window_, &press);
            QCoreApplication::sendEvent(window_, &release);
        }
    }
};

} // namespace

TEST_F(TemplateEditorPage, APressPicksTheFrontMostBoxAndAShiftDragMovesBothAsOneStep)
{
    openTheCanvas();
    shoot(window_, "template-editor-canvas.png");
    // Both boxes under the pointer: the front one.
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, at({500, 400}));
    ASSERT_TRUE(test::processEventsUntil([&] { return page()->chosen() == QStringList{u"front"_s}; }));
    EXPECT_EQ(page()->editor().tab(), 0);
    // The hidden one is drawn faintly and can be picked.
    EXPECT_DOUBLE_EQ(item(u"element:hid"_s)->opacity(), 0.25);
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, at({1400, 200}));
    EXPECT_EQ(page()->chosen(), QStringList{u"hid"_s});

    // The back box, then Shift on the front one; 60 moves of 2 pixels, released: both moved, one step, stored
    // only once released. Without snapping, they follow the pointer's exact travel.
    page()->toggleSnap();
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, at({250, 250}));
    const std::size_t steps = page()->editor().undoCount();
    QSignalSpy stores(screens().get(), &ScreensController::stateChanged);
    const QPoint from = at({900, 600});
    QTest::mousePress(window_, Qt::LeftButton, Qt::ShiftModifier, from);
    EXPECT_EQ(page()->chosen(), (QStringList{u"front"_s, u"back"_s}));
    const QString panelKey = page()->panelKey();
    for (int i = 1; i <= 60; ++i)
        QTest::mouseMove(window_, from + QPoint(2 * i, i));
    EXPECT_TRUE(page()->panelHeld());
    EXPECT_EQ(page()->panelKey(), panelKey);
    EXPECT_EQ(stores.count(), 0);
    EXPECT_EQ(storedElement(u"back"_s)->rect.topLeft(), QPointF(200, 200));
    // A frame grabbed mid-gesture shows both outlines moving.
    shoot(window_, "template-editor-drag.png");
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::ShiftModifier, from + QPoint(120, 60));
    EXPECT_FALSE(page()->panelHeld());
    const double scale = page()->stage().value(u"scale"_s).toDouble();
    const QPointF moved = working(u"back"_s).rect.topLeft() - QPointF(200, 200);
    EXPECT_NEAR(moved.x(), 120 / scale, 1);
    EXPECT_NEAR(moved.y(), 60 / scale, 1);
    EXPECT_EQ(working(u"front"_s).rect.topLeft() - QPointF(400, 300), moved);
    EXPECT_EQ(page()->editor().undoCount(), steps + 1);
    ASSERT_TRUE(test::processEventsUntil([&] { return storedElement(u"back"_s)->rect.topLeft() != QPointF(200, 200); }));
    EXPECT_EQ(stores.count(), 1);
    EXPECT_EQ(storedElement(u"front"_s)->rect, working(u"front"_s).rect);

    // The locked element is chosen by its drag but stays where it is.
    dragFrom(at({1400, 500}), QPoint(80, 40), 20);
    EXPECT_EQ(page()->chosen(), QStringList{u"lock"_s});
    EXPECT_EQ(working(u"lock"_s).rect, QRectF(1300, 450, 300, 200));
    EXPECT_FALSE(page()->panelHeld());
    // A locked element has its frame without handles.
    EXPECT_TRUE(test::processEventsUntil([&] { return item(u"handle:l"_s) == nullptr; }));
}

TEST_F(TemplateEditorPage, ASnappedDragShowsOneGuideUntilItEnds)
{
    openTheCanvas();
    const double scale = page()->stage().value(u"scale"_s).toDouble();
    // The back box's left edge taken to about 957, 3 short of the canvas's middle line, away from other lines.
    const QPoint from = at({250, 250});
    const QPoint by(int(std::lround(757 * scale)), 0);
    dragFrom(from, by, 20, Qt::NoModifier, false);
    EXPECT_EQ(working(u"back"_s).rect.left(), 960);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"guideX"_s); }));
    EXPECT_NEAR(item(u"guideX"_s)->x(), 960 * scale - 0.5, 1e-6);
    EXPECT_EQ(item(u"guideY"_s), nullptr);
    shoot(window_, "template-editor-guide.png");
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, from + by);
    EXPECT_EQ(working(u"back"_s).rect.left(), 960);
    EXPECT_TRUE(test::processEventsUntil([&] { return item(u"guideX"_s) == nullptr; }));

    // Snapping off: the box follows the pointer.
    click(u"snapToggle"_s);
    EXPECT_FALSE(page()->snap());
    const QPoint grip = at({1000, 250});
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(window_, grip - QPoint(40, 0));
    QTest::mouseMove(window_, grip - QPoint(4, 0));
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, grip - QPoint(4, 0));
    EXPECT_NEAR(working(u"back"_s).rect.left(), 960 - 4 / scale, 1e-6);
    EXPECT_EQ(item(u"guideX"_s), nullptr);
}

TEST_F(TemplateEditorPage, RulersFollowTheScaleAndTheGridIsNotDrawnTooDense)
{
    openTheCanvas();
    const double scale = page()->stage().value(u"scale"_s).toDouble();
    ASSERT_GE(scale, 0.3);
    QQuickItem* top = item(u"rulerTop"_s);
    QQuickItem* left = item(u"rulerLeft"_s);
    EXPECT_EQ(top->property("labels").toStringList().mid(0, 3), (QStringList{u"0"_s, u"200"_s, u"400"_s}));
    EXPECT_EQ(left->property("labels").toStringList().last(), u"1000"_s);
    // Zoomed out below 0.3: every 400.
    page()->zoomOut();
    page()->zoomOut();
    page()->zoomOut();
    ASSERT_LT(page()->stage().value(u"scale"_s).toDouble(), 0.3);
    EXPECT_EQ(top->property("labels").toStringList().mid(0, 3), (QStringList{u"0"_s, u"400"_s, u"800"_s}));
    page()->zoomFit();
    // The pointer's mark on each ruler, from the position the canvas hands the page.
    page()->hover(960 * scale, 540 * scale);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"rulerMarkTop"_s); }));
    EXPECT_NEAR(item(u"rulerMarkTop"_s)->x() - item(u"canvasStage"_s)->x(), 960 * scale, 1);
    EXPECT_EQ(item(u"coordinate0"_s)->property("text").toString(), u"X : 960"_s);
    page()->leave();
    EXPECT_TRUE(test::processEventsUntil([&] { return !shown(u"rulerMarkTop"_s); }));
    EXPECT_EQ(item(u"coordinate0"_s)->property("text").toString(), u"X : —"_s);

    // The grid at its first settings is drawn; the densest is not, though it still snaps.
    page()->toggleGrid();
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"canvasGrid"_s); }));
    page()->setGridSpacing(u"5"_s);
    page()->setGridSubdivisions(u"20"_s);
    EXPECT_EQ(page()->grid().spacing, 10);
    EXPECT_EQ(page()->grid().subdivisions, 12);
    page()->setGridSpacing(u"1e5"_s);
    EXPECT_EQ(page()->grid().spacing, 10);
    EXPECT_TRUE(test::processEventsUntil([&] { return !shown(u"canvasGrid"_s); }));
    shoot(window_, "template-editor-rulers.png");
}

TEST_F(TemplateEditorPage, ACancelledDragStillEndsAsOneStep)
{
    openTheCanvas();
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, at({250, 250}));
    const std::size_t steps = page()->editor().undoCount();
    dragFrom(at({300, 250}), QPoint(40, 20), 10, Qt::NoModifier, false);
    ASSERT_TRUE(page()->panelHeld());
    // The pointer taken away mid-drag (a popup, the window left): what was moved stays, as one step.
    item(u"canvasSurface"_s)->ungrabMouse();
    EXPECT_FALSE(page()->panelHeld());
    EXPECT_EQ(page()->editor().undoCount(), steps + 1);
    EXPECT_NE(working(u"back"_s).rect.topLeft(), QPointF(200, 200));
    ASSERT_TRUE(test::processEventsUntil([&] { return storedElement(u"back"_s)->rect == working(u"back"_s).rect; }));
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, at({300, 250}) + QPoint(40, 20));
    EXPECT_EQ(page()->editor().undoCount(), steps + 1);

    // The same for a handle's drag.
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"handle:r"_s); }));
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, handle(u"r"_s));
    QTest::mouseMove(window_, handle(u"r"_s) + QPoint(30, 0));
    ASSERT_TRUE(page()->panelHeld());
    item(u"handle:r"_s)->ungrabMouse();
    EXPECT_FALSE(page()->panelHeld());
    EXPECT_EQ(page()->editor().undoCount(), steps + 2);
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, handle(u"r"_s));
}

TEST(CanvasElementRows, AChangeOfOneElementRefreshesItsRowAloneAndAMoveOnlyItsBox)
{
    CanvasElementModel rows;
    const auto row = [](const char* id, double x, const char* text) {
        return CanvasElementModel::Row{QString::fromLatin1(id), {{u"text"_s, QString::fromLatin1(text)}},
                                       QRectF(x, 0, 10, 10), 0, false};
    };
    rows.setRows({row("a", 0, "A"), row("b", 0, "B"), row("c", 0, "C")});
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);

    rows.setRows({row("a", 0, "A"), row("b", 5, "B"), row("c", 0, "C")});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{CanvasElementModel::BoxRole});
    rows.setRows({row("a", 0, "A"), row("b", 5, "B2"), row("c", 0, "C")});
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[1][2].value<QList<int>>(), QList<int>{CanvasElementModel::ViewRole});

    // One added in the middle, then one removed at the front: the others keep their rows.
    rows.setRows({row("a", 0, "A"), row("b", 5, "B2"), row("n", 0, "N"), row("c", 0, "C")});
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 2);
    rows.setRows({row("b", 5, "B2"), row("n", 0, "N"), row("c", 0, "C")});
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 0);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(reset.count(), 0);
    QStringList ids;
    for (const CanvasElementModel::Row& r : rows.rows())
        ids << r.id;
    EXPECT_EQ(ids, (QStringList{u"b"_s, u"n"_s, u"c"_s}));
}

TEST_F(TemplateEditorPage, TheFrameResizesWithTheLeastSizeAndShiftKeepsTheRatioOnCornersOnly)
{
    openTheCanvas();
    const double scale = page()->stage().value(u"scale"_s).toDouble();
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, at({250, 250}));
    ASSERT_TRUE(shown(u"handle:l"_s));
    // "l" past the right edge: 10 wide, the right edge in place.
    dragFrom(handle(u"l"_s), QPoint(int(900 * scale), 0), 10);
    EXPECT_EQ(working(u"back"_s).rect, QRectF(790, 200, 10, 400));
    page()->editor().undoRedo(true);
    ASSERT_EQ(working(u"back"_s).rect, QRectF(200, 200, 600, 400));
    // "t" downwards past the bottom: 10 high, the bottom edge in place.
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"selectionFrame"_s)->width() > 300 * scale; }));
    dragFrom(handle(u"t"_s), QPoint(0, int(700 * scale)), 10);
    EXPECT_EQ(working(u"back"_s).rect, QRectF(200, 590, 600, 10));
    page()->editor().undoRedo(true);
    ASSERT_EQ(working(u"back"_s).rect, QRectF(200, 200, 600, 400));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"selectionFrame"_s)->height() > 300 * scale; }));

    // Shift on "tl": the bottom-right corner stays, the height follows the width (600 x 400).
    dragFrom(handle(u"tl"_s), QPoint(int(-150 * scale), int(10 * scale)), 10, Qt::ShiftModifier);
    const QRectF kept = working(u"back"_s).rect;
    EXPECT_NEAR(kept.right(), 800, 1e-9);
    EXPECT_NEAR(kept.bottom(), 600, 1e-9);
    EXPECT_NEAR(kept.width() / kept.height(), 1.5, 1e-9);
    EXPECT_NEAR(kept.width(), 750, 2 / scale);
    // Shift on a side handle does not keep it.
    dragFrom(handle(u"r"_s), QPoint(int(100 * scale), 0), 10, Qt::ShiftModifier);
    EXPECT_EQ(working(u"back"_s).rect.height(), kept.height());
    EXPECT_NEAR(working(u"back"_s).rect.width(), kept.width() + 100, 2 / scale);

    // A line of no height: a frame 12 pixels high and two handles.
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, at({600, 900}) + QPoint(0, 6));
    ASSERT_EQ(page()->chosen(), QStringList{u"line"_s});
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"handle:r"_s); }));
    EXPECT_DOUBLE_EQ(item(u"selectionFrame"_s)->height(), 12);
    EXPECT_TRUE(shown(u"handle:l"_s));
    EXPECT_TRUE(test::processEventsUntil([&] { return item(u"handle:t"_s) == nullptr; }));
    shoot(window_, "template-editor-line-frame.png");
}

TEST_F(TemplateEditorPage, TextWrittenInPlaceIsOneStepAndAShapeGetsANewText)
{
    openTheCanvas();
    const std::size_t steps = page()->editor().undoCount();
    doubleClickAt(at({1400, 850}));
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* field = item(u"inlineTextField"_s);
        return field && field->hasActiveFocus();
    })) << inPlaceState();
    // The whole text is chosen, so typing replaces it; Enter is a line break.
    typeText(u"Béni"_s);
    QTest::keyClick(window_, Qt::Key_Return);
    typeText(u"soit"_s);
    EXPECT_EQ(working(u"txt"_s).text, u"Béni\nsoit"_s);
    shoot(window_, "template-editor-inline-text.png");
    EXPECT_EQ(page()->editor().undoCount(), steps);
    // A press elsewhere ends it: one step, stored at once.
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, at({1800, 60}));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"inlineTextField"_s) == nullptr; }));
    EXPECT_EQ(page()->editor().undoCount(), steps + 1);
    EXPECT_EQ(storedElement(u"txt"_s)->text, u"Béni\nsoit"_s);
    page()->editor().undoRedo(true);
    EXPECT_EQ(working(u"txt"_s).text, u"Ancien"_s);

    // A rectangle, then Escape: an empty text over it, padding 20; one undo takes it away.
    doubleClickAt(at({250, 250}));
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* field = item(u"inlineTextField"_s);
        return field && field->hasActiveFocus();
    })) << inPlaceState();
    const TemplateElement made = page()->editor().workingCopy()->elements.back();
    EXPECT_EQ(made.type, ElementType::text);
    EXPECT_EQ(made.rect, QRectF(200, 200, 600, 400));
    EXPECT_EQ(made.padding, 20);
    EXPECT_EQ(made.text, QString());
    QTest::keyClick(window_, Qt::Key_Escape);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"inlineTextField"_s) == nullptr; }));
    EXPECT_EQ(page()->chosen(), QStringList{made.id});
    page()->editor().undoRedo(true);
    EXPECT_EQ(page()->editor().byId(made.id), nullptr);
}

TEST_F(TemplateEditorPage, TextTypedInPlaceIsStoredWhenThePageIsLeft)
{
    openTheCanvas();
    doubleClickAt(at({1400, 850}));
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* field = item(u"inlineTextField"_s);
        return field && field->hasActiveFocus();
    })) << inPlaceState();
    typeText(u"Gloire"_s);
    EXPECT_EQ(storedElement(u"txt"_s)->text, u"Ancien"_s);
    // Another window takes the keyboard for a while (the operator looks something up elsewhere): the editing goes on
    // once this window is back.
    {
        QWindow elsewhere;
        elsewhere.setGeometry(0, 0, 200, 100);
        elsewhere.show();
        elsewhere.requestActivate();
        ASSERT_TRUE(test::processEventsUntil([&] { return elsewhere.isActive(); }));
        EXPECT_NE(item(u"inlineTextField"_s), nullptr);
    }
    window_->requestActivate();
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* field = item(u"inlineTextField"_s);
        return field && field->hasActiveFocus();
    })) << inPlaceState();
    typeText(u" à Dieu"_s);
    EXPECT_EQ(storedElement(u"txt"_s)->text, u"Ancien"_s);
    router()->go(u"/agenda"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"templateEditorView"_s) == nullptr; }, 10000));
    EXPECT_EQ(storedElement(u"txt"_s)->text, u"Gloire à Dieu"_s);
}

TEST_F(TemplateEditorPage, TheZoomKeysNeverPassThroughFittedAndTheNameDialogAnswers)
{
    openTheCanvas();
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, at({1800, 60}));
    const auto label = [&] { return item(u"zoomLabel"_s)->property("text").toString(); };
    EXPECT_EQ(label(), u"Ajusté"_s);
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(window_, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(label(), u"25 %"_s);
    QTest::keyClick(window_, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(window_, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(window_, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(window_, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(window_, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(window_, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(label(), u"95 %"_s);
    QTest::keyClick(window_, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(label(), u"119 %"_s);
    QTest::keyClick(window_, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(label(), u"Ajusté"_s);

    // Enter gives the text as typed, "Annuler" and closing give none.
    QObject* dialog = item(u"templateEditorView"_s)->findChild<QObject*>(u"nameDialog"_s);
    ASSERT_NE(dialog, nullptr);
    Answers answers;
    QJSEngine* engine = qjsEngine(dialog);
    const QJSValue take = engine->newQObject(&answers).property(u"take"_s);
    QQmlEngine::setObjectOwnership(&answers, QQmlEngine::CppOwnership);
    const auto ask = [&] {
        QMetaObject::invokeMethod(dialog, "ask", Q_ARG(QVariant, u"Nouveau dossier"_s), Q_ARG(QVariant, u"  "_s),
                                  Q_ARG(QVariant, QVariant::fromValue(take)));
        ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"nameField"_s); }));
    };
    ask();
    typeText(u"Fêtes"_s);
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(test::processEventsUntil([&] { return answers.answers.size() == 1; }));
    EXPECT_EQ(answers.answers[0].toString(), u"  Fêtes"_s);
    ask();
    click(u"nameCancel"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return answers.answers.size() == 2; }));
    EXPECT_TRUE(answers.answers[1].isNull());
    ask();
    QMetaObject::invokeMethod(dialog, "close");
    ASSERT_TRUE(test::processEventsUntil([&] { return answers.answers.size() == 3; }));
    EXPECT_TRUE(answers.answers[2].isNull());
}

#include "template_editor_page_test.moc"
