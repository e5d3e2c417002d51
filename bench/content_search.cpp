// The content search as the search page runs it, on a library of 420,000 sentences of made-up French preaching
// (SOREL_BENCH_SENTENCES changes that): for each query of the table, the time to its first page of hits (goal
// 100 ms median, 200 ms worst, with p90), with the number of paragraphs it finds ("count"). The search keeps how
// many paragraphs hold each word it has weighed until the database changes: a query's first repetition may weigh
// words that its later ones (and later queries) find known, and the worst shows it. The library is built once into
// the temporary folder and reused by later runs.
#include "bench/bench_support.h"
#include "bench/content_fixture.h"
#include "bench/core_main.h"
#include "core/services/database/app_databases.h"
#include "core/services/reader/content_repository.h"

#include <benchmark/benchmark.h>

using namespace sorel;

namespace {


std::shared_ptr<SqliteConnection> library()
{
    static const std::shared_ptr<SqliteConnection> content
        = AppDatabases::openContent(bench::frenchLibraryFolder(bench::setting("SOREL_BENCH_SENTENCES", 420000))).result();
    return content;
}

void firstPage(benchmark::State& state, const QString& query)
{
    const ContentRepository content(library());
    qint64 count = 0;
    for (auto _ : state) {
        const SearchPage page = content.search(QStringLiteral("fr"), query).result();
        count = page.total;
        benchmark::DoNotOptimize(page.hits.size());
    }
    state.counters["count"] = double(count);
}

const bool registered = [] {
    for (const char* query : bench::kSearchQueries)
        benchmark::RegisterBenchmark(query, firstPage, QString::fromUtf8(query))
            ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->UseRealTime()
            ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);
    return true;
}();

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
