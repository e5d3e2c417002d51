// The projected score in real output windows: paper, ink and a coloured mark in page and line modes, light and
// dark; a played beat that repaints no grid and scrolls the played row or measure into view; and one score broken
// again for each output's own width.
#include "app/app/multi_window.h"
#include "app/services/scores/score_projection.h"
#include "app/services/scores/solfa_playing_cursor_item.h"
#include "app/services/scores/solfa_system_grid.h"
#include "core/json/json.h"
#include "core/models/projection/projected_content.h"
#include "core/models/scores/score_projection_layout.h"
#include "core/models/solfa/solfa_doc.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace sorel;
using namespace sorel::app;

namespace {

// Goes through text: the document is dumped and parsed again by Qt, so nested objects and arrays
// come out as the QVariantMap and QVariantList values that the window calls carry. The top level
// has to be an object or an array, the two things a QJsonDocument holds.
QVariant variantFromJson(const Json& json)
{
    return QJsonDocument::fromJson(json::dump(json)).toVariant();
}

// `systems` systems of four 4/4 measures, SATB, two verses under the soprano, "legato" (drawn in the accent colour)
// on the first beat of every system; tempo 120, so a beat lasts 0.5 s.
std::shared_ptr<SolfaDoc> hymn(int systems = 8)
{
    auto doc = SolfaDoc::empty(QStringLiteral("Cantique de louange"), QStringLiteral("4/4"), 4);
    // The empty score may bring systems of its own; they are dropped so that the count is exactly
    // `systems` and a system's index in a beat matches the loop below.
    doc->systems.clear();
    doc->author = QStringLiteral("J. Auteur");
    doc->tempo = 120;
    const QString notes[] = {QStringLiteral("d"), QStringLiteral("r.m"), QStringLiteral("s"), QStringLiteral("-"),
                             QStringLiteral("l,"), QStringLiteral("t,.d")};
    // Counts cells across the whole score and is not reset per measure. A measure has 4 voices of
    // 4 beats, 16 cells, and 16 % 6 = 4, so the second measure starts on "l," where the first
    // started on "d".
    int k = 0;
    for (int s = 0; s < systems; ++s) {
        SolfaSystem system;
        for (int m = 0; m < 4; ++m) {
            SolfaMeasure measure = SolfaMeasure::empty(4, 4);
            for (QStringList& row : measure.beats)
                for (QString& cell : row)
                    cell = notes[k++ % 6];
            system.measures.push_back(std::move(measure));
        }
        // Overwrites what the cycle put in the first soprano cell, so every system opens on the
        // same note under its mark.
        system.measures[0].beats[0][0] = QStringLiteral("m");
        system.measures[0].marks = {SolfaMark{0, QStringLiteral("legato"), 0, std::nullopt}};
        QList<QStringList> verse;
        for (int m = 0; m < 4; ++m)
            verse.append(QStringList{QStringLiteral("Gloi"), QStringLiteral("re"), QStringLiteral("à"), QStringLiteral("Dieu")});
        // One list per measure with one syllable per beat, and the same verse given twice for
        // voice row 0.
        system.lyrics[0] = {verse, verse};
        doc->systems.push_back(std::move(system));
    }
    doc->normalized();
    return doc;
}

// The score shares `doc` rather than copying it, so tests that need a changed document edit a
// copy. The fixed id and revision 1000 matter too: the edit test sends revision 1001 as a patch
// against 1000.
ProjectedScore projected(std::shared_ptr<const SolfaDoc> doc, ScoreProjectionMode mode, bool dark)
{
    ProjectedScore score;
    score.id = QStringLiteral("cantique");
    score.rev = 1000;
    score.doc = std::move(doc);
    score.mode = mode;
    score.dark = dark;
    return score;
}

QVariant frameWith(const ProjectedScore& score)
{
    ScreenFrame frame;
    frame.score = score;
    Json json = frame.toJson();
    // Replaces whatever the frame wrote for its score with the form made by toJson(true). The edit
    // test puts a patch under this same key instead, once the output has a score to apply it to.
    json["score"] = score.toJson(true);
    return variantFromJson(json);
}

// Pixels of `area` whose hue is the accent's (blue, 200..240 degrees) and clearly saturated.
int accentPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    // Clipping keeps pixel() inside the picture. QRect's right() and bottom() are inclusive, hence
    // the <= in the loops, and an empty rectangle has right() below left(), so it counts 0.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c(image.pixel(x, y));
            // Greys have hue -1 and no saturation, so neither ink, paper nor the smoothed edges
            // between them are counted. Each match adds 1 as a bool.
            count += c.hsvSaturation() > 100 && c.hsvHue() >= 200 && c.hsvHue() <= 240;
        }
    return count;
}

// Applies `test` to the grey level of each pixel, 0 for black to 255 for white, inside the part of
// `area` that lies on the picture.
int pixelsWhere(const QImage& image, const QRect& area, const std::function<bool(int grey)>& test)
{
    int count = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += test(qGray(image.pixel(x, y)));
    return count;
}

class ScoreProjectionViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        MultiWindow::instance().setEntryPoint({});
        ASSERT_TRUE(mainSide_.open());
        // Borrowed from mainSide_, which stays open until TearDown. Calls to an output go out
        // through this controller, and its id is what the output is told as its main window.
        main_ = mainSide_.controller;
    }
    void TearDown() override { mainSide_.close(); }

    // An audience output of `size` showing `score`.
    WindowController* show(const ProjectedScore& score, QSize size)
    {
        const QString argument = QStringLiteral(R"({"type":"projection","main":"%1"})").arg(main_->id());
        WindowController* output = MultiWindow::instance().createWindow(argument);
        EXPECT_TRUE(output && output->window());
        // ASSERT macros return void and cannot be used in a helper with a result, so failure is
        // noted by the EXPECT above and null is returned; callers assert on the pointer.
        if (!output || !output->window())
            return nullptr;
        const QVariantMap screen{{"id", "salle"}, {"name", "Salle"}, {"backdrop", "projection"}};
        const QVariantMap payload{{"bounds", QVariantList{0, 0, size.width(), size.height()}}, {"screen", screen},
            {"frame", frameWith(score)}};
        EXPECT_EQ(call(output, "show", payload), QVariant(true));
        QQuickWindow* window = output->window();
        // The reply to "show" does not mean the page has been laid out, so this waits until the
        // window is exposed at its size and the model has taken that width. The view is tested
        // before the model because projection() gives null while there is no view.
        EXPECT_TRUE(test::processEventsUntil([&] {
            return window->isExposed() && window->size() == size && view(output)
                && projection(output)->shown() && projection(output)->viewWidth() == size.width();
        }));
        return output;
    }
    // Blocks until the output has answered, turning the event loop meanwhile, so calls made one
    // after the other are handled in that order.
    QVariant call(WindowController* output, const QString& method, const QVariantMap& arguments)
    {
        return test::await(main_->invokeMethod(output->id(), method, arguments));
    }
    static QQuickItem* view(WindowController* output)
    {
        return test::findItem(output->window()->contentItem(), QStringLiteral("scoreProjectionView"));
    }
    // The model is read from the view item's "projection" property; null as long as the view does
    // not exist.
    static ScoreProjection* projection(WindowController* output)
    {
        QQuickItem* item = view(output);
        return item ? qobject_cast<ScoreProjection*>(item->property("projection").value<QObject*>()) : nullptr;
    }
    // The grids of the view in row order, drawn or not (rows far from the view draw nothing until scrolled near).
    static QList<SolfaSystemGrid*> grids(WindowController* output, const char* name)
    {
        QList<SolfaSystemGrid*> out;
        // Searches the whole item tree under the view and goes on below a matching grid too. It is
        // a std::function because a lambda cannot name itself to recurse.
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (auto* grid = qobject_cast<SolfaSystemGrid*>(item); grid && grid->objectName() == QLatin1String(name))
                out.append(grid);
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        if (QQuickItem* root = view(output))
            walk(root);
        // The order of child items is not relied on: sorting by system index lets tests use a
        // position in the list as a row number.
        std::sort(out.begin(), out.end(), [](SolfaSystemGrid* a, SolfaSystemGrid* b) { return a->system() < b->system(); });
        return out;
    }
    // Grabbing renders a frame first, so repaints still pending are carried out. Tests grab before
    // they read paintCount(); without it a needless repaint could go uncounted.
    static QImage grab(WindowController* output)
    {
        return output->window()->grabWindow().convertToFormat(QImage::Format_ARGB32);
    }
    // Sends the beat alone through "score-beat", not a new frame. The reply comes before any
    // scrolling has ended, so callers still wait for the move and for the scroll position.
    void beat(WindowController* output, const ProjectedScore& score, ScoreBeat at)
    {
        EXPECT_EQ(call(output, "score-beat", variantFromJson(score.withBeat(at).beatJson()).toMap()), QVariant(true));
    }

    test::AdoptedMainWindow mainSide_;
    WindowController* main_ = nullptr;
};

} // namespace

TEST_F(ScoreProjectionViewTest, PaperInkAndAColouredMarkInBothModesLightAndDark)
{
    const auto doc = hymn();
    for (const ScoreProjectionMode mode : {ScoreProjectionMode::page, ScoreProjectionMode::line})
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(mode == ScoreProjectionMode::page ? "page" : "line") + (dark ? " dark" : " light"));
            WindowController* output = show(projected(doc, mode, dark), {960, 540});
            ASSERT_TRUE(output);
            const char* name = mode == ScoreProjectionMode::page ? "rowGrid" : "lineGrid";
            // A grid item can exist before it has a layout or a height, and a picture taken then
            // would have nothing to measure.
            ASSERT_TRUE(test::processEventsUntil([&] {
                const QList<SolfaSystemGrid*> g = grids(output, name);
                return !g.isEmpty() && g.first()->layout() && g.first()->height() > 0;
            }));
            const QImage image = grab(output);
            // One picture per mode and colour, four in all, stays in the build folder for looking
            // at after a run.
            EXPECT_TRUE(image.save(QDir(QStringLiteral(SOREL_BINARY_DIR))
                    .filePath(QStringLiteral("score_projection_%1_%2.png")
                            .arg(mode == ScoreProjectionMode::page ? "page" : "line", dark ? "dark" : "light"))));
            SolfaSystemGrid* grid = grids(output, name).first();
            // Scene coordinates are used as picture pixels here. In line mode the grid is wider
            // than the window, so only its visible part is kept.
            const QRect gridRect = grid->mapRectToScene(QRectF(0, 0, grid->width(), grid->height())).toAlignedRect()
                                       .intersected(image.rect());
            ASSERT_FALSE(gridRect.isEmpty());

            // Paper in the bottom-left corner (the margin), ink on the grid: white and black, or black and white.
            const QColor paper(image.pixel(3, image.height() - 3));
            EXPECT_EQ(paper.rgb(), dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            // The thresholds take only nearly full ink, above 200 on black or below 60 on white,
            // and leave out the grey of smoothed edges.
            const int ink = pixelsWhere(image, gridRect, [&](int grey) { return dark ? grey > 200 : grey < 60; });
            EXPECT_GT(ink, 300);
            // The legato mark keeps its blue in the dark picture.
            EXPECT_GT(accentPixels(image, gridRect), 10);
            if (mode == ScoreProjectionMode::page) {
                // The header row: the key and time text in the ink.
                auto* key = test::findItem(view(output), QStringLiteral("scoreKeyText"));
                ASSERT_TRUE(key);
                const QRect keyRect = key->mapRectToScene(QRectF(0, 0, key->width(), key->height())).toAlignedRect();
                EXPECT_GT(pixelsWhere(image, keyRect, [&](int grey) { return dark ? grey > 200 : grey < 60; }), 20);
            }
            // Closed before the next combination opens its own output, so one output at a time is
            // on screen in this test.
            output->window()->close();
        }
}

TEST_F(ScoreProjectionViewTest, ABeatRepaintsNoGridAndRevealsThePlayedRow)
{
    const ProjectedScore score = projected(hymn(), ScoreProjectionMode::page, false);
    WindowController* output = show(score, {960, 540});
    ASSERT_TRUE(output);
    ScoreProjection* model = projection(output);
    std::int64_t now = 1'000'000;
    // The model reads `now` by reference, so adding 500 below moves its clock by one beat at tempo
    // 120 without the test waiting for real time.
    model->setClock([&now] { return now; });
    ASSERT_TRUE(test::processEventsUntil([&] { return grids(output, "rowGrid").size() == model->rowCount(); }));
    // The beats below name system 5 and the checks read rows[5]. The two agree while each system
    // takes one row at this width; a system broken in two would shift the later rows.
    ASSERT_GE(model->rowCount(), 8);
    grab(output);
    QList<SolfaSystemGrid*> rows = grids(output, "rowGrid");
    // The counts before any beat, with 0 for rows too far from the view to have been drawn.
    std::vector<int> painted;
    for (SolfaSystemGrid* grid : rows)
        painted.push_back(grid->paintCount());
    const QString key = model->page().key;
    // Kept only to compare addresses later: the same pointer means that the page was not broken
    // again.
    const auto* rebroken = model->page().doc.get();

    // Connected before the first beat, or its move would be missed. Argument 0 is the scroll
    // target and argument 1 the duration in milliseconds.
    QSignalSpy moves(model, &ScoreProjection::pageMove);
    auto* flick = test::findItem(view(output), QStringLiteral("pageScroll"));
    ASSERT_TRUE(flick);
    // The first beat in row 5: that row revealed alone over 700 ms, its cursor shown.
    beat(output, score, {5, 1, 0});
    ASSERT_TRUE(test::processEventsUntil([&] { return moves.size() == 1; }));
    EXPECT_EQ(moves[0][1].toInt(), 700);
    const double target = moves[0][0].toDouble();
    EXPECT_GT(target, 0);
    // Waits for the end of the animation, where the position is exactly the target, so the
    // geometry below is read at rest.
    ASSERT_TRUE(test::processEventsUntil([&] { return flick->property("contentY").toDouble() == target; }));
    QQuickItem* row5 = rows[5]->parentItem();
    // Measured against the flickable's content, so the row's place does not depend on how far the
    // view is scrolled. The two checks then say that the whole row, not just its grid, lies in the
    // view.
    const double top = row5->mapToItem(flick->property("contentItem").value<QQuickItem*>(), QPointF()).y();
    EXPECT_LE(target, top);
    EXPECT_GE(target + flick->height(), top + row5->height());
    EXPECT_TRUE(rows[5]->playingCursor()->isVisible());

    // A beat of the last measure of row 5 with 2 beats left at 0.5 s a beat: rows 5 and 6 over 1200 ms.
    now += 500;
    beat(output, score, {5, 3, 2});
    ASSERT_TRUE(test::processEventsUntil([&] { return moves.size() == 2; }));
    // Beats count from 0, so beat 2 of a 4-beat measure leaves beats 2 and 3 to play.
    EXPECT_EQ(moves[1][1].toInt(), 1200);
    EXPECT_EQ(model->follower().nextRevealedRow(), 5);
    now += 500;
    beat(output, score, {5, 3, 3});
    // Lets a move that was still queued arrive, since a count that must stay at 2 gives nothing to
    // wait for.
    QCoreApplication::processEvents();
    EXPECT_EQ(moves.size(), 2) << "the next row is revealed once";

    // Nothing was laid out again for the beats, and no grid painted before was painted again: only rows scrolled
    // near the view for the first time drew, once.
    grab(output);
    EXPECT_EQ(model->page().key, key);
    EXPECT_EQ(model->page().doc.get(), rebroken);
    // The very same grid items, in the same order, so the counts saved by index still belong to
    // these rows.
    ASSERT_EQ(grids(output, "rowGrid"), rows);
    for (int i = 0; i < int(rows.size()); ++i) {
        const int before = painted[std::size_t(i)];
        // A row drawn before must keep its count. For a row at 0 before, the minimum accepts 0 or
        // 1 and nothing more: a count of 2 is compared with 1 and fails.
        EXPECT_EQ(rows[i]->paintCount(), before > 0 ? before : std::min(rows[i]->paintCount(), 1)) << i;
    }
    // Without a row that was drawn at the start, the loop above would only have used its looser
    // case.
    EXPECT_GT(painted[0], 0);

    // Stopped: the cursor goes and the following forgets the period.
    EXPECT_EQ(call(output, "score-beat", variantFromJson(score.withBeat(std::nullopt).beatJson()).toMap()),
        QVariant(true));
    EXPECT_TRUE(test::processEventsUntil([&] { return !rows[5]->playingCursor()->isVisible(); }));
    EXPECT_FALSE(model->follower().nextRevealedRow());
    EXPECT_FALSE(model->follower().clockRunning());
}

TEST_F(ScoreProjectionViewTest, ALineBeatScrollsTheStripUnderThePlayedMeasure)
{
    const ProjectedScore score = projected(hymn(), ScoreProjectionMode::line, false);
    WindowController* output = show(score, {960, 540});
    ASSERT_TRUE(output);
    ScoreProjection* model = projection(output);
    ASSERT_TRUE(test::processEventsUntil([&] { return grids(output, "lineGrid").size() == 1; }));
    SolfaSystemGrid* grid = grids(output, "lineGrid").first();
    ASSERT_TRUE(test::processEventsUntil([&] { return grid->layout() != nullptr; }));
    // 8 systems of 4 measures, joined in one line.
    EXPECT_EQ(grid->layout()->measureCount(), 32);
    EXPECT_GT(model->lineWidth(), 960);
    grab(output);
    const int painted = grid->paintCount();

    QSignalSpy moves(model, &ScoreProjection::lineMove);
    auto* strip = test::findItem(view(output), QStringLiteral("lineScroll"));
    ASSERT_TRUE(strip);
    // Measure 2 of system 4 is measure 18 of the line, far to the right.
    beat(output, score, {4, 2, 0});
    ASSERT_TRUE(test::processEventsUntil([&] { return moves.size() == 1; }));
    const double target = moves[0][0].toDouble();
    ASSERT_TRUE(test::processEventsUntil([&] { return strip->property("contentX").toDouble() == target; }));
    // The cell is placed within the grid, so the grid's own x is added to compare it with the
    // scroll position. The played cell must then lie wholly between the strip's two edges.
    const QRectF cell = grid->layout()->cellOf(18, 0, grid->width());
    const double left = grid->x() + cell.left();
    EXPECT_GE(left, target);
    EXPECT_LE(left + cell.width(), target + strip->width());
    EXPECT_TRUE(grid->playingCursor()->isVisible());
    grab(output);
    // The cursor is an item of its own, so showing and moving it leaves the notes' picture as it
    // was.
    EXPECT_EQ(grid->paintCount(), painted);
}

TEST_F(ScoreProjectionViewTest, ALongLineIsDrawnWhereverItIsScrolled)
{
    // 480 measures on one line: many times wider than one picture of the scene graph can be.
    const ProjectedScore score = projected(hymn(120), ScoreProjectionMode::line, false);
    WindowController* output = show(score, {960, 540});
    ASSERT_TRUE(output);
    ScoreProjection* model = projection(output);
    ASSERT_TRUE(test::processEventsUntil([&] { return grids(output, "lineGrid").size() == 1; }));
    SolfaSystemGrid* grid = grids(output, "lineGrid").first();
    ASSERT_TRUE(test::processEventsUntil([&] { return grid->layout() && grid->width() == model->lineWidth(); }));
    // Makes sure the line is long enough for the case under test; a shorter one would pass without
    // showing anything.
    ASSERT_GT(grid->width(), 4 * SolfaSystemGrid::wholeWidth);
    auto* strip = test::findItem(view(output), QStringLiteral("lineScroll"));
    ASSERT_TRUE(strip);
    // Ink in the first beat's cells of a measure, on screen.
    const auto inkIn = [&](int measure) {
        const QImage image = grab(output);
        const QRectF cell = grid->layout()->cellOf(measure, 0, grid->width());
        const QRect area = grid->mapRectToScene(cell).toAlignedRect();
        // The measure must already be scrolled into view: pixels off the picture would be clipped
        // away and read as missing ink.
        EXPECT_TRUE(image.rect().contains(area)) << measure;
        return pixelsWhere(image, area, [](int grey) { return grey < 60; });
    };
    EXPECT_GT(inkIn(0), 40);
    const int painted = grid->paintCount();

    QSignalSpy moves(model, &ScoreProjection::lineMove);
    beat(output, score, {119, 3, 0});
    ASSERT_TRUE(test::processEventsUntil([&] { return moves.size() == 1; }));
    const double target = moves[0][0].toDouble();
    ASSERT_TRUE(test::processEventsUntil([&] { return strip->property("contentX").toDouble() == target; }));
    // System 119, measure 3 is measure 119 * 4 + 3 = 479, the last one, so the target has to be
    // within two strip widths of the line's end.
    EXPECT_GT(target, grid->width() - 2 * strip->width());
    EXPECT_GT(inkIn(479), 40);
    EXPECT_EQ(grid->paintCount(), painted) << "further columns of the same picture";
}

TEST_F(ScoreProjectionViewTest, TheSameScoreInTwoOutputsIsBrokenForEachWidth)
{
    const ProjectedScore score = projected(hymn(), ScoreProjectionMode::page, false);
    WindowController* wide = show(score, {1280, 720});
    // Opened while the wide output is still up, so both hold the same score at once and neither
    // may take over the other's page.
    WindowController* narrow = show(score, {480, 270});
    ASSERT_TRUE(wide && narrow);
    for (const auto& [output, width] : {std::pair{wide, 1280}, std::pair{narrow, 480}}) {
        SCOPED_TRACE(width);
        const ScoreProjectionUnit unit = ScoreProjectionUnit::of(width, 1);
        // The expected page is computed here with the same unit and row width that belong to the
        // output's width, then compared by key, row breaks and row count.
        const ScorePageLayout expected = rebreakScore(score.id, score.rev, score.doc, unit.unit, unit.rowWidth);
        EXPECT_EQ(projection(output)->page().key, expected.key);
        EXPECT_EQ(projection(output)->page().rowBreaks, expected.rowBreaks);
        EXPECT_EQ(projection(output)->rowCount(), int(expected.doc->systems.size()));
        for (SolfaSystemGrid* grid : grids(output, "rowGrid"))
            EXPECT_DOUBLE_EQ(grid->zoom(), unit.unit);
    }
    // Two equal keys would mean the widths made no difference, and the checks above would prove
    // little.
    EXPECT_NE(projection(wide)->page().key, projection(narrow)->page().key);
}

// A keystroke on the operator's side reaches the output as the one system it changed: that system's rows are drawn
// anew with the new note, and the rows around them keep their layout and their picture.
TEST_F(ScoreProjectionViewTest, AnEditRepaintsTheEditedRowsAloneWithTheNewNote)
{
    const auto doc = hymn();
    const ProjectedScore score = projected(doc, ScoreProjectionMode::page, false);
    WindowController* output = show(score, {960, 540});
    ASSERT_TRUE(output);
    ScoreProjection* model = projection(output);
    ASSERT_TRUE(test::processEventsUntil([&] { return grids(output, "rowGrid").size() == model->rowCount(); }));
    const QList<SolfaSystemGrid*> rows = grids(output, "rowGrid");
    // Rows on both sides of the edited system must have been drawn already, or their unchanged
    // counts would say nothing.
    ASSERT_TRUE(test::processEventsUntil([&] { return rows[0]->paintCount() > 0 && rows[2]->paintCount() > 0; }));
    grab(output);
    std::vector<int> painted;
    std::vector<const SolfaGridLayout*> layouts;
    // Rises when the output takes in a new page, which is how the test knows below that the patch
    // has arrived.
    const int generation = model->page().generation;
    for (SolfaSystemGrid* grid : rows) {
        painted.push_back(grid->paintCount());
        layouts.push_back(grid->layout());
    }

    // A copy, because `doc` must stay as the output last received it: the patch is worked out from
    // the difference between the two.
    const auto edited = doc->copy();
    // "f" is not among the notes hymn() writes, so finding it in the output proves that the edit
    // came through.
    edited->systems[1].measures[0].beats[0][1] = QStringLiteral("f");
    ProjectedScore next = score;
    next.rev = score.rev + 1;
    next.doc = edited;
    ScreenFrame frame;
    frame.score = next;
    Json json = frame.toJson();
    // Carries the change from `doc` at revision 1000 to `next` at 1001, in place of the whole
    // score.
    json["score"] = next.patchJson(*doc, score.rev);
    EXPECT_EQ(call(output, "update", {{"frame", variantFromJson(json)}}), QVariant(true));
    ASSERT_TRUE(test::processEventsUntil([&] { return model->page().generation > generation; }));
    // Taken from the new page. A system may be cut into several rows, so the edited rows run from
    // firstRow for as many as there are cuts: firstRow 1 with 2 cuts means rows 1 and 2.
    const ScoreRowBreak edit = model->page().rowBreaks[1];
    ASSERT_EQ(rows[edit.firstRow]->layout()->system().measures[0].beats[0][1], QStringLiteral("f"));
    grab(output);
    EXPECT_TRUE(test::processEventsUntil([&] { return rows[edit.firstRow]->paintCount() > painted[edit.firstRow]; }))
        << rows[edit.firstRow]->paintCount() << " " << painted[edit.firstRow] << " " << edit.firstRow;
    for (int i = 0; i + 1 < int(rows.size()); ++i) {
        if (i >= edit.firstRow && i < edit.firstRow + int(edit.cuts.size()))
            continue;
        EXPECT_EQ(rows[i]->paintCount(), painted[std::size_t(i)]) << i;
        // The same layout address as before the edit: the row was not merely spared a repaint, its
        // layout was kept.
        EXPECT_EQ(rows[i]->layout(), layouts[std::size_t(i)]) << i;
    }
}
