// Cold start of the program: from launching it on an empty data folder to the main window revealed with its
// frame, as the start-up reports it ("Démarrage terminé"). Run under an X server (Xvfb will do). Besides the mean,
// each run of ten starts gives their median, p90 and worst.
#include "bench/program_start.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <vector>

static void ColdStartToRevealedFrame(benchmark::State& state)
{
    sorel::test::ClosedPort closed;
    std::vector<double> startsMs;
    for (auto _ : state) {
        QTemporaryDir data;
        QProcess process;
        const std::optional<double> seconds = sorel::bench::startProgram(process, data.path(), closed);
        if (!seconds) {
            state.SkipWithError("la fenêtre principale n'est pas apparue");
            break;
        }
        state.SetIterationTime(*seconds);
        startsMs.push_back(*seconds * 1000);
        process.terminate();
        process.waitForFinished(10000);
    }
    if (startsMs.empty())
        return;
    std::sort(startsMs.begin(), startsMs.end());
    state.counters["median_ms"] = startsMs[startsMs.size() / 2];
    state.counters["p90_ms"] = startsMs[(startsMs.size() - 1) * 9 / 10];
    state.counters["worst_ms"] = startsMs.back();
}
BENCHMARK(ColdStartToRevealedFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
