// The built-in announcement library, as the AI designer builds it each time it writes a prompt: all 92 designs
// built (target median 3 ms, worst 6 ms), and built and written as JSON (median 15 ms, worst 25 ms).
#include "bench/bench_support.h"
#include "bench/core_main.h"
#include "core/json/json.h"
#include "core/models/templates/announcement_presets.h"

#include <benchmark/benchmark.h>

namespace {

using namespace sorel;

const IdGenerator example = [] { return QStringLiteral("exemple"); };

void BM_buildAll(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(announcementPresets(example));
}

void BM_buildAndWriteAll(benchmark::State& state)
{
    qsizetype bytes = 0;
    for (auto _ : state) {
        Json list = Json::array();
        for (const SlideTemplate& t : announcementPresets(example))
            list.push_back(t.toJson());
        bytes = json::dump(list).size();
    }
    state.counters["KiB"] = double(bytes) / 1024.0;
}

BENCHMARK(BM_buildAll)->Unit(benchmark::kMillisecond)->Repetitions(10)->ComputeStatistics("max", benchMax)
    ->DisplayAggregatesOnly(true);
BENCHMARK(BM_buildAndWriteAll)->Unit(benchmark::kMillisecond)->Repetitions(10)->ComputeStatistics("max", benchMax)
    ->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) { return sorel::bench::runCoreBenchmarks(argc, argv); }
