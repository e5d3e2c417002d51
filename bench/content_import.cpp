// Importing a whole content package as the content controller does it, and the two reads the search page runs
// over its index. The package is generated once into the temporary folder: 2,000 sermons of 200 sentences
// (400,000 sentences, about 80 MB of JSON, gzip-compressed; SOREL_BENCH_SERMONS changes the number of sermons).
// "peak_mb_above_start" is the resident memory the process reached during the import above what it held before;
// "cpu_s" the processor time the process spent on it (the user-interface thread sleeps meanwhile), which a loaded
// machine inflates less than the elapsed time. The re-import and the removal run alone in the library (/0) and
// beside a second package of the same size (/1): the second must cost them nothing.
#include "core/services/database/app_databases.h"
#include "core/services/database/sqlite_connection.h"
#include "core/services/reader/content_repository.h"

#include "bench/bench_support.h"
#include "bench/core_main.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

using namespace sorel;

namespace {

int sermonCount()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("SOREL_BENCH_SERMONS", &ok);
    return ok && value > 0 ? value : 2000;
}

const char* const kWords[] = {"dieu", "de", "la", "parole", "lumière", "église", "prière", "amour", "vérité", "chemin",
                              "espérance", "promesse", "esprit", "royaume", "semence", "vie", "paix", "et", "le", "frères",
                              "désert", "montagne", "maison", "cœur", "peuple", "grâce", "foi", "gloire"};

// One sentence of about 170 characters: common words, and a vocabulary of 5,000 rarer ones.
std::string sentenceText(quint32 serial)
{
    std::string text;
    quint32 state = serial * 2654435761u + 1;
    while (text.size() < 165) {
        state = state * 1103515245u + 12345u;
        const quint32 pick = state >> 8;
        if (pick % 3 == 0)
            text += "mot" + std::to_string(pick % 5000);
        else
            text += kWords[pick % (sizeof kWords / sizeof *kWords)];
        text += ' ';
    }
    text.back() = '.';
    if (serial % 9 == 0)
        text = "<i>" + text + "</i>";
    return text;
}

struct BenchPackage {
    QTemporaryDir dir;
    QString path;
    double jsonMb = 0;

    // `category` and `year` tell two packages apart: their messages are "<year>-1000", "<year>-1001", …
    BenchPackage(const std::string& category, int year)
        : path(dir.filePath(QString::fromStdString(category + "-fr.json.gz")))
    {
        gzFile out = gzopen(QFile::encodeName(path).constData(), "wb6");
        if (!out)
            qFatal("cannot write the package");
        qint64 written = 0;
        const auto put = [&](const std::string& text) {
            gzwrite(out, text.data(), unsigned(text.size()));
            written += qint64(text.size());
        };
        put(R"({"format":"LaSorel.content/1","language":"fr","languageName":"Français","category":")" + category + R"(",)"
            R"("kind":"sermons","version":2,"series":[{"id":"s1","name":"Série 1"}],"messages":[)");
        quint32 serial = 0;
        for (int m = 0; m < sermonCount(); ++m) {
            std::string message = m ? "," : "";
            const std::string id = std::to_string(year) + "-" + std::to_string(1000 + m);
            message += R"({"id":")" + id + R"(","title":"Prédication )" + std::to_string(m)
                + R"(","dateCode":")" + id + R"(","durationMs":3600000,"seriesId":"s1",)"
                + R"("location":{"venue":"Salle","city":"Ville )" + std::to_string(m % 40) + R"(","country":"Pays"},)"
                + R"("speaker":{"name":"Orateur )" + std::to_string(m % 25) + R"("},"audio":"audio/)" + std::to_string(m)
                + R"(.mp3","paragraphs":[)";
            for (int p = 0; p < 40; ++p) {
                message += (p ? "," : "") + std::string(R"({"number":)") + std::to_string(p + 1) + R"(,"sentences":[)";
                for (int s = 0; s < 5; ++s) {
                    const int id = p * 5 + s + 1;
                    message += (s ? "," : "") + std::string(R"({"id":)") + std::to_string(id) + R"(,"text":")"
                        + sentenceText(serial++) + R"(","startMs":)" + std::to_string(id * 4000) + "}";
                }
                message += "]}";
            }
            message += "]}";
            put(message);
        }
        put("]}");
        gzclose(out);
        jsonMb = double(written) / 1e6;
    }
};

BenchPackage& benchPackage()
{
    static BenchPackage package("predications", 60);
    return package;
}

// A package of the same size in another category, which the re-import and the removal must not pay for.
BenchPackage& secondPackage()
{
    static BenchPackage package("archives", 61);
    return package;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QCoro::Task<int> imported(ContentRepository content, QString path)
{
    const InstalledPackage package = co_await content.importFile(path);
    co_return package.version;
}

QCoro::Task<int> awaited(QFuture<int> future)
{
    co_return co_await future;
}

// The library every read and re-import runs on: the package imported once.
struct Library {
    QTemporaryDir dir;
    AppDatabases databases;

    explicit Library(bool beside)
    {
        databases = benchAwait(AppDatabases::open(dir.path(), dir.path()), nullptr, true);
        if (beside)
            benchAwait(imported(ContentRepository(databases.content()), secondPackage().path), nullptr, true);
        benchAwait(imported(ContentRepository(databases.content()), benchPackage().path), nullptr, true);
    }
};

Library& library()
{
    static Library shared(false);
    return shared;
}

// The same package beside the second one.
Library& twoPackages()
{
    static Library shared(true);
    return shared;
}

// The processor time and the peak memory of the imports measured, the worst of each.
struct ImportCost {
    double cpu = 0;
    double peak = 0;

    // One import, timed; the benchmark's timing is paused before and after.
    void measure(benchmark::State& state, const ContentRepository& content)
    {
        measure(state, [&] { benchAwait(imported(content, benchPackage().path), nullptr, true); });
    }
    void measure(benchmark::State& state, const std::function<void()>& work)
    {
        resetPeakMemory();
        const double startMb = statusMb("VmRSS:");
        const double startCpu = cpuSeconds();
        state.ResumeTiming();
        work();
        state.PauseTiming();
        cpu = std::max(cpu, cpuSeconds() - startCpu);
        peak = std::max(peak, statusMb("VmHWM:") - startMb);
    }
    void report(benchmark::State& state) const
    {
        state.counters["peak_mb_above_start"] = peak;
        state.counters["cpu_s"] = cpu;
    }
};

void BM_ImportPackage(benchmark::State& state)
{
    ImportCost cost;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const AppDatabases databases = benchAwait(AppDatabases::open(dir.path(), dir.path()), nullptr, true);
        cost.measure(state, ContentRepository(databases.content()));
        state.ResumeTiming();
    }
    cost.report(state);
    state.counters["json_mb"] = benchPackage().jsonMb;
    state.counters["gzip_mb"] = double(QFileInfo(benchPackage().path).size()) / 1e6;
}

// Alone in the library (argument 0) or beside a second package of the same size (1).
Library& libraryOf(const benchmark::State& state) { return state.range(0) ? twoPackages() : library(); }

void BM_ReimportPackage(benchmark::State& state)
{
    const ContentRepository content(libraryOf(state).databases.content());
    ImportCost cost;
    for (auto _ : state) {
        state.PauseTiming();
        cost.measure(state, content);
        state.ResumeTiming();
    }
    cost.report(state);
}

// The removal of the package, imported again untimed after each.
void BM_RemovePackage(benchmark::State& state)
{
    const ContentRepository content(libraryOf(state).databases.content());
    ImportCost cost;
    for (auto _ : state) {
        state.PauseTiming();
        cost.measure(state, [&] {
            benchAwait(awaited(content.deletePackage(QStringLiteral("predications"), QStringLiteral("fr"))
                                   .then([] { return 0; })),
                       nullptr, true);
        });
        benchAwait(imported(content, benchPackage().path), nullptr, true);
        state.ResumeTiming();
    }
    cost.report(state);
}

void BM_Search(benchmark::State& state)
{
    const ContentRepository content(library().databases.content());
    int hits = 0;
    for (auto _ : state)
        hits = int(benchAwait(awaited(content.search(QStringLiteral("fr"), QStringLiteral("dieu"))
                                          .then([](const SearchPage& found) { return int(found.hits.size()); })),
                              nullptr, true));
    if (hits != 200)
        state.SkipWithError("the search did not find 200 paragraphs");
}

void BM_Suggestions(benchmark::State& state)
{
    const ContentRepository content(library().databases.content());
    int terms = 0;
    for (auto _ : state)
        terms = int(benchAwait(awaited(content.suggestions(QStringLiteral("de"))
                                           .then([](const QStringList& found) { return int(found.size()); })),
                               nullptr, true));
    if (terms == 0)
        state.SkipWithError("no suggestion");
}

BENCHMARK(BM_ImportPackage)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime()
    ->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);
BENCHMARK(BM_ReimportPackage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
    ->UseRealTime()->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);
BENCHMARK(BM_RemovePackage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
    ->UseRealTime()->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->UseRealTime()
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);
BENCHMARK(BM_Suggestions)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->UseRealTime()
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
