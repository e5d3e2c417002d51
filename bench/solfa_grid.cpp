// What one sol-fa system costs the interface thread: its grid laid out, painted into an image at zoom 1 and 2.5,
// and the heights of all systems of a score counted without building anything (the page sheet's pagination). Two
// scores, as the editor controller's benchmark: a hymn of 4 voices and 64 measures, and an anthem of 300 measures
// (75 systems of 4, SATB, 3 verses). Each repetition is one system; the aggregates give the median, p90 and worst.
#include "bench/bench_support.h"
#include "bench/solfa_scores.h"
#include "core/models/solfa/solfa_grid_layout.h"
#include "core/models/solfa/solfa_grid_painter.h"
#include "core/models/solfa/solfa_layout.h"
#include "ui/theme.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace sorel {
namespace {

const SolfaDoc& score(bool anthem)
{
    static const std::shared_ptr<SolfaDoc> hymn = benchSolfaScore(16, 4, 4, 3);
    static const std::shared_ptr<SolfaDoc> large = benchSolfaScore(75, 4, 4, 3);
    return anthem ? *large : *hymn;
}

SolfaGridOptions editing(double zoom)
{
    SolfaGridOptions options;
    options.scale = zoom;
    options.editing = true;
    return options;
}

void BM_LayoutOneSystem(benchmark::State& state)
{
    const SolfaDoc& doc = score(state.range(0) != 0);
    // The sheet passes the typical need it keeps; the layout measures only its own system.
    SolfaGridOptions options = editing(1);
    options.typicalNeed = solfaTypicalSystemNeed(doc);
    static int i = 0;
    for (auto _ : state) {
        const SolfaGridLayout layout(doc, i++ % int(doc.systems.size()), options);
        benchmark::DoNotOptimize(layout.cellOf(QPointF(300, 60), 1000));
    }
}
BENCHMARK(BM_LayoutOneSystem)->ArgName("anthem")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->Repetitions(200)->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)
    ->DisplayAggregatesOnly(true);

void BM_PaintOneSystem(benchmark::State& state)
{
    const SolfaDoc& doc = score(true);
    const double zoom = double(state.range(0)) / 10;
    SolfaGridOptions options = editing(zoom);
    options.typicalNeed = solfaTypicalSystemNeed(doc);
    static int i = 0;
    const int width = int(std::lround(900 * zoom));
    for (auto _ : state) {
        state.PauseTiming();
        const SolfaGridLayout layout(doc, i++ % int(doc.systems.size()), options);
        QImage image(width, int(std::ceil(layout.height())), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        state.ResumeTiming();
        QPainter painter(&image);
        paintSolfaGrid(painter, layout, width);
    }
}
BENCHMARK(BM_PaintOneSystem)->ArgName("zoom_x10")->Arg(10)->Arg(25)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->Repetitions(100)->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)
    ->DisplayAggregatesOnly(true);

void BM_HeightsOfAllSystems(benchmark::State& state)
{
    const SolfaDoc& doc = score(true);
    for (auto _ : state) {
        double total = 0;
        for (int s = 0; s < int(doc.systems.size()); ++s)
            total += SolfaGridLayout::heightOf(doc, s, 1, true);
        benchmark::DoNotOptimize(total);
    }
    state.counters["systems"] = double(doc.systems.size());
}
BENCHMARK(BM_HeightsOfAllSystems)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(50)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

} // namespace
} // namespace sorel

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // The scores' own family, as the program registers it at start.
    sorel::ui::registerThemeFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
