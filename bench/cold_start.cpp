// Cold start of the program: from launching it on an empty data folder to the main window revealed with its
// frame, as the start-up reports it ("Démarrage terminé"). Run under an X server (Xvfb will do).
#include "bench/program_start.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>

static void ColdStartToRevealedFrame(benchmark::State& state)
{
    sorel::test::ClosedPort closed;
    for (auto _ : state) {
        QTemporaryDir data;
        QProcess process;
        const std::optional<double> seconds = sorel::bench::startProgram(process, data.path(), closed);
        if (!seconds) {
            state.SkipWithError("la fenêtre principale n'est pas apparue");
            break;
        }
        state.SetIterationTime(*seconds);
        process.terminate();
        process.waitForFinished(10000);
    }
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
