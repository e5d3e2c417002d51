// What the editor's ribbon costs at each notification of the score's controller: its rows built again from the
// controller and the document, and compared with the controls shown, on the anthem (300 measures, SATB, 3 verses).
// Three notifications users cause all the time: a keystroke in a cell (which changes no control), a cursor move
// (which changes a few) and a played beat; and the rows' building alone, as the floor of every refresh. Each
// repetition is one notification; the controller's own work is not timed.
#include "app/controllers/scores/score_ribbon_model.h"
#include "bench/bench_support.h"
#include "bench/score_editor_bench.h"
#include "bench/solfa_scores.h"
#include "bench/window_main.h"
#include "core/controllers/scores/score_editor_controller.h"
#include "core/models/scores/score_entry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace sorel {
namespace {

using Clock = std::chrono::steady_clock;

struct RibbonBench {
    RibbonBench()
    {
        auto entry = std::make_shared<ScoreEntry>();
        entry->id = QStringLiteral("bench");
        entry->doc = benchSolfaScore(75, 4, 4, 3);
        auto owned = std::make_unique<BeatPlayback>();
        playback = owned.get();
        controller = std::make_unique<ScoreEditorController>(entry, ScoreEditorController::Saving{}, std::move(owned),
                                                             std::make_unique<HeldTimer>(), [this] { return now; });
        model.refresh(ribbonRows(*controller, inputs));
    }
    // One refresh of the controls, as the ribbon runs it on a notification.
    double refresh()
    {
        const Clock::time_point from = Clock::now();
        model.refresh(ribbonRows(*controller, inputs));
        return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
    }

    std::int64_t now = 1'000'000'000;
    BeatPlayback* playback = nullptr;
    std::unique_ptr<ScoreEditorController> controller;
    RibbonInputs inputs;
    app::ScoreRibbonModel model;
};

// Made on first use, released before the application goes.
std::unique_ptr<RibbonBench>& held()
{
    static std::unique_ptr<RibbonBench> instance;
    return instance;
}

RibbonBench& bench()
{
    if (!held())
        held() = std::make_unique<RibbonBench>();
    return *held();
}

void BM_RefreshAfterKeystroke(benchmark::State& state)
{
    RibbonBench& b = bench();
    const int last = int(b.controller->doc().systems.size()) - 1;
    b.controller->select(SolfaCursor{last, 1, 1, 0, std::nullopt});
    // The first change of the session turns "Annuler" on: not what a keystroke costs afterwards.
    b.controller->setText(*b.controller->state().cursor, QStringLiteral("s"));
    b.refresh();
    int i = 0;
    int changes = 0;
    for (auto _ : state) {
        b.now += 100'000;
        b.controller->setText(*b.controller->state().cursor, i++ % 2 ? QStringLiteral("d.r") : QStringLiteral("m"));
        const int before = b.model.changeCount();
        state.SetIterationTime(b.refresh() / 1000);
        changes += b.model.changeCount() - before;
    }
    state.counters["controls_changed"] = changes;
}
BENCHMARK(BM_RefreshAfterKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(200)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

void BM_RefreshAfterCursorMove(benchmark::State& state)
{
    RibbonBench& b = bench();
    int i = 0;
    for (auto _ : state) {
        // Alternately a note cell and a lyric cell of a system of the middle.
        const bool lyric = i++ % 2;
        b.controller->select(SolfaCursor{37, i % 4, 0, i % 4, lyric ? std::optional<int>(0) : std::nullopt});
        state.SetIterationTime(b.refresh() / 1000);
    }
}
BENCHMARK(BM_RefreshAfterCursorMove)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(200)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

void BM_RefreshAfterPlayedBeat(benchmark::State& state)
{
    RibbonBench& b = bench();
    int i = 0;
    for (auto _ : state) {
        b.playback->hear((i / 16) % 75, (i / 4) % 4, i % 4);
        ++i;
        state.SetIterationTime(b.refresh() / 1000);
    }
}
BENCHMARK(BM_RefreshAfterPlayedBeat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(200)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

// The rows alone, without comparing them with the controls: the floor of every refresh.
void BM_RowsAlone(benchmark::State& state)
{
    RibbonBench& b = bench();
    for (auto _ : state) {
        const Clock::time_point from = Clock::now();
        std::vector<RibbonRow> rows = ribbonRows(*b.controller, b.inputs);
        benchmark::DoNotOptimize(rows);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - from).count());
    }
}
BENCHMARK(BM_RowsAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(200)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);

} // namespace
} // namespace sorel

int main(int argc, char** argv)
{
    return sorel::bench::runWindowBenchmarks(argc, argv, {{}, [] { sorel::held().reset(); }});
}
