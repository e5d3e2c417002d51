// The deep copy of a score that the editor makes on the user-interface thread when it opens a score or undoes a
// change: 300 measures of four voices, four verses each (about 400 kB of JSON), copied through its JSON form.
// Each repetition is one copy; the aggregates give the median, p90 and the worst.
#include "bench/bench_support.h"
#include "bench/core_main.h"
#include "bench/solfa_scores.h"
#include "core/json/json.h"

#include <benchmark/benchmark.h>

namespace sorel {
namespace {

void BM_SolfaDocCopy(benchmark::State& state)
{
    const auto doc = benchSolfaScore(75, 4, 4, 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(doc->copy());
    state.counters["json_kb"] = double(json::dump(doc->toJson()).size()) / 1000.0;
}
BENCHMARK(BM_SolfaDocCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(50)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

} // namespace
} // namespace sorel

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
