// Cost of one journal entry on the UI thread: it should be an append to memory, the file touched only by the
// delayed flush.
#include "core/services/support/journal.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

static void JournalInfoEntry(benchmark::State& state)
{
    QTemporaryDir dir;
    sorel::AppLog log;
    log.open(dir.path());
    const QString text = QStringLiteral("Réglages audio non enregistrés : disque plein");
    for (auto _ : state)
        log.info(text);
    log.flush();
}
BENCHMARK(JournalInfoEntry);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
