// The three sheets in a real window over the editor's controller: each system drawn once with the header where it
// belongs, a keystroke or a cursor move touching only its systems' rows and grids, playback repainting no grid,
// every entry of the system menu one controller operation and one undo step, the line sheet following the playing
// measure, and a tap on the bare sheet clearing the chosen cell.
#include "app/services/scores/score_sheet.h"
#include "app/services/scores/solfa_system_grid.h"
#include "tests/app/scores/score_sheets/row_changes.h"
#include "tests/core/scores/score_editor/score_editor_fixture.h"
#include "tests/support/quick_support.h"
#include "ui/theme.h"

#include <QDir>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace sorel;

namespace {

struct SheetFonts {
    SheetFonts() { ui::registerThemeFonts(); }
};

// An editor's sheet shown in a window in the layout the controller chooses.
struct ShownSheet {
    explicit ShownSheet(std::shared_ptr<SolfaDoc> doc, ScoreViewMode mode, QSize size = QSize(1100, 900),
        double zoom = 1)
        : fixture(std::move(doc))
    {
        fixture.editor->setViewMode(mode);
        fixture.editor->setZoom(zoom);
        sheet.setController(fixture.editor.get());
        scene = test::renderQml(R"(import QtQuick
            import LaSorel
            Rectangle {
                property ScoreSheet sheet
                color: "#e6e8ee"
                ScoreSheetView { objectName: "sheetView"; anchors.fill: parent; sheet: parent.sheet }
            })", size, {{QStringLiteral("sheet"), QVariant::fromValue<QObject*>(&sheet)}});
        scene.root()->setSize(size);
    }

    // The grids that exist now, by system.
    std::map<int, app::SolfaSystemGrid*> grids() const
    {
        std::map<int, app::SolfaSystemGrid*> out;
        for (int s = 0; s < int(fixture.doc().systems.size()); ++s)
            if (auto* grid = qobject_cast<app::SolfaSystemGrid*>(test::findItem(scene.root(), QStringLiteral("grid%1").arg(s))))
                out[s] = grid;
        return out;
    }
    // Paint counts of the grids that exist, once every one of them was painted.
    std::map<int, int> settledCounts()
    {
        scene.grab();
        EXPECT_TRUE(test::processEventsUntil([&] {
            for (const auto& [s, grid] : grids())
                if (grid->isVisible() && grid->paintCount() == 0)
                    return false;
            return !grids().empty();
        }));
        std::map<int, int> counts;
        for (const auto& [s, grid] : grids())
            counts[s] = grid->paintCount();
        return counts;
    }
    QQuickItem* item(const QString& name) const { return test::findItem(scene.root(), name); }
    QQuickItem* view() const { return scene.root()->findChild<QQuickItem*>(QStringLiteral("sheetView"))->property("current").value<QQuickItem*>(); }

    test::EditorFixture fixture;
    app::ScoreSheet sheet;
    test::RenderedScene scene;
};

} // namespace

TEST(ScoreSheets, TheHymnInEachLayoutDrawsEverySystemOnceAndTheHeaderWhereItBelongs)
{
    const SheetFonts fonts;
    struct Case {
        ScoreViewMode mode;
        double zoom;
        const char* name;
    };
    const Case cases[] = {{ScoreViewMode::vertical, 1, "vertical"}, {ScoreViewMode::page, 0.5, "page"},
        {ScoreViewMode::horizontal, 0.5, "line"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hymn, and for the vertical and page sheets sung three times over: nine systems on more than one
        // page, all in the window.
        auto doc = test::hymn();
        const int copies = c.mode == ScoreViewMode::horizontal ? 0 : 6;
        for (int s = 0; s < copies; ++s) {
            SolfaSystem again = doc->systems[std::size_t(s % 3)];
            again.id = newSolfaId();
            doc->systems.push_back(std::move(again));
        }
        doc->normalized();
        doc->footer = QStringLiteral("Tous droits réservés");
        ShownSheet shown(doc, c.mode, QSize(1900, 3200), c.zoom);
        const std::map<int, int> counts = shown.settledCounts();
        ASSERT_EQ(counts.size(), doc->systems.size()) << "every system of the hymn exists";
        for (const auto& [s, n] : counts)
            EXPECT_EQ(n, 1) << "system " << s << " drawn once";
        EXPECT_TRUE(shown.scene.grab().copy(0, 0, 1900, 1400).save(
            QDir(QStringLiteral(SOREL_BINARY_DIR)).filePath(QStringLiteral("score_sheet_%1.png").arg(QLatin1String(c.name)))));
        for (const auto& [s, grid] : shown.grids())
            EXPECT_EQ(grid->paintCount(), 1) << "system " << s << " not drawn again";

        const QList<QQuickItem*> headers = test::visibleItemsNamed(shown.scene.root(), QStringLiteral("sheetHeader"));
        if (c.mode == ScoreViewMode::horizontal) {
            EXPECT_TRUE(headers.isEmpty());
            ASSERT_TRUE(shown.item(QStringLiteral("lineTitle")));
            EXPECT_EQ(shown.item(QStringLiteral("lineTitle"))->property("text").toString(), doc->title);
            continue;
        }
        ASSERT_EQ(headers.size(), 1);
        if (c.mode == ScoreViewMode::page) {
            ASSERT_GE(shown.sheet.pageCount(), 2) << "nine systems take more than one page";
            QQuickItem* first = shown.item(QStringLiteral("page1"));
            ASSERT_TRUE(first);
            EXPECT_TRUE(first->isAncestorOf(headers.front()));
            const QList<QQuickItem*> footers = test::visibleItemsNamed(shown.scene.root(), QStringLiteral("sheetFooter"));
            ASSERT_EQ(footers.size(), 1);
            EXPECT_TRUE(shown.item(QStringLiteral("page%1").arg(shown.sheet.pageCount()))->isAncestorOf(footers.front()));
        }
    }
}

TEST(ScoreSheets, AKeystrokeOrACursorMoveTouchesOnlyItsSystems)
{
    const SheetFonts fonts;
    ShownSheet shown(test::anthem(), ScoreViewMode::vertical);
    QMetaObject::invokeMethod(shown.view(), "showSystem", Q_ARG(QVariant, 40));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown.grids().count(40) == 1; }));
    const std::map<int, int> before = shown.settledCounts();
    ASSERT_TRUE(before.count(40));
    EXPECT_LT(before.size(), 20u) << "only the blocks near the view exist";
    QSignalSpy changed(shown.sheet.rows(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(shown.sheet.rows(), &QAbstractItemModel::modelReset);

    shown.fixture.editor->setText(SolfaCursor{40, 2, 1, 1, std::nullopt}, QStringLiteral("s"));
    EXPECT_EQ(test::rowChangesOf(changed).rows, (std::set<int>{40}));
    std::map<int, int> expected = before;
    ++expected[40];
    EXPECT_TRUE(test::processEventsUntil([&] { shown.scene.grab(); return shown.settledCounts() == expected; }, 3000));
    EXPECT_EQ(shown.settledCounts(), expected) << "only the grid of system 40 repainted";

    // A cursor move from system 39 to 40: two rows, and no grid repainted (the cursor is drawn above the grid).
    shown.fixture.editor->select(SolfaCursor{39, 0, 0, 0, std::nullopt});
    test::rowChangesOf(changed);
    shown.fixture.editor->select(SolfaCursor{40, 0, 0, 0, std::nullopt});
    EXPECT_EQ(test::rowChangesOf(changed).rows, (std::set<int>{39, 40}));
    EXPECT_EQ(shown.settledCounts(), expected);
    EXPECT_EQ(reset.count(), 0);
}

TEST(ScoreSheets, PlayingRepaintsNoGridAndChangesOnlyThePlayingRole)
{
    const SheetFonts fonts;
    auto doc = test::anthem();
    doc->tempo = 240;
    ShownSheet shown(doc, ScoreViewMode::vertical);
    const std::map<int, int> before = shown.settledCounts();
    QSignalSpy changed(shown.sheet.rows(), &QAbstractItemModel::dataChanged);
    shown.fixture.editor->play();
    test::rowChangesOf(changed);
    for (int i = 0; i < 32; ++i) {
        shown.fixture.player->hear(i / 16, (i / 4) % 4, i % 4);
        const test::RowChanges beat = test::rowChangesOf(changed);
        EXPECT_EQ(beat.roles, (std::set<int>{app::ScoreSheetModel::PlayingRole})) << i;
        EXPECT_EQ(beat.rows, (i == 16 ? std::set<int>{0, 1} : std::set<int>{i / 16})) << i;
        if (i % 4 == 3)
            shown.scene.grab();
    }
    EXPECT_EQ(shown.settledCounts(), before) << "a played beat repaints no grid";
    shown.fixture.editor->stop();
}

TEST(ScoreSheets, EveryEntryOfTheSystemMenuIsOneOperationAndOneUndoStep)
{
    const SheetFonts fonts;
    ShownSheet shown(test::hymn(), ScoreViewMode::vertical);
    shown.settledCounts();
    const QList<QVariant> table = shown.sheet.menu(1).toList();
    ASSERT_FALSE(table.isEmpty());
    int triggered = 0;
    for (const QVariant& row : table) {
        const QVariantMap entry = row.toMap();
        const QString action = entry.value(QStringLiteral("action")).toString();
        if (action == QLatin1String("divider"))
            continue;
        SCOPED_TRACE(action.toStdString());
        // Found again each time: an entry that adds or removes a system rebuilds the rows.
        QQuickItem* header = nullptr;
        ASSERT_TRUE(test::processEventsUntil([&] {
            header = shown.item(QStringLiteral("systemHeader1"));
            return header != nullptr;
        }));
        ASSERT_TRUE(QMetaObject::invokeMethod(header, "openMenu"));
        QObject* item = nullptr;
        // The entry of the menu as it opened now, not one of a table it replaced that awaits deletion.
        ASSERT_TRUE(test::processEventsUntil([&] {
            item = nullptr;
            for (QObject* found : header->findChildren<QObject*>(QStringLiteral("systemMenu:") + action))
                if (QQmlContext* context = qmlContext(found); context && context->isValid())
                    item = found;
            return item != nullptr;
        }));
        const Json before = shown.fixture.docJson();
        const int depth = shown.fixture.editor->undoDepth();
        ASSERT_TRUE(QMetaObject::invokeMethod(item, "triggered"));
        EXPECT_EQ(shown.fixture.editor->undoDepth(), depth + 1);
        if (action != QLatin1String("voices:own")) {
            EXPECT_NE(shown.fixture.docJson(), before) << "the entry changed the score";
        }
        shown.fixture.editor->undo();
        EXPECT_EQ(shown.fixture.docJson(), before) << "one undo step restores it";
        ++triggered;
    }
    // Add a measure, 4 voice choices, 4 verses to add, 2 to remove, duplicate, up, down, delete.
    EXPECT_EQ(triggered, 15);
}

TEST(ScoreSheets, TheLineSheetFollowsThePlayingMeasure)
{
    const SheetFonts fonts;
    ShownSheet shown(test::anthem(), ScoreViewMode::horizontal, QSize(1000, 700));
    shown.settledCounts();
    auto* line = shown.item(QStringLiteral("lineSheet"));
    ASSERT_TRUE(line);
    shown.fixture.editor->play();
    const auto contentX = [&] { return line->property("contentX").toDouble() - line->property("originX").toDouble(); };
    double furthest = 0;
    for (int sys = 0; sys < 4; ++sys)
        for (int meas = 0; meas < 4; ++meas)
            for (int beat = 0; beat < 4; ++beat) {
                SCOPED_TRACE(testing::Message() << sys << ":" << meas << ":" << beat);
                shown.fixture.player->hear(sys, meas, beat);
                // A scroll the beat started ends before the measure is looked for.
                ASSERT_TRUE(test::processEventsUntil([&] {
                    return !shown.view()->property("scrolling").toBool()
                        && test::findItem(shown.scene.root(), QStringLiteral("grid%1").arg(sys));
                }, 8000));
                auto* grid = test::findItem(shown.scene.root(), QStringLiteral("grid%1").arg(sys));
                ASSERT_TRUE(grid);
                const QList<double> widths = shown.sheet.lineWidths(sys, shown.sheet.rows()->data(
                    shown.sheet.rows()->index(sys, 0), app::ScoreSheetModel::ViewKeyRole).toInt());
                double left = grid->mapToItem(line, QPointF(0, 0)).x() + (sys == 0 ? 26 * shown.sheet.lineScale() : 0);
                for (int m = 0; m < meas; ++m)
                    left += widths[m];
                // The playing measure is in view.
                EXPECT_GE(left, -1.0);
                EXPECT_LE(left + widths[meas], line->width() + 1);
                furthest = std::max(furthest, contentX());
            }
    EXPECT_GT(furthest, line->width()) << "the line scrolled on as the music went on";
    shown.fixture.editor->stop();
}

TEST(ScoreSheets, ATapOnTheBareSheetClearsTheChosenCell)
{
    const SheetFonts fonts;
    ShownSheet shown(test::hymn(), ScoreViewMode::vertical);
    shown.settledCounts();
    shown.fixture.select(1, 0, 0, 0);
    ASSERT_TRUE(shown.fixture.state().cursor);
    // Beside the white sheet: nothing there takes the tap.
    QTest::mouseClick(shown.scene.view.get(), Qt::LeftButton, {}, QPoint(20, 400));
    EXPECT_TRUE(test::processEventsUntil([&] { return !shown.fixture.state().cursor; }));
    // The page takes the keyboard where the window has it (an X server without a window manager may not give it).
    if (shown.scene.view->isActive()) {
        EXPECT_TRUE(shown.view()->hasActiveFocus());
    }
}
