// What the score editor costs the user-interface thread on each keystroke and command: one cell written through
// `edit` up to the notification (with the sheet reading the changed system's view), undo and redo, a measure added
// at the end, and the memory that 200 undo steps keep. Two scores: a hymn of 4 voices and 64 measures, and an
// anthem of 300 measures (75 systems of 4, SATB, 3 verses). Each repetition is one operation; the aggregates give
// the median, p90 and the worst.
#include "bench/bench_support.h"
#include "bench/core_main.h"
#include "bench/score_editor_bench.h"
#include "bench/solfa_scores.h"
#include "core/controllers/scores/score_editor_controller.h"
#include "core/models/scores/score_entry.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace sorel {
namespace {

struct Editor {
    std::shared_ptr<ScoreEntry> entry = std::make_shared<ScoreEntry>();
    std::unique_ptr<ScoreEditorController> controller;
    std::int64_t now = 0;
    int lastSystem = 0;

    explicit Editor(std::shared_ptr<SolfaDoc> doc)
    {
        entry->id = QStringLiteral("bench");
        entry->doc = std::move(doc);
        controller = std::make_unique<ScoreEditorController>(
            entry, ScoreEditorController::Saving{}, std::make_unique<SilentPlayback>(),
            std::make_unique<HeldTimer>(), [this] { return now; });
        // The sheet's first build, when the score opens, measures every system.
        benchmark::DoNotOptimize(controller->typicalSystemNeed());
        // The sheet rebuilds the systems whose view changed: here the one just typed in.
        QObject::connect(controller.get(), &StateNotifierBase::stateChanged,
                         [this] { benchmark::DoNotOptimize(controller->systemView(lastSystem)); });
    }
    // Writes a new text into cell `i` of the score, each call in a cell of its own.
    void type(int i)
    {
        const SolfaDoc& doc = controller->doc();
        const int systems = int(doc.systems.size());
        const int s = i % systems;
        const SolfaCursor cell{s, (i / systems) % 4, (i / systems / 4) % doc.voiceCount(), i % 4, std::nullopt};
        lastSystem = s;
        controller->setText(cell, i % 2 ? QStringLiteral("d.r") : QStringLiteral("m.f"));
        // Each write its own step, as a user moving from cell to cell.
        now += 3'000'000;
    }
};

std::shared_ptr<SolfaDoc> hymn()
{
    return benchSolfaScore(16, 4, 4, 3);
}

std::shared_ptr<SolfaDoc> anthem()
{
    return benchSolfaScore(75, 4, 4, 3);
}

// One editor per workload for all repetitions, as one open score is typed into: its caches warm, its history
// full after 200 keystrokes.
Editor& openScore(bool large)
{
    static Editor small(hymn());
    static Editor big(anthem());
    return large ? big : small;
}

void BM_SetText(benchmark::State& state)
{
    Editor& editor = openScore(state.range(0) != 0);
    static int i = 0;
    for (auto _ : state)
        editor.type(i++);
}
BENCHMARK(BM_SetText)->ArgName("anthem")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->Repetitions(300)->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)
    ->DisplayAggregatesOnly(true);

void BM_Undo(benchmark::State& state)
{
    Editor& editor = openScore(true);
    static int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        editor.type(i++);
        state.ResumeTiming();
        editor.controller->undo();
    }
}
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(50)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

void BM_Redo(benchmark::State& state)
{
    Editor& editor = openScore(true);
    static int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        editor.type(i++);
        editor.controller->undo();
        state.ResumeTiming();
        editor.controller->redo();
    }
}
BENCHMARK(BM_Redo)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(50)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

void BM_AddMeasureAtTheEnd(benchmark::State& state)
{
    Editor& editor = openScore(true);
    for (auto _ : state)
        editor.controller->addMeasure(int(editor.controller->doc().systems.size()) - 1);
}
BENCHMARK(BM_AddMeasureAtTheEnd)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(50)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

double heapMb()
{
    malloc_trim(0);
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// The heap that 200 steps of typing, then 200 steps that each change a measure's marks, add to the history.
void BM_HistoryMemory(benchmark::State& state)
{
    for (auto _ : state) {
        Editor editor(anthem());
        const double before = heapMb();
        for (int i = 0; i < 200; ++i)
            editor.type(i);
        state.counters["typing_mb"] = heapMb() - before;
        Editor marks(anthem());
        const double start = heapMb();
        for (int i = 0; i < 200; ++i)
            marks.controller->toggleMark({i % 75, (i / 75) % 4, 0, 1, std::nullopt}, QStringLiteral("accent"));
        state.counters["marks_mb"] = heapMb() - start;
        state.counters["steps"] = marks.controller->undoDepth();
    }
}
BENCHMARK(BM_HistoryMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace sorel

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
