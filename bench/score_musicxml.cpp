// A score on its way to and from the account as MusicXML: 500 measures of eight voices with three verses under
// each, exported as the sync uploads it, read back exactly as the sync downloads it, and read without its exact
// copy, as a document of another program, through the MusicXML importer. Each repetition is one call; the
// aggregates give the median, p90 and the worst. "xml_mb" is the size of the exported text.
#include "core/json/json.h"
#include "core/services/solfa/score_musicxml.h"

#include "bench/bench_support.h"
#include "bench/core_main.h"
#include "bench/solfa_scores.h"

#include <benchmark/benchmark.h>

namespace sorel {
namespace {

const ScoreEntry& largeEntry()
{
    static const ScoreEntry entry = [] {
        ScoreEntry made;
        made.id = QStringLiteral("grand-cantique");
        made.doc = benchSolfaScore(125, 4, 8, 3);
        return made;
    }();
    return entry;
}

const QByteArray& exported()
{
    static const QByteArray bytes = ScoreMusicXml::exportScore(largeEntry()).toUtf8();
    return bytes;
}

void BM_Export(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ScoreMusicXml::exportScore(largeEntry()));
    state.counters["xml_mb"] = double(exported().size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

void BM_ExactRead(benchmark::State& state)
{
    const QByteArray& bytes = exported();
    for (auto _ : state) {
        const ScoreEntry read = ScoreMusicXml::read(bytes, QStringLiteral("autre"));
        if (read.doc->measureCount() != 500)
            state.SkipWithError("the score was not read whole");
    }
}
BENCHMARK(BM_ExactRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

void BM_ForeignRead(benchmark::State& state)
{
    // Cut by position: a pattern over the megabytes of the copy fails when the expression engine runs without its
    // JIT (as under valgrind), which would leave the copy in.
    static const QByteArray foreign = [] {
        QByteArray text = exported();
        const QByteArray end = "</miscellaneous>";
        const qsizetype from = text.indexOf("<miscellaneous>");
        text.remove(from, text.indexOf(end) + end.size() - from);
        return text;
    }();
    for (auto _ : state) {
        const ScoreEntry read = ScoreMusicXml::read(foreign, QStringLiteral("nouvelle"));
        if (read.doc->measureCount() != 500 || read.version != 1)
            state.SkipWithError("the score was not imported whole");
    }
}
BENCHMARK(BM_ForeignRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

} // namespace
} // namespace sorel

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
