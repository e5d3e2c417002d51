// The profile's stored scores at the size of a large choir's library, 5,000 files of about 10 KB: the load when
// the profile opens (with the longest turn of the interface thread: "ui_turn_ms" as the clock saw it,
// "ui_turn_cpu_ms" the processor time the thread itself spent in its busiest turn), one keystroke in the score search with two
// facets ticked and the search keys already made, and the song-link index rebuilt after a change of the list.
// "median_ms", "p90_ms" and "max_ms" are over single runs; "max_cpu_ms" is the longest run in the thread's own
// processor time, which a loaded machine's scheduler does not lengthen.
#include "bench/bench_support.h"
#include "bench/core_main.h"
#include "core/json/json.h"
#include "core/models/scores/score_catalog.h"
#include "core/models/scores/score_link_index.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/services/scores/score_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace sorel;

constexpr int scoreCount = 5000;

const char* const languages[] = {"Lingala", "Swahili", "Français", "Kikongo", "Tshiluba"};
const char* const keys[] = {"C", "D", "Eb", "F", "G", "Ab", "Bb"};
const char* const words[] = {"Nzambe", "Yesu", "gloire", "mokonzi", "bolingo", "Mungu", "paix", "lumière", "ciel"};

// Score `n`: four voices, four systems of four measures with notes in every cell and two verses of lyrics.
ScoreEntry scoreNumber(int n)
{
    auto doc = SolfaDoc::empty(QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(words[n % 9]),
                                   QString::fromUtf8(words[(n / 9) % 9])).arg(n), QStringLiteral("4/4"), 4);
    doc->number = QString::number(1 + n % 700) + (n % 11 == 0 ? QStringLiteral("a") : QString());
    doc->author = QStringLiteral("Chorale %1").arg(n % 40);
    doc->language = QString::fromUtf8(languages[n % 5]);
    doc->key = QString::fromLatin1(keys[n % 7]);
    doc->themes = {QStringLiteral("Adoration"), n % 3 == 0 ? QStringLiteral("Noël") : QStringLiteral("Louange, joie divine")};
    doc->hymnType = n % 2 ? QStringLiteral("Chœur mixte") : QStringLiteral("Solo");
    if (n % 2 == 0) {
        doc->songbook = QStringLiteral("cantiques");
        doc->songGuid = QStringLiteral("guid-%1").arg(n % 1200);
    }
    doc->systems.clear();
    for (int s = 0; s < 4; ++s) {
        SolfaSystem system;
        SolfaVerses verses(2);
        for (int m = 0; m < 4; ++m) {
            SolfaMeasure measure = SolfaMeasure::empty(4, 4);
            for (QStringList& voice : measure.beats)
                voice = {QStringLiteral("d:r"), QStringLiteral("m:f"), QStringLiteral("s"), QStringLiteral("l:t")};
            system.measures.push_back(measure);
            for (QList<QStringList>& verse : verses)
                verse.append({QStringLiteral("glo-"), QStringLiteral("ri-"), QStringLiteral("a"), QStringLiteral("Dieu")});
        }
        system.lyrics[0] = verses;
        doc->systems.push_back(system);
    }
    ScoreEntry entry;
    entry.id = QStringLiteral("s%1").arg(n);
    entry.doc = doc;
    entry.created = ScoreTime{1'700'000'000'000'000 + n * 1'000'000LL, false};
    entry.updated = entry.created;
    entry.version = 1 + n % 5;
    return entry;
}

// The folder of 5,000 score files, written once for the whole run.
const QString& scoreFolder()
{
    static QTemporaryDir dir;
    static const QString folder = [] {
        const QString path = dir.filePath(QStringLiteral("partitions"));
        QDir().mkpath(path);
        for (int n = 0; n < scoreCount; ++n) {
            QFile file(QDir(path).filePath(QStringLiteral("s%1.json").arg(n)));
            if (file.open(QIODevice::WriteOnly))
                file.write(ScoreStore::encode(scoreNumber(n)));
        }
        return path;
    }();
    return folder;
}

std::vector<std::shared_ptr<ScoreEntry>> loadedScores()
{
    ScoreStore store(scoreFolder());
    benchAwait([&]() -> QCoro::Task<int> {
        co_await store.preload();
        co_return 0;
    }());
    return store.loadAll();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(benchmark::State& state, const std::vector<double>& runs)
{
    state.counters["median_ms"] = median(runs);
    state.counters["p90_ms"] = benchP90(runs);
    state.counters["max_ms"] = *std::max_element(runs.begin(), runs.end());
}

void BM_preload(benchmark::State& state)
{
    qint64 bytes = 0;
    for (const QFileInfo& info : QDir(scoreFolder()).entryInfoList(QDir::Files))
        bytes += info.size();
    std::vector<double> runs;
    double longestTurn = 0;
    double busiestTurn = 0;
    for (auto _ : state) {
        // What the last run left to delete later (its read results among them) goes before this run is timed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ScoreStore store(scoreFolder());
        // A long turn of the interface thread is a tick of a 10 ms timer that comes late; the processor time the
        // thread used between two ticks tells its own work from the wait of a loaded machine's scheduler. The loop
        // sleeps between its events, as the program's does, so it takes no processor time from the workers.
        QElapsedTimer sinceTick;
        double cpuAtTick = benchThreadCpuMs();
        QTimer ticks;
        ticks.setInterval(10);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longestTurn = std::max(longestTurn, double(sinceTick.nsecsElapsed()) / 1e6 - 10);
            const double cpu = benchThreadCpuMs();
            busiestTurn = std::max(busiestTurn, cpu - cpuAtTick);
            cpuAtTick = cpu;
            sinceTick.restart();
        });
        QElapsedTimer timer;
        timer.start();
        // The preload runs up to its first wait in the turn that asks for it: that part is a turn too. (The
        // closure is named: the coroutine reads its captures from it.)
        const auto preload = [&]() -> QCoro::Task<int> {
            co_await store.preload();
            co_return 0;
        };
        const double cpuBefore = benchThreadCpuMs();
        QCoro::Task<int> loading = preload();
        longestTurn = std::max(longestTurn, double(timer.nsecsElapsed()) / 1e6);
        busiestTurn = std::max(busiestTurn, benchThreadCpuMs() - cpuBefore);
        cpuAtTick = benchThreadCpuMs();
        sinceTick.start();
        ticks.start();
        benchAwait(std::move(loading), nullptr, true);
        ticks.stop();
        runs.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (store.loadAll().size() != std::size_t(scoreCount))
            state.SkipWithError("not every score was loaded");
    }
    report(state, runs);
    state.counters["ui_turn_ms"] = longestTurn;
    state.counters["ui_turn_cpu_ms"] = busiestTurn;
    state.counters["folder_mb"] = double(bytes) / 1e6;
}
BENCHMARK(BM_preload)->Unit(benchmark::kMillisecond)->Iterations(7);

// One keystroke: the query grows by a letter, with a language and a key ticked.
void BM_catalogKeystroke(benchmark::State& state)
{
    const std::vector<std::shared_ptr<ScoreEntry>> entries = loadedScores();
    ScoreFilters filters;
    filters = filters.toggled(ScoreFacetKind::language, QStringLiteral("lingala"))
                  .toggled(ScoreFacetKind::key, QStringLiteral("Eb"));
    benchmark::DoNotOptimize(ScoreCatalog::compute(entries, filters)); // the keys made once
    const QString typed = QStringLiteral("gloire a");
    std::vector<double> runs;
    std::vector<double> cpuRuns;
    int n = 0;
    for (auto _ : state) {
        filters.query = typed.left(1 + n++ % typed.size());
        QElapsedTimer timer;
        timer.start();
        const double cpu = benchThreadCpuMs();
        const ScoreCatalog catalog = ScoreCatalog::compute(entries, filters);
        runs.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpuRuns.push_back(benchThreadCpuMs() - cpu);
        benchmark::DoNotOptimize(catalog.entries.size());
    }
    report(state, runs);
    state.counters["max_cpu_ms"] = *std::max_element(cpuRuns.begin(), cpuRuns.end());
}
BENCHMARK(BM_catalogKeystroke)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_linkIndex(benchmark::State& state)
{
    const std::vector<std::shared_ptr<ScoreEntry>> entries = loadedScores();
    std::vector<double> runs;
    std::vector<double> cpuRuns;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = benchThreadCpuMs();
        const ScoreLinkIndex index = ScoreLinkIndex::of(entries);
        runs.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpuRuns.push_back(benchThreadCpuMs() - cpu);
        benchmark::DoNotOptimize(index.scoresFor(QStringLiteral("cantiques"), QStringLiteral("guid-10")).size());
    }
    report(state, runs);
    state.counters["max_cpu_ms"] = *std::max_element(cpuRuns.begin(), cpuRuns.end());
}
BENCHMARK(BM_linkIndex)->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
