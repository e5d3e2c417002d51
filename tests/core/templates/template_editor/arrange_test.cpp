// Alignment on the canvas and the stacking order: the pure functions by table, then each as the editor applies
// it, one undo step and one store write, and none when nothing moves. The objects list's row drags and toggles.
#include "tests/core/templates/template_editor/editor_fixture.h"

#include "core/models/templates/arrange.h"
#include "core/models/templates/element_icons.h"
#include "core/models/templates/element_kit.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace sorel;
using sorel::test::EditorFixture;

namespace {

TemplateElement box(const char* id, QRectF rect, bool locked = false)
{
    TemplateElement e(QString::fromLatin1(id), ElementType::rect, rect);
    e.locked = locked;
    return e;
}

// Elements named by one letter each, back to front.
SlideTemplate lettered(const char* letters)
{
    SlideTemplate t;
    t.id = QStringLiteral("pile");
    for (const char* c = letters; *c; ++c)
        t.elements.push_back(box(QByteArray(1, *c).constData(), QRectF(0, 0, 10, 10)));
    return t;
}

QString order(const SlideTemplate& t)
{
    QString letters;
    for (const TemplateElement& e : t.elements)
        letters += e.id;
    return letters;
}

QStringList idsOf(const char* letters)
{
    QStringList ids;
    for (const char* c = letters; *c; ++c)
        ids << QString(QLatin1Char(*c));
    return ids;
}

} // namespace

TEST(AlignChosen, EachKeyPlacesTheChosenOnTheCanvasAndLeavesLockedAndUnchosenOnes)
{
    const QRectF plain(100, 200, 600, 301);
    // A line has no height; the wide element is larger than the canvas.
    const QRectF line(300, 500, 800, 0);
    const QRectF wide(-100, 100, 2400, 300);
    struct Case {
        const char* key;
        QRectF plain, line, wide;
    };
    const Case cases[] = {
        {"left", {0, 200, 600, 301}, {0, 500, 800, 0}, {0, 100, 2400, 300}},
        {"centerX", {660, 200, 600, 301}, {560, 500, 800, 0}, {-240, 100, 2400, 300}},
        {"right", {1320, 200, 600, 301}, {1120, 500, 800, 0}, {-480, 100, 2400, 300}},
        {"top", {100, 0, 600, 301}, {300, 0, 800, 0}, {-100, 0, 2400, 300}},
        {"centerY", {100, 389.5, 600, 301}, {300, 540, 800, 0}, {-100, 390, 2400, 300}},
        {"bottom", {100, 779, 600, 301}, {300, 1080, 800, 0}, {-100, 780, 2400, 300}},
        {"center", {660, 389.5, 600, 301}, {560, 540, 800, 0}, {-240, 390, 2400, 300}},
        {"fill", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {"middle", plain, line, wide},
    };
    SlideTemplate t;
    t.elements = {box("plain", plain), box("line", line), box("wide", wide), box("locked", {50, 60, 70, 80}, true),
                  box("other", {5, 5, 5, 5})};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        // Alone: only that element changes.
        const SlideTemplate alone = alignChosen(t, {QStringLiteral("plain")}, key);
        EXPECT_EQ(alone.elements[0].rect, c.plain);
        for (std::size_t i = 1; i < t.elements.size(); ++i)
            EXPECT_EQ(alone.elements[i], t.elements[i]);
        // Several with a locked one: each by its own rectangle, never by their common bounds.
        const SlideTemplate several = alignChosen(t, {"locked", "wide", "line", "plain"}, key);
        EXPECT_EQ(several.elements[0].rect, c.plain);
        EXPECT_EQ(several.elements[1].rect, c.line);
        EXPECT_EQ(several.elements[2].rect, c.wide);
        EXPECT_EQ(several.elements[3], t.elements[3]);
        EXPECT_EQ(several.elements[4], t.elements[4]);
    }
}

TEST(OrderChosen, EachDeltaMovesTheChosenAndKeepsEveryRelativeOrder)
{
    struct Case {
        const char* chosen; // in the order they were picked
        const char* front;  // 999
        const char* forward; // 1
        const char* backward; // -1
        const char* back;   // -999
    };
    const Case cases[] = {
        {"E", "ABCDE", "ABCDE", "ABCED", "EABCD"},
        {"A", "BCDEA", "BACDE", "ABCDE", "ABCDE"},
        {"C", "ABDEC", "ABDCE", "ACBDE", "CABDE"},
        // Picked front first: the template's order of the chosen is kept all the same.
        {"DB", "ACEBD", "ACBED", "BADCE", "BDACE"},
        // A run already at the front does not move forward; one at the back moves back as a block.
        {"DE", "ABCDE", "ABCDE", "ABDEC", "DEABC"},
        {"", "ABCDE", "ABCDE", "ABCDE", "ABCDE"},
    };
    const SlideTemplate t = lettered("ABCDE");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        const QStringList chosen = idsOf(c.chosen);
        EXPECT_EQ(order(orderChosen(t, chosen, 999)), QString::fromLatin1(c.front));
        EXPECT_EQ(order(orderChosen(t, chosen, 1)), QString::fromLatin1(c.forward));
        EXPECT_EQ(order(orderChosen(t, chosen, -1)), QString::fromLatin1(c.backward));
        EXPECT_EQ(order(orderChosen(t, chosen, -999)), QString::fromLatin1(c.back));
    }
}

TEST(MoveElement, TakesOneOutAndPutsItBackCountedOnceItIsOut)
{
    const SlideTemplate t = lettered("ABCD");
    EXPECT_EQ(order(moveElement(t, 0, 3)), QStringLiteral("BCDA"));
    EXPECT_EQ(order(moveElement(t, 3, 0)), QStringLiteral("DABC"));
    EXPECT_EQ(order(moveElement(t, 1, 2)), QStringLiteral("ACBD"));
    EXPECT_EQ(order(moveElement(t, 2, 2)), QStringLiteral("ABCD"));
    EXPECT_EQ(order(moveElement(t, 4, 0)), QStringLiteral("ABCD"));
    EXPECT_EQ(order(moveElement(t, 0, -1)), QStringLiteral("ABCD"));
}

TEST(EditorArrange, AlignAndOrderAreOneStepAndOneStoreEachAndNothingWhenNothingMoves)
{
    EditorFixture f;
    int stores = 0;
    QObject::connect(f.screens.get(), &ScreensController::stateChanged, [&] { ++stores; });
    auto editor = f.editor();
    // Without a primary element nothing is aligned.
    editor->align(QStringLiteral("left"));
    EXPECT_EQ(editor->undoCount(), 0u);

    // A-1 locked: aligning it alone changes nothing and leaves no step.
    editor->toggleLocked(QStringLiteral("A-1"));
    f.advance(400);
    const int storesBefore = stores;
    const std::size_t stepsBefore = editor->undoCount();
    editor->setSelected(QStringLiteral("A-1"));
    editor->align(QStringLiteral("right"));
    EXPECT_EQ(editor->undoCount(), stepsBefore);
    f.advance(400);
    EXPECT_EQ(stores, storesBefore);

    // Three chosen with the locked one: the two others move, one step, one store.
    editor->setSelected(QStringLiteral("A-2"));
    editor->setOthers({QStringLiteral("A-1"), QStringLiteral("A-3")});
    editor->align(QStringLiteral("right"));
    EXPECT_EQ(editor->undoCount(), stepsBefore + 1);
    EXPECT_EQ(editor->byId(QStringLiteral("A-1"))->rect.left(), 100);
    EXPECT_EQ(editor->byId(QStringLiteral("A-2"))->rect.left(), 1840);
    EXPECT_EQ(editor->byId(QStringLiteral("A-3"))->rect.left(), 1840);
    f.advance(400);
    EXPECT_EQ(stores, storesBefore + 1);
    const Json stored = sorel::test::storedTemplate(f.stored(ScreensController::templatesFileName()), "A");
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored["elements"][2]["rect"][0].get<double>(), 1840);
    // Aligned again: nothing moves, no step.
    editor->align(QStringLiteral("right"));
    EXPECT_EQ(editor->undoCount(), stepsBefore + 1);

    // Back to front; to the front, then one undo brings the order back.
    editor->setSelected(QStringLiteral("A-1"));
    editor->setOthers({QStringLiteral("A-2")});
    editor->order(999);
    QStringList ids;
    for (const TemplateElement& e : editor->workingCopy()->elements)
        ids << e.id;
    EXPECT_EQ(ids, (QStringList{"A-3", "A-1", "A-2"}));
    EXPECT_EQ(editor->undoCount(), stepsBefore + 2);
    f.advance(400);
    EXPECT_EQ(stores, storesBefore + 2);
    // Already at the front: no step, no store.
    editor->order(1);
    EXPECT_EQ(editor->undoCount(), stepsBefore + 2);
    f.advance(400);
    EXPECT_EQ(stores, storesBefore + 2);
    editor->undoRedo(true);
    EXPECT_EQ(editor->workingCopy()->elements.front().id, QStringLiteral("A-1"));
    // No selection: nothing.
    editor->setSelected(std::nullopt);
    editor->order(-999);
    EXPECT_EQ(editor->workingCopy()->elements.front().id, QStringLiteral("A-1"));
}

TEST(EditorArrange, RowsAreFrontFirstAndTogglesReachLockedElementsWithoutSelecting)
{
    EditorFixture f;
    auto editor = f.editor();
    const auto ids = [&] {
        QStringList list;
        for (const TemplateElement& e : editor->workingCopy()->elements)
            list << e.id;
        return list;
    };
    // Rows. The last row to the top makes A-1 the front-most.
    editor->moveRow(2, 0);
    EXPECT_EQ(ids(), (QStringList{"A-2", "A-3", "A-1"}));
    EXPECT_EQ(editor->undoCount(), 1u);
    // Rows now: the first to the bottom makes A-1 the back-most again.
    editor->moveRow(0, 2);
    EXPECT_EQ(ids(), (QStringList{"A-1", "A-2", "A-3"}));
    EXPECT_EQ(editor->undoCount(), 2u);
    // Dropped on its own place, or out of range: nothing, no step.
    editor->moveRow(1, 1);
    editor->moveRow(3, 0);
    EXPECT_EQ(editor->undoCount(), 2u);

    editor->toggleLocked(QStringLiteral("A-2"));
    editor->toggleHidden(QStringLiteral("A-2"));
    EXPECT_TRUE(editor->byId(QStringLiteral("A-2"))->hidden);
    EXPECT_TRUE(editor->byId(QStringLiteral("A-2"))->locked);
    EXPECT_EQ(editor->undoCount(), 4u);
    EXPECT_FALSE(editor->selected().has_value());
    editor->toggleLocked(QStringLiteral("A-2"));
    EXPECT_FALSE(editor->byId(QStringLiteral("A-2"))->locked);
    editor->undoRedo(true);
    EXPECT_TRUE(editor->byId(QStringLiteral("A-2"))->locked);
    editor->toggleHidden(QStringLiteral("gone"));
    EXPECT_EQ(editor->undoCount(), 4u);
}

TEST(KindIcons, EveryKindHasItsOwnGlyphButTheTwoTriangles)
{
    const ElementType kinds[] = {ElementType::text, ElementType::rect, ElementType::ellipse, ElementType::line,
        ElementType::image, ElementType::triangle, ElementType::rhombus, ElementType::polygon, ElementType::star,
        ElementType::arrow, ElementType::doubleArrow, ElementType::spectrum, ElementType::video, ElementType::icon,
        ElementType::effect};
    QSet<char32_t> glyphs;
    for (const ElementType kind : kinds)
        glyphs.insert(kindIcon(kind).codePoint);
    EXPECT_EQ(glyphs.size(), qsizetype(std::size(kinds)));
    EXPECT_EQ(kindIcon(ElementType::rightTriangle).codePoint, kindIcon(ElementType::triangle).codePoint);
}

TEST(BuiltinPhotos, ThirtyNinePhotosInOrderEachShippedWithItsCreditAndLicence)
{
    const std::vector<BuiltinPhoto>& photos = builtinPhotos();
    ASSERT_EQ(photos.size(), 39u);
    EXPECT_EQ(photos.front().path, QStringLiteral("asset:assets/photos/croix_ciel.jpg"));
    EXPECT_EQ(photos.front().caption, QStringLiteral("Croix dans le ciel"));
    EXPECT_EQ(photos[35].caption, QStringLiteral("Cœur au soleil"));
    EXPECT_EQ(photos.back().path, QStringLiteral("asset:assets/photos/anneau_lumiere.jpg"));

    // The leaf's data folder does not exist: the path is cleaned before it is opened.
    const QString folder = QDir::cleanPath(QStringLiteral(SOREL_TEST_DATA "/../../../../../assets/photos")) + u'/';
    QFile credits(folder + QStringLiteral("CREDITS.md"));
    ASSERT_TRUE(credits.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(credits.readAll());
    const QRegularExpression licence(QStringLiteral("^(CC0-1\\.0|CC-BY(-SA)?-[34]\\.0|LGPL-3|GPL-2\\+)$"));
    for (const BuiltinPhoto& p : photos) {
        const QString file = p.path.mid(QStringLiteral("asset:assets/photos/").size());
        SCOPED_TRACE(file.toStdString());
        EXPECT_TRUE(QFile::exists(folder + file));
        // Its row: "| file | source | author | licence |", the licence one of those the folder ships under.
        const QRegularExpression row(QStringLiteral("^\\| %1 \\|([^|]*)\\|([^|]*)\\|([^|]*)\\|$")
                                         .arg(QRegularExpression::escape(file)),
                                     QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = row.match(text);
        ASSERT_TRUE(m.hasMatch());
        EXPECT_FALSE(m.captured(1).trimmed().isEmpty());
        EXPECT_FALSE(m.captured(2).trimmed().isEmpty());
        EXPECT_TRUE(licence.match(m.captured(3).trimmed()).hasMatch()) << m.captured(3).toStdString();
    }
}
