// Cold start of the program: from launching it on an empty data folder to the main window revealed with its
// frame, as the start-up reports it ("Démarrage terminé"). Run under an X server (Xvfb will do).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

static void ColdStartToRevealedFrame(benchmark::State& state)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/LaSorel"));
    for (auto _ : state) {
        QTemporaryDir data;
        QProcess process;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LASOREL_DATA"), data.path());
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        process.start(program);
        QByteArray output;
        bool revealed = false;
        while (!revealed && process.waitForReadyRead(30000)) {
            output += process.readAll();
            revealed = output.contains("Démarrage terminé");
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        if (!revealed) {
            state.SkipWithError("la fenêtre principale n'est pas apparue");
            process.kill();
            process.waitForFinished();
            break;
        }
        state.SetIterationTime(seconds);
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
