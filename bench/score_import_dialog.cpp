// What the score import dialog costs the interface thread on a sol-fa text of 40 systems (SATB, one verse):
// the dialog's state from its opening to the preview (the file read and parsed on a worker), and the new parse
// after a key change (on a worker, the drop-down answering at once). Each repetition is one opening or one key
// change; "stall_ms" is the longest single turn of the event loop meanwhile.
#include "app/controllers/scores/score_import_model.h"
#include "bench/bench_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace sorel {
namespace {

const QString& hymnFile()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        QStringList lines{QStringLiteral("Grand est l'Éternel"), QStringLiteral("Doh is D.   4/4"), QString()};
        for (int s = 0; s < 40; ++s) {
            lines << QStringLiteral("S. d :m :s :d' | t :l :s :- | l :s :f :m | r :- :- :- |")
                  << QStringLiteral("A. d :d :m :m  | r :f :m :- | f :m :r :d | t,:- :- :- |")
                  << QStringLiteral("1. Grand est l'É-ter-nel, grand est son nom, a-men")
                  << QStringLiteral("T. m :s :d':s  | s :d':d':- | d':d':l :s | s :- :- :- |")
                  << QStringLiteral("B. d :d :d :m  | s :f :d :- | f,:s,:l,:d | s,:- :- :- |") << QString();
        }
        const QString file = folder.filePath(QStringLiteral("Grand_est_l_Eternel.txt"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            std::abort();
        out.write(lines.join(u'\n').toUtf8());
        return file;
    }();
    return path;
}

// Turns the event loop until `done`, keeping its longest turn.
template <typename Done>
void turnUntil(Done done, double& stallMs)
{
    QElapsedTimer turn;
    while (!done()) {
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        stallMs = std::max(stallMs, double(turn.nsecsElapsed()) / 1e6);
    }
}

void BM_OpenPreview(benchmark::State& state)
{
    double stall = 0;
    for (auto _ : state) {
        app::ScoreImportModel model(hymnFile(), {});
        turnUntil([&] { return model.state() != QStringLiteral("reading"); }, stall);
        if (model.state() != QStringLiteral("preview") || model.systemCount() < 40) {
            const QByteArray why = (model.state() + QStringLiteral(" with %1 systems: ").arg(model.systemCount())
                                    + model.errorText()).toUtf8();
            state.SkipWithError(why.constData());
        }
    }
    state.counters["stall_ms"] = stall;
}
BENCHMARK(BM_OpenPreview)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)->UseRealTime()
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

void BM_ReparseAfterKeyChange(benchmark::State& state)
{
    app::ScoreImportModel model(hymnFile(), {});
    double stall = 0;
    turnUntil([&] { return model.state() != QStringLiteral("reading"); }, stall);
    stall = 0;
    int n = 0;
    for (auto _ : state) {
        const int revision = model.revision();
        model.chooseKey(++n % 2 ? QStringLiteral("F") : QStringLiteral("D"));
        turnUntil([&] { return model.revision() > revision; }, stall);
    }
    state.counters["stall_ms"] = stall;
}
BENCHMARK(BM_ReparseAfterKeyChange)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)->UseRealTime()
    ->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->DisplayAggregatesOnly(true);

} // namespace
} // namespace sorel

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
