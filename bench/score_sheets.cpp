// What the editor's sheets cost the user: opening the vertical sheet, a keystroke in the last system up to its
// frame, one zoom step, paginating the anthem, and the frames while playing at 240 bpm with the number of grid
// repaints per beat. In a real window drawing with OpenGL, on two scores: a hymn of 4 voices and 64 measures and an
// anthem of 300 measures (75 systems of 4, SATB, 3 verses). Each repetition is one operation.
#include "app/services/scores/score_sheet.h"
#include "app/services/scores/solfa_system_grid.h"
#include "bench/bench_support.h"
#include "bench/score_editor_bench.h"
#include "bench/solfa_scores.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "core/controllers/scores/score_editor_controller.h"
#include "core/models/scores/score_entry.h"
#include "core/models/solfa/solfa_pagination.h"
#include "core/models/solfa/solfa_sheet_header.h"
#include "ui/theme.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace sorel {
namespace {

using Clock = std::chrono::steady_clock;

// The scene is compiled from this string, not from a file. Its root carries the `sheet` property,
// through which the C++ side hands over a sheet or takes it away with null. The object name
// "sheetView" is what shownGrid() looks up, so the two must stay the same.
constexpr char kScene[] = R"(import QtQuick
import LaSorel
Rectangle {
    property ScoreSheet sheet
    color: "#e6e8ee"
    ScoreSheetView { objectName: "sheetView"; anchors.fill: parent; sheet: parent.sheet }
})";

// Owns the window, the score's controller and the sheet between them. Call open() once, then
// load() before any timed operation. The timed methods share one pattern: bring the view to a
// known state, note the time, cause one change, wait for its effect, then wait for a further swap
// and return the time from start to that swap. An empty optional means that an item was not found
// or a wait ran out.
class SheetBench {
public:
    bool open()
    {
        ui::registerThemeFonts();
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view_ = std::make_unique<QQuickView>(engine_.get(), nullptr);
        view_->setResizeMode(QQuickView::SizeRootObjectToView);
        QQmlComponent component(engine_.get());
        component.setData(kScene, QUrl());
        root_ = qobject_cast<QQuickItem*>(component.create());
        if (!root_) {
            qCritical("%s", qPrintable(component.errorString()));
            return false;
        }
        view_->setContent(QUrl(), &component, root_);
        view_->resize(1280, 900);
        // Every timed result ends at lastSwap_, which is taken here when the frame is swapped, so
        // the polling delay of waitFor is not counted.
        QObject::connect(view_.get(), &QQuickWindow::frameSwapped, [this] {
            lastSwap_ = Clock::now();
            ++swaps_;
        });
        view_->show();
        // Waits until the window is exposed and more than two frames were swapped, so that the
        // first frames of a new window stay out of the measures. Each poll asks for an update,
        // because a still scene would swap no frame by itself.
        return bench::waitFor([&] {
            view_->update();
            return view_->isExposed() && swaps_ > 2;
        }, 20000);
    }

    // Opens the score's editor (not timed) without showing it.
    void load(bool anthem)
    {
        // Each repetition calls its benchmark function again, so load() runs every time and must
        // cost nothing when the score is already open. Edits and zoom therefore carry over from
        // one repetition to the next. The controller is tested too, because anthem_ starts false
        // and would pass for a loaded hymn.
        if (anthem_ == anthem && controller_)
            return;
        // Taken down from the user to the used: the scene lets go of the sheet, then the sheet
        // goes, then the controller whose pointer it was given.
        root_->setProperty("sheet", QVariant::fromValue<QObject*>(nullptr));
        sheet_.reset();
        controller_.reset();
        anthem_ = anthem;
        auto entry = std::make_shared<ScoreEntry>();
        entry->id = QStringLiteral("bench");
        entry->doc = anthem ? benchSolfaScore(75, 4, 4, 3) : benchSolfaScore(16, 4, 4, 3);
        entry->doc->tempo = 240;
        auto playback = std::make_unique<BeatPlayback>();
        // Kept before the move, since the controller owns the playback afterwards. The pointer
        // holds only as long as this controller does.
        playback_ = playback.get();
        controller_ = std::make_unique<ScoreEditorController>(entry, ScoreEditorController::Saving{},
            std::move(playback), std::make_unique<HeldTimer>(), [this] { return now_; });
        sheet_ = std::make_unique<app::ScoreSheet>();
        sheet_->setController(controller_.get());
    }

    // From handing the sheet to the view to the frame that shows its painted grids.
    std::optional<Clock::duration> openVertical()
    {
        // Detaches the sheet and lets one frame pass, so that the time starts from a view already
        // shown without it.
        root_->setProperty("sheet", QVariant::fromValue<QObject*>(nullptr));
        if (!frame())
            return std::nullopt;
        const Clock::time_point from = Clock::now();
        root_->setProperty("sheet", QVariant::fromValue<QObject*>(sheet_.get()));
        if (!bench::waitFor([&] { return gridsPainted(); }, 10000) || !frame())
            return std::nullopt;
        return lastSwap_ - from;
    }

    // A cell of the last system typed into, to the frame that shows it.
    std::optional<Clock::duration> keystroke(int i)
    {
        const int last = int(controller_->doc().systems.size()) - 1;
        auto* grid = shownGrid(last);
        if (!grid)
            return std::nullopt;
        // Read before the edit, so that the wait below ends on a paint caused by it and not on an
        // earlier one.
        const int painted = grid->paintCount();
        // The controller reads its time from now_, so successive keystrokes lie 3,000,000 units
        // apart for it, however fast the benchmark runs.
        now_ += 3'000'000;
        const Clock::time_point from = Clock::now();
        // The three indices count like base-4 digits: i = 21 gives 1, 1, 1 and the odd text "d.r".
        // Any 64 consecutive values of i reach 64 different cells, which covers the 60 repetitions
        // on one score. Beyond that a cell would get the text it already holds, since its first
        // digit fixes the parity of i.
        controller_->setText(SolfaCursor{last, i % 4, (i / 4) % 4, (i / 16) % 4, std::nullopt},
            i % 2 ? QStringLiteral("d.r") : QStringLiteral("m.f"));
        if (!bench::waitFor([&] { return grid->paintCount() > painted; }, 5000) || !frame())
            return std::nullopt;
        return lastSwap_ - from;
    }

    // One zoom step, to the frame that shows the grids at the new zoom.
    std::optional<Clock::duration> zoomStep()
    {
        if (!shownGrid(0))
            return std::nullopt;
        // Flips between 1.1 and 1.0, so that each step is a real change of zoom and the zoom does
        // not drift over the repetitions.
        zoomed_ = !zoomed_;
        const Clock::time_point from = Clock::now();
        controller_->setZoom(zoomed_ ? 1.1 : 1.0);
        if (!bench::waitFor([&] { return gridsPainted(); }, 5000) || !frame())
            return std::nullopt;
        return lastSwap_ - from;
    }

    // One played beat to its frame; `repaints` counts the grids painted again.
    std::optional<Clock::duration> beat(int i, int& repaints)
    {
        if (!shownGrid(0))
            return std::nullopt;
        // Playback starts before the first timed beat.
        if (!playback_->playing()) {
            controller_->play();
            // Lets the frame of the start itself pass, so that its time and repaints are not
            // charged to the first beat.
            frame();
        }
        const int before = paintTotal();
        const int systems = int(controller_->doc().systems.size());
        const Clock::time_point from = Clock::now();
        // Walks the beats in order and starts again after 48, within the first three systems: i =
        // 37 gives system 2, measure 1, beat 1.
        playback_->hear((i / 16) % std::min(systems, 3), (i / 4) % 4, i % 4);
        if (!frame())
            return std::nullopt;
        // Counted after the swap, so walking the item tree adds nothing to the time returned.
        repaints += paintTotal() - before;
        return lastSwap_ - from;
    }

    // A frame that changes nothing: this machine's drawing and display alone, to read the others against.
    std::optional<Clock::duration> idle()
    {
        if (!shownGrid(0))
            return std::nullopt;
        const Clock::time_point from = Clock::now();
        if (!frame())
            return std::nullopt;
        return lastSwap_ - from;
    }
    void showVertical()
    {
        controller_->setViewMode(ScoreViewMode::vertical);
        // Set only when it differs. After load() or a detach the property is null, and this is
        // what attaches the sheet again.
        if (root_->property("sheet").value<QObject*>() != sheet_.get())
            root_->setProperty("sheet", QVariant::fromValue<QObject*>(sheet_.get()));
    }
    const SolfaDoc& doc() const { return controller_->doc(); }

    // The order matters: the scene refers to the sheet, and the sheet to the controller. Left to
    // the members' own destruction, which runs against their declaration order, the sheet and the
    // controller would go while the view still stood.
    ~SheetBench()
    {
        view_.reset();
        engine_.reset();
        sheet_.reset();
        controller_.reset();
    }

private:
    bool frame()
    {
        // The count is taken before the update is asked for, so only a swap after this point ends
        // the wait. Gives false after 5 seconds without one.
        const int seen = swaps_;
        view_->update();
        return bench::waitFor([&] { return swaps_ > seen; }, 5000);
    }
    bool gridsPainted() const
    {
        QList<QQuickItem*> found;
        collect(root_, found);
        // No grid at all counts as not painted, otherwise the wait would end before the sheet had
        // built its first one.
        if (found.isEmpty())
            return false;
        for (QQuickItem* item : found) {
            auto* grid = static_cast<app::SolfaSystemGrid*>(item);
            // Hidden grids are passed over, so one that is never painted cannot hold up the wait.
            if (grid->isVisible() && grid->paintCount() == 0)
                return false;
        }
        return true;
    }
    int paintTotal() const
    {
        QList<QQuickItem*> found;
        collect(root_, found);
        int total = 0;
        for (QQuickItem* item : found)
            total += static_cast<app::SolfaSystemGrid*>(item)->paintCount();
        return total;
    }
    // Follows the visual children, not the QObject children, because items made by QML views and
    // repeaters are reached that way. Only items that pass the cast are added, and the callers'
    // static_cast relies on it.
    static void collect(QQuickItem* item, QList<QQuickItem*>& out)
    {
        if (qobject_cast<app::SolfaSystemGrid*>(item))
            out.append(item);
        for (QQuickItem* child : item->childItems())
            collect(child, out);
    }
    // The grid of `system` on screen, the sheet brought there first.
    app::SolfaSystemGrid* shownGrid(int system)
    {
        showVertical();
        auto* grid = qobject_cast<app::SolfaSystemGrid*>(bench::findNamed(root_, QStringLiteral("grid%1").arg(system)));
        // A grid already in the item tree is returned directly, without the scroll and the wait
        // below.
        if (grid)
            return grid;
        QQuickItem* sheetView = bench::findNamed(root_, QStringLiteral("sheetView"));
        auto* current = sheetView ? sheetView->property("current").value<QQuickItem*>() : nullptr;
        if (!current)
            return nullptr;
        // The argument goes as a QVariant, the type by which an untyped parameter of a QML
        // function is called.
        QMetaObject::invokeMethod(current, "showSystem", Q_ARG(QVariant, system));
        bench::waitFor([&] {
            grid = qobject_cast<app::SolfaSystemGrid*>(bench::findNamed(root_, QStringLiteral("grid%1").arg(system)));
            return grid && grid->paintCount() > 0;
        }, 5000);
        // Lets the scroll's own frame pass before the caller starts its clock. The grid may still
        // be null here if the wait ran out, so callers test it.
        frame();
        return grid;
    }

    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickView> view_;
    QQuickItem* root_ = nullptr;
    std::unique_ptr<ScoreEditorController> controller_;
    BeatPlayback* playback_ = nullptr;
    std::unique_ptr<app::ScoreSheet> sheet_;
    bool anthem_ = false;
    bool zoomed_ = false;
    // The controller's clock. Only keystroke() moves it; it stands still during the other
    // operations.
    std::int64_t now_ = 0;
    Clock::time_point lastSwap_;
    int swaps_ = 0;
};

// One window shared by all the benchmarks. It is made and released by the callbacks in main, not
// left to static destruction, which would come after main has returned.
std::unique_ptr<SheetBench> sheets;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_OpenVerticalSheet(benchmark::State& state)
{
    sheets->load(state.range(0) != 0);
    sheets->showVertical();
    for (auto _ : state) {
        const auto took = sheets->openVertical();
        if (!took) {
            // SkipWithError only marks the run as failed and does not leave the loop, hence the
            // break.
            state.SkipWithError("the sheet did not show");
            break;
        }
        state.SetIterationTime(seconds(*took));
    }
}
// With one iteration per repetition, each repetition is one sample, and the statistics are taken
// over single operations instead of averages.
BENCHMARK(BM_OpenVerticalSheet)->ArgName("anthem")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(1)->Repetitions(20)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

void BM_KeystrokeInLastSystem(benchmark::State& state)
{
    sheets->load(state.range(0) != 0);
    // Static, because each repetition enters the function anew and a local count would type into
    // the same cell every time.
    static int i = 0;
    for (auto _ : state) {
        const auto took = sheets->keystroke(i++);
        if (!took) {
            state.SkipWithError("no frame after the keystroke");
            break;
        }
        state.SetIterationTime(seconds(*took));
    }
}
BENCHMARK(BM_KeystrokeInLastSystem)->ArgName("anthem")->Arg(0)->Arg(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(60)->ComputeStatistics("max", benchMax)
    ->ComputeStatistics("p90", benchP90)->ReportAggregatesOnly(true);

void BM_ZoomStep(benchmark::State& state)
{
    sheets->load(true);
    for (auto _ : state) {
        const auto took = sheets->zoomStep();
        if (!took) {
            state.SkipWithError("no frame after the zoom");
            break;
        }
        state.SetIterationTime(seconds(*took));
    }
}
BENCHMARK(BM_ZoomStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)
    ->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

void BM_IdleFrame(benchmark::State& state)
{
    sheets->load(true);
    for (auto _ : state) {
        const auto took = sheets->idle();
        if (!took) {
            state.SkipWithError("no frame");
            break;
        }
        state.SetIterationTime(seconds(*took));
    }
}
BENCHMARK(BM_IdleFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(60)
    ->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

void BM_PaginateAnthem(benchmark::State& state)
{
    sheets->load(true);
    const SolfaDoc& doc = sheets->doc();
    // The margins are scaled by 96/72, from points to pixels at 96 per inch: margins adding up to
    // 72 take 96 off the width.
    const double inner = solfaPageWidth - (doc.margins.left + doc.margins.right) * 96 / 72;
    for (auto _ : state)
        benchmark::DoNotOptimize(solfaPageSheet(doc, 1, solfaSheetHeaderHeight(doc, 1, inner)));
}
BENCHMARK(BM_PaginateAnthem)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(50)
    ->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

// For an even count this takes the upper of the two middle values: of 128 samples, index 64 of the
// sorted copy. No samples give 0.
double benchP50(const std::vector<double>& values)
{
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[sorted.size() / 2];
}

// Takes a real sample without interpolating: 128 * 95 / 100 is 121 in whole numbers, the 122nd
// smallest of 128.
double benchP95(const std::vector<double>& values)
{
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
}

void BM_FramesWhilePlaying(benchmark::State& state)
{
    sheets->load(state.range(0) != 0);
    // Goes on across repetitions and from the hymn to the anthem, so that the beats follow each
    // other as in playing.
    static int i = 0;
    int repaints = 0;
    for (auto _ : state) {
        const auto took = sheets->beat(i++, repaints);
        if (!took) {
            state.SkipWithError("no frame after the beat");
            break;
        }
        state.SetIterationTime(seconds(*took));
    }
    // Divided by the iterations, here one, so each repetition reports the repaints of its own beat
    // and the aggregates are per beat.
    state.counters["grid_repaints_per_beat"] = benchmark::Counter(double(repaints), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FramesWhilePlaying)->ArgName("anthem")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(1)->Repetitions(128)->ComputeStatistics("p50", benchP50)->ComputeStatistics("p95", benchP95)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace sorel

int main(int argc, char** argv)
{
    // The window is made in the start callback, whose result is that of open().
    return sorel::bench::runWindowBenchmarks(argc, argv,
        {.start = [] {
             sorel::sheets = std::make_unique<sorel::SheetBench>();
             return sorel::sheets->open();
         },
            .beforeExit = [] { sorel::sheets.reset(); }});
}
