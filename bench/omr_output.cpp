// A recognition run that prints 200,000 lines: the caller's event loop keeps turning while they are split and
// passed on (the longest turn), and the memory stays flat since only the last lines are held.
#include "bench/bench_support.h"
#include "bench/core_main.h"
#include "core/services/solfa/omr_service.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace sorel::bench {
namespace {

void BM_recognitionOutput(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("Audiveris"));
    QFile script(program);
    if (!script.open(QIODevice::WriteOnly)
        || script.write("#!/bin/sh\n/usr/bin/seq -f 'INFO  [scan] Sheet #1 step %g: Reading the staves' 200000\n"
                        "echo x > \"$4/scan.mxl\"\n")
               < 0) {
        state.SkipWithError("no fake program");
        return;
    }
    script.close();
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString input = folder.filePath(QStringLiteral("scan.png"));
    // The runs' folders stay for their reader: they go with the benchmark's folder.
    const QByteArray temp = qgetenv("TMPDIR");
    qputenv("TMPDIR", folder.path().toUtf8());

    double longestTurnMs = 0;
    double grownMb = 0;
    qint64 lines = 0;
    for (auto _ : state) {
        lines = 0;
        resetPeakMemory();
        const double before = residentMb();
        const QString score = benchAwait(
            AudiverisService::transcribe(program, input, [&lines](const QString&) { ++lines; }), &longestTurnMs);
        grownMb = std::max(grownMb, statusMb("VmHWM:") - before);
        benchmark::DoNotOptimize(score);
    }
    qputenv("TMPDIR", temp);
    state.counters["lines"] = double(lines);
    state.counters["longest_turn_ms"] = longestTurnMs;
    state.counters["peak_growth_mb"] = grownMb;
}
BENCHMARK(BM_recognitionOutput)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace sorel::bench

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
