// The Bible store on three full-size generated Bibles (66 books, 1,189 chapters, 31,102 verses each): building a
// word index, looking a reference up, word searches across the three Bibles, a suggestion query. The index build
// also reports the longest time the user-interface thread spent in one turn of its event loop ("ui_block_ms").
#include "core/json/json.h"
#include "core/models/bibles/bible_json.h"
#include "core/models/bibles/bible_references.h"
#include "core/services/bibles/bible_books.h"
#include "core/services/bibles/bible_repository.h"

#include "bench/bench_bible.h"
#include "bench/bench_support.h"
#include "bench/core_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <exception>
#include <optional>

using namespace sorel;

namespace {

// Times the repository on one library of generated Bibles, kept in a temporary folder that the
// benchmarks share. The first benchmark to ask for it pays for the imports and a warm-up search of
// each Bible, before its own timed loop starts. Most of the benchmarks only read from it, but
// BM_IndexBuild puts a new repository over the same folder, and whatever runs afterwards uses that
// one.
struct BenchLibrary {
    QTemporaryDir dir;
    // The order of these members matters: the path needs the directory and the repository needs
    // the path. Destruction runs the other way, so the repository is gone before its folder is
    // deleted.
    QString folder = dir.filePath(QStringLiteral("bibles"));
    std::unique_ptr<BibleRepository> bibles = std::make_unique<BibleRepository>(folder);
    QStringList codes{QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("b3")};

    BenchLibrary()
    {
        // The seed and the code go together: 0 is stored as b1, 1 as b2, 2 as b3.
        for (int i = 0; i < 3; ++i)
            benchAwait(bibles->importBytes(benchBible(i), codes[i]));
        for (const QString& code : codes) // parsed and indexed once, as after the first search of a session
            benchAwait(bibles->search(code, QStringLiteral("seigneur"), std::nullopt));
    }
};

BenchLibrary& benchLibrary()
{
    static BenchLibrary library;
    return library;
}

void BM_IndexBuild(benchmark::State& state)
{
    BenchLibrary& library = benchLibrary();
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new repository starts without what the previous one held in memory, while the files in
        // the folder stay.
        library.bibles = std::make_unique<BibleRepository>(library.folder);
        benchAwait(library.bibles->books(QStringLiteral("b1"))); // the parse is not part of the build
        // A new modification time makes the stored index outdated.
        QFile text(library.folder + QStringLiteral("/b1.json"));
        // The file has to be open for its time to be set, and this mode keeps its content.
        text.open(QIODevice::ReadWrite);
        // At least one second ahead of now, so the time differs even from that of a file written a
        // moment ago.
        text.setFileTime(QDateTime::currentDateTime().addSecs(state.iterations() + 1), QFileDevice::FileModificationTime);
        text.close();
        state.ResumeTiming();
        // The search is what sets off the build, so the measured time covers both.
        benchmark::DoNotOptimize(benchAwait(library.bibles->search(QStringLiteral("b1"), QStringLiteral("seigneur"),
                                                                   std::nullopt), &longest));
    }
    state.counters["ui_block_ms"] = longest;
}
// One build per repetition, so the p90 is taken over five builds.
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ComputeStatistics("p90", benchP90)->DisplayAggregatesOnly(true);

void BM_ReferenceLookup(benchmark::State& state)
{
    BenchLibrary& library = benchLibrary();
    const QList<BibleBook> books = benchAwait(library.bibles->books(QStringLiteral("b1")));
    for (auto _ : state) {
        // Only the book and chapter are passed on: 16-18 does not narrow the read. The result is
        // used at once, so the text must be one that parses against these books.
        const auto reference = BibleReferences::parseReference(QStringLiteral("jean 3:16-18"), books);
        benchmark::DoNotOptimize(benchAwait(library.bibles->chapter(QStringLiteral("b1"), reference->book,
                                                                    reference->chapter)));
    }
}
BENCHMARK(BM_ReferenceLookup)->Unit(benchmark::kMicrosecond)->Repetitions(9)
    ->ComputeStatistics("p90", benchP90)->DisplayAggregatesOnly(true);

void BM_WordSearchThreeBibles(benchmark::State& state, const char* word)
{
    BenchLibrary& library = benchLibrary();
    // One iteration is three searches in a row, so the reported time is their sum.
    for (auto _ : state)
        for (const QString& code : library.codes)
            benchmark::DoNotOptimize(benchAwait(library.bibles->search(code, QString::fromUtf8(word), std::nullopt)));
}
BENCHMARK_CAPTURE(BM_WordSearchThreeBibles, rare, "zorobabel")->Unit(benchmark::kMillisecond)->Repetitions(9)
    ->ComputeStatistics("p90", benchP90)->DisplayAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_WordSearchThreeBibles, common, "seigneur")->Unit(benchmark::kMillisecond)->Repetitions(9)
    ->ComputeStatistics("p90", benchP90)->DisplayAggregatesOnly(true);

void BM_Suggestion(benchmark::State& state, const char* typed)
{
    BenchLibrary& library = benchLibrary();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            benchAwait(library.bibles->search(QStringLiteral("b1"), QString::fromUtf8(typed), std::nullopt, 6, true)));
}
// The typed texts are the beginnings of the words searched above: seign for seigneur, zorob for
// zorobabel.
BENCHMARK_CAPTURE(BM_Suggestion, common_prefix, "seign")->Unit(benchmark::kMillisecond)->Repetitions(9)
    ->ComputeStatistics("p90", benchP90)->DisplayAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Suggestion, rare_prefix, "zorob")->Unit(benchmark::kMillisecond)->Repetitions(9)
    ->ComputeStatistics("p90", benchP90)->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
