// The sol-fa grid drawn: the painter's ink and paper on a system with marks, slurs, chords and a key change, the
// font substitution shared with the engraver, the playing cursor on a virtual clock, and a 20-system sheet that
// repaints nothing while 64 beats play and one system after an edit in it.
#include "app/services/scores/solfa_headers.h"
#include "app/services/scores/solfa_playing_cursor_item.h"
#include "app/services/scores/solfa_system_grid.h"
#include "core/json/json.h"
#include "core/models/solfa/solfa_fonts.h"
#include "core/models/solfa/solfa_grid_painter.h"
#include "tests/core/scores/score_editor/score_editor_fixture.h"
#include "tests/support/quick_support.h"
#include "ui/theme.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// One system of four measures: notes, two verses, a chord, a key change, a slur over the barline, a fermata, a
// staccato, a system mark, a volta and a double barline.
SolfaDoc markedSystem()
{
    // The system is filled by rule so that the tests can predict each cell: beats 0 to 2 hold a
    // note in every voice and beat 3 stays empty, which gives both ink and paper to look for.
    SolfaDoc doc(QStringLiteral("4/4"), {QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("T"),
                                         QStringLiteral("B")});
    SolfaSystem system;
    const QString notes[] = {QStringLiteral("d"), QStringLiteral("m"), QStringLiteral("s"), QStringLiteral("d'")};
    for (int m = 0; m < 4; ++m) {
        SolfaMeasure measure = SolfaMeasure::empty(4, 4);
        // Shifting the note by voice, beat and measure varies the glyphs between neighbours: voice
        // 1, beat 2, measure 3 gives 6 % 4 = 2, so "s".
        for (int v = 0; v < 4; ++v)
            for (int b = 0; b < 3; ++b)
                measure.beats[v][b] = notes[(v + b + m) % 4];
        system.measures.push_back(std::move(measure));
    }
    system.measures[0].chords[0] = QStringLiteral("C");
    system.measures[1].keyChange = QStringLiteral("G");
    // The slur comes in two halves, one per measure: beats 2 to 3 here, then beats 0 to 1 of the
    // next measure. Beat 3 has no note but still carries the slur bar.
    system.measures[1].slurs = {SolfaSlur{0, 2, 3}};
    system.measures[2].slurs = {SolfaSlur{0, 0, 1}};
    system.measures[2].fermatas = {2};
    system.measures[2].marks = {SolfaMark{1, QStringLiteral("staccato"), 0, std::nullopt},
        SolfaMark{0, QStringLiteral("rit"), std::nullopt, std::nullopt}};
    system.measures[3].volta = 1;
    system.measures[3].barline = QStringLiteral("double");
    // One verse under the first voice, with a list of four slots for each of the four measures.
    // The empty string leaves beat 1 of measure 0 without a syllable, and the other measures have
    // none. This verse takes a row of its own, which shifts the row numbers of the voices below.
    system.lyrics[0] = {{QStringList{QStringLiteral("Gloire"), {}, QStringLiteral("à"), QStringLiteral("Dieu")},
        QStringList(4), QStringList(4), QStringList(4)}};
    doc.systems.push_back(std::move(system));
    doc.transpose = 2;
    doc.normalized();
    return doc;
}

// The width given here must also be the one passed to the layout's rect methods, or the areas
// sampled later would not match what was painted.
QImage painted(const SolfaGridLayout& layout, int width)
{
    // The height is rounded up with one spare row, so that a line on the bottom edge is not cut
    // off: 200.3 gives 202 rows.
    QImage image(width, int(std::ceil(layout.height())) + 1, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; white gives the grey counts a known paper value of 255.
    image.fill(Qt::white);
    QPainter painter(&image);
    paintSolfaGrid(painter, layout, width);
    return image;
}

// Pixels darker than `below`: text is read at 140; a 1 px line off the pixel grid is blended over two columns.
int darkPixels(const QImage& image, const QRectF& area, int below = 140)
{
    // Rounding outward takes in every pixel the area touches: an area 1 wide starting at x = 10.3
    // covers columns 10 and 11. Clipping keeps pixel() within the image, and an area wholly
    // outside it counts 0, so an expected 0 means something only for an area inside the image.
    const QRect r = area.toAlignedRect().intersected(image.rect());
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            dark += qGray(image.pixel(x, y)) < below;
    return dark;
}

// Declared first in the tests that use it, so that the theme's fonts are registered before a
// layout measures text or a scene shows it.
struct ThemeFonts {
    ThemeFonts() { ui::registerThemeFonts(); }
};

} // namespace

// The layout supplies both the painting and the rectangles sampled here, so the test checks that
// ink lands where the layout says it should, without fixed coordinates.
TEST(SolfaGridPainter, InkAtNotesBarlinesAndMarksPaperElsewhere)
{
    const ThemeFonts fonts;
    const SolfaDoc doc = markedSystem();
    SolfaGridOptions options;
    options.measureLabels = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
    const SolfaGridLayout layout(doc, 0, options);
    const int width = 900;
    const QImage image = painted(layout, width);
    const double n = layout.sizes().notes;

    // Rows count verses as well as voices, so r is not a voice number. Verse rows are skipped
    // because their ink follows the lyrics rather than the three-notes-and-a-gap pattern.
    for (int r = 0; r < int(layout.rows().size()); ++r) {
        if (layout.rows()[std::size_t(r)].row.verse)
            continue;
        for (int m = 0; m < 4; ++m)
            for (int b = 0; b < 4; ++b) {
                SCOPED_TRACE(std::to_string(r) + " " + std::to_string(m) + " " + std::to_string(b));
                const QRectF body = layout.bodyRect(r, m, b, width);
                // A square of 0.6 times the note size, starting 2 px inside the cell and centred
                // on its height: for a size of 20 it is 12 px wide and reaches 6 px above and
                // below the middle. This keeps it away from the cell's edges, where other lines
                // may run.
                const QRectF glyph(body.left() + 2, body.center().y() - 0.3 * n, 0.6 * n, 0.6 * n);
                if (b < 3)
                    EXPECT_GT(darkPixels(image, glyph), 3);
                else
                    // The empty fourth beat of a read-only grid is paper, but for a slur bar at its bottom.
                    EXPECT_EQ(darkPixels(image, glyph), 0);
            }
    }
    // Measure borders run down the rows block; the double barline closes measure 3 with two lines.
    for (int m = 0; m < 4; ++m) {
        // One row of pixels at mid-height is enough for a vertical line. The sample straddles the
        // block's left edge: for an edge at x = 100 it reads columns 99 to 101.
        const QRectF block = layout.rowsBlockRect(m, width);
        EXPECT_GT(darkPixels(image, QRectF(block.left() - 0.5, block.center().y(), 2, 1), 200), 0) << m;
    }
    const QRectF last = layout.rowsBlockRect(3, width);
    // The two samples share no column, so one thin line cannot satisfy both: with the right edge
    // at 900 they read columns 898 to 899 and 895 to 896.
    EXPECT_GT(darkPixels(image, QRectF(last.right() - 1.5, last.center().y(), 1.5, 1), 200), 0);
    EXPECT_GT(darkPixels(image, QRectF(last.right() - 4.5, last.center().y(), 1.5, 1), 200), 0);

    // The slur under voice 0 from measure 1 into measure 2, across the barline.
    const QRectF slur = layout.slurRect(0, 1, 3, width);
    // Sampled just inside the right end of measure 1's last beat, which shows that the bar runs on
    // towards the barline instead of stopping at the middle of the cell.
    EXPECT_GT(darkPixels(image, QRectF(slur.right() - 2, slur.top(), 1, slur.height() + 0.5)), 0);
    // The fermata, the chord, the strip's key change (G moved by 2 is A) and the marks row have ink.
    EXPECT_GT(darkPixels(image, layout.fermataRect(2, 2, width)), 3);
    EXPECT_GT(darkPixels(image, layout.chordRect(0, 0, width)), 3);
    const QRectF strip = layout.stripRect(1, width);
    // Only the right quarter of the strip is read, so ink further left cannot pass for the key
    // change.
    EXPECT_GT(darkPixels(image, QRectF(strip.right() - strip.width() / 4, strip.top(), strip.width() / 4, strip.height())), 3);
    EXPECT_GT(darkPixels(image, layout.marksRect(2, 0, width)), 3);
    // Measure 0 was given no marks, so its part of the same row must stay blank.
    EXPECT_EQ(darkPixels(image, layout.marksRect(0, 0, width)), 0);
    // Paper outside the grid's content: the filler-free right edge and the label column's left.
    EXPECT_EQ(darkPixels(image, QRectF(0, layout.rowsTop(), 4, layout.rowsHeight())), 0);

    // Painting the same layout twice must give identical pixels: a painter that changed the layout
    // or depended on an earlier call would fail here.
    EXPECT_EQ(painted(layout, width), image);
}

// Two thresholds bracket the dot's grey: some pixel must be below 250, yet none below 140. A grey
// of 200 passes both, while full ink fails the second.
TEST(SolfaGridPainter, TheEditorShowsAFadedDotInEmptyNoteCells)
{
    const ThemeFonts fonts;
    const SolfaDoc doc = markedSystem();
    SolfaGridOptions options;
    options.editing = true;
    const SolfaGridLayout layout(doc, 0, options);
    const QImage image = painted(layout, 900);
    // Row 2 is voice A (row 1 is the verse under voice S).
    ASSERT_FALSE(layout.rows()[2].row.verse);
    // Beat 3 of measure 0, which the sample system leaves empty in every voice.
    const QRectF body = layout.bodyRect(2, 0, 3, 900);
    const QRect r = body.toAlignedRect();
    int marked = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            marked += qGray(image.pixel(x, y)) < 250;
    EXPECT_GT(marked, 0);
    EXPECT_EQ(darkPixels(image, body), 0) << "faded, not ink";
}

// The images are saved in the build directory for viewing and are not compared with a reference;
// the test itself requires only that saving works and that the first cell has ink.
TEST(SolfaGridPainter, ScreenshotsOfAHymnSystem)
{
    const ThemeFonts fonts;
    const std::shared_ptr<SolfaDoc> doc = test::hymn();
    for (double zoom : {1.0, 2.5}) {
        SolfaGridOptions options;
        options.scale = zoom;
        // The document returns labels per system; value(0) takes those of system 0, the one laid
        // out below.
        options.measureLabels = doc->measureLabels().value(0);
        const SolfaGridLayout layout(*doc, 0, options);
        // The width grows with the zoom, 900 then 2250, so that both images keep the same
        // proportions.
        const int width = int(900 * zoom);
        const QImage image = painted(layout, width);
        EXPECT_TRUE(image.save(QDir(QStringLiteral(SOREL_BINARY_DIR))
                                   .filePath(QStringLiteral("solfa_grid_hymn_zoom_%1.png").arg(zoom))));
        EXPECT_GT(darkPixels(image, layout.bodyRect(0, 0, 0, width)), 3);
    }
}

TEST(SolfaGridFonts, TheScoreFontsFallToTheSameInstalledFamilies)
{
    const ThemeFonts fonts;
    struct Case {
        QString family;
        QString expected;
    };
    const Case cases[] = {{QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("Book Antiqua"), QStringLiteral("P052")},
        {QStringLiteral("Brush Script MT"), QStringLiteral("Z003")},
        {QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family.toStdString());
        // An installed family would need no substitute, so the comparisons below would prove
        // nothing about the fallback. Either failed assertion ends the whole test, not just this
        // case.
        ASSERT_FALSE(QFontDatabase::hasFamily(c.family)) << "a Windows family is installed here";
        ASSERT_TRUE(QFontDatabase::hasFamily(c.expected)) << "scripts/install-deps.sh installs it";
        EXPECT_EQ(solfaFontSubstitute(c.family), c.expected);
        EXPECT_EQ(solfaInstalledFamily(c.family), c.expected);
        // Builds a new font on each call, so the second width shows that the family resolves the
        // same way again. The size is in pixels to keep the screen's resolution out of the
        // measure.
        const auto measured = [&] {
            QFont font(solfaInstalledFamily(c.family));
            font.setPixelSize(64);
            return QFontMetricsF(font).horizontalAdvance(QStringLiteral("Alléluia d.r:m, s'"));
        };
        const double first = measured();
        EXPECT_GT(first, 0);
        EXPECT_DOUBLE_EQ(measured(), first);
    }
    // A family with no known counterpart takes the general fallback, and the next line checks that
    // this fallback is itself available.
    EXPECT_EQ(solfaInstalledFamily(QStringLiteral("Police introuvable")), QStringLiteral("Literata"));
    EXPECT_TRUE(QFontDatabase::hasFamily(QStringLiteral("Literata")));
}

// Time moves only when the test assigns now, and the box is read after step() has taken in the new
// time. Each round checks one beat at its half, at 81% and at its end, then reports the next beat
// as the player would.
TEST(SolfaPlayingCursorItem, GlidesOnTheEstimateSnapsAtEachBeatAndHidesOnStop)
{
    for (int bpm : {60, 240}) {
        SCOPED_TRACE(bpm);
        std::int64_t now = 50'000;
        SolfaBeatClock clock([&now] { return now; });
        app::SolfaPlayingCursorItem cursor;
        const double beat = 60.0 / bpm;
        // The beat is passed to the cursor in seconds while the clock counts milliseconds: 60 bpm
        // gives 1.0 and 1000, 240 bpm gives 0.25 and 250.
        const auto period = std::int64_t(std::lround(beat * 1000));
        // Cells are 36 wide and 40 apart, so the left edge alone tells where the box stands
        // between two of them.
        const auto cell = [](int b) { return QRectF(100 + 40 * b, 20, 36, 30); };
        cursor.show(clock, {0, 0}, cell(0), cell(1), 1, beat);
        EXPECT_TRUE(cursor.isVisible());
        EXPECT_EQ(cursor.box(), cell(0));
        for (int b = 1; b < 6; ++b) {
            const std::int64_t start = now;
            now = start + period / 2;
            cursor.step();
            EXPECT_EQ(cursor.box(), cell(b - 1)) << "resting";
            now = start + std::int64_t(0.81 * double(period));
            cursor.step();
            // At 81% the glide must be under way but not finished. For b = 1 the cells start at
            // 100 and 140, so the box's left edge must lie between 105 and 135.
            EXPECT_GT(cursor.box().left(), cell(b - 1).left() + 5);
            EXPECT_LT(cursor.box().left(), cell(b).left() - 5);
            now = start + period;
            cursor.step();
            EXPECT_EQ(cursor.box(), cell(b));
            // The next reported beat: the box starts again from that beat's cell.
            cursor.show(clock, {0, b}, cell(b), cell(b + 1), 1, beat);
            // Reporting the beat at the very moment the glide ends must not make the box jump.
            EXPECT_EQ(cursor.box(), cell(b));
        }
        cursor.hide();
        EXPECT_FALSE(cursor.isVisible());
    }
}

namespace {

// A hymn of 20 systems of four measures.
std::shared_ptr<SolfaDoc> twentySystems()
{
    auto doc = SolfaDoc::empty(QStringLiteral("Vingt lignes"), QStringLiteral("4/4"), 4);
    doc->systems.clear();
    for (int s = 0; s < 20; ++s) {
        SolfaSystem system;
        for (int m = 0; m < 4; ++m) {
            SolfaMeasure measure = SolfaMeasure::empty(4, 4);
            // No cell holds "s", so the later edit to "s" is a real change wherever it lands.
            for (int v = 0; v < 4; ++v)
                measure.beats[v] = {QStringLiteral("d"), QStringLiteral("r"), QStringLiteral("m"),
                    QStringLiteral("f")};
            system.measures.push_back(std::move(measure));
        }
        doc->systems.push_back(std::move(system));
    }
    doc->normalized();
    return doc;
}

} // namespace

TEST(SolfaSystemGrid, PlayingRepaintsNoSystemAndAnEditRepaintsOnlyItsOwn)
{
    const ThemeFonts fonts;
    // Declared before the scene and so destroyed after it: the grids keep using the editor until
    // the scene is gone.
    test::EditorFixture f(twentySystems());
    test::RenderedScene scene = test::renderQml(R"(import QtQuick
        import LaSorel
        Column {
            property QtObject editor
            width: 1000
            Repeater {
                model: 20
                SolfaSystemGrid { objectName: "grid" + index; controller: editor; system: index; width: 1000; height: implicitHeight }
            }
        })", QSize(1000, 900), {{QStringLiteral("editor"), QVariant::fromValue<QObject*>(f.editor.get())}});
    std::vector<app::SolfaSystemGrid*> grids;
    for (int s = 0; s < 20; ++s) {
        auto* grid = qobject_cast<app::SolfaSystemGrid*>(test::findItem(scene.root(), QStringLiteral("grid%1").arg(s)));
        ASSERT_TRUE(grid) << s;
        grids.push_back(grid);
    }
    scene.grab();
    // Waits for each grid's first paint, including those below the 900 px window. A first paint
    // arriving after the counts are taken would look like a repaint.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return std::all_of(grids.begin(), grids.end(), [](auto* g) { return g->paintCount() > 0; });
    }));
    EXPECT_GT(grids[0]->implicitHeight(), 100);
    const auto counts = [&] {
        std::vector<int> out;
        for (auto* grid : grids)
            out.push_back(grid->paintCount());
        return out;
    };
    const std::vector<int> before = counts();

    f.editor->play();
    for (int i = 0; i < 64; ++i) {
        // Turns i into system, measure and beat, sixteen beats a system: i = 37 is system 2,
        // measure 1, beat 1. The 64 beats cover systems 0 to 3.
        f.player->hear(i / 16, (i / 4) % 4, i % 4);
        // Rendering every eighth beat gives any requested repaint the chance to happen and be
        // counted while the music plays.
        if (i % 8 == 7)
            scene.grab();
        const app::SolfaPlayingCursorItem* cursor = grids[std::size_t(i / 16)]->playingCursor();
        ASSERT_TRUE(cursor->isVisible()) << i;
        EXPECT_EQ(cursor->motion().beat(), (SolfaCursorBeat{(i / 4) % 4, i % 4}));
        // The next system's cursor must be hidden, which also catches a cursor moving on too
        // early.
        EXPECT_FALSE(grids[std::size_t((i / 16 + 1) % 20)]->playingCursor()->isVisible());
    }
    scene.grab();
    EXPECT_EQ(counts(), before) << "a played beat repaints no grid";

    f.editor->stop();
    scene.grab();
    EXPECT_FALSE(grids[3]->playingCursor()->isVisible());
    f.editor->setText(SolfaCursor{5, 1, 2, 3, std::nullopt}, QStringLiteral("s"));
    scene.grab();
    std::vector<int> expected = before;
    // Exactly one more paint for system 5 and none elsewhere; a second repaint of the same grid
    // would also fail.
    ++expected[5];
    EXPECT_TRUE(test::processEventsUntil([&] { return counts() == expected; }, 2000));
    // Compared again so that a failure prints both lists of counts, which the wait above cannot
    // do.
    EXPECT_EQ(counts(), expected);
}

namespace {

// Every visible text of a scene, top to bottom.
void visibleTexts(QQuickItem* item, QList<std::pair<double, QString>>& out)
{
    // An invisible item hides its children too, so the whole branch is skipped.
    if (!item->isVisible())
        return;
    const QVariant text = item->property("text");
    // Other kinds of item may also have a text property; the class check keeps only the texts
    // really drawn. The y is in scene coordinates so that texts under different parents can be
    // sorted together.
    if (text.isValid() && !text.toString().trimmed().isEmpty() && item->inherits("QQuickText"))
        out.append({item->mapToScene(QPointF(0, 0)).y(), text.toString()});
    for (QQuickItem* child : item->childItems())
        visibleTexts(child, out);
}

} // namespace

TEST(SolfaSheetHeader, EachStyleShowsItsLinesInOrder)
{
    const ThemeFonts fonts;
    SolfaDoc doc(QStringLiteral("3/4"), {QStringLiteral("S")});
    doc.title = QStringLiteral("Grand est l'Éternel");
    // One string holding both the occasion and the reference; the header is expected to show them
    // as two separate texts.
    doc.info = QStringLiteral("Chant d'entrée Ps 23:1-4");
    doc.choir = QStringLiteral("Chorale Saint-Paul");
    doc.author = QStringLiteral("J. Mukendi");
    doc.key = QStringLiteral("G");
    // G lowered by 2 is F, which is why the expected key lines below say F.
    doc.transpose = -2;
    struct Case {
        SolfaHeaderStyle style;
        QStringList order;
    };
    const Case cases[] = {
        {SolfaHeaderStyle::classic, {QStringLiteral("Grand est l'Éternel"), QStringLiteral("Chant d'entrée"),
            QStringLiteral("Chorale Saint-Paul"), QStringLiteral("Do = F      3/4")}},
        {SolfaHeaderStyle::signature, {QStringLiteral("Chorale Saint-Paul"), QStringLiteral("Grand est l'Éternel"),
            QStringLiteral("Chant d'entrée"), QStringLiteral("Doh = F")}},
        {SolfaHeaderStyle::aligned, {QStringLiteral("Chorale Saint-Paul"), QStringLiteral("Grand est l'Éternel"),
            QStringLiteral("Chant d'entrée")}},
    };
    for (const Case& c : cases) {
        doc.headerStyle = c.style;
        const std::string name = std::string(json::nameOf(c.style));
        SCOPED_TRACE(name);
        test::RenderedScene scene = test::renderQml(R"(import QtQuick
            import LaSorel
            Rectangle {
                property var header
                color: "white"
                width: 700; height: 260
                SolfaSheetHeader { objectName: "header"; x: 20; width: 660; header: parent.header; zoom: 1 }
            })", QSize(700, 260), {{QStringLiteral("header"), app::SolfaHeaders::headerOf(doc)}});
        const QImage image = scene.grab();
        EXPECT_TRUE(image.save(QDir(QStringLiteral(SOREL_BINARY_DIR))
                                   .filePath(QStringLiteral("solfa_sheet_header_%1.png").arg(QString::fromStdString(name)))));
        QList<std::pair<double, QString>> texts;
        visibleTexts(scene.root(), texts);
        // Texts at the same height keep the order of the item tree, so the result does not vary
        // between runs.
        std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList shown;
        for (const auto& [y, text] : texts)
            shown << text.trimmed();
        qsizetype at = -1;
        for (const QString& expected : c.order) {
            // Searching from just after the last match enforces the order while allowing other
            // texts in between. A missing line gives -1 and fails, and at keeps its value so that
            // the remaining lines are still checked.
            const qsizetype found = shown.indexOf(expected, at + 1);
            EXPECT_GT(found, at) << expected.toStdString() << " in " << shown.join(u'|').toStdString();
            at = std::max(at, found);
        }
        // The reference stands beside the information text, the author on the key line or at the right.
        EXPECT_TRUE(shown.contains(QStringLiteral("Ps 23:1-4"))) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("J. Mukendi")));
        auto* header = qobject_cast<QQuickItem*>(test::findItem(scene.root(), QStringLiteral("header")));
        ASSERT_TRUE(header);
        EXPECT_GT(header->height(), 60);
    }
}
